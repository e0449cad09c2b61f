#include "cli/SearchArguments.h"

#include "BuildInfo.h"
#include "app/Translation.h"
#include "search/KindFlags.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTranslator>

#include <algorithm>

namespace cli {

using namespace Qt::StringLiterals;

namespace {

// The earliest date a datetime column holds: no object is left out by default.
const QDate kEarliestDate(1753, 1, 1);

QString tr(const QString &source)
{
    return app::Translate(source);
}

// A day before the first one a datetime holds would fail the search on the server; it selects
// what that first day selects, so it is taken as that day.
QDateTime parseDay(const QString &text)
{
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    return day.isValid() ? QDateTime(std::max(day, kEarliestDate), QTime(0, 0)) : QDateTime();
}

// The texts QCommandLineParser writes itself (the help's headings, its own error messages) in the
// language of the run: each English text of the parser has a Russian key of the language files.
class ParserTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QCommandLineParser") != 0 || !sourceText)
            return {};
        static const QHash<QByteArray, QString> keys{
            {"Usage: %1", u"Использование: %1"_s},
            {"[options]", u"[параметры]"_s},
            {"Options:", u"Параметры:"_s},
            {"Arguments:", u"Аргументы:"_s},
            {"Unknown option '%1'.", u"Неизвестный параметр «%1»."_s},
            {"Unknown options: %1.", u"Неизвестные параметры: %1."_s},
            {"Missing value after '%1'.", u"Нет значения после «%1»."_s},
            {"Unexpected value after '%1'.", u"Лишнее значение после «%1»."_s},
        };
        const auto key = keys.constFind(QByteArray(sourceText));
        return key == keys.cend() ? QString() : app::Translate(*key);
    }
};

// The translator is the application's for the time the parser runs.
class InstalledTranslator
{
public:
    InstalledTranslator() : m_installed(QCoreApplication::installTranslator(&m_translator)) {}
    ~InstalledTranslator()
    {
        if (m_installed)
            QCoreApplication::removeTranslator(&m_translator);
    }
    InstalledTranslator(const InstalledTranslator &) = delete;
    InstalledTranslator &operator=(const InstalledTranslator &) = delete;

private:
    ParserTranslator m_translator;
    bool m_installed;
};

ArgumentsOutcome usageError(const QString &message)
{
    ArgumentsOutcome outcome;
    outcome.kind = ArgumentsOutcome::Kind::UsageError;
    outcome.text = message;
    return outcome;
}

} // namespace

QString LanguageArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--"_s)
            break;
        if (argument == u"--language"_s && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (argument.startsWith(u"--language="_s))
            return argument.mid(11);
    }
    return {};
}

QString KindParameter(const QString &name)
{
    const QString key = name.trimmed().toLower();
    if (key == u"j"_s)
        return u"job"_s;
    if (key == u"field"_s)
        return u"fld"_s;
    if (key == u"index"_s)
        return u"idx"_s;
    for (const search::KindFlag &flag : search::KindFlags()) {
        if (flag.parameter == key)
            return flag.parameter;
    }
    return {};
}

ArgumentsOutcome ParseSearchArguments(const QStringList &arguments, bool outputIsTerminal,
                                      const QDateTime &now)
{
    const InstalledTranslator translator;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr(u"Ищет текст в именах и исходном коде объектов баз данных SQL Server и в файлах SQL-скриптов."_s));
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help({u"h"_s, u"help"_s}, tr(u"Показать эту справку."_s));
    const QCommandLineOption version(u"version"_s, tr(u"Показать версию программы."_s));
    const QCommandLineOption server(u"server"_s, tr(u"Сервер: имя[,порт] или имя\\экземпляр."_s), u"host"_s);
    const QCommandLineOption database(
        u"database"_s, tr(u"База данных для поиска (можно указать несколько раз)."_s), u"name"_s);
    const QCommandLineOption allDatabases(u"all-databases"_s, tr(u"Искать во всех базах данных сервера."_s));
    const QCommandLineOption user(
        u"user"_s,
        tr(u"Имя пользователя SQL Server; пароль берётся из переменной MORVEX_PASSWORD или запрашивается."_s),
        u"name"_s);
    const QCommandLineOption windowsAuth(u"windows-auth"_s,
                                         tr(u"Войти с учётной записью Windows (Kerberos)."_s));
    const QCommandLineOption profile(u"profile"_s, tr(u"Сохранённый профиль сервера."_s), u"name"_s);
    const QCommandLineOption scope(u"scope"_s, tr(u"Где искать: everywhere, names или contents."_s),
                                   u"scope"_s, u"everywhere"_s);
    const QCommandLineOption kinds(
        u"kinds"_s, tr(u"Виды объектов через запятую: P,V,FN,TR,U,J,login,field…"_s), u"list"_s);
    const QCommandLineOption exact(u"exact"_s, tr(u"Искать текст в точности, без добавления % по краям."_s));
    const QCommandLineOption from(u"from"_s, tr(u"Созданные не раньше этого дня (ГГГГ-ММ-ДД)."_s), u"date"_s);
    const QCommandLineOption to(u"to"_s, tr(u"Созданные не позже этого дня (ГГГГ-ММ-ДД)."_s), u"date"_s);
    const QCommandLineOption disk(u"disk"_s, tr(u"Искать также в файлах SQL-скриптов этой папки."_s),
                                  u"folder"_s);
    const QCommandLineOption tables(
        u"tables"_s, tr(u"Искать в данных таблиц, имена которых подходят под маску."_s), u"mask"_s);
    const QCommandLineOption format(u"format"_s, tr(u"Формат вывода: table, csv, json или tsv."_s),
                                    u"format"_s);
    const QCommandLineOption output(u"output"_s, tr(u"Записать результат в файл."_s), u"file"_s);
    const QCommandLineOption timeout(u"timeout"_s, tr(u"Время ожидания запроса в секундах."_s), u"seconds"_s,
                                     u"30"_s);
    const QCommandLineOption language(u"language"_s, tr(u"Язык сообщений и подписей (ru, en…)."_s),
                                      u"code"_s);
    const QCommandLineOption quiet(u"quiet"_s, tr(u"Не выводить ход поиска."_s));
    parser.addOptions({help,    version, server, database, allDatabases, user, windowsAuth,
                       profile, scope,   kinds,  exact,    from,         to,   disk,
                       tables,  format,  output, timeout,  language,     quiet});
    parser.addPositionalArgument(u"TEXT"_s, tr(u"Искомый текст."_s));

    if (!parser.parse(arguments))
        return usageError(parser.errorText());

    ArgumentsOutcome outcome;
    if (parser.isSet(help) || parser.isSet(version)) {
        outcome.kind = ArgumentsOutcome::Kind::PrintAndExit;
        outcome.text = parser.isSet(help)
                           ? parser.helpText()
                           : u"morvex-search "_s + QString::fromLatin1(build::kVersion) + u'\n';
        return outcome;
    }

    CommandLineRequest &request = outcome.request;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError(tr(u"Укажите один искомый текст."_s));
    request.searchText = positional.first();
    if (request.searchText.isEmpty())
        return usageError(tr(u"Укажите один искомый текст."_s));

    request.server = parser.value(server).trimmed();
    request.databases = parser.values(database);
    for (QString &name : request.databases)
        name = name.trimmed();
    request.allDatabases = parser.isSet(allDatabases);
    request.user = parser.value(user).trimmed();
    request.windowsAuth = parser.isSet(windowsAuth);
    request.profile = parser.value(profile);
    request.exactMatch = parser.isSet(exact);
    request.diskFolder = parser.value(disk);
    request.tableMask = parser.value(tables);
    request.outputFile = parser.value(output);
    request.language = parser.value(language);
    request.quiet = parser.isSet(quiet);

    if (!request.server.isEmpty() && !request.profile.isEmpty())
        return usageError(tr(u"Укажите либо --server, либо --profile."_s));
    if (!request.usesServer() && request.diskFolder.isEmpty())
        return usageError(tr(u"Укажите сервер (--server или --profile) или папку скриптов (--disk)."_s));
    if (request.usesServer()) {
        if (request.allDatabases && !request.databases.isEmpty())
            return usageError(tr(u"Укажите либо --database, либо --all-databases."_s));
        if (request.databases.contains(QString()))
            return usageError(tr(u"Имя базы данных не может быть пустым."_s));
        if (!request.profile.isEmpty() && (!request.user.isEmpty() || request.windowsAuth))
            return usageError(tr(u"Профиль сам задаёт вход: --user и --windows-auth с --profile не указываются."_s));
        if (request.profile.isEmpty()) {
            if (!request.allDatabases && request.databases.isEmpty())
                return usageError(tr(u"Укажите базу данных (--database) или --all-databases."_s));
            if (request.windowsAuth == !request.user.isEmpty())
                return usageError(tr(u"Укажите либо --user, либо --windows-auth."_s));
        }
        if (!request.tableMask.isEmpty() && request.allDatabases)
            return usageError(tr(u"Поиск в данных таблиц ведётся в указанных базах данных (--database)."_s));
    } else if (request.allDatabases || !request.databases.isEmpty() || !request.user.isEmpty() ||
               request.windowsAuth || !request.tableMask.isEmpty()) {
        return usageError(tr(u"Для этих параметров нужен сервер (--server или --profile)."_s));
    }

    // The table-content search looks at column values: object kinds, scopes and creation dates do
    // not apply to it, and an option that would be ignored is refused instead.
    if (!request.tableMask.isEmpty()) {
        for (const QCommandLineOption *objectOption : {&scope, &kinds, &from, &to}) {
            if (parser.isSet(*objectOption))
                return usageError(tr(u"Параметр --%1 не действует при поиске в данных таблиц (--tables)."_s)
                                      .arg(objectOption->names().constFirst()));
        }
    }

    const QString scopeName = parser.value(scope).trimmed().toLower();
    const QStringList scopes{u"everywhere"_s, u"names"_s, u"contents"_s};
    request.scope = int(scopes.indexOf(scopeName));
    if (request.scope < 0)
        return usageError(tr(u"Неизвестная область поиска: "_s) + parser.value(scope));

    if (parser.isSet(kinds)) {
        request.allKinds = false;
        for (const QString &name : parser.value(kinds).split(u',', Qt::SkipEmptyParts)) {
            const QString parameter = KindParameter(name);
            if (parameter.isEmpty())
                return usageError(tr(u"Неизвестный вид объектов: "_s) + name.trimmed());
            request.kinds.insert(parameter, true);
        }
        if (request.kinds.isEmpty())
            return usageError(tr(u"Укажите хотя бы один вид объектов."_s));
    }

    request.createdFrom = QDateTime(kEarliestDate, QTime(0, 0));
    request.createdTo = now;
    if (parser.isSet(from)) {
        request.createdFrom = parseDay(parser.value(from));
        if (!request.createdFrom.isValid())
            return usageError(tr(u"Неверная дата: "_s) + parser.value(from));
    }
    if (parser.isSet(to)) {
        request.createdTo = parseDay(parser.value(to));
        if (!request.createdTo.isValid())
            return usageError(tr(u"Неверная дата: "_s) + parser.value(to));
    }

    request.format = outputIsTerminal ? OutputFormat::Table : OutputFormat::Tsv;
    if (parser.isSet(format)) {
        const QString name = parser.value(format).trimmed().toLower();
        const QStringList formats{u"table"_s, u"csv"_s, u"json"_s, u"tsv"_s};
        const qsizetype index = formats.indexOf(name);
        if (index < 0)
            return usageError(tr(u"Неизвестный формат вывода: "_s) + parser.value(format));
        request.format = OutputFormat(index);
    }

    bool numeric = false;
    request.timeoutSeconds = parser.value(timeout).toInt(&numeric);
    if (!numeric || request.timeoutSeconds < 0)
        return usageError(tr(u"Неверное время ожидания: "_s) + parser.value(timeout));
    return outcome;
}

} // namespace cli
