/*
 * Tests how FindExtractor picks a program to unpack the archive, the argument lists built for
 * unrar and 7-Zip, and RunCaptured, which runs a program and collects its output. Each test uses
 * two folders under one temporary root, one as the installer folder and one as the system program
 * folder, which systemCandidates lists in a fixed order. WriteStandInExtractor writes an
 * executable that prints a given text and records each call, read back later with StandInCalls, so
 * a test can check exactly what a program received.
 */
#include "Extractor.h"
#include "ProcessRunner.h"
#include "StandInExtractor.h"

#include <QtTest>

using namespace installer;
using namespace installertest;
using namespace Qt::StringLiterals;

class TestExtractor : public QObject
{
    Q_OBJECT
private:
    // Shared by every test; init deletes and recreates both subfolders inside it.
    QTemporaryDir m_root;
    QString m_installerDir;
    QString m_systemDir;

    QString installerFile(const QString &name) const { return QDir(m_installerDir).filePath(name); }
    QString systemFile(const QString &name) const { return QDir(m_systemDir).filePath(name); }
    QString archivePath() const { return installerFile(u"Pelgrin.rar"_s); }
    // The precedence rows expect system programs to be tried in this order, unrar then 7z then
    // 7zz, whatever exists.
    QList<Extractor> systemCandidates() const
    {
        return {{systemFile(u"unrar"_s), UnrarKind},
                {systemFile(u"7z"_s), SevenZipKind},
                {systemFile(u"7zz"_s), SevenZipKind}};
    }

    // Writes an archive of the given leading bytes plus 100 zero bytes: FindExtractor reads its
    // start, as the two precedence slots differ only in these bytes and expect different programs.
    void checkPrecedence(const QByteArray &archiveStart)
    {
        QFile archive(archivePath());
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(archiveStart + QByteArray(100, '\0'));
        archive.close();
        // QFETCH works in this helper because it runs inside a data-driven slot, reading that
        // slot's current row.
        QFETCH(QStringList, besideInstaller);
        QFETCH(QStringList, inSystem);
        QFETCH(QString, expectedFile);
        QFETCH(QString, expectedKind);
        for (const QString &name : besideInstaller)
            QVERIFY(!WriteStandInExtractor(m_installerDir, name, {}).isEmpty());
        for (const QString &name : inSystem)
            QVERIFY(!WriteStandInExtractor(m_systemDir, name, {}).isEmpty());

        const std::optional<Extractor> found =
            FindExtractor(m_installerDir, systemCandidates(), archivePath());
        // An empty expectedFile means no program may be found.
        if (expectedFile.isEmpty()) {
            QVERIFY(!found.has_value());
            return;
        }
        QVERIFY(found.has_value());
        // The prefix names the folder: "installer/" is 10 characters and "system/" 7, so
        // "system/7zz".mid(7) gives "7zz".
        const QString expectedPath = expectedFile.startsWith(u"installer/"_s)
                                         ? installerFile(expectedFile.mid(10))
                                         : systemFile(expectedFile.mid(7));
        QCOMPARE(found->path, expectedPath);
        QCOMPARE(found->kind, expectedKind);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_root.isValid());
        // Blanks and a quote in every path: they must reach the extractor unchanged.
        m_installerDir = m_root.filePath(u"setup 'x\" dir"_s);
        m_systemDir = m_root.filePath(u"usr bin"_s);
        // removeRecursively also returns true for a folder that does not exist, so the first test
        // passes too.
        QVERIFY(QDir(m_installerDir).removeRecursively() && QDir().mkpath(m_installerDir));
        QVERIFY(QDir(m_systemDir).removeRecursively() && QDir().mkpath(m_systemDir));
    }

    void precedence_data()
    {
        QTest::addColumn<QStringList>("besideInstaller");
        QTest::addColumn<QStringList>("inSystem");
        QTest::addColumn<QString>("expectedFile");
        QTest::addColumn<QString>("expectedKind");
        // A program beside the installer wins over the system folder, both unrar spellings are
        // looked for there, and only unrar names are, so a 7z there is ignored.
        QTest::newRow("beside the installer wins over all")
            << QStringList{u"unrar"_s} << QStringList{u"unrar"_s, u"7z"_s, u"7zz"_s} << u"installer/unrar"_s
            << UnrarKind;
        QTest::newRow("UnRAR spelling beside the installer")
            << QStringList{u"UnRAR"_s} << QStringList{u"7z"_s} << u"installer/UnRAR"_s << UnrarKind;
        QTest::newRow("system unrar before 7-Zip")
            << QStringList{} << QStringList{u"unrar"_s, u"7z"_s} << u"system/unrar"_s << UnrarKind;
        QTest::newRow("7z before 7zz")
            << QStringList{} << QStringList{u"7zz"_s, u"7z"_s} << u"system/7z"_s << SevenZipKind;
        QTest::newRow("only 7zz") << QStringList{} << QStringList{u"7zz"_s} << u"system/7zz"_s
                                  << SevenZipKind;
        QTest::newRow("a 7z beside the installer is not looked for")
            << QStringList{u"7z"_s} << QStringList{} << QString() << QString();
        QTest::newRow("none") << QStringList{} << QStringList{} << QString() << QString();
    }
    // Both sets of leading bytes contain a zero byte, so the length is given rather than read as a
    // C string.
    void precedence() { checkPrecedence(QByteArray("Rar!\x1A\x07\x01\x00", 8)); }

    // The packaged archive is a 7-Zip archive: an unrar, wherever it lies, cannot read it.
    void sevenZipArchivePassesOverUnrar_data()
    {
        QTest::addColumn<QStringList>("besideInstaller");
        QTest::addColumn<QStringList>("inSystem");
        QTest::addColumn<QString>("expectedFile");
        QTest::addColumn<QString>("expectedKind");
        // Unrar programs in both places are skipped for this archive; with only unrar, nothing is
        // found.
        QTest::newRow("unrar beside and in the system")
            << QStringList{u"unrar"_s, u"UnRAR"_s} << QStringList{u"unrar"_s, u"7zz"_s} << u"system/7zz"_s
            << SevenZipKind;
        QTest::newRow("only unrar") << QStringList{u"unrar"_s} << QStringList{u"unrar"_s} << QString()
                                    << QString();
    }
    void sevenZipArchivePassesOverUnrar() { checkPrecedence(QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8)); }
    // No archive is written here, so its format cannot be read and the plain order applies: unrar
    // beside the installer wins over the system 7z.
    void missingArchiveKeepsTheOrder()
    {
        const QString standIn = WriteStandInExtractor(m_installerDir, u"unrar"_s, {});
        WriteStandInExtractor(m_systemDir, u"7z"_s, {});
        const std::optional<Extractor> found =
            FindExtractor(m_installerDir, systemCandidates(), archivePath());
        QVERIFY(found.has_value());
        QCOMPARE(found->path, standIn);
    }
    // A file without the execute bit and a folder named UnRAR are both skipped, so the search goes
    // on to the system 7z.
    void fileWithoutExecuteBitIsNoExtractor()
    {
        QFile plain(installerFile(u"unrar"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(plain.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QDir().mkpath(installerFile(u"UnRAR"_s))); // a folder is not a program either
        const QString sevenZip = WriteStandInExtractor(m_systemDir, u"7z"_s, {});
        const std::optional<Extractor> found =
            FindExtractor(m_installerDir, systemCandidates(), archivePath());
        QVERIFY(found.has_value());
        QCOMPARE(found->path, sevenZip);
    }

    void commandLines_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("listArguments");
        QTest::addColumn<QStringList>("unpackArguments");
        // Blanks, quotes, a leading -o+ and $HOME in the paths show each path reaches the program
        // as one unchanged argument, with no shell in between.
        const QString archive = u"/opt/setup 'x\" dir/Pelgrin.rar"_s;
        const QString target = u"/home/u/My \"Apps\"/-o+ $HOME"_s;
        QTest::newRow("unrar") << u"unrar"_s << UnrarKind << QStringList{u"lb"_s, archive}
                               << QStringList{u"x"_s, u"-o+"_s, archive, target};
        // 7-Zip takes the output folder glued to its switch, with no blank in between.
        QTest::newRow("7-Zip") << u"7z"_s << SevenZipKind << QStringList{u"l"_s, u"-ba"_s, archive}
                               << QStringList{u"x"_s, u"-y"_s, u"-o"_s + target, archive};
    }
    void commandLines()
    {
        QFETCH(QString, program);
        QFETCH(QString, kind);
        QFETCH(QStringList, listArguments);
        QFETCH(QStringList, unpackArguments);
        const QString archive = listArguments.last();
        // The target is the last unrar argument, or the third 7-Zip argument minus "-o":
        // "-o/home/u/..." gives "/home/u/...".
        const QString target = kind == UnrarKind ? unpackArguments.last() : unpackArguments[2].mid(2);

        // Run through the stand-in: what the program receives is what counts.
        const QString standIn = WriteStandInExtractor(m_installerDir, program, u"lang_en.txt"_s);
        const Extractor extractor{standIn, kind};
        const ProcessResult list = RunCaptured(standIn, ListArguments(extractor, archive), m_installerDir);
        QVERIFY(list.started);
        // The program prints the text given to WriteStandInExtractor plus a line break.
        QCOMPARE(list.output, u"lang_en.txt\n"_s);
        const ProcessResult unpack =
            RunCaptured(standIn, UnpackArguments(extractor, archive, target), m_installerDir);
        QCOMPARE(unpack.exitCode, 0);

        const QList<StandInCall> calls = StandInCalls(standIn);
        // One call for listing and one for unpacking, in that order.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].arguments, listArguments);
        QCOMPARE(calls[1].arguments, unpackArguments);
        for (const StandInCall &call : calls)
            QCOMPARE(call.workingFolder, QFileInfo(m_installerDir).canonicalFilePath());
    }

    void runnerReportsExitCodeAndLongOutput()
    {
        // More than one 2048-byte block, from both output channels, and a failing exit code.
        const QString script = installerFile(u"noisy"_s);
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writes a shell script that prints 500 lines to standard output, one line to standard
        // error, then exits with 3.
        file.write("#!/bin/sh\ni=0\nwhile [ $i -lt 500 ]; do echo \"line $i of output\"; i=$((i+1)); done\n"
                   "echo 'ошибка' >&2\nexit 3\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const ProcessResult result = RunCaptured(script, {}, m_installerDir);
        QVERIFY(result.started);
        // A non-zero exit code still counts as a normal exit; only its value reports the failure.
        QVERIFY(result.exitedNormally);
        QCOMPARE(result.exitCode, 3);
        QVERIFY(result.output.startsWith(u"line 0 of output\n"_s));
        QVERIFY(result.output.contains(u"line 499 of output\n"_s));
        // Both channels end up in one text, the error line last, with its non-ASCII text intact.
        QVERIFY(result.output.endsWith(u"ошибка\n"_s));
    }

    void runnerReportsAProgramThatCannotStart()
    {
        // No file exists at this path, so started stays false and startError holds a message
        // instead of an exit code.
        const ProcessResult result = RunCaptured(installerFile(u"missing"_s), {u"x"_s}, m_installerDir);
        QVERIFY(!result.started);
        QVERIFY(!result.startError.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExtractor)
#include "tst_Extractor.moc"
