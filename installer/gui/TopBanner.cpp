#include "TopBanner.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace installer {

QPixmap TopBanner()
{
    constexpr int width = 540;
    constexpr int height = 64;
    QPixmap banner(width, height);
    QPainter painter(&banner);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0.0, QColor(0x12, 0x2b, 0x4a));
    sky.setColorAt(0.6, QColor(0x1f, 0x5a, 0x85));
    sky.setColorAt(1.0, QColor(0x2f, 0x8f, 0xa8));
    painter.fillRect(banner.rect(), sky);

    // A stack of database disks on the left.
    const QColor disk(0xe8, 0xf1, 0xf7);
    for (int i = 0; i < 3; ++i) {
        const QRectF body(22, 14 + i * 12, 40, 14);
        QPainterPath path;
        path.addRoundedRect(body, 7, 7);
        painter.fillPath(path, i == 0 ? disk : disk.darker(110 + i * 12));
    }
    // A magnifier crossing the disks: the tool finds text in databases.
    painter.setPen(QPen(QColor(0xff, 0xc8, 0x4a), 4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(62, 34), 11, 11);
    painter.drawLine(QPointF(70, 42), QPointF(80, 52));

    // Gentle waves to the right.
    painter.setPen(QPen(QColor(255, 255, 255, 40), 2));
    for (int wave = 0; wave < 3; ++wave) {
        QPainterPath path(QPointF(300, 48 - wave * 9));
        for (int x = 300; x <= width; x += 40)
            path.quadTo(QPointF(x + 20, 40 - wave * 9), QPointF(x + 40, 48 - wave * 9));
        painter.drawPath(path);
    }

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(24);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(100, 6, 420, 32), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Pelgrin Demo"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(12);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xcf, 0xe3, 0xef));
    painter.drawText(QRectF(101, 36, 420, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Morvex \u2014 search and tools for SQL Server"));
    return banner;
}

} // namespace installer
