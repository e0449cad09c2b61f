#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport::tds {

// One statement of a request that changes the session's state or needs it, in textual order.
struct TdsStatement
{
    enum class Kind {
        Use,               // name: the database
        DateFormat,        // name: the date order as written, in lower case
        Condition,         // an IF on a temporary table's existence; it holds when (table exists) == exists
        CreateTable,       // a temporary table: CREATE TABLE or SELECT … INTO
        DropTable,         // DROP TABLE of a temporary table
        DropTableIfExists, // DROP TABLE IF EXISTS of a temporary table
        TableReference,    // any other use of a temporary table
        ObjectReference,   // a table or view name outside the temporary tables, for permission checks
    };
    // The statement runs only where the condition of that number came out as `holds`.
    struct Guard
    {
        int condition = -1;
        bool holds = true;
    };

    Kind kind = Kind::TableReference;
    QString name;                 // as written without brackets, the parts joined by dots ("tempdb..#x")
    QStringList parts;            // the parts of the name; empty ones where the text left them out
    qsizetype begin = 0, end = 0; // Use: where the statement sits in the text, with its ";"
    int condition = -1;           // Condition: its number, as guards name it
    bool exists = false;          // Condition: see Kind
    QList<Guard> guards;
    bool dynamic = false; // ObjectReference: found in the text of EXEC('…') or sp_executesql N'…'

    // The last part in lower case: "#x" or "##x" for a temporary table (tempdb's names are case-insensitive).
    QString table() const { return parts.isEmpty() ? QString() : parts.last().toLower(); }
};

// Reads T-SQL far enough for the scripted server to keep session state as SQL Server does: USE and
// SET DATEFORMAT statements, temporary tables created, dropped and used, names of tables that a
// permission may cover. Comments, string literals and bracketed or quoted identifiers are read as
// T-SQL reads them; a name inside a literal (OBJECT_ID('tempdb..#x')) is no reference. Statements are
// delimited as the server does without semicolons: at the keyword that starts the next one, with IF …
// ELSE and BEGIN … END read as blocks. Conditions other than a temporary table's existence are taken as
// true, so both branches of other IFs count.
class TdsSqlScanner
{
public:
    static QList<TdsStatement> scan(const QString &sql);

    // The parts of a name written alone ("[msdb].[dbo].[sysjobs]", "msdb..sysjobs"); empty when the
    // text is not one name.
    static QStringList nameParts(const QString &text);

    // The form "select HAS_PERMS_BY_NAME('<name>', 'OBJECT', 'SELECT') <alias>[, …]" as the whole text:
    // each item's alias and the parts of its name; nullopt for any other text.
    struct PermissionItem
    {
        QString alias;
        QStringList parts;
    };
    static std::optional<QList<PermissionItem>> permissionQuery(const QString &sql);
};

} // namespace testsupport::tds
