#include "search/BuildQFAO.h"
#include "search/ObjectSearchBatch.h"
#include "search/ResultStore.h"
#include "view/FieldListSql.h"
#include "view/IndexListSql.h"

#include <QHash>
#include <QSet>
#include <QtTest>

// In a database with a case-sensitive or binary collation the catalog's names are
// case-sensitive: "INFORMATION_SCHEMA.columns" or "Table_name" is an invalid name there. The
// batches are scanned for every reference to a catalog view or table and its columns, and each
// is compared with the name as SQL Server defines it.

namespace {

QStringList words(const char *spaceSeparated)
{
    return QString::fromLatin1(spaceSeparated).split(QLatin1Char(' '));
}

// The catalog objects the searches read, with their columns, spelled as SQL Server defines them.
const QHash<QString, QStringList> &catalog()
{
    static const QHash<QString, QStringList> objects = {
        {QStringLiteral("syscomments"),
         words("id number colid status ctext texttype language text encrypted compressed")},
        {QStringLiteral("sysobjects"),
         words("name id xtype uid info status base_schema_ver replinfo parent_obj crdate ftcatid schema_ver "
               "stats_schema_ver type userstat sysstat indexdel refdate version deltrig instrig updtrig "
               "seltrig category cache")},
        {QStringLiteral("sysindexes"),
         words("id status first indid root minlen keycnt groupid dpages reserved used rowcnt rowmodctr "
               "reserved3 reserved4 xmaxlen maxirow OrigFillFactor StatVersion reserved2 FirstIAM impid "
               "lockflags pgmodctr keys name statblob maxlen rows")},
        {QStringLiteral("INFORMATION_SCHEMA.COLUMNS"),
         words("TABLE_CATALOG TABLE_SCHEMA TABLE_NAME COLUMN_NAME ORDINAL_POSITION COLUMN_DEFAULT "
               "IS_NULLABLE DATA_TYPE CHARACTER_MAXIMUM_LENGTH CHARACTER_OCTET_LENGTH NUMERIC_PRECISION "
               "NUMERIC_PRECISION_RADIX NUMERIC_SCALE DATETIME_PRECISION CHARACTER_SET_CATALOG "
               "CHARACTER_SET_SCHEMA CHARACTER_SET_NAME COLLATION_CATALOG COLLATION_SCHEMA COLLATION_NAME "
               "DOMAIN_CATALOG DOMAIN_SCHEMA DOMAIN_NAME")},
        {QStringLiteral("master.sys.server_principals"),
         words(
             "name principal_id sid type type_desc is_disabled create_date modify_date default_database_name "
             "default_language_name credential_id owning_principal_id is_fixed_role")},
        {QStringLiteral("sys.index_columns"),
         words("object_id index_id index_column_id column_id key_ordinal partition_ordinal is_descending_key "
               "is_included_column")},
        {QStringLiteral("sys.columns"),
         words("object_id name column_id system_type_id user_type_id max_length precision scale "
               "collation_name is_nullable is_identity is_computed")},
        {QStringLiteral("msdb.dbo.sysjobs"),
         words("job_id originating_server_id name enabled description start_step_id category_id owner_sid "
               "notify_level_eventlog notify_level_email notify_level_netsend notify_level_page "
               "notify_email_operator_id notify_netsend_operator_id notify_page_operator_id delete_level "
               "date_created date_modified version_number")},
        {QStringLiteral("msdb.sys.servers"), words("server_id name product provider data_source")},
        {QStringLiteral("msdb.dbo.syscategories"), words("category_id category_class category_type name")},
        {QStringLiteral("msdb.dbo.sysjobsteps"),
         words("job_id step_id step_name subsystem command flags additional_parameters cmdexec_success_code "
               "on_success_action on_success_step_id on_fail_action on_fail_step_id server database_name "
               "database_user_name retry_attempts retry_interval os_run_priority output_file_name "
               "last_run_outcome last_run_duration last_run_retries last_run_date last_run_time proxy_id "
               "step_uid")},
        {QStringLiteral("msdb.sys.database_principals"),
         words("name principal_id type type_desc default_schema_name create_date modify_date "
               "owning_principal_id sid is_fixed_role")},
        {QStringLiteral("msdb.dbo.sysjobschedules"), words("schedule_id job_id next_run_date next_run_time")},
        {QStringLiteral("msdb.dbo.sysschedules"),
         words("schedule_id schedule_uid originating_server_id name owner_sid enabled freq_type "
               "freq_interval freq_subday_type freq_subday_interval freq_relative_interval "
               "freq_recurrence_factor active_start_date active_end_date active_start_time active_end_time "
               "date_created date_modified version_number")},
        {QStringLiteral("msdb.dbo.sysjobhistory"),
         words("instance_id job_id step_id step_name sql_message_id sql_severity message run_status run_date "
               "run_time run_duration operator_id_emailed operator_id_netsent operator_id_paged "
               "retries_attempted server")},
    };
    return objects;
}

// The searches' own tables and the names they give their results: spelled as the batch spells
// them everywhere.
const QHash<QString, QStringList> &ownObjects()
{
    static const QHash<QString, QStringList> objects = [] {
        QHash<QString, QStringList> own{
            {QStringLiteral("#f"), words("Rolename Roleid isAppRole")},
            {QStringLiteral("FieldDescriptions"), words("TableName FieldName Description")}};
        QStringList resultTable;
        for (const search::ResultStore::Column &column : search::ResultStore::Columns())
            resultTable << column.name;
        own.insert(QStringLiteral("#db_search_res"), resultTable);
        return own;
    }();
    return objects;
}

QStringList ownNames()
{
    QStringList names = words("db crdate xt xn parent_table rows main_text Description");
    for (const QStringList &columns : ownObjects())
        names << columns;
    return names;
}

// A dotted name as written, with brackets removed ("[msdb].[dbo].[sysjobs]" -> msdb.dbo.sysjobs;
// "tempdb..##x" keeps its empty part).
struct Reference
{
    QStringList parts;
    QString previousWord; // the word before it, lower case ("from", "join", ...)
    QString nextWord;     // the word after it, as written
    bool call = false;    // followed by "(": a function, not a name of the catalog
    QString text() const { return parts.join(QLatin1Char('.')); }
};

// Splits the batch into names, leaving out string literals, variables and parameters.
QList<Reference> references(const QString &sql)
{
    QList<Reference> found;
    const auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$';
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    QString lastWord;
    bool adjacent = false; // nothing but blanks since the last name
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (!isWordChar(c) && c != u'[') {
            if (c == u'\'') {
                for (++i; i < n; ++i) {
                    if (sql.at(i) == u'\'' && !(i + 1 < n && sql.at(i + 1) == u'\''))
                        break;
                    if (sql.at(i) == u'\'')
                        ++i;
                }
            } else if (c == u'@' || c == u':') {
                while (i + 1 < n && isWordChar(sql.at(i + 1)))
                    ++i;
            }
            ++i;
            lastWord.clear();
            adjacent = false;
            continue;
        }
        Reference reference;
        reference.previousWord = lastWord;
        for (;;) {
            QString part;
            if (i < n && sql.at(i) == u'[') {
                const qsizetype close = sql.indexOf(u']', i);
                part = sql.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                while (i < n && isWordChar(sql.at(i)))
                    part += sql.at(i++);
            }
            reference.parts << part;
            if (i < n && sql.at(i) == u'.') {
                ++i;
                if (i < n && sql.at(i) == u'.') { // "tempdb..x": the schema left out
                    reference.parts << QString();
                    ++i;
                }
                continue;
            }
            break;
        }
        qsizetype j = i;
        while (j < n && sql.at(j).isSpace())
            ++j;
        reference.call = j < n && sql.at(j) == u'(';
        if (reference.parts.first().isEmpty() || reference.parts.first().at(0).isDigit()) {
            lastWord.clear();
            adjacent = false;
            continue;
        }
        if (adjacent && !found.isEmpty())
            found.last().nextWord = reference.text();
        lastWord = reference.parts.size() == 1 ? reference.parts.first().toLower() : QString();
        adjacent = true;
        found << reference;
    }
    return found;
}

// The catalog object a name after "from"/"join" refers to, with the case it is written in kept:
// the trailing parts that name a catalog object (a database or schema in front is allowed).
QString catalogKey(const QString &written)
{
    for (auto it = catalog().begin(); it != catalog().end(); ++it) {
        if (written.compare(it.key(), Qt::CaseInsensitive) == 0 ||
            written.endsWith(QLatin1Char('.') + it.key(), Qt::CaseInsensitive) ||
            it.key().endsWith(QLatin1Char('.') + written, Qt::CaseInsensitive))
            return it.key();
    }
    return {};
}

const QStringList notAliases =
    words("where group order join left right inner full cross on union for having with exec");

// Every wrong spelling in the batch, as "written -> expected".
QStringList misspellings(const QStringList &batch)
{
    const QList<Reference> refs = references(batch.join(QLatin1Char('\n')));
    QStringList wrong;

    // Objects read in FROM and JOIN, their aliases, and the ones read without an alias, whose
    // columns are then written unqualified.
    // alias -> where it is bound and the object it names; an alias can be bound again in another
    // subquery, and then the binding nearest to the reference is the one that applies.
    QHash<QString, QList<std::pair<qsizetype, QString>>> aliases;
    QStringList unaliased;
    for (qsizetype k = 0; k < refs.size(); ++k) {
        const Reference &ref = refs.at(k);
        if (ref.previousWord != u"from" && ref.previousWord != u"join")
            continue;
        const QString written = ref.text();
        QString object;
        if (ownObjects().contains(written)) {
            object = written;
        } else {
            object = catalogKey(written);
            if (object.isEmpty()) {
                wrong << written + QStringLiteral(" -> (not a known catalog object)");
                continue;
            }
            if (!written.endsWith(object) && !object.endsWith(written))
                wrong << written + QStringLiteral(" -> ") + object;
        }
        QString alias = ref.nextWord;
        if (alias.compare(u"as", Qt::CaseInsensitive) == 0)
            alias = k + 1 < refs.size() ? refs.at(k + 1).nextWord : QString();
        if (!alias.isEmpty() && !notAliases.contains(alias.toLower()))
            aliases[alias].append({k, object});
        else
            unaliased << object;
    }

    const QStringList own = ownNames();
    auto columnsOf = [](const QString &object) {
        return ownObjects().contains(object) ? ownObjects().value(object) : catalog().value(object);
    };
    for (qsizetype k = 0; k < refs.size(); ++k) {
        const Reference &ref = refs.at(k);
        if (ref.call || ref.previousWord == u"from" || ref.previousWord == u"join")
            continue;
        const QString column = ref.parts.last();
        if (ref.parts.size() == 2 && aliases.contains(ref.parts.first())) {
            // alias.column: a column of the object the alias names, spelled as there.
            QString object;
            qsizetype distance = refs.size();
            for (const auto &[at, named] : aliases.value(ref.parts.first())) {
                if (qAbs(at - k) < distance) {
                    distance = qAbs(at - k);
                    object = named;
                }
            }
            bool exact = false;
            QString expected;
            for (const QString &known : columnsOf(object)) {
                if (known == column)
                    exact = true;
                else if (known.compare(column, Qt::CaseInsensitive) == 0)
                    expected = known;
            }
            if (!exact)
                wrong << ref.text() + QStringLiteral(" -> ") +
                             (expected.isEmpty() ? QStringLiteral("(no such column)") : expected);
            continue;
        }
        // Unqualified (or of a derived table): a column of the objects read without an alias, or
        // a name of the search's own.
        if (own.contains(column))
            continue;
        for (const QString &object : unaliased) {
            for (const QString &known : columnsOf(object)) {
                if (known != column && known.compare(column, Qt::CaseInsensitive) == 0 &&
                    !own.contains(column)) {
                    wrong << ref.text() + QStringLiteral(" -> ") + known;
                }
            }
        }
    }
    wrong.removeDuplicates();
    return wrong;
}

} // namespace

class TestCatalogNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void batchesSpellCatalogNamesAsTheServerDoes_data()
    {
        QTest::addColumn<QStringList>("batch");
        QTest::newRow("selected database") << search::BuildQFO(search::JobsPart::Searched);
        QTest::newRow("all databases") << search::BuildQFAO(search::JobsPart::Searched);
        QTest::newRow("field list") << view::QFieldsSql();
        QTest::newRow("index list") << view::QIdxSql();
    }

    void batchesSpellCatalogNamesAsTheServerDoes()
    {
        QFETCH(QStringList, batch);
        const QStringList wrong = misspellings(batch);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // The scan itself finds the names that fail in a case-sensitive database.
    void scanFindsWrongCase_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("found");
        QTest::newRow("view") << QStringLiteral("select TABLE_NAME from INFORMATION_SCHEMA.columns")
                              << QStringLiteral("INFORMATION_SCHEMA.columns -> INFORMATION_SCHEMA.COLUMNS");
        QTest::newRow("unqualified column")
            << QStringLiteral("select Table_name from INFORMATION_SCHEMA.COLUMNS")
            << QStringLiteral("Table_name -> TABLE_NAME");
        QTest::newRow("qualified column")
            << QStringLiteral("select i.Status from sysobjects o join sysindexes i on o.id = i.id")
            << QStringLiteral("i.Status -> status");
        QTest::newRow("bracketed") << QStringLiteral(
                                          "select [sJOB].[Name] from [msdb].[dbo].[sysjobs] as [sJOB]")
                                   << QStringLiteral("sJOB.Name -> name");
        QTest::newRow("own table column")
            << QStringLiteral("select f.RoleName from #f f") << QStringLiteral("f.RoleName -> Rolename");
    }

    void scanFindsWrongCase()
    {
        QFETCH(QString, sql);
        QFETCH(QString, found);
        QCOMPARE(misspellings({sql}), QStringList{found});
    }

    // Catalog values are compared with their real text too: IS_NULLABLE holds "YES" or "NO".
    void nullabilityComparedWithItsRealValue()
    {
        for (const QStringList &batch : {search::BuildQFO(search::JobsPart::Searched), search::BuildQFAO(search::JobsPart::Searched)}) {
            const QString text = batch.join(QLatin1Char('\n'));
            const QRegularExpression comparison(QStringLiteral(R"(IS_NULLABLE, '(\w+)'\) = '(\w+)')"),
                                                QRegularExpression::CaseInsensitiveOption);
            int comparisons = 0;
            for (auto it = comparison.globalMatch(text); it.hasNext(); ++comparisons) {
                const auto match = it.next();
                QCOMPARE(match.captured(1), QStringLiteral("NO"));
                QCOMPARE(match.captured(2), QStringLiteral("YES"));
            }
            QCOMPARE(comparisons, 2); // the column list of a table and the columns branch
        }
    }
};

QTEST_GUILESS_MAIN(TestCatalogNames)
#include "tst_CatalogNames.moc"
