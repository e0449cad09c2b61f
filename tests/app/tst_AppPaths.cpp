#include "app/AppPaths.h"
#include "support/TemporaryProgramFolder.h"

#include <QtTest>

class TestAppPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filesLiveBesideTheExecutable()
    {
        testsupport::TemporaryProgramFolder folder;
        QCOMPARE(app::AppPaths::settingsFilePath(), folder.filePath(QStringLiteral("Morvex.ini")));
        QCOMPARE(app::AppPaths::profileFilePath(QStringLiteral("Тест")),
                 folder.filePath(QStringLiteral("Morvex_Тест.ini")));
        QCOMPARE(app::AppPaths::besideExecutable(QStringLiteral("temp.sql")),
                 folder.filePath(QStringLiteral("temp.sql")));
    }

    void extensionIsReplacedNotAppended()
    {
        app::AppPaths::overrideExecutablePath(QStringLiteral("/opt/x.y/Morvex.bin"));
        QCOMPARE(app::AppPaths::settingsFilePath(), QStringLiteral("/opt/x.y/Morvex.ini"));
        QCOMPARE(app::AppPaths::profileFilePath(QStringLiteral("A")), QStringLiteral("/opt/x.y/Morvex.bin_A.ini"));
        app::AppPaths::overrideExecutablePath(QString());
        QCOMPARE(app::AppPaths::executablePath(), QCoreApplication::applicationFilePath());
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_AppPaths.moc"
