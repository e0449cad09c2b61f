#include "BuildInfo.h"
#include "about/DocumentText.h"
#include "about/HelpDocuments.h"
#include "about/WhatsNew.h"
#include "app/Translation.h"

#include <QDir>
#include <QFileInfo>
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

    // The update history the build writes beside the executable, in each language, gives a
    // section for the program's own version, and only that one; the manual is there under the
    // name that language gives it.
    void generatedHistory_data()
    {
        QTest::addColumn<QString>("languageFile");
        QTest::newRow("Russian") << QString();
        const QStringList files = QDir(qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin"))
                                      .entryList({QStringLiteral("lang_*.txt")}, QDir::Files, QDir::Name);
        QVERIFY(files.contains(QStringLiteral("lang_en.txt")));
        for (const QString &file : files) {
            if (file != QLatin1String("lang_ru.txt"))
                QTest::newRow(qPrintable(file)) << file;
        }
    }

    void generatedHistory()
    {
        QFETCH(QString, languageFile);
        const QString bin = qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin/");
        app::translationDictionary().clear();
        if (!languageFile.isEmpty())
            app::LoadLanguageFile(bin + languageFile);
        const QString manual = bin + app::Translate(about::UserManualName());
        QVERIFY2(QFileInfo::exists(manual), qPrintable(manual + QStringLiteral(" was not built")));
        const QString path = bin + app::Translate(about::UpdateHistoryName());
        QVERIFY2(QFileInfo::exists(path), qPrintable(path + QStringLiteral(" was not built")));

        const QString word = app::Translate(QString::fromUtf8("Версия "));
        const QString text = about::ReadDocumentFile(path);
        const QString section = about::WhatsNewSection(text, word);
        QVERIFY2(section.startsWith(word), qPrintable(section));
        QCOMPARE(section.count(word), 1);
        QVERIFY(text.mid(section.size() + 1).startsWith(word)); // the next version's heading follows
        const QString heading = section.section(QLatin1Char('\r'), 0, 0);
        const QString version = heading.mid(word.size());
        QVERIFY2(QString::fromLatin1(build::kVersion).startsWith(version + QLatin1Char('.')),
                 qPrintable(heading));
        QVERIFY(section.size() > heading.size() + 1); // the notes
    }
};

QTEST_MAIN(TestWhatsNew)
#include "tst_WhatsNew.moc"
