#include "toolbars/UserToolSettings.h"

#include "app/IniDocument.h"
#include "toolbars/ToolbarLayout.h"

#include <QMap>
#include <QRegularExpression>

namespace toolbars {

namespace {

const QString toolbarSection = QString::fromLatin1(kToolbarSection);
const QString userToolbarSection = QString::fromLatin1(kUserToolbarSection);

int readCount(const app::IniDocument &settings)
{
    bool ok = false;
    const int count =
        settings.value(userToolbarSection, QStringLiteral("Count")).value_or(QString()).toInt(&ok);
    return ok ? count : 0;
}

// The numbers n of the sections "USERBTN_n" present with 1 <= n <= count, ascending; a section
// name is matched without regard to case, as the file's lookups are.
QList<int> presentNumbers(const QStringList &names, int count)
{
    static const QRegularExpression pattern(QStringLiteral("^USERBTN_([1-9][0-9]{0,9})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QMap<int, bool> numbers;
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name.trimmed());
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int n = match.captured(1).toInt(&ok);
        if (ok && n <= count)
            numbers.insert(n, true);
    }
    return numbers.keys();
}

QString toolId(int n)
{
    return QString::fromLatin1(kUserToolKeyPrefix) + QString::number(n);
}

} // namespace

TUserToolMode ParseUserToolMode(const QString &text)
{
    return text.compare(QLatin1String("COMMAND"), Qt::CaseInsensitive) == 0 ? utmCommand : utmResult;
}

QString UserToolModeText(TUserToolMode mode)
{
    return mode == utmCommand ? QStringLiteral("COMMAND") : QStringLiteral("RESULT");
}

QList<TUserToolItem> ReadUserTools(const app::IniDocument &settings)
{
    QList<TUserToolItem> tools;
    for (int n : presentNumbers(settings.sections(), readCount(settings))) {
        const QString id = toolId(n);
        const auto read = [&](const char *key, const QString &fallback = {}) {
            return settings.value(id, QString::fromLatin1(key)).value_or(fallback);
        };
        TUserToolItem tool;
        tool.Hint = read("Hint");
        if (tool.Hint.trimmed().isEmpty())
            continue;
        tool.ID = id;
        tool.IconFile = read("Icon");
        tool.SQLFile = read("SQLFile");
        tool.Mode = ParseUserToolMode(read("Mode", QStringLiteral("RESULT")));
        const std::optional<QString> shown = settings.value(toolbarSection, id);
        tool.HasToolbarKey = shown.has_value();
        // Any non-zero number shows the button; text that is no number reads as the default 1.
        bool ok = false;
        const int value = shown.value_or(QString()).toInt(&ok);
        tool.Visible = !ok || value != 0;
        tools.append(tool);
    }
    return tools;
}

bool AddMissingToolbarKeys(app::IniDocument &settings, const QList<TUserToolItem> &tools)
{
    bool changed = false;
    for (const TUserToolItem &tool : tools) {
        if (!settings.value(toolbarSection, tool.ID)) {
            settings.setValue(toolbarSection, tool.ID, QStringLiteral("1"));
            changed = true;
        }
    }
    return changed;
}

void WriteUserTools(app::IniDocument &settings, QList<TUserToolItem> &tools)
{
    const int oldCount = readCount(settings);
    for (int n : presentNumbers(settings.sections(), oldCount)) {
        // A header written twice (in another case) is a second section of the same name.
        while (settings.removeSection(toolId(n))) {
        }
    }
    for (int n : presentNumbers(settings.keys(toolbarSection), oldCount))
        settings.removeKey(toolbarSection, toolId(n));
    settings.removeSection(userToolbarSection);
    settings.setValue(userToolbarSection, QStringLiteral("Count"), QString::number(tools.size()));
    for (qsizetype p = 0; p < tools.size(); ++p) {
        TUserToolItem &tool = tools[p];
        tool.ID = toolId(int(p + 1));
        settings.setValue(tool.ID, QStringLiteral("Hint"), tool.Hint);
        settings.setValue(tool.ID, QStringLiteral("Icon"), tool.IconFile);
        settings.setValue(tool.ID, QStringLiteral("SQLFile"), tool.SQLFile);
        settings.setValue(tool.ID, QStringLiteral("Mode"), UserToolModeText(tool.Mode));
        settings.setValue(toolbarSection, tool.ID, tool.Visible ? QStringLiteral("1") : QStringLiteral("0"));
        tool.HasToolbarKey = true;
    }
}

} // namespace toolbars
