#include "app/gui/SplashWindow.h"

#include "app/AppPaths.h"
#include "app/FileVersion.h"
#include "app/Translation.h"
#include "app/gui/FormTranslation.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace app {

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text, int pixelSize, bool bold,
              const QString &background)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAutoFillBackground(!background.isEmpty());
    label->setStyleSheet(background.isEmpty()
                             ? QStringLiteral("color: white;")
                             : QStringLiteral("color: white; background-color: %1; padding: 4px 10px;").arg(background));
    label->adjustSize();
    return label;
}

} // namespace

SplashWindow::SplashWindow(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FSplash"));
    setFixedSize(705, 431);

    QLabel *title = label(this, "Label1", QString::fromUtf8("ПОИСК ПО БАЗАМ ДАННЫХ"), 40, true, QStringLiteral("navy"));
    // The title keeps its 40-pixel design size unless the font at hand would run it off the picture.
    QFont titleFont = title->font();
    while (title->width() > width() - 48 && titleFont.pixelSize() > 20) {
        titleFont.setPixelSize(titleFont.pixelSize() - 2);
        title->setFont(titleFont);
        title->adjustSize();
    }
    title->move(24, 48);
    QLabel *word = label(this, "Label2", QString::fromUtf8("Поиск"), 21, false,
                         palette().color(QPalette::Highlight).name());
    word->move(24, 48 + title->height() + 12);
    m_version = label(this, "Label3", QString(), 14, false, QString());
    m_version->move(24, height() - 40);

    CaptureFormTexts(this);
    ApplyFormTranslation(this);
    m_version->setText(Translate(QStringLiteral("Version:")) + QLatin1Char(' ') +
                       ReadFileVersion(AppPaths::executablePath()));
    m_version->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString SplashWindow::versionLine() const
{
    return m_version->text();
}

void SplashWindow::paintEvent(QPaintEvent *)
{
    // The picture: a deep blue field with stacked database discs and a magnifying glass.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0, QColor(10, 30, 90));
    sky.setColorAt(1, QColor(40, 110, 180));
    painter.fillRect(rect(), sky);

    const QRectF disc(440, 170, 170, 50);
    for (int i = 2; i >= 0; --i) {
        const QRectF slice = disc.translated(0, i * 55);
        QPainterPath body;
        body.addRect(slice.left(), slice.center().y(), slice.width(), 55);
        painter.fillPath(body, QColor(200, 220, 245, 200 - i * 30));
        painter.setPen(QPen(QColor(255, 255, 255, 180), 2));
        painter.setBrush(QColor(230, 240, 255, 220));
        painter.drawEllipse(slice);
    }
    painter.setPen(QPen(QColor(255, 210, 80), 12, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(585, 190), 55, 55);
    painter.drawLine(QPointF(625, 230), QPointF(675, 285));
}

} // namespace app
