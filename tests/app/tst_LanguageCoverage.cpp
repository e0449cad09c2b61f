#include "app/Translation.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// English users must never meet an untranslated Russian text: every Russian string literal in
// the program's sources (blanks and control characters around it set aside, as the language
// file stores its keys) has an English line in lang_en.txt. A line that deliberately keeps a
// Russian text (language names shown in their own language) says "// untranslated".
// Every other language file then has a line for each English one, in that language and with the
// English value's placeholders and blanks.
class TestLanguageCoverage : public QObject
{
    Q_OBJECT
private:
    // The languages the Language menu names besides Russian, which is the design language and
    // needs no lines. A language file of any other code found beside the program is checked too.
    static QStringList translatedLanguages()
    {
        QStringList codes{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                          QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt")};
        const QStringList files = QDir(qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin"))
                                      .entryList({QStringLiteral("lang_*.txt")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const QString code = file.mid(5).chopped(4);
            if (!codes.contains(code) && code != QLatin1String("ru"))
                codes.append(code);
        }
        return codes;
    }

    // Names that a translation may keep in Russian because they are written in their own language.
    static QString withoutOwnLanguageNames(QString value) { return value.remove(QStringLiteral("Русский")); }

    struct RawLine
    {
        int number;
        QString key;
        QString value; // as written, blanks included
    };

    // The lines of a language file as written, each split at its first "="; comments and empty
    // lines left out, a line without "=" kept with a null value.
    static QList<RawLine> rawLines(const QString &text)
    {
        QList<RawLine> lines;
        const QStringList rows = text.split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < rows.size(); ++n) {
            QString row = rows[n];
            if (row.endsWith(QLatin1Char('\r')))
                row.chop(1);
            const QString trimmed = trimmedKey(row);
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
                trimmed.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype equals = row.indexOf(QLatin1Char('='));
            if (equals < 0)
                lines.append({int(n + 1), trimmed, QString()});
            else
                lines.append({int(n + 1), trimmedKey(row.left(equals)), row.mid(equals + 1)});
        }
        return lines;
    }

    static QString readLanguageFile(const QString &code, bool *found)
    {
        QFile file(qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin/lang_%1.txt").arg(code));
        *found = file.open(QIODevice::ReadOnly);
        if (!*found)
            return {};
        const QByteArray bytes = file.readAll();
        *found = bytes.startsWith("\xEF\xBB\xBF");
        return app::DecodeTextFile(bytes);
    }

    // What a translation must carry over unchanged: the placeholders and written line breaks, in
    // any order.
    static QStringList formatTokens(const QString &value)
    {
        static const QRegularExpression token(QStringLiteral("%\\d+|%[sd]|\\\\n"));
        QStringList tokens;
        auto matches = token.globalMatch(value);
        while (matches.hasNext())
            tokens.append(matches.next().captured());
        tokens.sort();
        return tokens;
    }

    static QString leadingBlanks(const QString &value)
    {
        qsizetype n = 0;
        while (n < value.size() && value[n].unicode() <= 0x20)
            ++n;
        return value.left(n);
    }

    static QString trailingBlanks(const QString &value)
    {
        qsizetype n = value.size();
        while (n > 0 && value[n - 1].unicode() <= 0x20)
            --n;
        return value.mid(n);
    }

    // The faults of one language file against the English one, one line each.
    static QStringList languageFileFaults(const QString &englishText, const QString &text, bool checkMissing)
    {
        QHash<QString, QString> english;
        for (const RawLine &line : rawLines(englishText))
            english.insert(line.key, line.value);

        QStringList faults;
        QHash<QString, QString> translated;
        for (const RawLine &line : rawLines(text)) {
            const QString where = QStringLiteral("line %1: %2").arg(line.number).arg(line.key);
            if (line.value.isNull()) {
                faults.append(where + QStringLiteral(" -- no \"=\" on the line"));
                continue;
            }
            // The later line wins: a key given twice with different values loses a translation.
            if (translated.contains(line.key) &&
                trimmedKey(translated.value(line.key)) != trimmedKey(line.value))
                faults.append(where + QStringLiteral(" -- key given twice, with different values"));
            translated.insert(line.key, line.value);
            const QString value = trimmedKey(line.value);
            if (value.startsWith(QLatin1Char(';')) || value.startsWith(QLatin1Char('#')))
                faults.append(where + QStringLiteral(" -- value starts with a comment sign"));
            if (hasCyrillic(withoutOwnLanguageNames(value)))
                faults.append(where + QStringLiteral(" -- value still in Russian: ") + value);
            const auto model = english.constFind(line.key);
            if (model == english.constEnd()) {
                if (checkMissing)
                    faults.append(where + QStringLiteral(" -- key has no English line"));
                continue;
            }
            const QString englishValue = trimmedKey(*model);
            if (value.isEmpty() != englishValue.isEmpty())
                faults.append(where +
                              QStringLiteral(" -- empty where English is not, or the other way round"));
            if (formatTokens(value) != formatTokens(englishValue))
                faults.append(where + QStringLiteral(" -- placeholders differ from English: ") + value);
            if (leadingBlanks(line.value) != leadingBlanks(*model) ||
                trailingBlanks(line.value) != trailingBlanks(*model))
                faults.append(where + QStringLiteral(" -- blanks around the value differ from English"));
        }
        if (checkMissing) {
            for (auto it = english.cbegin(); it != english.cend(); ++it) {
                if (!translated.contains(it.key()))
                    faults.append(QStringLiteral("missing: ") + it.key());
            }
        }
        return faults;
    }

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
            text += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                    : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                               : next;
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
        const app::TranslationDictionary english =
            app::ParseLanguageText(app::DecodeTextFile(languageFile.readAll()));
        QVERIFY(!english.isEmpty());

        QStringList missing;
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
        QDirIterator files(qEnvironmentVariable("MORVEX_SOURCE_DIR") + QStringLiteral("/src"),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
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
                    const QString where =
                        QStringLiteral("%1:%2: ").arg(path.section(QLatin1Char('/'), -3)).arg(n + 1);
                    if (!hasCyrillic(key))
                        continue;
                    // A language file splits its lines at the first "=": such a text cannot be a key.
                    if (key.contains(QLatin1Char('=')))
                        missing.append(where + QStringLiteral("\"=\" in a text to translate: ") + key);
                    else if (!english.contains(key) || hasCyrillic(english.value(key)))
                        missing.append(where + key);
                }
            }
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("texts without an English line in lang/en/*.txt:\n") +
                            missing.join(QLatin1Char('\n'))));
    }

    // The check above sees Russian literals only; an English text written straight into a
    // message box, the status bar or an error that the window shows as it is (a connection or
    // settings error, a runtime error; a database error raised above the data layer, which
    // otherwise passes the driver's and the server's own wording on) would reach every user
    // untranslated. A deliberate one (wording that the window or the tests recognise) says
    // "// untranslated" on the line of the text.
    void noEnglishTextReachesTheUserUntranslated()
    {
        static const QRegularExpression shown(QStringLiteral(
            "throw\\s+[\\w:]*?(ConnectionError|SettingsError|CertificateError|runtime_error|DatabaseError)\\s*\\(|"
            "Dialogs::(information|warning|error|confirm|question)\\s*\\(|setStatusText\\s*\\("));
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
        static const QRegularExpression sentence(QStringLiteral("^[A-Z][a-z]+ [A-Za-z]"));
        QStringList found;
        QDirIterator files(qEnvironmentVariable("MORVEX_SOURCE_DIR") + QStringLiteral("/src"),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const bool dataLayer = path.contains(QLatin1String("/src/db/"));
            QFile source(path);
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
            for (qsizetype n = 0; n < lines.size(); ++n) {
                const QRegularExpressionMatch call = shown.match(lines[n]);
                if (!call.hasMatch() || (dataLayer && call.captured(1) == QLatin1String("DatabaseError")))
                    continue;
                // The text follows the call on its line, or starts the next one.
                qsizetype at = n;
                QRegularExpressionMatch text = literal.match(lines[n], call.capturedEnd());
                if (!text.hasMatch() && n + 1 < lines.size()) {
                    at = n + 1;
                    text = literal.match(lines[at]);
                }
                if (!text.hasMatch() || lines[at].contains(QLatin1String("// untranslated")))
                    continue;
                const QString value = unescape(text.captured(1));
                if (!hasCyrillic(value) && sentence.match(value).hasMatch())
                    found.append(QStringLiteral("%1:%2: %3").arg(path.section(QLatin1Char('/'), -3)).arg(at + 1).arg(value));
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("English texts shown without app::Translate:\n") +
                                             found.join(QLatin1Char('\n'))));
    }

    void englishValuesAreEnglish()
    {
        QFile languageFile(qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin/lang_en.txt"));
        QVERIFY(languageFile.open(QIODevice::ReadOnly));
        const app::TranslationDictionary english =
            app::ParseLanguageText(app::DecodeTextFile(languageFile.readAll()));
        QStringList russian;
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            if (hasCyrillic(it.value()))
                russian.append(it.key());
        }
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join(QLatin1Char('\n'))));
    }

    void everyLanguageFileIsComplete_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString &code : translatedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }
    void everyLanguageFileIsComplete()
    {
        QFETCH(QString, code);
        bool found = false;
        const QString englishText = readLanguageFile(QStringLiteral("en"), &found);
        QVERIFY(found);
        const QString text = readLanguageFile(code, &found);
        QVERIFY2(found,
                 qPrintable(
                     QStringLiteral("lang_%1.txt was not built from lang/%1 as UTF-8 with a byte-order mark")
                         .arg(code)));
        const QStringList faults = languageFileFaults(englishText, text, code != QLatin1String("en"));
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("lang_%1.txt:\n").arg(code) + faults.join(QLatin1Char('\n'))));
    }

    // The rules themselves, on a small file: each fault is found and named.
    void faultsOfALanguageFile()
    {
        const QString english = QStringLiteral("Поиск=Search\n"
                                               "Сервер %1 из %2=Server %1 of %2\n"
                                               "Пароль %1: =Password of %1: \n"
                                               "Строка1\\nСтрока2=Line1\\nLine2\n"
                                               "Пусто=\n"
                                               "Язык=Language\n"
                                               "Поиск=Search\n"); // the same line twice does no harm
        QCOMPARE(languageFileFaults(english, english, true), QStringList());
        const QString broken = QStringLiteral("; comment\n"
                                              "Поиск=Поиск\n"
                                              "Сервер %1 из %2=Serveur %2 sur %2\n"
                                              "Пароль %1: =Mot de passe %1:\n"
                                              "Строка1\\nСтрока2=Ligne1 Ligne2\n"
                                              "Пусто=vide\n"
                                              "Поиск=#Recherche\n"
                                              "Лишний=Extra\n"
                                              "no equals sign\n");
        const QStringList faults = languageFileFaults(english, broken, true);
        const QStringList expected{
            QStringLiteral("line 2: Поиск -- value still in Russian: Поиск"),
            QStringLiteral("line 3: Сервер %1 из %2 -- placeholders differ from English: Serveur %2 sur %2"),
            QStringLiteral("line 4: Пароль %1: -- blanks around the value differ from English"),
            QStringLiteral("line 5: Строка1\\nСтрока2 -- placeholders differ from English: Ligne1 Ligne2"),
            QStringLiteral("line 6: Пусто -- empty where English is not, or the other way round"),
            QStringLiteral("line 7: Поиск -- key given twice, with different values"),
            QStringLiteral("line 7: Поиск -- value starts with a comment sign"),
            QStringLiteral("line 8: Лишний -- key has no English line"),
            QStringLiteral("line 9: no equals sign -- no \"=\" on the line"),
            QStringLiteral("missing: Язык"),
        };
        QCOMPARE(faults, expected);
        // A name written in its own language may stay in Russian inside a translation.
        QCOMPARE(languageFileFaults(QStringLiteral("Язык=Language: Русский"),
                                    QStringLiteral("Язык=Sprache: Русский"), true),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestLanguageCoverage)
#include "tst_LanguageCoverage.moc"
