#pragma once

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace testsupport {

// The texts of the stretches that a document shows in `colour`, in order: a line's layout formats
// (a line colouring) drawn over its characters' own formats, as the pane paints them.
inline QStringList TextsShownIn(const QTextDocument &document, const QColor &colour)
{
    QStringList stretches;
    for (QTextBlock line = document.begin(); line.isValid(); line = line.next()) {
        const QString text = line.text();
        QList<QColor> shown(text.size());
        for (auto it = line.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            for (int i = 0; i < fragment.length(); ++i)
                shown[fragment.position() - line.position() + i] = fragment.charFormat().foreground().color();
        }
        for (const QTextLayout::FormatRange &range : line.layout()->formats()) {
            if (range.format.hasProperty(QTextFormat::ForegroundBrush)) {
                for (int i = range.start; i < range.start + range.length && i < shown.size(); ++i)
                    shown[i] = range.format.foreground().color();
            }
        }
        for (qsizetype i = 0; i < shown.size();) {
            qsizetype end = i;
            while (end < shown.size() && shown[end] == shown[i])
                ++end;
            if (shown[i] == colour)
                stretches << text.mid(i, end - i);
            i = end;
        }
    }
    return stretches;
}

} // namespace testsupport
