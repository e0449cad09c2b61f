#include "app/Translation.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// English users must never meet an untranslated Russian text: every Russian string literal in
// the program's sources (blanks and control characters around it set aside, as the language
// file stores its keys) has an English line in lang_en.txt. A line that deliberately keeps a
// Russian text (language names shown in their own language) says "// untranslated".
class TestLanguageCoverage : public QObject
{
    Q_OBJECT
private:
    static bool hasCyrillic(const QString &text)
    {
        for (QChar c : text) {
            if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
                return true;
        }
        return false;
    }

    static QString unescape(const QString &literal)
    {
        QString text;
        for (qsizetype i = 0; i < literal.size(); ++i) {
            if (literal[i] != QLatin1Char('\\') || i + 1 == literal.size()) {
                text += literal[i];
                continue;
            }
            const QChar next = literal[++i];
            text += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next == QLatin1Char('t') ? QChar(QLatin1Char('\t')) : next;
        }
        return text;
    }

    static QString trimmedKey(const QString &text)
    {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && text[begin].unicode() <= 0x20)
            ++begin;
        while (end > begin && text[end - 1].unicode() <= 0x20)
            --end;
        return text.mid(begin, end - begin);
    }

private Q_SLOTS:
    void everyRussianTextHasAnEnglishLine()
    {
        QFile languageFile(qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin/lang_en.txt"));
        QVERIFY2(languageFile.open(QIODevice::ReadOnly), "lang_en.txt was not built");
        const app::TranslationDictionary english = app::ParseLanguageText(app::DecodeTextFile(languageFile.readAll()));
        QVERIFY(!english.isEmpty());

        QStringList missing;
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
        QDirIterator files(qEnvironmentVariable("MORVEX_SOURCE_DIR") + QStringLiteral("/src"),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile source(path);
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
            for (qsizetype n = 0; n < lines.size(); ++n) {
                if (lines[n].contains(QLatin1String("// untranslated")))
                    continue;
                auto matches = literal.globalMatch(lines[n]);
                while (matches.hasNext()) {
                    const QString key = trimmedKey(unescape(matches.next().captured(1)));
                    if (hasCyrillic(key) && (!english.contains(key) || hasCyrillic(english.value(key))))
                        missing.append(QStringLiteral("%1:%2: %3").arg(path.section(QLatin1Char('/'), -3)).arg(n + 1).arg(key));
                }
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("texts without an English line in lang/en/*.txt:\n") +
                                               missing.join(QLatin1Char('\n'))));
    }

    void englishValuesAreEnglish()
    {
        QFile languageFile(qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin/lang_en.txt"));
        QVERIFY(languageFile.open(QIODevice::ReadOnly));
        const app::TranslationDictionary english = app::ParseLanguageText(app::DecodeTextFile(languageFile.readAll()));
        QStringList russian;
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (hasCyrillic(it.value()))
                russian.append(it.key());
        }
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLanguageCoverage)
#include "tst_LanguageCoverage.moc"
