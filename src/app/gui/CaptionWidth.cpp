#include "app/gui/CaptionWidth.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace app {

int CaptionWidth(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features =
        button->autoDefault() ? QStyleOptionButton::AutoDefaultButton : QStyleOptionButton::None;
    int width = 0;
    for (const QString &line : button->text().split(QLatin1Char('\n')))
        width = std::max(width, button->fontMetrics().size(Qt::TextShowMnemonic, line).width());
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    const QStyle *style = button->style();
    width += style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    if (button->autoDefault())
        width += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
    return width;
}

int TitleWidth(const QWidget *window, const QString &title)
{
    // The icon at the left, close (and maybe maximise) buttons at the right, and their margins.
    constexpr int kDecoration = 110;
    QString shown = title;
    const QString application = QGuiApplication::applicationDisplayName();
    if (!application.isEmpty() && !shown.contains(application))
        shown += QStringLiteral(" \u2014 ") + application;
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(shown) + kDecoration;
}

int TitleWidth(const QWidget *window)
{
    return TitleWidth(window, window->windowTitle());
}

} // namespace app
