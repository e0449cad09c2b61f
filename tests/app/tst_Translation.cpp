#include "app/LanguageNames.h"
#include "app/Translation.h"
#include "support/TemporaryProgramFolder.h"

#include <QtTest>

using namespace app;

class TestTranslation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { translationDictionary().clear(); }

    void lineRules()
    {
        const TranslationDictionary entries = ParseLanguageText(QStringLiteral(
            "; comment=ignored\n"
            "   # also=ignored\n"
            "=no key\n"
            "no equals sign\n"
            "\tПоиск  =  Search \r\n"
            "Поиск=Find\n"
            "a=b=c\n"
            "Пусто=\n"
            "\uFEFFКлюч=Key\n"));
        QCOMPARE(entries.value(QStringLiteral("Поиск")), QStringLiteral("Find"));
        QCOMPARE(entries.value(QStringLiteral("a")), QStringLiteral("b=c"));
        QVERIFY(entries.contains(QStringLiteral("Пусто")));
        QCOMPARE(entries.value(QStringLiteral("Пусто"), QStringLiteral("missing")), QString());
        QCOMPARE(entries.value(QStringLiteral("Ключ")), QStringLiteral("Key"));
        QCOMPARE(entries.size(), 4);
    }

    void byteOrderMarkChoosesTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("Поиск=Search\n");
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QByteArray utf16("\xFF\xFE", 2);
        for (QChar c : text) {
            utf16.append(char(c.unicode() & 0xFF));
            utf16.append(char(c.unicode() >> 8));
        }
        QTest::newRow("utf-16le with mark") << utf16;
        // The locale's encoding is UTF-8 on the machines this runs on.
        QTest::newRow("no mark") << text.toUtf8();
    }
    void byteOrderMarkChoosesTheEncoding()
    {
        QFETCH(QByteArray, bytes);
        testsupport::TemporaryProgramFolder folder;
        LoadLanguageFile(folder.writeFile(QStringLiteral("lang_en.txt"), bytes));
        QCOMPARE(Translate(QStringLiteral("Поиск")), QStringLiteral("Search"));
        QCOMPARE(Translate(QStringLiteral("Нет такого")), QStringLiteral("Нет такого"));
    }

    void textsWithBlanksAroundThemAreTranslatedWithTheirBlanks()
    {
        translationDictionary() = {{QStringLiteral("Сервер:"), QStringLiteral("Server:")},
                                   {QStringLiteral("Пусто"), QString()}};
        QCOMPARE(Translate(QStringLiteral("Сервер:")), QStringLiteral("Server:"));
        QCOMPARE(Translate(QStringLiteral(" Сервер: ")), QStringLiteral(" Server: "));
        QCOMPARE(Translate(QStringLiteral("Пусто ")), QStringLiteral(" "));
        QCOMPARE(Translate(QStringLiteral("Нет: ")), QStringLiteral("Нет: "));
        QCOMPARE(Translate(QStringLiteral("  ")), QStringLiteral("  "));
    }

    void missingFileEmptiesTheDictionary()
    {
        translationDictionary().insert(QStringLiteral("a"), QStringLiteral("b"));
        LoadLanguageFile(QStringLiteral("/nonexistent/lang_en.txt"));
        QVERIFY(translationDictionary().isEmpty());
        QCOMPARE(Translate(QStringLiteral("a")), QStringLiteral("a"));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("caption");
        QTest::newRow("english") << "lang_en.txt" << "English";
        QTest::newRow("capitals") << "LANG_EN.TXT" << "English";
        QTest::newRow("russian") << "lang_ru.txt" << QStringLiteral("Русский");
        QTest::newRow("hebrew") << "lang_he.txt" << QStringLiteral("עברית");
        QTest::newRow("unknown code") << "lang_xx.txt" << "xx";
        QTest::newRow("no prefix") << "de.txt" << "Deutsch";
    }
    void displayNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, caption);
        QCOMPARE(LanguageDisplayName(file), caption);
    }
};

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_Translation.moc"
