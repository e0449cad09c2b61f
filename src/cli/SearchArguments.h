#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace cli {

enum class OutputFormat { Table, Csv, Json, Tsv };

// What one run of the command-line search asks for, read from its arguments.
struct CommandLineRequest
{
    QString searchText;
    QString server;
    QStringList databases; // --database, in the order given
    bool allDatabases = false;
    QString user;
    bool windowsAuth = false;
    QString profile;
    int scope = 0; // 0 everywhere, 1 names, 2 contents (the search panel's scopes)
    bool allKinds = true;
    QHash<QString, bool> kinds; // by the batch's parameter name (search::KindFlags)
    bool exactMatch = false;
    QDateTime createdFrom;
    QDateTime createdTo;
    QString diskFolder;
    QString tableMask; // table-content search of the tables whose names match
    OutputFormat format = OutputFormat::Tsv;
    QString outputFile;
    int timeoutSeconds = 30;
    QString language;
    bool quiet = false;

    bool usesServer() const { return !server.isEmpty() || !profile.isEmpty(); }
};

// The outcome of reading the arguments: a request to run, or a text to print and the exit status
// to end with (help and version with 0 on standard output, usage errors with 2 on standard error).
struct ArgumentsOutcome
{
    enum class Kind { Run, PrintAndExit, UsageError };
    Kind kind = Kind::Run;
    CommandLineRequest request;
    QString text;
};

// The language code of "--language CODE" or "--language=CODE", read before anything else so that
// the help and the messages can be given in it; empty when the option is absent.
QString LanguageArgument(const QStringList &arguments);

// Reads the arguments (the program name first, as main receives them). The default format is a
// table on a terminal and tab-separated values otherwise; dates are calendar days, both ends
// included (the batches admit objects created up to the day after the end).
ArgumentsOutcome ParseSearchArguments(const QStringList &arguments, bool outputIsTerminal,
                                      const QDateTime &now = QDateTime::currentDateTime());

// The batch parameter of a kind named on the command line: the parameter names themselves
// (p, fn, v, tr, u, job, login, fld, ...) and the short forms J, field and index, without regard to
// case; empty for an unknown name.
QString KindParameter(const QString &name);

} // namespace cli
