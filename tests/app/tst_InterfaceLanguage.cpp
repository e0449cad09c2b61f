// The interface's one date format and locale, and the notice of a language change.

#include "app/InterfaceLanguage.h"
#include "app/Translation.h"
#include "support/TemporaryProgramFolder.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestInterfaceLanguage : public QObject
{
    Q_OBJECT

    QLocale m_before;

private Q_SLOTS:
    void init() { m_before = QLocale(); }
    void cleanup()
    {
        QLocale::setDefault(m_before);
        app::translationDictionary().clear();
    }

    void dateFormatHasFourDigitYearsAndTwoDigitDays_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en_US") << u"en_US"_s << u"03/05/2024"_s;
        QTest::newRow("en_GB") << u"en_GB"_s << u"05/03/2024"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << u"05.03.2024"_s;
        QTest::newRow("fr_FR") << u"fr_FR"_s << u"05/03/2024"_s;
        QTest::newRow("ru_RU") << u"ru_RU"_s << u"05.03.2024"_s;
        QTest::newRow("it_IT") << u"it_IT"_s << u"05/03/2024"_s;
    }
    void dateFormatHasFourDigitYearsAndTwoDigitDays()
    {
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        const QLocale chosen(locale);
        QCOMPARE(chosen.toString(QDate(2024, 3, 5), app::InterfaceDateFormat(chosen)), shown);
        QLocale::setDefault(chosen);
        QCOMPARE(app::FormatInterfaceDate(QDate(2024, 3, 5)), shown);
        QCOMPARE(app::FormatInterfaceDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), shown);
        QCOMPARE(app::FormatInterfaceDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))),
                 shown + u" 09:07:03"_s);
    }

    void localeFollowsTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("expected");
        QTest::newRow("desktop of another language") << u"en"_s << u"de_DE"_s << u"en_US"_s;
        QTest::newRow("desktop of the same language keeps its country")
            << u"en"_s << u"en_GB"_s << u"en_GB"_s;
        QTest::newRow("german interface on an english desktop") << u"de"_s << u"en_US"_s << u"de_DE"_s;
        QTest::newRow("design language") << QString() << u"en_US"_s << u"ru_RU"_s;
        QTest::newRow("unknown code") << u"xx"_s << u"fr_FR"_s << u"fr_FR"_s;
    }
    void localeFollowsTheInterfaceLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, desktop);
        QFETCH(QString, expected);
        QCOMPARE(app::InterfaceLocale(code, QLocale(desktop)).name(), expected);
    }

    void languageCodeOfFile()
    {
        QCOMPARE(app::LanguageCodeOfFile(u"/opt/morvex/lang_DE.txt"_s), u"de"_s);
        QCOMPARE(app::LanguageCodeOfFile(u"lang_pt.txt"_s), u"pt"_s);
        QCOMPARE(app::LanguageCodeOfFile(QString()), QString());
    }

    // Loading a language file sets the dates of the whole program and tells the windows.
    void loadingALanguageSetsTheLocaleAndNotifies()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString german = folder.writeFile(u"lang_de.txt"_s, "Поиск=Suche\n");
        QSignalSpy changed(&app::languageChanges(), &app::LanguageChanges::changed);
        QLocale::setDefault(QLocale(u"en_GB"_s)); // the desktop's
        app::LoadLanguageFile(german);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(QLocale().language(), QLocale::German);
        QCOMPARE(app::FormatInterfaceDate(QDate(2026, 12, 17)), u"17.12.2026"_s);
        // The desktop's language is still known: the language offered when none is saved.
        QCOMPARE(app::DesktopLocale().name(), u"en_GB"_s);
        // No file: the design language, Russian, and its dates.
        app::LoadLanguageFile(folder.filePath(u"lang_missing.txt"_s));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(QLocale().language(), QLocale::Russian);
        QCOMPARE(app::DesktopLocale().name(), u"en_GB"_s);
        // A desktop locale set from outside counts from then on.
        QLocale::setDefault(QLocale(u"fr_FR"_s));
        QCOMPARE(app::DesktopLocale().name(), u"fr_FR"_s);
    }
};

QTEST_GUILESS_MAIN(TestInterfaceLanguage)
#include "tst_InterfaceLanguage.moc"
