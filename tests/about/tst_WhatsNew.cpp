#include "about/WhatsNew.h"

#include <QtTest>

class TestWhatsNew : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void section_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");

        const QString ru = QString::fromUtf8("Версия ");
        QTest::newRow("two versions")
            << QString::fromUtf8("Версия 2.0\rНовое A\rНовое B\rВерсия 1.0\rСтарое\r") << ru
            << QString::fromUtf8("Версия 2.0\rНовое A\rНовое B");
        QTest::newRow("three versions: up to the second")
            << QString::fromUtf8("Версия 3\ra\rВерсия 2\rb\rВерсия 1\r") << ru
            << QString::fromUtf8("Версия 3\ra");
        QTest::newRow("word only at the start")
            << QString::fromUtf8("Версия 2.0\rНовое\r") << ru << QString();
        QTest::newRow("not found") << QString::fromUtf8("История\rпусто\r") << ru << QString();
        QTest::newRow("translated word") << QStringLiteral("Version 2\rx\rVersion 1\ry\r")
                                         << QStringLiteral("Version ") << QStringLiteral("Version 2\rx");
        QTest::newRow("untranslated word in a translated text")
            << QStringLiteral("Version 2\rx\rVersion 1\ry\r") << ru << QString();
        QTest::newRow("empty text") << QString() << ru << QString();
        QTest::newRow("one character") << QStringLiteral("V") << QStringLiteral("V") << QString();
        QTest::newRow("found at the second character")
            << QStringLiteral("xV") << QStringLiteral("V") << QString();
        QTest::newRow("found at the third character")
            << QStringLiteral("a\rV") << QStringLiteral("V") << QStringLiteral("a");
    }

    void section()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(about::WhatsNewSection(text, word), expected);
    }
};

QTEST_MAIN(TestWhatsNew)
#include "tst_WhatsNew.moc"
