#include "search/DiskScriptSearch.h"
#include "search/DiskScriptSearchFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace search;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QByteArray utf16WithMark(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

DiskScriptSearchRequest requestFor(const QString &searchText, int scope)
{
    DiskScriptSearchRequest request;
    request.needle = DiskSearchNeedle(searchText);
    request.scope = scope;
    request.from = QDateTime(QDate(2000, 1, 1), QTime(9, 26, 54));
    request.to = QDateTime::currentDateTime();
    return request;
}

DiskScriptScanResult searchFolder(const QString &folder, const DiskScriptSearchRequest &request)
{
    QList<QByteArray> files;
    CollectSqlFiles(folder, files);
    return DiskScriptSearch(request).scan(folder, files);
}

QStringList hitNames(const DiskScriptScanResult &result)
{
    QStringList names;
    for (const DiskScriptHit &hit : result.hits)
        names.append(hit.name);
    names.sort();
    return names;
}

} // namespace

class TestDiskScriptSearch : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        const QString root = m_dir.path();
        writeFile(root + QStringLiteral("/a.sql"), "select * from Orders -- the NeedLe is here\r\n");
        writeFile(root + QStringLiteral("/upper.SQL"), "needle in a file the search never lists\n");
        writeFile(root + QStringLiteral("/b.sql.bak"), "old needle\n");
        writeFile(root + QStringLiteral("/x.sql/inner.txt"), "needle in a folder named like a script\n");
        writeFile(root + QStringLiteral("/x.sql/deeper/plain.txt"), "nothing\n");
        writeFile(root + QStringLiteral("/sub/.hidden.sql"), "hidden needle\n");
        writeFile(root + QStringLiteral("/sub/needle_name.sql"), "no match inside\n");
        writeFile(root + QStringLiteral("/sub/plain.sql"), "nothing to see\n");
        writeFile(root + QStringLiteral("/ru.sql"), QStringLiteral("-- процедура ПоИсКа клиента\n").toUtf8());
        writeFile(root + QStringLiteral("/wide.sql"),
                  utf16WithMark(QStringLiteral("-- Description: широкий файл\r\nselect 'поиск' as x\r\n")));
        writeFile(root + QStringLiteral("/notes.txt"), "needle outside of scripts\n");
    }

    void hitRules_data()
    {
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("expected");

        const QStringList contentHits{QStringLiteral("a.sql"), QStringLiteral("b.sql.bak"),
                                      QStringLiteral("sub/.hidden.sql"), QStringLiteral("x.sql/inner.txt")};
        QStringList everywhere = contentHits + QStringList{QStringLiteral("sub/needle_name.sql")};
        everywhere.sort();
        QTest::newRow("everywhere") << QStringLiteral("needle") << 0 << everywhere;
        QTest::newRow("tables scope searches everywhere") << QStringLiteral("needle") << 3 << everywhere;
        QTest::newRow("names only") << QStringLiteral("%needle%") << 1
                                    << QStringList{QStringLiteral("sub/needle_name.sql")};
        QTest::newRow("contents only, any case") << QStringLiteral("NeEdLe") << 2 << contentHits;
        QTest::newRow("leading % loses the last character too")
            << QStringLiteral("%needlex") << 0 << everywhere;
        QTest::newRow("empty text finds nothing") << QString() << 0 << QStringList();
        QTest::newRow("only % finds nothing") << QStringLiteral("%") << 0 << QStringList();
        QTest::newRow("only %% finds nothing") << QStringLiteral("%%") << 0 << QStringList();
        QTest::newRow("Cyrillic in UTF-8, other case")
            << QStringLiteral("поиска") << 2 << QStringList{QStringLiteral("ru.sql")};
        QTest::newRow("Cyrillic in UTF-16 with a mark")
            << QStringLiteral("%ПОИСК%") << 2
            << QStringList{QStringLiteral("ru.sql"), QStringLiteral("wide.sql")};
        QTest::newRow("a line break never matches content")
            << QStringLiteral("needle\nis") << 2 << QStringList();
        QTest::newRow("extension in capitals is not a script")
            << QStringLiteral("upper") << 0 << QStringList();
    }

    void hitRules()
    {
        QFETCH(QString, searchText);
        QFETCH(int, scope);
        QFETCH(QStringList, expected);
        const DiskScriptScanResult result = searchFolder(m_dir.path(), requestFor(searchText, scope));
        QVERIFY(!result.error);
        QCOMPARE(hitNames(result), expected);
    }

    void needle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::newRow("upper case") << QStringLiteral("select") << QStringLiteral("SELECT");
        QTest::newRow("cyrillic") << QStringLiteral("ёжик") << QStringLiteral("ЁЖИК");
        QTest::newRow("wrapped") << QStringLiteral("%abc%") << QStringLiteral("ABC");
        QTest::newRow("leading only") << QStringLiteral("%abcd") << QStringLiteral("ABC");
        QTest::newRow("trailing only stays") << QStringLiteral("abc%") << QStringLiteral("ABC%");
        QTest::newRow("single %") << QStringLiteral("%") << QString();
    }

    void needle()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QCOMPARE(DiskSearchNeedle(text), needle);
    }

    void hitsCarryTheirFileData()
    {
        const DiskScriptScanResult result =
            searchFolder(m_dir.path(), requestFor(QStringLiteral("поиск"), 2));
        QCOMPARE(result.hits.size(), 2);
        for (const DiskScriptHit &hit : result.hits) {
            QCOMPARE(hit.date, QFileInfo(QFile::decodeName(hit.path)).lastModified().date());
            QCOMPARE(hit.path, QFile::encodeName(JoinPath(m_dir.path(), hit.name)));
            if (hit.name == QStringLiteral("wide.sql"))
                QCOMPARE(hit.description, QStringLiteral(" широкий фай"));
            else
                QCOMPARE(hit.description, QString());
        }
    }

    void dateRange()
    {
        QTemporaryDir dir;
        const QDateTime to(QDate(2024, 5, 10), QTime(12, 0));
        const struct
        {
            const char *name;
            QDateTime lastWrite;
        } files[] = {
            {"before.sql", QDateTime(QDate(2024, 5, 1), QTime(9, 0)).addSecs(-1)},
            {"first.sql", QDateTime(QDate(2024, 5, 1), QTime(9, 0))},
            {"lastday.sql", QDateTime(QDate(2024, 5, 10), QTime(23, 59))},
            {"nextday.sql", to.addDays(1).addSecs(-1)},
            {"after.sql", to.addDays(1)},
        };
        for (const auto &file : files) {
            const QString path = dir.filePath(QString::fromLatin1(file.name));
            writeFile(path, "needle\n");
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(file.lastWrite, QFileDevice::FileModificationTime));
        }
        DiskScriptSearchRequest request = requestFor(QStringLiteral("needle"), 0);
        request.from = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
        request.to = to;
        QCOMPARE(hitNames(searchFolder(dir.path(), request)),
                 (QStringList{QStringLiteral("first.sql"), QStringLiteral("lastday.sql"),
                              QStringLiteral("nextday.sql")}));
    }

    void description_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("description");
        QTest::newRow("blank kept, last character lost")
            << QByteArray("-- Description: Loads orders\nselect 1\n") << QStringLiteral(" Loads order");
        QTest::newRow("CR LF line") << QByteArray("-- Description: Loads orders\r\nselect 1\r\n")
                                    << QStringLiteral(" Loads order");
        QTest::newRow("first such line only")
            << QByteArray("x\n-- Description: one!\n-- Description: two!\n") << QStringLiteral(" one");
        QTest::newRow("end of file ends the line")
            << QByteArray("needle -- Description:abc") << QStringLiteral("ab");
        QTest::newRow("nothing after the key") << QByteArray("-- Description:\nneedle") << QString();
        QTest::newRow("key is case-sensitive") << QByteArray("-- description: no\nneedle") << QString();
        QTest::newRow("no key") << QByteArray("needle\n") << QString();
        QTest::newRow("Cyrillic with a mark")
            << QByteArray("\xEF\xBB\xBF-- Description: \xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.\n")
            << QStringLiteral(" отчёт");
    }

    void description()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, description);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("needle.sql")), content);
        const DiskScriptScanResult result = searchFolder(dir.path(), requestFor(QStringLiteral("needle"), 0));
        QCOMPARE(result.hits.size(), 1);
        QCOMPARE(result.hits.first().description, description);
    }

    void bigFileIsStreamedAcrossPieces()
    {
        // The needle and the description line both cut by the 256 KiB piece boundary.
        QTemporaryDir dir;
        QByteArray content(256 * 1024 - 5, 'x');
        content += "\nDescription: long\nzz";
        content += QByteArray(600 * 1024, 'y');
        content += QStringLiteral("клиЕНТ").toUtf8();
        writeFile(dir.filePath(QStringLiteral("big.sql")), content);
        QCOMPARE(searchFolder(dir.path(), requestFor(QStringLiteral("КЛИент"), 2)).hits.size(), 1);
        QCOMPARE(searchFolder(dir.path(), requestFor(QStringLiteral("КЛИент"), 2)).hits.first().description,
                 QStringLiteral(" lon"));
        QCOMPARE(searchFolder(dir.path(), requestFor(QStringLiteral("клиентка"), 2)).hits.size(), 0);
    }

    void unreadableFileEndsTheSearch()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 40; ++i)
            writeFile(dir.filePath(QStringLiteral("f%1.sql").arg(i)), "needle\n");
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("broken.sql"))));
        QList<QByteArray> files;
        CollectSqlFiles(dir.path(), files);
        const qsizetype broken = files.indexOf(QFile::encodeName(dir.filePath(QStringLiteral("broken.sql"))));
        QVERIFY(broken >= 0);
        const DiskScriptScanResult result =
            DiskScriptSearch(requestFor(QStringLiteral("needle"), 0)).scan(dir.path(), files);
        QVERIFY(result.error);
        QCOMPARE(result.error->path(), dir.filePath(QStringLiteral("broken.sql")));
        QCOMPARE(result.hits.size(), broken);
        for (qsizetype i = 0; i < result.hits.size(); ++i)
            QCOMPARE(result.hits.at(i).fileIndex, i);
    }

    // A cancel stops the walk before its next entry and the scan before its next file; a
    // cancelled scan gives no hit at all.
    void cancelStopsTheWalkAndTheScan()
    {
        int asked = 0;
        QList<QByteArray> files;
        CollectSqlFiles(m_dir.path(), files, [&] { return ++asked > 1; });
        QVERIFY(files.size() <= 1);

        QList<QByteArray> all;
        CollectSqlFiles(m_dir.path(), all);
        DiskScriptSearch search(requestFor(QStringLiteral("needle"), 0));
        search.setThreadCount(1);
        int scanned = 0;
        const DiskScriptScanResult result = search.scan(m_dir.path(), all, {}, [&] { return ++scanned > 1; });
        QVERIFY(result.cancelled);
        QVERIFY(result.hits.isEmpty());
        QVERIFY(!result.error);
        QCOMPARE(scanned, 2);
        QVERIFY(!search.scan(m_dir.path(), all).hits.isEmpty());
    }

    void collectsDepthFirstWithHiddenEntries()
    {
        QList<QByteArray> files;
        CollectSqlFiles(m_dir.path(), files);
        const auto path = [&](const char *name) { return QFile::encodeName(m_dir.path()) + name; };
        // Every file of a folder comes before the walk goes on with the parent's next entry.
        const qsizetype inner = files.indexOf(path("/x.sql/inner.txt"));
        const qsizetype deeper = files.indexOf(path("/x.sql/deeper/plain.txt"));
        QVERIFY(inner >= 0 && deeper >= 0);
        QVERIFY(qAbs(inner - deeper) == 1);
        QVERIFY(files.contains(path("/sub/.hidden.sql")));
        QVERIFY(!files.contains(path("/upper.SQL")));
        QVERIFY(!files.contains(path("/notes.txt")));
        QCOMPARE(files.size(), 9);

        QList<QByteArray> none;
        CollectSqlFiles(m_dir.filePath(QStringLiteral("missing")), none);
        QVERIFY(none.isEmpty());
    }

    void moreThan65535Files()
    {
        // The list counts past 16 bits: the one hit is the last of 65,540 entries (the same empty
        // file stands for the others, which keeps the test quick).
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("empty.sql")), "");
        writeFile(dir.filePath(QStringLiteral("zz_last.sql")), "needle");
        QList<QByteArray> files(65539, QFile::encodeName(dir.filePath(QStringLiteral("empty.sql"))));
        files.append(QFile::encodeName(dir.filePath(QStringLiteral("zz_last.sql"))));
        qsizetype reported = 0;
        const DiskScriptScanResult result =
            DiskScriptSearch(requestFor(QStringLiteral("needle"), 0))
                .scan(dir.path(), files, [&](qsizetype done, qsizetype total) {
                    QCOMPARE(total, files.size());
                    reported = done;
                });
        QCOMPARE(reported, files.size());
        QCOMPARE(result.hits.size(), 1);
        QCOMPARE(result.hits.first().fileIndex, 65539);
        QCOMPARE(result.hits.first().name, QStringLiteral("zz_last.sql"));
    }

    void paths()
    {
        QCOMPARE(JoinPath(QStringLiteral("/a"), QStringLiteral("b.sql")), QStringLiteral("/a/b.sql"));
        QCOMPARE(JoinPath(QStringLiteral("/a/"), QStringLiteral("b.sql")), QStringLiteral("/a/b.sql"));
        QCOMPARE(RelativeScriptName(QStringLiteral("/a"), "/a/x/b.sql"), QStringLiteral("x/b.sql"));
        QCOMPARE(RelativeScriptName(QStringLiteral("/a/"), "/a/x/b.sql"), QStringLiteral("x/b.sql"));
        QCOMPARE(RelativeScriptName(QStringLiteral("/папка"), QStringLiteral("/папка/б.sql").toUtf8()),
                 QStringLiteral("б.sql"));
    }

    // A script saved under a cp1251 name on a UTF-8 system: its name is no valid UTF-8. The walk
    // hands its bytes to the open, so the file is read and found; only the name shown is decoded.
    void nameInAnotherEncodingIsFoundAndRead()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray cp1251Name = "\xCE\xF2\xF7\xE5\xF2.sql"; // "Отчет.sql"
        QVERIFY(QString::fromUtf8(cp1251Name).contains(QChar::ReplacementCharacter));
        QVERIFY(::mkdir(folder + "/\xEF\xE0\xEF\xEA\xE0", 0700) == 0); // "папка"
        const QByteArray path = folder + "/\xEF\xE0\xEF\xEA\xE0/" + cp1251Name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        const QByteArray text = "-- Description: monthly report\nselect needle\n";
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);

        const DiskScriptScanResult result = searchFolder(dir.path(), requestFor(QStringLiteral("needle"), 2));
        QVERIFY2(!result.error, result.error ? result.error->what() : "");
        QCOMPARE(result.hits.size(), 1);
        QCOMPARE(result.hits.first().path, path);
        QCOMPARE(result.hits.first().name, QFile::decodeName(path.mid(folder.size() + 1)));
        QCOMPARE(result.hits.first().description, QStringLiteral(" monthly repor"));
    }
};

QTEST_GUILESS_MAIN(TestDiskScriptSearch)
#include "tst_DiskScriptSearch.moc"
