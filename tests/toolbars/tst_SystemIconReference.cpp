#include "toolbars/IconContexts.h"
#include "toolbars/SystemIconSpec.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// System icon references ("system:LIBRARY,INDEX") and the icon contexts they name.
class TestSystemIconReference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("index");
        QTest::newRow("plain") << u"system:actions,3"_s << true << u"actions"_s << 3;
        QTest::newRow("capitals and blanks")
            << u"  SYSTEM: shell32.dll , 3 "_s << true << u"shell32.dll"_s << 3;
        QTest::newRow("comma in library")
            << u"system:C:\\a,b\\lib.dll,12"_s << true << u"C:\\a,b\\lib.dll"_s << 12;
        QTest::newRow("index -1") << u"system:places,-1"_s << false << u"places"_s << -1;
        QTest::newRow("non-numeric index") << u"system:places,x1"_s << false << u"places"_s << -1;
        QTest::newRow("index with inner blank") << u"system:places,1 2"_s << false << u"places"_s << -1;
        QTest::newRow("index overflow") << u"system:places,99999999999"_s << false << u"places"_s << -1;
        QTest::newRow("empty library") << u"system: ,3"_s << false << QString() << -1;
        QTest::newRow("empty index") << u"system:places, "_s << false << QString() << -1;
        QTest::newRow("no comma") << u"system:places"_s << false << QString() << -1;
        QTest::newRow("no prefix") << u"places,3"_s << false << QString() << -1;
        QTest::newRow("a file path") << u"/home/u/icon.ico"_s << false << QString() << -1;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, library);
        QFETCH(int, index);
        const toolbars::SystemIconSpec spec = toolbars::ParseSystemIconSpec(text);
        QCOMPARE(spec.valid, valid);
        QCOMPARE(spec.index, index);
        if (valid)
            QCOMPARE(spec.library, library);
    }

    void madeSpecsParseBack()
    {
        for (const QString &context : toolbars::IconContexts::names()) {
            const toolbars::SystemIconSpec spec =
                toolbars::ParseSystemIconSpec(toolbars::MakeSystemIconSpec(context, 7));
            QVERIFY(spec.valid);
            QCOMPARE(spec.library, context);
            QCOMPARE(spec.index, 7);
        }
    }

    void librariesResolveToContextsOnly()
    {
        QCOMPARE(toolbars::IconContexts::names(),
                 (QStringList{u"actions"_s, u"apps"_s, u"categories"_s, u"devices"_s, u"emblems"_s,
                              u"mimetypes"_s, u"places"_s, u"status"_s}));
        QCOMPARE(toolbars::ResolveIconLibraryPath(u" Places "_s), u"places"_s);
        QCOMPARE(toolbars::ResolveIconLibraryPath(u"C:\\Windows\\ACTIONS"_s), u"actions"_s);
        QCOMPARE(toolbars::ResolveIconLibraryPath(u"/usr/share/icons/devices"_s), u"devices"_s);
        QCOMPARE(toolbars::ResolveIconLibraryPath(u"shell32.dll"_s), QString());
        QCOMPARE(toolbars::ResolveIconLibraryPath(u"/etc"_s), QString());
        // Stored references point at positions: the first names of a context must never move.
        QCOMPARE(toolbars::IconContexts::iconNames(u"PLACES"_s).mid(0, 2),
                 (QStringList{u"folder"_s, u"folder-remote"_s}));
        QVERIFY(toolbars::IconContexts::iconNames(u"shell32.dll"_s).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestSystemIconReference)
#include "tst_SystemIconReference.moc"
