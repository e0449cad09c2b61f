#include "support/CatalogCaseCheck.h"

#include "support/TdsServerState.h"

#include <QFile>
#include <QSet>

#include <mutex>

// The catalog file is compiled into the static support library; its resource is registered by hand.
static void initCatalogResource()
{
    Q_INIT_RESOURCE(CatalogNames);
}

namespace testsupport {

namespace {

using Part = CatalogCaseCheck::Part;

struct Token
{
    enum Kind { Word, Quoted, String, Variable, Number, Punct };
    Kind kind = Punct;
    QString text;  // a word or identifier without its brackets, a literal's value, a punctuation mark
    int depth = 0; // parentheses around the token; "(" and ")" stand outside their own pair

    bool identifier() const;
    bool is(const char *lowerWord) const
    {
        return kind == Word && text.compare(QLatin1String(lowerWord), Qt::CaseInsensitive) == 0;
    }
    bool punct(char16_t c) const { return kind == Punct && text.size() == 1 && text.at(0) == c; }
};

// A dotted name: "sys.objects", "[msdb].[dbo].[sysjobs]", "msdb..backupset", "so.name".
struct Name
{
    QList<Part> parts;
    qsizetype first = 0; // token indexes
    qsizetype last = 0;
    bool member = false; // after the "." of an expression: "(...).value('.', ...)"

    QString text() const
    {
        QStringList texts;
        for (const Part &part : parts)
            texts << part.text;
        return texts.join(QLatin1Char('.'));
    }
};

const QSet<QString> &keywords()
{
    // T-SQL's reserved words and the few others that open a clause; none of them names a column.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *word :
             {"add",         "all",        "alter",         "and",          "any",         "apply",
              "as",          "asc",        "authorization", "backup",       "begin",       "between",
              "break",       "browse",     "bulk",          "by",           "cascade",     "case",
              "check",       "checkpoint", "close",         "clustered",    "collate",     "column",
              "commit",      "compute",    "constraint",    "contains",     "continue",    "create",
              "cross",       "current",    "cursor",        "database",     "dbcc",        "deallocate",
              "declare",     "default",    "delete",        "deny",         "desc",        "distinct",
              "distributed", "double",     "drop",          "else",         "end",         "errlvl",
              "escape",      "except",     "exec",          "execute",      "exists",      "exit",
              "external",    "fetch",      "file",          "fillfactor",   "for",         "foreign",
              "from",        "full",       "function",      "go",           "goto",        "grant",
              "group",       "having",     "holdlock",      "identity",     "if",          "in",
              "index",       "inner",      "insert",        "intersect",    "into",        "is",
              "join",        "key",        "kill",          "left",         "like",        "merge",
              "national",    "nocheck",    "nolock",        "nonclustered", "not",         "null",
              "of",          "off",        "offsets",       "on",           "open",        "option",
              "or",          "order",      "outer",         "output",       "over",        "percent",
              "pivot",       "plan",       "primary",       "print",        "proc",        "procedure",
              "public",      "raiserror",  "read",          "reconfigure",  "references",  "restore",
              "return",      "revert",     "revoke",        "right",        "rollback",    "rowcount",
              "rule",        "save",       "schema",        "select",       "set",         "setuser",
              "shutdown",    "some",       "statistics",    "table",        "tablesample", "textsize",
              "then",        "to",         "top",           "tran",         "transaction", "trigger",
              "truncate",    "union",      "unique",        "unpivot",      "update",      "use",
              "user",        "values",     "varying",       "view",         "waitfor",     "when",
              "where",       "while",      "with"})
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

bool Token::identifier() const
{
    return kind == Quoted || (kind == Word && !keywords().contains(text.toLower()));
}

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'#';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

// Reads a quoted run from sql[i] (the opening mark) to its closing mark, a doubled closing mark
// standing for itself; an unterminated run takes the rest of the text.
QString quotedRun(const QString &sql, qsizetype &i, QChar close)
{
    QString text;
    const qsizetype n = sql.size();
    for (++i; i < n; ++i) {
        if (sql.at(i) == close) {
            if (i + 1 < n && sql.at(i + 1) == close) {
                text += close;
                ++i;
                continue;
            }
            ++i;
            break;
        }
        text += sql.at(i);
    }
    return text;
}

// The tokens of a batch; comments and blanks are left out.
QList<Token> tokenize(const QString &sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    int depth = 0;
    qsizetype i = 0;
    auto next = [&](qsizetype at) { return at + 1 < n ? sql.at(at + 1) : QChar(); };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && next(i) == u'-') {
            while (i < n && sql.at(i) != u'\n' && sql.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && next(i) == u'*') {
            int open = 1; // block comments nest in T-SQL
            for (i += 2; i < n && open > 0; ++i) {
                if (sql.at(i) == u'/' && next(i) == u'*') {
                    ++open;
                    ++i;
                } else if (sql.at(i) == u'*' && next(i) == u'/') {
                    --open;
                    ++i;
                }
            }
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && next(i) == u'\'')) {
            if (c != u'\'')
                ++i;
            tokens.append({Token::String, quotedRun(sql, i, u'\''), depth});
        } else if (c == u'[') {
            tokens.append({Token::Quoted, quotedRun(sql, i, u']'), depth});
        } else if (c == u'"') {
            tokens.append({Token::Quoted, quotedRun(sql, i, u'"'), depth});
        } else if (c == u'@') {
            const qsizetype start = i;
            while (i < n && (sql.at(i) == u'@' || isWordChar(sql.at(i))))
                ++i;
            tokens.append({Token::Variable, sql.mid(start, i - start), depth});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'.'))
                ++i;
            tokens.append({Token::Number, sql.mid(start, i - start), depth});
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            tokens.append({Token::Word, sql.mid(start, i - start), depth});
        } else {
            if (c == u')')
                depth = qMax(0, depth - 1);
            tokens.append({Token::Punct, QString(c), depth});
            if (c == u'(')
                ++depth;
            ++i;
        }
    }
    return tokens;
}

// Joins identifiers and the dots between them into names.
QList<Name> namesOf(const QList<Token> &tokens)
{
    QList<Name> names;
    const qsizetype n = tokens.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (tokens[i].kind != Token::Word && tokens[i].kind != Token::Quoted)
            continue;
        Name name;
        name.first = i;
        name.member = i > 0 && tokens[i - 1].punct(u'.');
        name.parts.append({tokens[i].text, true});
        while (i + 1 < n && tokens[i + 1].punct(u'.')) {
            if (i + 2 < n && tokens[i + 2].punct(u'.')) {
                name.parts.append({QString(), false}); // "db..name": the schema left out
                ++i;
                continue;
            }
            if (i + 2 < n && (tokens[i + 2].kind == Token::Word || tokens[i + 2].kind == Token::Quoted)) {
                name.parts.append({tokens[i + 2].text, true});
                i += 2;
                continue;
            }
            break; // "so.*"
        }
        name.last = i;
        names.append(name);
    }
    return names;
}

// The index of the ")" that closes the "(" at open, or the last token.
qsizetype closingParen(const QList<Token> &tokens, qsizetype open)
{
    const int depth = tokens[open].depth;
    for (qsizetype i = open + 1; i < tokens.size(); ++i) {
        if (tokens[i].punct(u')') && tokens[i].depth == depth)
            return i;
    }
    return tokens.size() - 1;
}

// Whether the comma at index comma separates the tables of a FROM list ("from a x, b y").
bool inFromList(const QList<Token> &tokens, qsizetype comma)
{
    static const QSet<QString> clauses = {
        QStringLiteral("select"), QStringLiteral("from"),   QStringLiteral("where"), QStringLiteral("group"),
        QStringLiteral("order"),  QStringLiteral("having"), QStringLiteral("set"),   QStringLiteral("values"),
        QStringLiteral("union"),  QStringLiteral("into"),   QStringLiteral("on"),    QStringLiteral("join")};
    const int depth = tokens[comma].depth;
    for (qsizetype i = comma - 1; i >= 0; --i) {
        const Token &token = tokens[i];
        if (token.depth < depth)
            return false;
        if (token.depth == depth && token.kind == Token::Word && clauses.contains(token.text.toLower()))
            return token.is("from");
    }
    return false;
}

// An expression ends with the token: a word after it names the expression ("so.name xn").
bool endsExpression(const Token &token)
{
    return token.identifier() || token.kind == Token::String || token.kind == Token::Number ||
           token.kind == Token::Variable || token.punct(u')') || token.is("end") || token.is("null");
}

QString lower(const QString &text)
{
    return text.toLower();
}

constexpr int kMaxNesting = 4; // EXEC('...') inside EXEC('...') ...

} // namespace

CatalogCaseCheck::CatalogCaseCheck(const QString &catalogText)
{
    QHash<QString, QStringList> columnsByKey; // lower-case "schema.name" -> columns, for "+schema.name"
    for (QString line : catalogText.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            qFatal("catalog names: no ':' in \"%s\"", qPrintable(line));
        QStringList head = line.left(colon).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Object object;
        while (head.size() > 1) {
            const QString kind = head.takeFirst();
            if (kind == u"procedure")
                object.procedure = true;
            else if (kind == u"compatibility")
                object.compatibility = true;
            else
                qFatal("catalog names: unknown kind \"%s\"", qPrintable(kind));
        }
        const QStringList key = head.value(0).split(QLatin1Char('.'));
        if (key.size() < 2 || key.size() > 3)
            qFatal("catalog names: \"%s\" is not [database.]schema.name", qPrintable(head.value(0)));
        if (key.size() == 3)
            object.database = key[0];
        object.schema = key[key.size() - 2];
        object.name = key.last();
        for (const QString &column : line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (column.startsWith(QLatin1Char('+'))) {
                const auto inherited = columnsByKey.constFind(lower(column.mid(1)));
                if (inherited == columnsByKey.constEnd())
                    qFatal("catalog names: %s is not listed before", qPrintable(column));
                object.columns += *inherited;
            } else {
                object.columns << column;
            }
        }
        columnsByKey.insert(lower(object.schema + QLatin1Char('.') + object.name), object.columns);
        m_byName[lower(object.name)].append(int(m_objects.size()));
        m_objects.append(object);
    }
}

const CatalogCaseCheck &CatalogCaseCheck::standard()
{
    static const CatalogCaseCheck check = [] {
        initCatalogResource();
        QFile file(QStringLiteral(":/testsupport/catalog-names.txt"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("catalog names: the embedded catalog-names.txt is missing");
        return CatalogCaseCheck(QString::fromUtf8(file.readAll()));
    }();
    return check;
}

CatalogCaseCheck::Match CatalogCaseCheck::resolve(const QList<Part> &parts,
                                                  const QString &currentDatabase) const
{
    // [database.][schema.]name; a four-part name reaches a linked server, whose collation is its own.
    const qsizetype n = parts.size();
    if (n < 1 || n > 3)
        return {};
    const Part &name = parts.last();
    const Part *schema = n >= 2 ? &parts[n - 2] : nullptr;
    const Part *database = n == 3 ? &parts[0] : nullptr;
    Match found;
    for (const int index : m_byName.value(lower(name.text))) {
        const Object &object = m_objects[index];
        // System procedures and compatibility views live in sys and answer to dbo and to no schema.
        const bool anySchema = object.compatibility || (object.procedure && object.schema == u"sys");
        bool schemaExact = true;
        if (!schema) {
            // msdb's own objects go without database and schema only from inside msdb.
            const bool fromInside = !object.database.isEmpty() &&
                                    currentDatabase.compare(object.database, Qt::CaseInsensitive) == 0;
            if (!anySchema && !fromInside)
                continue;
        } else if (!schema->present) {
            if (!anySchema && object.schema != u"dbo")
                continue;
        } else if (schema->text.compare(object.schema, Qt::CaseInsensitive) == 0) {
            schemaExact = schema->text == object.schema;
        } else if (anySchema && schema->text.compare(u"dbo", Qt::CaseInsensitive) == 0) {
            schemaExact = schema->text == u"dbo";
        } else {
            continue;
        }
        if (!object.database.isEmpty()) {
            const QString named = database ? database->text : currentDatabase;
            if (named.compare(object.database, Qt::CaseInsensitive) != 0)
                continue;
        }
        const bool exact = schemaExact && name.text == object.name;
        if (!found.object || (exact && !found.exact))
            found = {&object, exact};
    }
    return found;
}

std::optional<CatalogFault> CatalogCaseCheck::check(const QString &sql, const QString &currentDatabase) const
{
    return checkText(sql, currentDatabase, 0);
}

std::optional<CatalogFault> CatalogCaseCheck::checkProcedureCall(const QString &name,
                                                                 const QString &currentDatabase) const
{
    const QList<Name> names = namesOf(tokenize(name));
    if (names.size() != 1)
        return std::nullopt;
    const Match match = resolve(names[0].parts, currentDatabase);
    if (match.object && match.object->procedure && !match.exact)
        return CatalogFault{2812,
                            QStringLiteral("Could not find stored procedure '%1'.").arg(names[0].text())};
    return std::nullopt;
}

std::optional<CatalogFault> CatalogCaseCheck::checkText(const QString &sql, const QString &currentDatabase,
                                                        int depth) const
{
    const QList<Token> tokens = tokenize(sql);
    const QList<Name> names = namesOf(tokens);
    auto tokenAt = [&](qsizetype i) -> const Token * {
        return i >= 0 && i < tokens.size() ? &tokens[i] : nullptr;
    };
    auto isExec = [](const Token *token) { return token && (token->is("exec") || token->is("execute")); };

    // The catalog objects the request reads, the names that qualify their columns, and the names
    // the request defines itself (column aliases, columns of its own tables).
    QList<const Object *> read;
    QHash<QString, QList<const Object *>> qualifiers; // lower case
    QSet<QString> defined;
    QStringList innerTexts; // EXEC('...') and sp_executesql N'...'
    std::optional<CatalogFault> objectFault;
    QSet<qsizetype> objectNames; // indexes into names

    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token *before = tokenAt(i - 1);
        if (!tokens[i].identifier() || !before)
            continue;
        if (before->is("as") || endsExpression(*before))
            defined.insert(tokens[i].text);
    }

    for (qsizetype k = 0; k < names.size(); ++k) {
        const Name &name = names[k];
        if (name.member)
            continue;
        const Token *before = tokenAt(name.first - 1);
        const Token *after = tokenAt(name.last + 1);

        // A column list that the request defines: "create table #t (a, ...)", "insert x (a, ...)",
        // "with cte (a, ...)", ") alias (a, ...)".
        if (after && after->punct(u'(') && before &&
            (before->is("table") || before->is("into") || before->is("insert") || before->is("with") ||
             before->punct(u')') ||
             (before->is("as") && tokenAt(name.first - 2) && tokenAt(name.first - 2)->punct(u')')))) {
            const qsizetype open = name.last + 1;
            const qsizetype close = closingParen(tokens, open);
            for (qsizetype i = open + 1; i < close; ++i) {
                if (tokens[i].depth == tokens[open].depth + 1 && tokens[i].identifier() &&
                    (tokens[i - 1].punct(u'(') || tokens[i - 1].punct(u',')))
                    defined.insert(tokens[i].text);
            }
        }

        if (name.parts.size() == 1 && !tokens[name.first].identifier())
            continue;
        // A procedure runs after EXEC ("exec @rc = p") or as the first word of a batch.
        const bool procedurePosition =
            name.first == 0 || isExec(before) ||
            (before && before->punct(u'=') && tokenAt(name.first - 2) &&
             tokenAt(name.first - 2)->kind == Token::Variable && isExec(tokenAt(name.first - 3)));
        // A dotted name is taken for an object wherever it stands (a column's qualifier is no
        // schema); a bare one where a table is expected.
        const bool viewPosition =
            name.parts.size() > 1 ||
            (before && (before->is("from") || before->is("join") || before->is("into") ||
                        before->is("update") || before->is("apply") || before->is("table") ||
                        (before->punct(u',') && inFromList(tokens, name.first - 1))));
        if (procedurePosition && name.parts.last().text.compare(u"sp_executesql", Qt::CaseInsensitive) == 0 &&
            after && after->kind == Token::String)
            innerTexts << after->text;
        const Match match = resolve(name.parts, currentDatabase);
        if (!match.object || !(match.object->procedure ? procedurePosition : viewPosition))
            continue;
        objectNames.insert(k);
        if (match.object->procedure) {
            if (!match.exact && !objectFault)
                objectFault = CatalogFault{
                    2812, QStringLiteral("Could not find stored procedure '%1'.").arg(name.text())};
            continue;
        }
        if (!match.exact && !objectFault)
            objectFault = CatalogFault{208, QStringLiteral("Invalid object name '%1'.").arg(name.text())};
        if (!read.contains(match.object))
            read << match.object;

        // Its alias: "sys.objects o", "sys.objects AS o", "sys.dm_exec_sql_text(h) t"; without
        // one its own name qualifies its columns.
        qsizetype next = name.last + 1;
        if (tokenAt(next) && tokenAt(next)->punct(u'('))
            next = closingParen(tokens, next) + 1;
        if (tokenAt(next) && tokenAt(next)->is("as"))
            ++next;
        const Token *alias = tokenAt(next);
        if (alias && alias->identifier() && !(tokenAt(next + 1) && tokenAt(next + 1)->punct(u'.')))
            qualifiers[lower(alias->text)].append(match.object);
        else
            qualifiers[lower(name.parts.last().text)].append(match.object);
    }
    if (objectFault)
        return objectFault;

    // EXEC ('...' + '...'): the text runs as a batch of its own.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (!isExec(&tokens[i]) || !tokens[i + 1].punct(u'('))
            continue;
        const qsizetype close = closingParen(tokens, i + 1);
        QString text;
        bool literal = true;
        for (qsizetype j = i + 2; j < close && literal; ++j) {
            if (tokens[j].kind == Token::String)
                text += tokens[j].text;
            else
                literal = tokens[j].punct(u'+');
        }
        if (literal)
            innerTexts << text;
    }

    auto exactlyAColumn = [&](const QString &column) {
        for (const Object *object : read) {
            if (object->columns.contains(column))
                return true;
        }
        return false;
    };
    auto columnOf = [&](const QString &column, bool informationSchemaOnly) {
        for (const Object *object : read) {
            if (informationSchemaOnly && object->schema != u"INFORMATION_SCHEMA")
                continue;
            if (object->columns.contains(column, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    bool readsInformationSchema = false;
    for (const Object *object : read)
        readsInformationSchema = readsInformationSchema || object->schema == u"INFORMATION_SCHEMA";

    for (qsizetype k = 0; k < names.size(); ++k) {
        const Name &name = names[k];
        if (name.member || objectNames.contains(k))
            continue;
        const Token *after = tokenAt(name.last + 1);
        if (after && after->punct(u'('))
            continue; // a function or method
        const QString column = name.parts.last().text;
        if (name.parts.size() == 2) {
            if (!qualifiers.contains(lower(name.parts[0].text)))
                continue; // the alias of a table of the program's own, a temporary table, ...
            if (!exactlyAColumn(column) && columnOf(column, false))
                return CatalogFault{207, QStringLiteral("Invalid column name '%1'.").arg(column)};
            continue;
        }
        if (name.parts.size() != 1 || !readsInformationSchema || !tokens[name.first].identifier())
            continue;
        if (defined.contains(column) || qualifiers.contains(lower(column)))
            continue; // a name the request gives
        if (!exactlyAColumn(column) && columnOf(column, true))
            return CatalogFault{207, QStringLiteral("Invalid column name '%1'.").arg(column)};
    }

    if (depth < kMaxNesting) {
        for (const QString &text : innerTexts) {
            if (std::optional<CatalogFault> fault = checkText(text, currentDatabase, depth + 1))
                return fault;
        }
    }
    return std::nullopt;
}

std::optional<TdsReply> CatalogCaseCheck::faultReply(const tds::TdsServerState &state,
                                                     const TdsRequest &request)
{
    {
        std::lock_guard lock(state.mutex);
        if (!state.caseSensitiveCatalog)
            return std::nullopt;
    }
    if (request.transaction)
        return std::nullopt;
    const CatalogCaseCheck &catalog = standard();
    // A procedure called by name carries its name as the request's text.
    const std::optional<CatalogFault> fault =
        request.rpc && request.sql == request.procedure
            ? catalog.checkProcedureCall(request.procedure, request.database)
            : catalog.check(request.sql, request.database);
    if (!fault)
        return std::nullopt;
    // SQL Server raises a missing procedure with state 62, the other two with state 1.
    return TdsReply().error(fault->number, fault->message, 16, fault->number == 2812 ? 62 : 1);
}

} // namespace testsupport
