/*
 * Checks that LanguageNamesFromListing turns what an extractor prints when listing an archive into
 * the display names of the language files it names. Each row pairs a listing, either bare names or
 * 7-Zip table rows, with the expected names in order.
 */
#include "ArchiveListing.h"

#include <QtTest>

using namespace installer;
using namespace Qt::StringLiterals;

class TestArchiveListing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void languagesFromListing_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("names");
        // Names come out in listing order, an entry not starting with lang_ is dropped, and a
        // lang_ file of an unknown language keeps its base name.
        QTest::newRow("unrar bare names") << "Morvex\nlang_ru.txt\nlang_en.txt\nlang_nl.txt\n"
                                          << QStringList{u"Русский"_s, u"English"_s, u"lang_nl"_s};
        // The name is taken after the fixed columns, so rows with an empty packed-size column
        // still count; the D.... row adds nothing.
        QTest::newRow("7-Zip rows, solid block, folder row")
            << "2026-12-16 09:21:07 D....            0            0  sub\n"
               "2026-12-16 09:21:07 ....A         3000         3011  Morvex\n"
               "2026-12-16 09:21:07 ....A            2               lang_en.txt\n"
               "2026-12-16 09:21:07 ....A            3               lang_de.txt\n"
            << QStringList{u"English"_s, u"Deutsch"_s};
        // Blank date columns do not shift where the name is read.
        QTest::newRow("7-Zip row without a date")
            << "                    ....A           12           10  lang_fr.txt\n"
            << QStringList{u"Francais"_s};
        // The whole text after the columns is the name, so "12 lang_es.txt" is not a language
        // file; docs/lang_pt.txt counts by its last path part.
        QTest::newRow("7-Zip name with blanks and digits")
            << "2026-12-16 09:21:07 ....A            2               12 lang_es.txt\n"
               "2026-12-16 09:21:07 ....A            2               docs/lang_pt.txt\n"
            << QStringList{u"Portugues"_s};
        // Folders are dropped with either separator and names compared ignoring case, so three
        // paths give one entry.
        QTest::newRow("the same file in two folders once")
            << "lang_ru.txt\nold/lang_ru.txt\nOLD\\LANG_RU.TXT\n"
            << QStringList{u"Русский"_s};
        QTest::newRow("unknown language in two cases once") << "lang_nl.txt\nx/LANG_NL.txt\n"
                                                            << QStringList{u"lang_nl"_s};
        // The last path part must be lang_, a code and .txt; a prefix, another extension, an extra
        // extension or lang_ only on a folder all fail.
        QTest::newRow("not language files")
            << "readme.txt\nmylang_ru.txt\nlang_ru.bak\nlang_ru.txt.old\nlang_folder/readme.txt\n"
            << QStringList{};
        // Lines are trimmed of blanks, tabs and CR, empty lines skipped, and .txt matches in any
        // case.
        QTest::newRow("blanks and CR LF around lines") << "  lang_de.txt  \r\n\r\n\tlang_en.TXT\r\n"
                                                       << QStringList{u"Deutsch"_s, u"English"_s};
        // Banner and error lines yield an empty list, not a failure.
        QTest::newRow("extractor noise") << "\nUNRAR 6.21 freeware\nCannot open Pelgrin.rar\n"
                                         << QStringList{};
    }
    void languagesFromListing()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, names);
        QCOMPARE(LanguageNamesFromListing(listing), names);
    }
};

QTEST_GUILESS_MAIN(TestArchiveListing)
#include "tst_ArchiveListing.moc"
