#include "cli/SearchTool.h"

#include "app/AppPaths.h"
#include "app/LoginSettings.h"
#include "app/SecuritySettings.h"
#include "app/SettingsError.h"
#include "app/StartupLanguage.h"
#include "app/Translation.h"
#include "cli/CommandLineSearch.h"
#include "cli/ResultFormats.h"
#include "connection/ConnectionString.h"
#include "connection/ServerProfiles.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "search/DiskFileError.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <variant>

namespace cli {

using namespace Qt::StringLiterals;

namespace {

QString tr(const QString &source)
{
    return app::Translate(source);
}

void writeLine(QIODevice *device, const QString &text)
{
    if (device)
        device->write((text + u'\n').toUtf8());
}

// A usage or settings problem found before any connection, with its exit status.
struct Refusal
{
    QString message;
    int status = UsageError;
};

// The language file a code names, beside the executable; the design language needs none.
std::optional<Refusal> loadLanguage(const QString &code)
{
    if (code.isEmpty()) {
        const QString startup = app::StartupLanguageFile();
        app::LoadLanguageFile(startup.isEmpty() ? QString() : app::AppPaths::besideExecutable(startup));
        return {};
    }
    const bool plainCode =
        !code.isEmpty() && code.size() <= 8 &&
        std::all_of(code.begin(), code.end(), [](QChar c) { return c.isLetter() || c == u'_'; });
    const QString path = app::AppPaths::besideExecutable(u"lang_"_s + code.toLower() + u".txt"_s);
    if (plainCode && QFileInfo::exists(path)) {
        app::LoadLanguageFile(path);
        return {};
    }
    app::LoadLanguageFile(QString());
    if (code.compare(u"ru"_s, Qt::CaseInsensitive) == 0)
        return {};
    return Refusal{tr(u"Нет файла языка для кода: "_s) + code, UsageError};
}

// The password for a login by name: MORVEX_PASSWORD, else the terminal. Nothing with a refusal
// when neither gives one.
std::variant<QString, Refusal> givenPassword(const QString &user, ToolConsole &console)
{
    if (console.environmentPassword)
        return *console.environmentPassword;
    if (console.promptPassword) {
        const std::optional<QString> typed = console.promptPassword(tr(u"Пароль пользователя %1: "_s).arg(user));
        if (!typed)
            return Refusal{tr(u"Пароль не введён."_s), UsageError};
        return *typed;
    }
    return Refusal{tr(u"Нужен пароль: задайте переменную окружения MORVEX_PASSWORD."_s), UsageError};
}

// The login values of the request: a saved profile, or the options, with the password from the
// environment or the terminal. The encryption choices are the window's (settings or profile).
// A profile's stored password gives way to MORVEX_PASSWORD, and where it cannot be read (the
// desktop's secret store, absent in CI or over ssh) the terminal is asked, as for --user.
std::variant<connection::LoginFields, Refusal> loginFields(const CommandLineRequest &request,
                                                           ToolConsole &console)
{
    connection::LoginFields fields;
    if (!request.profile.isEmpty()) {
        const QString path = app::AppPaths::profileFilePath(request.profile);
        if (!QFileInfo::exists(path))
            return Refusal{tr(u"Нет сохранённого профиля сервера: "_s) + request.profile, UsageError};
        const connection::ServerProfile profile = connection::ReadServerProfile(path);
        fields.server = profile.login.serverName;
        fields.database = profile.login.database;
        fields.windowsAuth = profile.login.windowsAuth;
        fields.user = profile.login.login;
        fields.encryptData = profile.login.encryptData;
        fields.trustServerCertificate = profile.login.trustServerCertificate;
        if (!fields.windowsAuth) {
            if (console.environmentPassword) {
                fields.password = *console.environmentPassword;
            } else {
                try {
                    fields.password = connection::ReadProfilePassword(path);
                } catch (const app::SecretStoreError &error) {
                    writeLine(console.err, error.message());
                    auto typed = givenPassword(fields.user, console);
                    if (const auto *refusal = std::get_if<Refusal>(&typed))
                        return *refusal;
                    fields.password = std::get<QString>(typed);
                }
            }
        }
    } else {
        const app::LoginSettings saved = app::ReadLoginFields(app::AppPaths::settingsFilePath());
        fields.server = request.server;
        fields.windowsAuth = request.windowsAuth;
        fields.user = request.user;
        fields.encryptData = saved.encryptData;
        fields.trustServerCertificate = saved.trustServerCertificate;
        if (!fields.windowsAuth) {
            auto typed = givenPassword(request.user, console);
            if (const auto *refusal = std::get_if<Refusal>(&typed))
                return *refusal;
            fields.password = std::get<QString>(typed);
        }
    }
    // Named databases are opened one by one after the login, so that a misspelt one is reported
    // as such and does not fail the login (and with it the search of the others).
    if (request.allDatabases || !request.databases.isEmpty() || fields.database.trimmed().isEmpty())
        fields.database = u"master"_s;
    return fields;
}

// Closes the connection's interrupt link before the connection goes.
class ConnectionRegistration
{
public:
    ConnectionRegistration(ToolConsole &console, db::Connection &connection) : m_console(console)
    {
        if (m_console.connectionOpened)
            m_console.connectionOpened(&connection);
    }
    ~ConnectionRegistration()
    {
        if (m_console.connectionOpened)
            m_console.connectionOpened(nullptr);
    }
    ConnectionRegistration(const ConnectionRegistration &) = delete;
    ConnectionRegistration &operator=(const ConnectionRegistration &) = delete;

private:
    ToolConsole &m_console;
};

bool writeOutput(const CommandLineRequest &request, const QByteArray &bytes, ToolConsole &console)
{
    if (request.outputFile.isEmpty()) {
        // A full disk or a closed pipe behind the redirection: the rows did not arrive, and a
        // script must not take the run for a success.
        if (!console.out || console.out->write(bytes) == bytes.size())
            return true;
        writeLine(console.err, tr(u"Не удалось записать результат в стандартный вывод: "_s) +
                                   console.out->errorString());
        return false;
    }
    // A failed write leaves an earlier file of that name as it was.
    QSaveFile file(request.outputFile);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    writeLine(console.err,
              tr(u"Не удалось записать файл "_s) + request.outputFile + u": "_s + file.errorString());
    return false;
}

int search(const CommandLineRequest &request, ToolConsole &console)
{
    const bool showProgress = console.errorIsTerminal && !request.quiet;
    SearchReporting reporting;
    if (showProgress) {
        reporting.progress = [&console](const QString &line) {
            if (console.err)
                console.err->write((u'\r' + line + u"\x1b[K"_s).toUtf8());
        };
    }
    reporting.warning = [&console, showProgress](const QString &line) {
        writeLine(console.err, (showProgress ? u"\r\x1b[K"_s : QString()) + line);
    };

    SearchFindings findings;
    if (request.usesServer()) {
        auto fields = loginFields(request, console);
        if (const auto *refusal = std::get_if<Refusal>(&fields)) {
            writeLine(console.err, refusal->message);
            return refusal->status;
        }
        const auto &login = std::get<connection::LoginFields>(fields);
        db::Connection connection(connection::BuildConnectionString(login));
        connection.setTlsOptions(app::ReadTlsOptions(login.server));
        const ConnectionRegistration registration(console, connection);
        connection.open();
        findings = RunCommandLineSearch(request, &connection, reporting, console.interrupted);
    } else {
        findings = RunCommandLineSearch(request, nullptr, reporting, console.interrupted);
    }
    if (showProgress && console.err)
        console.err->write("\r\x1b[K");
    if (!writeOutput(request, FormatRows(request.format, findings.rows), console))
        return Failure;
    // What could not be searched outranks what was found: "nothing found" or "found" would claim
    // an answer for all that was asked.
    if (findings.missingDatabase)
        return UsageError;
    if (findings.incomplete)
        return Failure;
    return findings.rows.isEmpty() ? FoundNothing : FoundSomething;
}

} // namespace

int RunSearchTool(const QStringList &arguments, ToolConsole &console)
{
    if (const auto refusal = loadLanguage(LanguageArgument(arguments))) {
        writeLine(console.err, refusal->message);
        return refusal->status;
    }
    const ArgumentsOutcome parsed = ParseSearchArguments(arguments, console.outputIsTerminal);
    switch (parsed.kind) {
    case ArgumentsOutcome::Kind::PrintAndExit:
        if (console.out)
            console.out->write(parsed.text.toUtf8());
        return FoundSomething;
    case ArgumentsOutcome::Kind::UsageError:
        writeLine(console.err, parsed.text);
        writeLine(console.err, tr(u"Справка: morvex-search --help"_s));
        return UsageError;
    case ArgumentsOutcome::Kind::Run:
        break;
    }

    const auto interrupted = [&console] { return console.interrupted && console.interrupted(); };
    try {
        return search(parsed.request, console);
    } catch (const db::CancelledError &error) {
        if (interrupted())
            return Interrupted;
        writeLine(console.err, error.message());
    } catch (const db::DatabaseError &error) {
        if (interrupted())
            return Interrupted;
        writeLine(console.err, error.message());
    } catch (const connection::ValidationError &error) {
        writeLine(console.err, error.message());
        return UsageError;
    } catch (const app::SettingsError &error) {
        writeLine(console.err, error.message());
    } catch (const search::DiskFileError &error) {
        writeLine(console.err,
                  tr(u"Не удалось прочитать файл"_s) + u" "_s + error.path() + u": "_s + error.reason());
    }
    return Failure;
}

} // namespace cli
