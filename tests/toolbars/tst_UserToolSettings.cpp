#include "app/IniDocument.h"
#include "toolbars/UserToolSettings.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using toolbars::TUserToolItem;

namespace {

// "ID|Hint|Mode|Visible" per tool, in order.
QStringList describe(const QList<TUserToolItem> &tools)
{
    QStringList lines;
    for (const TUserToolItem &tool : tools)
        lines << tool.ID + u'|' + tool.Hint + u'|' + (tool.Mode == toolbars::utmCommand ? u"C"_s : u"R"_s) +
                     u'|' + (tool.Visible ? u"1"_s : u"0"_s);
    return lines;
}

} // namespace

// Reading and writing the user tool definitions of the main settings file.
class TestUserToolSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("tools");
        const QByteArray three = "[USERBTN_1]\nHint=One\nMode=command\n[USERBTN_2]\nHint=  \n"
                                 "[USERBTN_3]\nHint=Three\nMode=xyz\n";
        QTest::newRow("blank hint skipped, modes")
            << QByteArray("[USER_TOOLBAR]\nCount=3\n" + three)
            << QStringList{u"USERBTN_1|One|C|1"_s, u"USERBTN_3|Three|R|1"_s};
        QTest::newRow("beyond Count ignored")
            << QByteArray("[USER_TOOLBAR]\nCount=1\n" + three) << QStringList{u"USERBTN_1|One|C|1"_s};
        QTest::newRow("non-numeric Count")
            << QByteArray("[USER_TOOLBAR]\nCount=many\n" + three) << QStringList{};
        QTest::newRow("huge Count, sections in any order and case")
            << QByteArray("[USER_TOOLBAR]\nCount=2000000000\n[userbtn_7]\nHint=Seven\n[USERBTN_2]\nHint=Two\n"
                          "[USERBTN_x]\nHint=No\n[USERBTN_07]\nHint=No\n")
            << QStringList{u"USERBTN_2|Two|R|1"_s, u"USERBTN_7|Seven|R|1"_s};
        QTest::newRow("TOOLBAR keys")
            << QByteArray("[TOOLBAR]\nUSERBTN_1=0\nUSERBTN_2=5\nUSERBTN_3=x\n"
                          "[USER_TOOLBAR]\nCount=3\n[USERBTN_1]\nHint=A\n"
                          "[USERBTN_2]\nHint=B\n[USERBTN_3]\nHint=C\n")
            << QStringList{u"USERBTN_1|A|R|0"_s, u"USERBTN_2|B|R|1"_s, u"USERBTN_3|C|R|1"_s};
    }

    void read()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, tools);
        QCOMPARE(describe(toolbars::ReadUserTools(app::IniDocument::parse(ini))), tools);
    }

    void missingToolbarKeysAreAddedKeepingOtherBytes()
    {
        // A hint in a legacy code page must survive the write of the new key unchanged.
        const QByteArray legacy = "[USERBTN_1]\r\nHint=Caf\xE9\r\nIcon=c:\\x.ico\r\n";
        app::IniDocument document =
            app::IniDocument::parse("[TOOLBAR]\r\nUSERBTN_2=0\r\n[USER_TOOLBAR]\r\nCount=2\r\n" + legacy +
                                    "[USERBTN_2]\r\nHint=B\r\n");
        const QList<TUserToolItem> tools = toolbars::ReadUserTools(document);
        QVERIFY(toolbars::AddMissingToolbarKeys(document, tools));
        QVERIFY(!toolbars::AddMissingToolbarKeys(document, tools));
        const QByteArray written = document.serialize();
        QVERIFY2(written.contains(legacy), written.constData());
        QVERIFY(written.contains("USERBTN_2=0\r\nUSERBTN_1=1\r\n"));
    }

    void writeReplacesOldToolsAndRenumbers()
    {
        app::IniDocument document = app::IniDocument::parse(
            "[TOOLBAR]\nToolButton1=0\nUSERBTN_1=1\nUSERBTN_2=1\nUSERBTN_3=0\n[USER_TOOLBAR]\nCount=3\n"
            "[USERBTN_1]\nHint=A\n[USERBTN_2]\nHint=B\n[USERBTN_3]\nHint=C\nIcon=c.ico\n[Other]\nKey=1\n");
        QList<TUserToolItem> tools = toolbars::ReadUserTools(document);
        tools.removeAt(1);
        tools[1].Mode = toolbars::utmCommand;
        toolbars::WriteUserTools(document, tools);
        QCOMPARE(tools[1].ID, u"USERBTN_2"_s);
        QCOMPARE(describe(toolbars::ReadUserTools(document)),
                 (QStringList{u"USERBTN_1|A|R|1"_s, u"USERBTN_2|C|C|0"_s}));
        QVERIFY(!document.hasSection(u"USERBTN_3"_s));
        QCOMPARE(document.keys(u"TOOLBAR"_s),
                 (QStringList{u"ToolButton1"_s, u"USERBTN_1"_s, u"USERBTN_2"_s}));
        QCOMPARE(document.value(u"USERBTN_2"_s, u"Icon"_s).value_or(QString()), u"c.ico"_s);
        QCOMPARE(document.value(u"USERBTN_2"_s, u"Mode"_s).value_or(QString()), u"COMMAND"_s);
        QCOMPARE(document.value(u"Other"_s, u"Key"_s).value_or(QString()), u"1"_s);
    }
};

QTEST_APPLESS_MAIN(TestUserToolSettings)
#include "tst_UserToolSettings.moc"
