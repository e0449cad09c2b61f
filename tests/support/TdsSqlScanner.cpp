#include "support/TdsSqlScanner.h"

#include <initializer_list>

namespace testsupport::tds {

namespace {

struct Token
{
    enum class Kind { Word, Quoted, String, Number, Symbol, End };
    Kind kind = Kind::End;
    QString text; // a word as written, an identifier without its brackets, a literal's value
    qsizetype begin = 0, end = 0;

    bool is(const char *keyword) const
    {
        return kind == Kind::Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }
    bool isAnyOf(std::initializer_list<const char *> keywords) const
    {
        for (const char *keyword : keywords) {
            if (is(keyword))
                return true;
        }
        return false;
    }
    bool isSymbol(char16_t c) const { return kind == Kind::Symbol && text.size() == 1 && text[0] == c; }
    bool isName() const { return kind == Kind::Word || kind == Kind::Quoted; }
    bool isVariable() const { return kind == Kind::Word && text.startsWith(u'@'); }
};

bool wordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'#' || c == u'@';
}

bool wordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$';
}

QList<Token> tokenize(const QString &s)
{
    QList<Token> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // A literal or delimited identifier from its opening character at `begin`; the closing character
    // doubled stands for itself. An unclosed one runs to the end, as the server would refuse it anyway.
    auto delimited = [&](qsizetype begin, qsizetype from, QChar close, Token::Kind kind) {
        QString value;
        qsizetype j = from;
        while (j < n) {
            if (s[j] == close) {
                if (j + 1 < n && s[j + 1] == close) {
                    value += close;
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            value += s[j++];
        }
        tokens.append({kind, value, begin, j});
        i = j;
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && next == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            // Block comments nest in T-SQL.
            int depth = 0;
            while (i < n) {
                if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
        } else if ((c == u'N' || c == u'n') && next == u'\'') {
            delimited(i, i + 2, u'\'', Token::Kind::String);
        } else if (c == u'\'') {
            delimited(i, i + 1, u'\'', Token::Kind::String);
        } else if (c == u'[') {
            delimited(i, i + 1, u']', Token::Kind::Quoted);
        } else if (c == u'"') {
            delimited(i, i + 1, u'"', Token::Kind::Quoted);
        } else if (wordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && wordPart(s[j]))
                ++j;
            tokens.append({Token::Kind::Word, s.mid(i, j - i), i, j});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || (s[j] == u'.' && j + 1 < n && s[j + 1].isDigit())))
                ++j;
            tokens.append({Token::Kind::Number, s.mid(i, j - i), i, j});
            i = j;
        } else {
            tokens.append({Token::Kind::Symbol, QString(c), i, i + 1});
            ++i;
        }
    }
    return tokens;
}

class Tokens
{
public:
    explicit Tokens(QList<Token> tokens) : m_tokens(std::move(tokens)) {}
    const Token &at(qsizetype k) const
    {
        static const Token end;
        return k >= 0 && k < m_tokens.size() ? m_tokens[k] : end;
    }
    qsizetype size() const { return m_tokens.size(); }

    // The dotted name that starts at k (a part left out, as in msdb..sysjobs, is empty); k moves past it.
    QStringList readName(qsizetype &k) const
    {
        QStringList parts{at(k).text};
        ++k;
        while (at(k).isSymbol(u'.')) {
            ++k;
            if (at(k).isName())
                parts.append(at(k++).text);
            else if (at(k).isSymbol(u'.'))
                parts.append(QString());
            else
                break;
        }
        return parts;
    }

    // The index after the parenthesis that closes the one at k.
    qsizetype afterClose(qsizetype k) const
    {
        int depth = 0;
        for (; k < size(); ++k) {
            if (at(k).isSymbol(u'('))
                ++depth;
            else if (at(k).isSymbol(u')') && --depth == 0)
                return k + 1;
        }
        return size();
    }

private:
    QList<Token> m_tokens;
};

bool isTemporary(const QStringList &parts)
{
    if (parts.isEmpty())
        return false;
    const QString &last = parts.last();
    return last.startsWith(u'#') && last.size() > 1 && last != QLatin1String("##");
}

using Guards = QList<TdsStatement::Guard>;

class Parser
{
public:
    Parser(const QString &sql, bool dynamic, QList<TdsStatement> &out)
        : m_t(tokenize(sql)), m_dynamic(dynamic), m_out(out)
    {
    }

    void run()
    {
        while (m_i < m_t.size()) {
            const qsizetype before = m_i;
            statement({});
            if (m_i == before)
                ++m_i;
        }
    }

private:
    const Token &at(qsizetype k) const { return m_t.at(k); }

    void add(TdsStatement::Kind kind, const QStringList &parts, const Guards &guards)
    {
        if (m_dynamic && kind != TdsStatement::Kind::ObjectReference)
            return;
        TdsStatement statement;
        statement.kind = kind;
        statement.parts = parts;
        statement.name = parts.join(u'.');
        statement.guards = guards;
        statement.dynamic = m_dynamic;
        m_out.append(statement);
    }

    void statement(const Guards &guards)
    {
        while (at(m_i).isSymbol(u';'))
            ++m_i;
        const Token &head = at(m_i);
        if (head.kind == Token::Kind::End)
            return;
        if (head.is("if")) {
            ifStatement(guards);
        } else if (head.is("while")) {
            ++m_i;
            body(head, guards);
            statement(guards);
        } else if (head.is("begin") &&
                   !at(m_i + 1).isAnyOf({"tran", "transaction", "distributed", "dialog", "conversation"})) {
            block(guards);
        } else if (head.is("end") || head.is("else")) {
            ++m_i; // closes a block or an IF that began before the text: nothing to pair it with
        } else {
            simple(guards);
        }
    }

    void ifStatement(const Guards &guards)
    {
        const Token &head = at(m_i);
        const qsizetype from = ++m_i;
        body(head, guards); // the condition's own references
        Guards then = guards, otherwise = guards;
        QStringList table;
        bool exists = false;
        if (existenceTest(from, m_i, &table, &exists)) {
            TdsStatement condition;
            condition.kind = TdsStatement::Kind::Condition;
            condition.parts = table;
            condition.name = table.join(u'.');
            condition.condition = m_conditions++;
            condition.exists = exists;
            condition.guards = guards;
            if (!m_dynamic)
                m_out.append(condition);
            then.append({condition.condition, true});
            otherwise.append({condition.condition, false});
        }
        statement(then);
        qsizetype k = m_i;
        while (at(k).isSymbol(u';'))
            ++k;
        if (at(k).is("else")) {
            m_i = k + 1;
            statement(otherwise);
        }
    }

    void block(const Guards &guards)
    {
        const bool tryCatch = at(m_i + 1).isAnyOf({"try", "catch"});
        m_i += tryCatch ? 2 : 1;
        while (at(m_i).kind != Token::Kind::End && !at(m_i).is("end")) {
            const qsizetype before = m_i;
            statement(guards);
            if (m_i == before)
                ++m_i;
        }
        if (at(m_i).is("end")) {
            ++m_i;
            if (tryCatch && at(m_i).isAnyOf({"try", "catch"}))
                ++m_i;
        }
    }

    // OBJECT_ID('<temporary table>'[, 'U']) IS [NOT] NULL, or [NOT] EXISTS (… OBJECT_ID('<temporary
    // table>') …), as the whole condition between from and to.
    bool existenceTest(qsizetype from, qsizetype to, QStringList *table, bool *exists) const
    {
        qsizetype call = -1;
        for (qsizetype k = from; k < to; ++k) {
            if (at(k).isAnyOf({"and", "or"}))
                return false;
            if (call < 0 && at(k).is("object_id") && at(k + 1).isSymbol(u'(') &&
                at(k + 2).kind == Token::Kind::String)
                call = k;
        }
        if (call < 0)
            return false;
        *table = TdsSqlScanner::nameParts(at(call + 2).text);
        if (!isTemporary(*table))
            return false;
        qsizetype k = from;
        while (at(k).isSymbol(u'('))
            ++k;
        const bool negated = at(k).is("not");
        if (negated)
            ++k;
        if (at(k).is("exists")) {
            *exists = !negated;
            return true;
        }
        if (k != call)
            return false;
        k = m_t.afterClose(call + 1);
        if (!at(k).is("is"))
            return false;
        if (at(k + 1).is("not") && at(k + 2).is("null"))
            *exists = !negated;
        else if (at(k + 1).is("null"))
            *exists = negated;
        else
            return false;
        return true;
    }

    // CREATE or ALTER of a procedure, function, trigger or view: its body runs later, not now.
    bool definesModule(qsizetype k) const
    {
        if (at(k).is("or") && at(k + 1).is("alter"))
            k += 2;
        return at(k).isAnyOf({"procedure", "proc", "function", "trigger", "view"});
    }

    void simple(const Guards &guards)
    {
        const Token &head = at(m_i);
        if (head.is("use") && at(m_i + 1).isName()) {
            TdsStatement use;
            use.kind = TdsStatement::Kind::Use;
            use.name = at(m_i + 1).text;
            use.parts = QStringList{use.name};
            use.begin = head.begin;
            use.end = at(m_i + 1).end;
            m_i += 2;
            if (at(m_i).isSymbol(u';'))
                use.end = at(m_i++).end;
            if (!m_dynamic) // a USE in EXEC('…') ends with it
                m_out.append(use);
            return;
        }
        if (head.is("set") && at(m_i + 1).is("dateformat")) {
            const Token &value = at(m_i + 2);
            if ((value.kind == Token::Kind::Word && !value.isVariable()) || value.kind == Token::Kind::String)
                add(TdsStatement::Kind::DateFormat, {value.text.toLower()}, guards);
            m_i += 3;
            return;
        }
        if (head.isAnyOf({"create", "alter"}) && definesModule(m_i + 1)) {
            m_i = m_t.size();
            return;
        }
        ++m_i;
        if (head.is("create") && at(m_i).is("table") && at(m_i + 1).isName()) {
            ++m_i;
            const QStringList parts = m_t.readName(m_i);
            if (isTemporary(parts))
                add(TdsStatement::Kind::CreateTable, parts, guards);
        } else if (head.is("drop") && at(m_i).is("table")) {
            ++m_i;
            const bool ifExists = at(m_i).is("if") && at(m_i + 1).is("exists");
            if (ifExists)
                m_i += 2;
            while (at(m_i).isName()) {
                const QStringList parts = m_t.readName(m_i);
                if (isTemporary(parts))
                    add(ifExists ? TdsStatement::Kind::DropTableIfExists : TdsStatement::Kind::DropTable,
                        parts, guards);
                if (!at(m_i).isSymbol(u','))
                    break;
                ++m_i;
            }
        } else if (head.isAnyOf({"exec", "execute"})) {
            execTarget();
        }
        body(head, guards);
    }

    // After EXEC: a procedure's name (not a table, whatever it is called) or dynamic SQL, whose
    // literals are read for the tables they name.
    void execTarget()
    {
        if (at(m_i).isSymbol(u'(')) {
            const qsizetype close = m_t.afterClose(m_i);
            for (++m_i; m_i < close; ++m_i) {
                if (at(m_i).kind == Token::Kind::String)
                    dynamicText(at(m_i).text);
            }
            return;
        }
        if (at(m_i).isVariable() && at(m_i + 1).isSymbol(u'='))
            m_i += 2; // the return status
        if (!at(m_i).isName())
            return;
        const QStringList procedure = m_t.readName(m_i);
        if (procedure.last().compare(QLatin1String("sp_executesql"), Qt::CaseInsensitive) != 0)
            return;
        if (at(m_i).is("@stmt") && at(m_i + 1).isSymbol(u'='))
            m_i += 2;
        if (at(m_i).kind == Token::Kind::String)
            dynamicText(at(m_i++).text);
    }

    void dynamicText(const QString &sql)
    {
        QList<TdsStatement> inner;
        Parser(sql, true, inner).run();
        m_out.append(inner);
    }

    // Whether the keyword at k begins a statement of its own after a statement that began with head.
    bool startsStatement(const Token &head, qsizetype k) const
    {
        const Token &token = at(k);
        if (token.kind != Token::Kind::Word)
            return false;
        const Token &previous = at(k - 1);
        // Cursor FOR SELECT / FOR UPDATE, ON DELETE CASCADE, OFFSET … ROWS FETCH, BULK INSERT
        if (previous.isAnyOf({"for", "on", "rows", "row", "bulk"}))
            return false;
        const bool grant = head.isAnyOf({"grant", "deny", "revoke"});
        if (token.is("select"))
            return !grant && !head.isAnyOf({"insert", "with"}) &&
                   !previous.isAnyOf({"union", "all", "except", "intersect"});
        if (token.isAnyOf({"insert", "update", "delete"}))
            return !grant && !head.is("merge");
        if (token.is("set"))
            return !head.isAnyOf({"update", "merge", "alter"});
        if (token.isAnyOf({"exec", "execute"}))
            return !grant && !head.is("insert");
        if (token.isAnyOf({"drop", "alter", "add"}) && head.is("alter"))
            return false;
        return token.isAnyOf(
            {"create", "drop",       "alter",    "truncate", "declare",    "use",       "print",  "return",
             "if",     "while",      "begin",    "end",      "else",       "raiserror", "throw",  "waitfor",
             "goto",   "break",      "continue", "commit",   "rollback",   "save",      "grant",  "deny",
             "revoke", "open",       "close",    "fetch",    "deallocate", "dbcc",      "backup", "restore",
             "kill",   "checkpoint", "bulk",     "go",       "merge"});
    }

    // The rest of a statement, up to the keyword that starts the next one outside parentheses and CASE.
    void body(const Token &head, const Guards &guards)
    {
        // SELECT … INTO reads its sources before the table exists.
        QStringList created;
        bodyUntilNext(head, guards, &created);
        if (!created.isEmpty())
            add(TdsStatement::Kind::CreateTable, created, guards);
    }

    void bodyUntilNext(const Token &head, const Guards &guards, QStringList *created)
    {
        int depth = 0, cases = 0;
        while (at(m_i).kind != Token::Kind::End) {
            const qsizetype k = m_i;
            const Token &token = at(k);
            if (depth == 0 && cases == 0 && (token.isSymbol(u';') || startsStatement(head, k)))
                return;
            if (token.isSymbol(u'(')) {
                ++depth;
            } else if (token.isSymbol(u')')) {
                depth = qMax(0, depth - 1);
            } else if (token.is("case")) {
                ++cases;
            } else if (token.is("end") && cases > 0) {
                --cases;
            } else if (token.is("into") && at(k + 1).isName() && head.isAnyOf({"select", "with"}) &&
                       !at(k - 1).isAnyOf({"insert", "merge"})) {
                m_i = k + 1;
                const QStringList parts = m_t.readName(m_i);
                if (isTemporary(parts))
                    *created = parts;
                continue;
            } else if (token.isAnyOf({"exec", "execute"})) {
                m_i = k + 1;
                execTarget();
                continue;
            } else if (token.is("as") && at(k + 1).isName()) {
                m_i = k + 2; // an alias names no table
                continue;
            } else if (token.isName()) {
                const bool afterFrom = at(k - 1).isAnyOf({"from", "join"});
                const QStringList parts = m_t.readName(m_i);
                if (isTemporary(parts)) {
                    add(TdsStatement::Kind::TableReference, parts, guards);
                } else if (!at(m_i).isSymbol(u'(') && !token.isVariable() &&
                           (parts.size() == 2 || parts.size() == 3 ||
                            (parts.size() == 1 && afterFrom && !token.text.startsWith(u'#')))) {
                    add(TdsStatement::Kind::ObjectReference, parts, guards);
                }
                continue;
            }
            ++m_i;
        }
    }

    Tokens m_t;
    bool m_dynamic;
    QList<TdsStatement> &m_out;
    qsizetype m_i = 0;
    int m_conditions = 0;
};

} // namespace

QList<TdsStatement> TdsSqlScanner::scan(const QString &sql)
{
    QList<TdsStatement> statements;
    Parser(sql, false, statements).run();
    return statements;
}

QStringList TdsSqlScanner::nameParts(const QString &text)
{
    const Tokens tokens(tokenize(text));
    if (!tokens.at(0).isName())
        return {};
    qsizetype k = 0;
    const QStringList parts = tokens.readName(k);
    return k == tokens.size() ? parts : QStringList();
}

std::optional<QList<TdsSqlScanner::PermissionItem>> TdsSqlScanner::permissionQuery(const QString &sql)
{
    const Tokens t(tokenize(sql));
    if (!t.at(0).is("select"))
        return std::nullopt;
    auto literal = [&](qsizetype k, const char *value) {
        return t.at(k).kind == Token::Kind::String &&
               t.at(k).text.compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
    };
    QList<PermissionItem> items;
    qsizetype k = 1;
    for (;;) {
        if (!t.at(k).is("has_perms_by_name") || !t.at(k + 1).isSymbol(u'(') ||
            t.at(k + 2).kind != Token::Kind::String || !t.at(k + 3).isSymbol(u',') ||
            !literal(k + 4, "OBJECT") || !t.at(k + 5).isSymbol(u',') || !literal(k + 6, "SELECT") ||
            !t.at(k + 7).isSymbol(u')'))
            return std::nullopt;
        PermissionItem item;
        item.parts = nameParts(t.at(k + 2).text);
        if (item.parts.isEmpty())
            return std::nullopt;
        k += 8;
        if (t.at(k).is("as"))
            ++k;
        if (!t.at(k).isName())
            return std::nullopt;
        item.alias = t.at(k++).text;
        items.append(item);
        if (!t.at(k).isSymbol(u','))
            break;
        ++k;
    }
    if (t.at(k).isSymbol(u';'))
        ++k;
    if (k != t.size())
        return std::nullopt;
    return items;
}

} // namespace testsupport::tds
