#include "app/Translation.h"

#include "app/InterfaceLanguage.h"

#include <QFile>
#include <QStringDecoder>

#include <mutex>
#include <shared_mutex>

namespace app {

namespace {

// Blanks and control characters: everything up to and including the space.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

QString trimBlanksAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Texts are translated on worker threads too (a server step's labels, a failed login's message),
// while the window may load another language file: the dictionary is read under a shared lock
// and replaced under an exclusive one.
std::shared_mutex &dictionaryLock()
{
    // Never destroyed: a login abandoned by the user may still end, and translate its message,
    // while the program's static objects go.
    static std::shared_mutex *const lock = new std::shared_mutex;
    return *lock;
}

} // namespace

TranslationDictionary &translationDictionary()
{
    static TranslationDictionary dictionary;
    return dictionary;
}

QString Translate(const QString &source)
{
    const std::shared_lock lock(dictionaryLock());
    const TranslationDictionary &dictionary = translationDictionary();
    const auto found = dictionary.constFind(source);
    if (found != dictionary.constEnd())
        return found.value();
    // Language files store their keys trimmed, so a text built with blanks around it ("Сервер: ")
    // is looked up without them and gets its blanks back.
    const QString key = trimBlanksAndControls(source);
    if (key.size() == source.size() || key.isEmpty())
        return source;
    const auto trimmedFound = dictionary.constFind(key);
    if (trimmedFound == dictionary.constEnd())
        return source;
    const qsizetype leading = source.indexOf(key);
    return source.left(leading) + trimmedFound.value() + source.mid(leading + key.size());
}

QString DecodeTextFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    return QStringDecoder(QStringConverter::System)(bytes);
}

TranslationDictionary ParseLanguageText(const QString &text)
{
    TranslationDictionary entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = trimBlanksAndControls(rawLine);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString key = trimBlanksAndControls(line.left(equals));
        if (key.startsWith(QChar(0xFEFF)))
            key.remove(0, 1);
        if (key.isEmpty())
            continue;
        entries.insert(key, trimBlanksAndControls(line.mid(equals + 1)));
    }
    return entries;
}

void LoadLanguageFile(const QString &path)
{
    TranslationDictionary loaded;
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
        loaded = ParseLanguageText(DecodeTextFile(file.readAll()));
    const bool designLanguage = loaded.isEmpty();
    {
        const std::unique_lock lock(dictionaryLock());
        translationDictionary().swap(loaded);
    }
    // A file that cannot be read leaves the design language, and its dates.
    ApplyInterfaceLocale(designLanguage ? QString() : path);
    emit languageChanges().changed();
}

} // namespace app
