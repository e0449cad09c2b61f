#include "db/DatabaseError.h"
#include "db/FreeTdsConfiguration.h"

#include <QtTest>

// The driver's configuration file without its preparation at start-up (this program never calls
// prepare(), as a program whose preparation failed): FREETDSCONF may only be set while no other
// thread runs, so a login's section is refused rather than the environment changed on its thread.
class TestFreeTdsConfiguration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginFailsClosedWithoutPreparation()
    {
        qunsetenv("FREETDSCONF");
        QVERIFY_THROWS_EXCEPTION(db::ConnectionError, db::FreeTdsConfiguration::addChannel(1433));
        QVERIFY(!qEnvironmentVariableIsSet("FREETDSCONF"));

        db::FreeTdsConfiguration::prepare();
        QCOMPARE(qgetenv("FREETDSCONF"), QFile::encodeName(db::FreeTdsConfiguration::filePath()));
        const auto section = db::FreeTdsConfiguration::addChannel(1433);
        QFile file(db::FreeTdsConfiguration::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("[" + section->name().toUtf8() + "]"));
    }
};

QTEST_GUILESS_MAIN(TestFreeTdsConfiguration)
#include "tst_FreeTdsConfiguration.moc"
