#include "app/IniFile.h"
#include "support/TemporaryProgramFolder.h"
#include "toolbars/ToolbarLayout.h"

#include <QTest>

using toolbars::ToolbarButtonState;

namespace {

// "b" a visible button, "h" a hidden one, "|" a separator; the result shows separators as "|"
// when visible and "." when hidden.
QList<ToolbarButtonState> parse(const QString &pattern)
{
    QList<ToolbarButtonState> buttons;
    int n = 0;
    for (QChar c : pattern)
        buttons.append({QStringLiteral("B%1").arg(n++), c == QLatin1Char('|'), c != QLatin1Char('h')});
    return buttons;
}

QString render(const QList<ToolbarButtonState> &buttons)
{
    QString result;
    for (const ToolbarButtonState &button : buttons)
        result += button.separator ? (button.visible ? QLatin1Char('|') : QLatin1Char('.'))
                                   : (button.visible ? QLatin1Char('b') : QLatin1Char('h'));
    return result;
}

} // namespace

class tst_ToolbarLayout : public QObject
{
    Q_OBJECT

private slots:
    void separators_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("between visible buttons") << "b|b" << "b|b";
        QTest::newRow("at the start") << "|b" << ".b";
        QTest::newRow("at the end") << "b|" << "b.";
        QTest::newRow("hidden group in the middle keeps both")
            << "bbbbb|hhh|bbb" << "bbbbb|hhh|bbb";
        QTest::newRow("leading group hidden") << "hhhhh|bbb|b" << "hhhhh.bbb|b";
        QTest::newRow("trailing group hidden") << "bb|hh|hh" << "bb.hh.hh";
        QTest::newRow("all hidden") << "hh|h|h" << "hh.h.h";
        QTest::newRow("adjacent separators stay") << "b||b" << "b||b";
        QTest::newRow("hidden separator comes back") << "b.b" << "b|b";
        QTest::newRow("empty") << "" << "";
    }

    void separators()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QList<ToolbarButtonState> buttons = parse(QString(pattern).replace(QLatin1Char('.'), QLatin1Char('|')));
        if (pattern.contains(QLatin1Char('.')))
            for (ToolbarButtonState &b : buttons)
                if (b.separator)
                    b.visible = false;
        toolbars::NormalizeSeparators(buttons);
        QCOMPARE(render(buttons), expected);
    }

    void initWritesOnlyMissingKeysAndApplyReadsThem()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString path = folder.writeFile(QStringLiteral("Morvex.ini"), "[toolbar]\r\nb0=0\r\nB2=7\r\n");
        app::IniFile settings(path);
        QList<ToolbarButtonState> buttons = parse(QStringLiteral("bh|b"));
        toolbars::InitToolbarSettings(buttons, settings);
        QCOMPARE(settings.readString(QStringLiteral("TOOLBAR"), QStringLiteral("B0")), QStringLiteral("0"));
        QCOMPARE(settings.readString(QStringLiteral("TOOLBAR"), QStringLiteral("B1")), QStringLiteral("0"));
        QCOMPARE(settings.readString(QStringLiteral("TOOLBAR"), QStringLiteral("B2")), QStringLiteral("7"));
        QCOMPARE(settings.readString(QStringLiteral("TOOLBAR"), QStringLiteral("B3")), QStringLiteral("1"));

        settings.writeString(QStringLiteral("TOOLBAR"), QStringLiteral("B1"), QStringLiteral("abc"));
        toolbars::ApplyToolbarSettings(buttons, settings);
        // B0 = 0 hidden; B1 non-numeric reads as the default 1; B3 shown; the separator sits
        // between B1 and B3.
        QCOMPARE(render(buttons), QStringLiteral("hb|b"));
    }
};

QTEST_GUILESS_MAIN(tst_ToolbarLayout)
#include "tst_ToolbarLayout.moc"
