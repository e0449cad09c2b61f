/*
 * Tests the language tables: language file names to display names, display names back to file
 * names and to a text-language index, the index chosen for a system locale, and the interface
 * texts loaded for an index. The rows use 0 for English, 1 Russian, 2 German, 3 Spanish, 4 French
 * and 5 Portuguese, and Italian locales get 6. everyLanguageRoundTrips ties the three mappings
 * together for every index below LanguageCount, and textsOfEachLanguage checks each has all its
 * texts.
 */
#include "Languages.h"
#include "UiText.h"

#include <QtTest>

using namespace installer;

class TestLanguages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileNameToDisplayName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("english") << "lang_en.txt"
                                 << "English";
        QTest::newRow("russian") << "lang_ru.txt"
                                 << "Русский";
        QTest::newRow("german upper case") << "LANG_DE.TXT"
                                           << "Deutsch";
        QTest::newRow("spanish in a folder") << "Pelgrin/lang_es.txt"
                                             << "Espanol";
        QTest::newRow("french behind a backslash") << "dir\\lang_fr.txt"
                                                   << "Francais";
        QTest::newRow("portuguese behind a colon") << "C:lang_pt.txt"
                                                   << "Portugues";
        // An unknown name keeps its own case and loses only the .txt.
        QTest::newRow("unknown language") << "lang_nl.txt"
                                          << "lang_nl";
        QTest::newRow("unknown keeps its case") << "sub/Lang_NL.txt"
                                                << "Lang_NL";
        // Only the last extension is removed, so lang_x.old.txt gives lang_x.old.
        QTest::newRow("only the last extension") << "lang_x.old.txt"
                                                 << "lang_x.old";
        QTest::newRow("no extension") << "lang_xx"
                                      << "lang_xx";
    }
    void fileNameToDisplayName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, displayName);
        QCOMPARE(FileNameToDisplayName(fileName), displayName);
    }

    void displayNameMapping_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("textLanguage");
        // Display names match ignoring case, Cyrillic included; an unknown one gets .txt appended
        // and the English texts, index 0.
        QTest::newRow("English") << "English"
                                 << "lang_en.txt" << 0;
        QTest::newRow("Russian any case") << "рУССКИЙ"
                                          << "lang_ru.txt" << 1;
        QTest::newRow("German") << "Deutsch"
                                << "lang_de.txt" << 2;
        QTest::newRow("Spanish lower case") << "espanol"
                                            << "lang_es.txt" << 3;
        QTest::newRow("French") << "FRANCAIS"
                                << "lang_fr.txt" << 4;
        QTest::newRow("Portuguese") << "Portugues"
                                    << "lang_pt.txt" << 5;
        QTest::newRow("unknown gets .txt and English texts") << "lang_nl"
                                                             << "lang_nl.txt" << 0;
        // Español with an accent is not the Espanol spelling, so it counts as unknown.
        QTest::newRow("accented spelling is another language") << "Español"
                                                               << "Español.txt" << 0;
    }
    void displayNameMapping()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, fileName);
        QFETCH(int, textLanguage);
        QCOMPARE(DisplayNameToFileName(displayName), fileName);
        QCOMPARE(DisplayNameToTextLanguage(displayName), textLanguage);
    }

    void localeToTextLanguage_data()
    {
        // Stored as int and cast back to QLocale::Language in the test.
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("textLanguage");
        QTest::newRow("Russian") << int(QLocale::Russian) << 1;
        QTest::newRow("German") << int(QLocale::German) << 2;
        QTest::newRow("Spanish") << int(QLocale::Spanish) << 3;
        QTest::newRow("French") << int(QLocale::French) << 4;
        QTest::newRow("Portuguese") << int(QLocale::Portuguese) << 5;
        QTest::newRow("English") << int(QLocale::English) << 0;
        // Italian gets 6; Dutch and the C locale, like any locale not mapped, fall back to 0.
        QTest::newRow("Italian") << int(QLocale::Italian) << 6;
        QTest::newRow("Dutch") << int(QLocale::Dutch) << 0;
        QTest::newRow("C locale") << int(QLocale::C) << 0;
    }
    void localeToTextLanguage()
    {
        QFETCH(int, language);
        QFETCH(int, textLanguage);
        QCOMPARE(TextLanguageForLocale(QLocale::Language(language)), textLanguage);
    }

    // For each index both mappings agree and the display name leads back to the same index.
    void everyLanguageRoundTrips()
    {
        for (int i = 0; i < LanguageCount; ++i) {
            QCOMPARE(FileNameToDisplayName(LanguageFileName(i)), LanguageDisplayName(i));
            QCOMPARE(DisplayNameToFileName(LanguageDisplayName(i)), LanguageFileName(i));
            QCOMPARE(DisplayNameToTextLanguage(LanguageDisplayName(i)), i);
        }
    }

    void textsOfEachLanguage()
    {
        // Fields are filled in order; a shifted row would put e.g. the Browse text on a check box.
        QCOMPARE(LoadUiText(0).Browse, QStringLiteral("Browse..."));
        QCOMPARE(LoadUiText(1).SelectFolder, QStringLiteral("Выберите папку установки"));
        QCOMPARE(LoadUiText(2).Caption, QStringLiteral("Pelgrin Demo installieren"));
        QCOMPARE(LoadUiText(3).Install, QStringLiteral("Instalar"));
        QCOMPARE(LoadUiText(4).DesktopShortcut, QStringLiteral("Creer un raccourci sur le bureau"));
        QCOMPARE(LoadUiText(5).InstallError, QStringLiteral("Erro de instalacao."));
        // Out-of-range indexes, -1 and 7, give the English texts, while 6 has its own.
        QCOMPARE(LoadUiText(-1).Caption, QStringLiteral("Pelgrin Demo Setup"));
        QCOMPARE(LoadUiText(6).Browse, QStringLiteral("Sfoglia..."));
        QCOMPARE(LoadUiText(7).Done, QStringLiteral("Installation completed."));
        // Every field of every language must be filled; a failure names the index.
        for (int i = 0; i < LanguageCount; ++i) {
            const TUiText text = LoadUiText(i);
            for (const QString &field :
                 {text.Caption, text.Intro, text.FolderLabel, text.Browse, text.DesktopShortcut,
                  text.StartMenuShortcut, text.Install, text.Cancel, text.Installing, text.Done,
                  text.ArchiveMissing, text.NoArchiver, text.NoLanguages, text.InstallError,
                  text.SelectFolder, text.NoSevenZip})
                QVERIFY2(!field.isEmpty(), qPrintable(QString::number(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestLanguages)
#include "tst_Languages.moc"
