#include "db/DatabaseError.h"
#include "db/ResultData.h"
#include "db/ResultSet.h"
#include "db/ResultSetModel.h"
#include "db/SortText.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>

using namespace Qt::StringLiterals;

using db::ColumnStore;
using db::ResultSet;

namespace {

// name (text), rows (int), crdate (date-time); null entries as invalid variants
std::shared_ptr<db::ResultData> makeData(const QList<QVariantList> &rows)
{
    auto data = std::make_shared<db::ResultData>();
    const QStringList names{QStringLiteral("Name"), QStringLiteral("rows"), QStringLiteral("Тип размещения")};
    const ColumnStore::Kind kinds[] = {ColumnStore::Kind::Text, ColumnStore::Kind::Int32,
                                       ColumnStore::Kind::Text};
    for (int c = 0; c < 3; ++c) {
        db::ResultColumn column;
        column.name = names[c];
        column.valueType = c == 1 ? QMetaType::Int : QMetaType::QString;
        data->columns.append(column);
        data->stores.emplace_back(kinds[c]);
    }
    for (const QVariantList &row : rows) {
        for (int c = 0; c < 3; ++c) {
            ColumnStore &store = data->stores[size_t(c)];
            if (!row[c].isValid()) {
                store.appendNull();
            } else if (c == 1) {
                store.appendInteger(row[c].toInt());
            } else {
                const QString text = row[c].toString();
                store.appendText(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
            }
        }
        ++data->rowCount;
    }
    return data;
}

ResultSet makeResult(const QList<QVariantList> &rows)
{
    return ResultSet(makeData(rows));
}

// One column "v" of the kind with the texts; "NULL" is a NULL.
ResultSet makeColumn(ColumnStore::Kind kind, const QStringList &values)
{
    auto data = std::make_shared<db::ResultData>();
    db::ResultColumn column;
    column.name = QStringLiteral("v");
    data->columns.append(column);
    ColumnStore &store = data->stores.emplace_back(kind);
    for (const QString &value : values) {
        if (value == QLatin1String("NULL"))
            store.appendNull();
        else
            store.appendText(reinterpret_cast<const char16_t *>(value.utf16()), value.size());
        ++data->rowCount;
    }
    return ResultSet(data);
}

QStringList column(const ResultSet &set, int c)
{
    QStringList values;
    for (int row = 0; row < set.rowCount(); ++row)
        values << (set.value(row, c).isValid() ? set.value(row, c).toString() : QStringLiteral("NULL"));
    return values;
}

const QList<QVariantList> sample = {
    {QStringLiteral("beta"), 2, QStringLiteral("HEAP")},
    {QStringLiteral("Alpha"), QVariant(), QStringLiteral("CLUSTERED")},
    {QVariant(), 10, QStringLiteral("HEAP")},
    {QStringLiteral("alpha"), 1, QVariant()},
    {QStringLiteral("Альфа"), 3, QStringLiteral("CLUSTERED")},
    {QStringLiteral("alphabet"), 2, QStringLiteral("HEAP")},
};

} // namespace

class tst_ResultSet : public QObject
{
    Q_OBJECT

private slots:
    void sortTextParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QList<bool>>("descending");
        QTest::newRow("bare") << "xn" << QStringList{u"xn"_s} << QList<bool>{false};
        QTest::newRow("desc, any case") << "xn desc" << QStringList{u"xn"_s} << QList<bool>{true};
        QTest::newRow("bracketed cyrillic with blank")
            << QStringLiteral("[Тип размещения] ASC") << QStringList{u"Тип размещения"_s}
            << QList<bool>{false};
        QTest::newRow("unbracketed with blank")
            << QStringLiteral("Тип размещения DESC") << QStringList{u"Тип размещения"_s} << QList<bool>{true};
        QTest::newRow("list") << "a ASC, [b, c] DESC,d" << QStringList{u"a"_s, u"b, c"_s, u"d"_s}
                              << QList<bool>{false, true, false};
        QTest::newRow("doubled bracket") << "[a]]b] DESC" << QStringList{u"a]b"_s} << QList<bool>{true};
        QTest::newRow("empty") << "  " << QStringList{} << QList<bool>{};
    }
    void sortTextParsing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QFETCH(QList<bool>, descending);
        const QList<db::SortKey> keys = db::parseSortText(text);
        QCOMPARE(keys.size(), fields.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QCOMPARE(keys[i].field, fields[i]);
            QCOMPARE(keys[i].descending, descending[i]);
        }
    }

    void malformedSortText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unclosed bracket") << "[a ASC";
        QTest::newRow("bad direction") << "[a] UP";
        QTest::newRow("empty item") << "a,,b";
    }
    void malformedSortText()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, db::parseSortText(text));
    }

    void sorts_data()
    {
        QTest::addColumn<QString>("sortText");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("expected");
        // ties keep their fetched order; case does not count; NULL first ascending, last descending
        QTest::newRow("text asc") << "Name ASC" << 0 << QStringList{u"NULL"_s,     u"Alpha"_s, u"alpha"_s,
                                                                    u"alphabet"_s, u"beta"_s,  u"Альфа"_s};
        QTest::newRow("text desc") << "name DESC" << 0 << QStringList{u"Альфа"_s, u"beta"_s,  u"alphabet"_s,
                                                                      u"Alpha"_s, u"alpha"_s, u"NULL"_s};
        QTest::newRow("int asc") << "rows" << 1
                                 << QStringList{u"NULL"_s, u"1"_s, u"2"_s, u"2"_s, u"3"_s, u"10"_s};
        QTest::newRow("int desc, stable")
            << "[rows] DESC" << 0
            << QStringList{u"NULL"_s, u"Альфа"_s, u"beta"_s, u"alphabet"_s, u"alpha"_s, u"Alpha"_s};
        QTest::newRow("two keys") << QStringLiteral("[Тип размещения] ASC, rows DESC") << 1
                                  << QStringList{u"1"_s, u"3"_s, u"NULL"_s, u"10"_s, u"2"_s, u"2"_s};
        QTest::newRow("empty restores") << "" << 0 << QStringList{u"beta"_s,  u"Alpha"_s, u"NULL"_s,
                                                                  u"alpha"_s, u"Альфа"_s, u"alphabet"_s};
    }
    void sorts()
    {
        QFETCH(QString, sortText);
        QFETCH(int, column);
        QFETCH(QStringList, expected);
        ResultSet set = makeResult(sample);
        set.sort(QStringLiteral("rows DESC")); // a previous order must not leak into the next sort
        set.sort(sortText);
        QCOMPARE(set.sortText(), sortText);
        QCOMPARE(::column(set, column), expected);
    }

    // Texts that share long prefixes, differ in case only, repeat, are prefixes of one another or
    // are empty, plus NULLs and repeated numbers: the order must be the one a plain stable sort with
    // the column comparison gives.
    void sortsLikeStableComparisonOnGeneratedRows()
    {
        QRandomGenerator random(20261216);
        const QStringList pieces = {u"usp_"_s, u"USP_"_s, u"a"_s, u"B"_s, u"ё"_s,
                                    u"Ё"_s,    u"Я"_s,    u"_"_s, u"0"_s, u""_s};
        for (int round = 0; round < 20; ++round) {
            QList<QVariantList> rows;
            const int count = round == 0 ? 1 : int(random.bounded(1, 400));
            for (int i = 0; i < count; ++i) {
                QVariantList row;
                for (int c : {0, 2}) {
                    Q_UNUSED(c);
                    if (random.bounded(10) == 0) {
                        row.append(QVariant());
                        continue;
                    }
                    QString text = random.bounded(3) == 0 ? u"CREATE PROCEDURE dbo.usp_Object_"_s : QString();
                    for (int n = int(random.bounded(6)); n > 0; --n)
                        text += pieces[random.bounded(pieces.size())];
                    row.append(text);
                }
                row.insert(1, random.bounded(8) == 0 ? QVariant() : QVariant(int(random.bounded(5)) - 2));
                rows.append(row);
            }
            const std::shared_ptr<db::ResultData> data = makeData(rows);
            const ResultSet fetched(data);
            for (const QString &sortText : {u"Name"_s, u"Name DESC"_s, u"rows DESC, [Тип размещения]"_s,
                                            u"[Тип размещения] DESC, Name ASC, rows"_s}) {
                ResultSet set = fetched;
                set.sort(sortText);

                const QList<db::SortKey> keys = db::parseSortText(sortText);
                std::vector<int> expected(static_cast<size_t>(count));
                std::iota(expected.begin(), expected.end(), 0);
                std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                    for (const db::SortKey &key : keys) {
                        const int result = data->stores[size_t(fetched.fieldIndex(key.field))].compare(a, b);
                        if (result != 0)
                            return key.descending ? result > 0 : result < 0;
                    }
                    return false;
                });
                for (int row = 0; row < count; ++row) {
                    for (int c = 0; c < 3; ++c)
                        QCOMPARE(set.value(row, c), fetched.value(expected[size_t(row)], c));
                }
            }
        }
    }

    // Decimals arrive as the server's text and dates of the search results as dd.mm.yyyy text;
    // both must sort by value, not as texts.
    void valuesKeptAsTextSortByValue_data()
    {
        QTest::addColumn<ColumnStore::Kind>("kind");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("sortText");
        QTest::addColumn<QStringList>("expected");
        const auto decimal = ColumnStore::Kind::Decimal;
        const auto text = ColumnStore::Kind::Text;
        const QStringList decimals = {u"10.5"_s,        u"9.75"_s,
                                      u"-2.50"_s,       u"-10"_s,
                                      u"0.00"_s,        u"NULL"_s,
                                      u".5"_s,          u"123456789012345.6789"_s,
                                      u"-0.00"_s,       u"123456789012345.6788"_s,
                                      u"50000000.00"_s, u"-.5"_s};
        QTest::newRow("decimals") << decimal << decimals << u"v"_s
                                  << QStringList{u"NULL"_s,
                                                 u"-10"_s,
                                                 u"-2.50"_s,
                                                 u"-.5"_s,
                                                 u"0.00"_s,
                                                 u"-0.00"_s,
                                                 u".5"_s,
                                                 u"9.75"_s,
                                                 u"10.5"_s,
                                                 u"50000000.00"_s,
                                                 u"123456789012345.6788"_s,
                                                 u"123456789012345.6789"_s};
        QTest::newRow("decimals, equal values tie")
            << decimal << QStringList{u"2.50"_s, u"002.5"_s, u"1"_s, u"2.5000"_s} << u"v DESC"_s
            << QStringList{u"2.50"_s, u"002.5"_s, u"2.5000"_s, u"1"_s};
        const QStringList dates = {u"01.06.2020"_s, u"05.11.2020"_s, u"NULL"_s, u"09.09.2019"_s,
                                   u"01.06.2020"_s};
        QTest::newRow("day-first dates")
            << text << dates << u"v"_s
            << QStringList{u"NULL"_s, u"09.09.2019"_s, u"01.06.2020"_s, u"01.06.2020"_s, u"05.11.2020"_s};
        QTest::newRow("day-first dates descending")
            << text << dates << u"v DESC"_s
            << QStringList{u"05.11.2020"_s, u"01.06.2020"_s, u"01.06.2020"_s, u"09.09.2019"_s, u"NULL"_s};
        QTest::newRow("one text that is no date: all as texts")
            << text << QStringList{u"09.09.2019"_s, u"05.11.2020"_s, u"unknown"_s} << u"v"_s
            << QStringList{u"05.11.2020"_s, u"09.09.2019"_s, u"unknown"_s};
        QTest::newRow("an impossible date: all as texts")
            << text << QStringList{u"09.09.2019"_s, u"31.02.2020"_s, u"05.11.2020"_s} << u"v"_s
            << QStringList{u"05.11.2020"_s, u"09.09.2019"_s, u"31.02.2020"_s};
    }
    void valuesKeptAsTextSortByValue()
    {
        QFETCH(ColumnStore::Kind, kind);
        QFETCH(QStringList, values);
        QFETCH(QString, sortText);
        QFETCH(QStringList, expected);
        ResultSet set = makeColumn(kind, values);
        set.sort(sortText);
        QCOMPARE(::column(set, 0), expected);
    }

    void sortFollowingTellsWhereRowsWent()
    {
        ResultSet set = makeResult(sample);
        set.sort(QStringLiteral("rows"));
        // shown at 0..5: Alpha(NULL), alpha(1), beta(2), alphabet(2), Альфа(3), NULL(10)
        const std::vector<int> moved = set.sortFollowing(QStringLiteral("Name DESC"), {0, 4, 5, 6, -1});
        QCOMPARE(set.value(moved[0], 0).toString(), QStringLiteral("Alpha"));
        QCOMPARE(set.value(moved[1], 0).toString(), QStringLiteral("Альфа"));
        QCOMPARE(moved[2], 5); // the NULL name sorts last descending
        QCOMPARE(moved[3], -1);
        QCOMPARE(moved[4], -1);
    }

    void sortByUnknownFieldThrowsAndKeepsOrder()
    {
        ResultSet set = makeResult(sample);
        set.sort(QStringLiteral("rows"));
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, set.sort(QStringLiteral("nosuch ASC")));
        QCOMPARE(set.sortText(), QStringLiteral("rows"));
        QCOMPARE(set.value(5, 1).toInt(), 10);
    }

    void navigationAndFieldAccess()
    {
        ResultSet set = makeResult(sample);
        QCOMPARE(set.fieldIndex(QStringLiteral("NAME")), 0);
        QCOMPARE(set.fieldIndex(QStringLiteral("тип размещения")), 2);
        QCOMPARE(set.fieldIndex(QStringLiteral("missing")), -1);
        QStringList walked;
        for (set.first(); !set.eof(); set.next())
            walked << set.field(QStringLiteral("name")).toString();
        QCOMPARE(walked.size(), 6);
        QCOMPARE(walked[2], QString());
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, set.field(QStringLiteral("name"))); // past the end
        set.setRecordNo(1);
        QVERIFY(!set.field(QStringLiteral("rows")).isValid()); // NULL
        QCOMPARE(set.field(QStringLiteral("Name")).toString(), QStringLiteral("Alpha"));
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, set.field(QStringLiteral("nosuch")));
        QCOMPARE(set.value(0, QStringLiteral("rows")).typeId(), QMetaType::Int);

        ResultSet empty;
        QVERIFY(empty.eof());
        QCOMPARE(empty.rowCount(), 0);
        QCOMPARE(empty.columnCount(), 0);
    }

    void copiesShareRowsButNotOrder()
    {
        ResultSet original = makeResult(sample);
        ResultSet copy = original;
        copy.sort(QStringLiteral("rows DESC"));
        QCOMPARE(original.value(0, 0).toString(), QStringLiteral("beta"));
        QCOMPARE(copy.value(0, 1).toInt(), 10);
    }

    // Tens of megabytes of text, written whole and in pieces as the fetch does, move from the heap
    // into mapped blocks and grow many times (with their pages mapped ahead of the writes): every
    // value comes back as written, also after the final shrink.
    void largeTextColumnKeepsEveryValue()
    {
        ColumnStore store(ColumnStore::Kind::Text);
        const auto valueOf = [](int row) {
            return QStringLiteral("value %1 ").arg(row) + QString(row % 193, QChar(u'a' + row % 26));
        };
        constexpr int rows = 150000;
        for (int row = 0; row < rows; ++row) {
            const QString value = valueOf(row);
            if (row % 2 == 0) {
                store.appendText(reinterpret_cast<const char16_t *>(value.utf16()), value.size());
                continue;
            }
            const qsizetype half = value.size() / 2;
            std::memcpy(store.reserveText(half + 40), value.utf16(), size_t(half) * sizeof(char16_t));
            store.commitText(half);
            std::memcpy(store.reserveText(value.size()), value.utf16() + half,
                        size_t(value.size() - half) * sizeof(char16_t));
            store.commitText(value.size() - half);
            store.finishText();
        }
        store.squeeze();
        QVERIFY(store.textBytes() > 20 * 1024 * 1024);
        for (int row = 0; row < rows; ++row) {
            if (store.text(row) != valueOf(row))
                QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(row).arg(store.text(row).toString())));
        }
    }

    void modelShowsSortedRows()
    {
        db::ResultSetModel model(makeResult(sample));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Тип размещения"));
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        model.setSortText(QStringLiteral("[Тип размещения] DESC"));
        QCOMPARE(layout.size(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("beta"));
        QCOMPARE(model.data(model.index(5, 2)).toString(), QString()); // NULL shows empty
        QVERIFY(!model.data(model.index(5, 2), Qt::EditRole).isValid());
        model.sort(1, Qt::AscendingOrder);
        QCOMPARE(model.sortText(), QStringLiteral("[rows] ASC"));
        QCOMPARE(model.data(model.index(5, 1)).toString(), QStringLiteral("10"));
        QVERIFY(model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Имя")));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Имя"));
        QCOMPARE(model.resultSet().columnName(0), QStringLiteral("Name"));
    }

    // Dates follow the interface's locale, with a four-digit year: "3/5/24" reads as any century.
    void displayText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << u"en_US"_s << QVariant() << "";
        QTest::newRow("midnight shows the date only")
            << u"en_US"_s << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << "03/05/2024";
        QTest::newRow("time shown") << u"de_DE"_s << QVariant(QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5)))
                                    << "05.03.2024 13:04:05";
        QTest::newRow("date") << u"fr_FR"_s << QVariant(QDate(2024, 3, 5)) << "05/03/2024";
        QTest::newRow("bool") << u"en_US"_s << QVariant(true) << "True";
        QTest::newRow("binary") << u"en_US"_s << QVariant(QByteArray("\x01\xab", 2)) << "0x01AB";
    }
    void displayText()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString shown = db::ResultSetModel::displayText(value);
        QLocale::setDefault(before);
        QCOMPARE(shown, expected);
    }
};

QTEST_GUILESS_MAIN(tst_ResultSet)
#include "tst_ResultSet.moc"
