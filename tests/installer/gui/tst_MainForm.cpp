/*
 * Widget tests of the installer's MainForm, run against temporary folders and the real 7-Zip.
 * Before each test, init empties one temporary root, makes the installer folder and an XDG set-up
 * in it, and builds an InstallerEnvironment from that. Each test then writes an archive beside the
 * installer, either a real 7z archive or a file with a RAR signature read by a scripted extractor
 * that logs its calls. It builds MainForm with RecordingDialogs so no modal box blocks, calls
 * Start, and drives the widgets found by object name. Results are read from the recorded boxes,
 * the unpacked files, the settings file's LanguageFile line and the .desktop shortcuts.
 */
#include "InstallerEnvironment.h"
#include "Languages.h"
#include "StandInExtractor.h"
#include "UiText.h"
#include "gui/InstallerDialogs.h"
#include "gui/MainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace installer;
using namespace installertest;
using namespace Qt::StringLiterals;

namespace {

// Answers the installer's boxes and remembers them.
class RecordingDialogs : public InstallerDialogs
{
public:
    // One shown message box; kind is "error" or "information", matching the method that recorded
    // it.
    struct Box
    {
        QString kind;
        QString caption;
        QString text;
    };
    QList<Box> boxes;
    // Returned by every chooseFolder call. It starts empty, and browseAndCancel relies on an empty
    // answer leaving the folder field unchanged.
    QString folderAnswer;
    QString folderCaption;
    QString folderStart;
    // Stays true once any box was shown while an override cursor was set; installFailures requires
    // it false so no error box appears under a busy cursor.
    bool cursorWasBusy = false;

    void showError(QWidget *, const QString &caption, const QString &text) override
    {
        record(u"error"_s, caption, text);
    }
    void showInformation(QWidget *, const QString &caption, const QString &text) override
    {
        record(u"information"_s, caption, text);
    }
    // Records only the last caption and start folder, and shows nothing.
    QString chooseFolder(QWidget *, const QString &caption, const QString &startFolder) override
    {
        folderCaption = caption;
        folderStart = startFolder;
        return folderAnswer;
    }

private:
    void record(const QString &kind, const QString &caption, const QString &text)
    {
        // ORed rather than assigned, so one box shown with a busy cursor is remembered even if
        // later boxes come after it is restored.
        cursorWasBusy = cursorWasBusy || QApplication::overrideCursor() != nullptr;
        boxes.append({kind, caption, text});
    }
};

// Takes the first executable of two fixed paths; an empty result makes initTestCase fail, and so
// the whole class.
QString sevenZipProgram()
{
    for (const QString &path : {u"/usr/bin/7z"_s, u"/usr/bin/7zz"_s}) {
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

// A file that cannot be opened reads as an empty array, so settingsValue yields an empty string
// for a missing settings file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT
private:
    // One temporary directory lives for the whole class; init empties it before each test instead
    // of making a new one.
    QTemporaryDir m_root;
    // Ends with "/", so names are appended directly, as in the archive path the extractor tests
    // expect; working folders are compared after adding "/" to them.
    QString m_installerDir;
    QString m_systemDir;
    QString m_sevenZip;
    InstallerEnvironment m_environment;
    RecordingDialogs m_dialogs;

    QString rootPath(const QString &relative) const { return m_root.filePath(relative); }

    // Builds Pelgrin.rar beside the installer with the real 7-Zip from the given files (relative
    // name -> content); a name ending in "/" is a folder.
    void makeArchive(const QMap<QString, QByteArray> &files)
    {
        // The staging folder is removed first so files from an earlier call cannot end up in the
        // new archive.
        const QString staging = rootPath(u"staging"_s);
        QDir(staging).removeRecursively();
        QStringList members;
        for (auto it = files.begin(); it != files.end(); ++it) {
            const QString path = staging + u'/' + it.key();
            if (it.key().endsWith(u'/')) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(it.value());
            }
            // Only top-level names go to 7-Zip, each once; for "old/lang_ru.txt" it passes "old",
            // and 7-Zip adds the folder with its contents.
            const QString top = it.key().section(u'/', 0, 0);
            if (!members.contains(top))
                members.append(top);
        }
        // The old archive is removed because 7-Zip's "a" command adds to an existing archive
        // instead of replacing it.
        QFile::remove(m_environment.archivePath());
        QProcess sevenZip;
        sevenZip.setWorkingDirectory(staging);
        // "-t7z" makes a 7z archive whatever its name, which is why Start picks SevenZipKind for
        // archives made here.
        sevenZip.start(m_sevenZip, QStringList{u"a"_s, u"-t7z"_s, m_environment.archivePath()} + members);
        QVERIFY(sevenZip.waitForFinished(60000));
        QCOMPARE(sevenZip.exitCode(), 0);
    }

    void makeStandardArchive()
    {
        makeArchive({{u"Morvex"_s, "#!/bin/sh\n"},
                     {u"lang_ru.txt"_s, "\xEF\xBB\xBF"},
                     {u"lang_en.txt"_s, "\xEF\xBB\xBF"},
                     {u"lang_nl.txt"_s, "\xEF\xBB\xBF"},
                     {u"old/lang_ru.txt"_s, "old"},
                     {u"readme.txt"_s, "read me"}});
    }

    // Stand-in extractors do not read the archive; a RAR signature makes them eligible.
    void makeRarArchive()
    {
        QFile archive(m_environment.archivePath());
        QVERIFY(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The explicit length of 8 keeps the zero byte that ends the signature literal, which a
        // plain C-string conversion would cut off; 64 zero bytes follow.
        archive.write(QByteArray("Rar!\x1A\x07\x01\x00", 8) + QByteArray(64, '\0'));
    }

    QString settingsValue(const QString &target) const
    {
        const QString text = QString::fromUtf8(readAll(target + u"/Morvex.ini"_s));
        // filter keeps lines that contain the key anywhere; the first one is taken and its
        // 13-character "LanguageFile=" prefix is cut, so "LanguageFile=/t/lang_en.txt" gives
        // "/t/lang_en.txt".
        const QStringList lines = text.split(u'\n').filter(u"LanguageFile="_s);
        return lines.isEmpty() ? QString() : lines.first().mid(13);
    }
    QString desktopShortcut() const { return m_environment.desktopFolder + u"/Pelgrin Demo.desktop"_s; }
    QString menuShortcut() const
    {
        return rootPath(u"xdg data/applications/Pelgrin Demo/Pelgrin Demo.desktop"_s);
    }

    // Looks a widget up by object name; a name the form lacks gives null, which the test would
    // then dereference.
    template <class T> static T *child(MainForm &form, const char *name)
    {
        return form.findChild<T *>(QLatin1String(name));
    }
    static QStringList languageItems(MainForm &form)
    {
        QStringList items;
        auto *combo = child<QComboBox>(form, "LanguageCombo");
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }
    static void selectLanguage(MainForm &form, const QString &name)
    {
        auto *combo = child<QComboBox>(form, "LanguageCombo");
        const int index = combo->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        combo->setCurrentIndex(index);
    }
    static void clickInstall(MainForm &form)
    {
        QTest::mouseClick(child<QPushButton>(form, "InstallButton"), Qt::LeftButton);
    }

private Q_SLOTS:
    // Runs once before all tests; without 7-Zip no archive can be built, so every test is given
    // up.
    void initTestCase()
    {
        m_sevenZip = sevenZipProgram();
        QVERIFY2(!m_sevenZip.isEmpty(), "7-Zip (Debian package 7zip, see scripts/install-deps) is needed");
    }

    // Runs before every test function and data row, so each starts from an empty root, fresh
    // folders and a fresh recorder.
    void init()
    {
        QVERIFY(m_root.isValid());
        // Hidden entries are included so that nothing from an earlier test survives.
        for (const QString &entry :
             QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString path = rootPath(entry);
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        // The folder name contains a space, so command lines and paths must survive it.
        m_installerDir = rootPath(u"setup dir"_s) + u'/';
        m_systemDir = rootPath(u"usr/bin"_s);
        QVERIFY(QDir().mkpath(m_installerDir) && QDir().mkpath(m_systemDir));
        // Shortcut folders come from a temporary XDG set-up, read the way the program reads it.
        QVERIFY(QDir().mkpath(rootPath(u"home/Schreibtisch"_s)) && QDir().mkpath(rootPath(u"xdg config"_s)));
        QFile userDirs(rootPath(u"xdg config/user-dirs.dirs"_s));
        QVERIFY(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
        userDirs.close();
        // A fresh environment holding only these three variables, so the user's real home and XDG
        // folders are never read. user-dirs.dirs names the desktop with $HOME, which must expand
        // to the temporary home, as the next check confirms.
        QProcessEnvironment xdg;
        xdg.insert(u"HOME"_s, rootPath(u"home"_s));
        xdg.insert(u"XDG_DATA_HOME"_s, rootPath(u"xdg data"_s));
        xdg.insert(u"XDG_CONFIG_HOME"_s, rootPath(u"xdg config"_s));
        m_environment = InstallerEnvironment::FromSystem(m_installerDir, xdg, 0);
        QCOMPARE(m_environment.desktopFolder, rootPath(u"home/Schreibtisch"_s));
        // The unrar path is never created, so Start passes it over and reaches the real 7-Zip
        // second.
        m_environment.systemExtractors = {{rootPath(u"usr/bin/unrar"_s), UnrarKind},
                                          {m_sevenZip, SevenZipKind}};
        m_dialogs = RecordingDialogs();
    }

    // Only top-level lang_*.txt files give languages, so "old/lang_ru.txt" adds none. Known codes
    // appear under a language name, while "lang_nl" keeps its file stem. The list is sorted before
    // comparing because its order is not checked.
    void startsWithTheArchivesLanguages()
    {
        makeStandardArchive();
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        QCOMPARE(form.archiverKind(), SevenZipKind);
        QCOMPARE(form.archiverPath(), m_sevenZip);
        QStringList items = languageItems(form);
        items.sort();
        QCOMPARE(items, (QStringList{u"English"_s, u"lang_nl"_s, u"Русский"_s}));
        QCOMPARE(child<QComboBox>(form, "LanguageCombo")->currentText(), u"English"_s);
        QCOMPARE(form.windowTitle(), u"Pelgrin Demo Setup"_s);
        // The default folder lies under XDG_DATA_HOME, and both shortcut boxes start checked.
        QCOMPARE(child<QLineEdit>(form, "FolderEdit")->text(), rootPath(u"xdg data/Pelgrin Demo"_s));
        QVERIFY(child<QCheckBox>(form, "DesktopCheck")->isChecked());
        QVERIFY(child<QCheckBox>(form, "StartMenuCheck")->isChecked());
        QVERIFY(child<QLabel>(form, "StatusLabel")->text().isEmpty());
        QCOMPARE(child<QLabel>(form, "LanguageLabel")->text(), u"Language"_s);
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void germanUserInterface_data()
    {
        QTest::addColumn<bool>("withGerman");
        QTest::addColumn<QString>("selected");
        QTest::newRow("archive has lang_de.txt") << true << u"Deutsch"_s;
        QTest::newRow("archive without it") << false << u"English"_s;
    }
    // Desktop language 2 gives German texts. German is preselected when the archive has
    // lang_de.txt; otherwise the first item, English, is selected.
    void germanUserInterface()
    {
        QFETCH(bool, withGerman);
        QFETCH(QString, selected);
        QMap<QString, QByteArray> files{
            {u"Morvex"_s, "x"}, {u"lang_en.txt"_s, "en"}, {u"lang_fr.txt"_s, "fr"}};
        if (withGerman)
            files.insert(u"lang_de.txt"_s, "de");
        makeArchive(files);
        m_environment.textLanguage = 2;
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        auto *combo = child<QComboBox>(form, "LanguageCombo");
        QCOMPARE(combo->currentText(), selected);
        if (!withGerman)
            QCOMPARE(combo->currentIndex(), 0);
        // The preselection is not the user's choice: the texts stay German either way.
        QCOMPARE(form.windowTitle(), u"Pelgrin Demo installieren"_s);
        QCOMPARE(child<QPushButton>(form, "InstallButton")->text(), u"Installieren"_s);

        // Choosing a language in the list switches the interface texts to it, except the language
        // label, which stays English in every language.
        selectLanguage(form, u"Francais"_s);
        QCOMPARE(form.windowTitle(), u"Installation demo Pelgrin"_s);
        QCOMPARE(child<QCheckBox>(form, "StartMenuCheck")->text(), u"Ajouter au menu Demarrer"_s);
        QCOMPARE(child<QLabel>(form, "LanguageLabel")->text(), u"Language"_s);
    }

    // The package holds a language file for each of the seven interface languages: all are listed
    // by name, the desktop's language is preselected (a desktop language without a file falls back
    // to English), and installing without touching the list writes that language's file.
    void packageOfSevenLanguages_data()
    {
        // Codes 0 to 5 map to the languages named in the rows; Italian and Dutch come from
        // TextLanguageForLocale. Dutch has no file in this package, so English is preselected.
        QTest::addColumn<int>("desktopLanguage");
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QString>("file");
        QTest::newRow("English desktop") << 0 << u"English"_s << u"lang_en.txt"_s;
        QTest::newRow("Russian desktop") << 1 << u"Русский"_s << u"lang_ru.txt"_s;
        QTest::newRow("German desktop") << 2 << u"Deutsch"_s << u"lang_de.txt"_s;
        QTest::newRow("Spanish desktop") << 3 << u"Espanol"_s << u"lang_es.txt"_s;
        QTest::newRow("French desktop") << 4 << u"Francais"_s << u"lang_fr.txt"_s;
        QTest::newRow("Portuguese desktop") << 5 << u"Portugues"_s << u"lang_pt.txt"_s;
        QTest::newRow("Italian desktop")
            << TextLanguageForLocale(QLocale::Italian) << u"Italiano"_s << u"lang_it.txt"_s;
        QTest::newRow("Dutch desktop")
            << TextLanguageForLocale(QLocale::Dutch) << u"English"_s << u"lang_en.txt"_s;
    }
    // The interface texts follow the desktop language (compared with LoadUiText). Installing
    // without touching the list writes the preselected file's absolute path and unpacks that file.
    void packageOfSevenLanguages()
    {
        QFETCH(int, desktopLanguage);
        QFETCH(QString, preselected);
        QFETCH(QString, file);
        QMap<QString, QByteArray> files{{u"Morvex"_s, "#!/bin/sh\n"}, {u"morvex-search"_s, "#!/bin/sh\n"}};
        for (const char *code : {"ru", "en", "de", "fr", "es", "it", "pt"})
            files.insert(u"lang_%1.txt"_s.arg(QLatin1String(code)), "\xEF\xBB\xBF");
        makeArchive(files);
        m_environment.textLanguage = desktopLanguage;
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        QStringList items = languageItems(form);
        items.sort();
        QCOMPARE(items, (QStringList{u"Deutsch"_s, u"English"_s, u"Espanol"_s, u"Francais"_s, u"Italiano"_s,
                                     u"Portugues"_s, u"Русский"_s}));
        QCOMPARE(child<QComboBox>(form, "LanguageCombo")->currentText(), preselected);
        QCOMPARE(form.texts().Install, LoadUiText(desktopLanguage).Install);
        const QString target = rootPath(u"t"_s);
        child<QLineEdit>(form, "FolderEdit")->setText(target);
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"information"_s);
        QCOMPARE(settingsValue(target), target + u'/' + file);
        QVERIFY(QFile::exists(target + u'/' + file));
    }

    // The target holds a space, quotes and a dollar sign to test the escaping in the shortcuts.
    // The Exec value is double-quoted, and each quote and "$" is preceded by two backslashes, so
    // My "x" $y becomes My \\"x\\" \\$y. Path= holds the target unescaped.
    void installsIntoAFolder()
    {
        makeStandardArchive();
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        selectLanguage(form, u"Русский"_s);
        QCOMPARE(form.windowTitle(), u"Установка демоверсии Поисковика по базам данных"_s);
        const QString target = rootPath(u"apps/My \"Pelgrin\" $x"_s);
        child<QLineEdit>(form, "FolderEdit")->setText(target);
        form.show();
        clickInstall(form);

        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"information"_s);
        QCOMPARE(m_dialogs.boxes[0].text, u"Установка завершена."_s);
        QCOMPARE(child<QLabel>(form, "StatusLabel")->text(), u"Установка завершена."_s);
        // A successful install accepts and hides the form after the information box.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());

        QVERIFY(QFileInfo(target + u"/Morvex"_s).isExecutable());
        QVERIFY(QFile::exists(target + u"/lang_nl.txt"_s));
        // Nested folders of the archive are unpacked too, and the executable bit of the program
        // file is kept.
        QVERIFY(QFile::exists(target + u"/old/lang_ru.txt"_s));
        QCOMPARE(settingsValue(target), target + u"/lang_ru.txt"_s);

        for (const QString &shortcut : {desktopShortcut(), menuShortcut()}) {
            QVERIFY2(QFileInfo(shortcut).isExecutable(), qPrintable(shortcut));
            const QString text = QString::fromUtf8(readAll(shortcut));
            QVERIFY(text.startsWith(u"[Desktop Entry]\n"_s));
            QVERIFY(text.contains(u"\nName=Pelgrin Demo\n"_s));
            QVERIFY2(
                text.contains(u"\nExec=\""_s + rootPath(u"apps/My \\\\\"Pelgrin\\\\\" \\\\$x/Morvex\"\n"_s)),
                qPrintable(text));
            QVERIFY(text.contains(u"\nPath="_s + target + u'\n'));
        }
    }

    // Each row types a folder with zero, one or two trailing slashes under "target". The settings
    // path must still come out as "target/" plus the file with one slash.
    void chosenFileAndTrailingSlash_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::newRow("unknown language") << u"target"_s << u"lang_nl"_s << u"lang_nl.txt"_s;
        QTest::newRow("trailing slash") << u"target/"_s << u"English"_s << u"lang_en.txt"_s;
        QTest::newRow("doubled slashes") << u"target//"_s << u"Русский"_s << u"lang_ru.txt"_s;
    }
    void chosenFileAndTrailingSlash()
    {
        QFETCH(QString, typed);
        QFETCH(QString, language);
        QFETCH(QString, file);
        makeStandardArchive();
        m_environment.textLanguage = 1;
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        QCOMPARE(child<QComboBox>(form, "LanguageCombo")->currentText(), u"Русский"_s);
        selectLanguage(form, language);
        child<QLineEdit>(form, "FolderEdit")->setText(rootPath(typed));
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].text, form.texts().Done);
        QCOMPARE(settingsValue(rootPath(u"target"_s)), rootPath(u"target/"_s) + file);
        // An unknown language such as lang_nl gets the English completion text, although the
        // interface started in Russian.
        if (language == u"lang_nl"_s)
            QCOMPARE(m_dialogs.boxes[0].text, u"Installation completed."_s);
    }

    // The archive ships a settings file; only the LanguageFile value is replaced, other sections
    // and keys stay, and the line ends in a newline, checked byte for byte.
    void existingSettingsKeepTheirKeys()
    {
        makeArchive(
            {{u"Morvex"_s, "x"},
             {u"lang_en.txt"_s, "en"},
             {u"Morvex.ini"_s, "[Server]\nServerName=db1\n[Interface]\nLanguageFile=/old/lang_de.txt\n"}});
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        child<QLineEdit>(form, "FolderEdit")->setText(rootPath(u"t"_s));
        clickInstall(form);
        QCOMPARE(readAll(rootPath(u"t/Morvex.ini"_s)),
                 "[Server]\nServerName=db1\n[Interface]\nLanguageFile=" +
                     rootPath(u"t/lang_en.txt"_s).toUtf8() + "\n");
    }

    // An empty desktop folder means it is unknown; then no desktop shortcut is written and no
    // error is shown, even when one was asked for.
    void shortcutOptions_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("desktopFolderKnown");
        QTest::newRow("none asked") << false << false << true;
        QTest::newRow("desktop only") << true << false << true;
        QTest::newRow("menu only") << false << true << true;
        QTest::newRow("no desktop folder") << true << true << false;
    }
    void shortcutOptions()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, menu);
        QFETCH(bool, desktopFolderKnown);
        makeStandardArchive();
        if (!desktopFolderKnown)
            m_environment.desktopFolder.clear();
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        child<QLineEdit>(form, "FolderEdit")->setText(rootPath(u"t"_s));
        child<QCheckBox>(form, "DesktopCheck")->setChecked(desktop);
        child<QCheckBox>(form, "StartMenuCheck")->setChecked(menu);
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"information"_s);
        QCOMPARE(QFile::exists(rootPath(u"home/Schreibtisch/Pelgrin Demo.desktop"_s)),
                 desktop && desktopFolderKnown);
        QCOMPARE(QFile::exists(menuShortcut()), menu);
        // The desktop folder must stay empty when no shortcut belongs there, so nothing else is
        // written into it.
        QCOMPARE(QDir(rootPath(u"home/Schreibtisch"_s)).isEmpty(), !(desktop && desktopFolderKnown));
    }

    // The desktop folder does not exist, so the desktop shortcut cannot be saved. The install
    // still ends with only an information box, and the menu shortcut is still made.
    void shortcutThatCannotBeSavedIsNotReported()
    {
        makeStandardArchive();
        m_environment.desktopFolder = rootPath(u"home/missing desktop"_s);
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        child<QLineEdit>(form, "FolderEdit")->setText(rootPath(u"t"_s));
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"information"_s);
        QVERIFY(QFile::exists(menuShortcut()));
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("archive without language files") << u"no languages"_s;
        QTest::newRow("archive missing at start") << u"no archive"_s;
        QTest::newRow("archive unreadable") << u"garbage"_s;
    }
    void startFailures()
    {
        QFETCH(QString, situation);
        if (situation == u"no languages"_s)
            makeArchive({{u"Morvex"_s, "x"}, {u"readme.txt"_s, "r"}, {u"lang_ru.ini"_s, "r"}});
        if (situation == u"garbage"_s) {
            QFile archive(m_environment.archivePath());
            QVERIFY(archive.open(QIODevice::WriteOnly));
            archive.write("not an archive");
        }
        // Language 4 is French. A missing archive, an unreadable one and one without languages all
        // give the same French error. Start returns false, and the form stays hidden.
        m_environment.textLanguage = 4;
        MainForm form(m_environment, m_dialogs);
        QVERIFY(!form.Start());
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"error"_s);
        QCOMPARE(m_dialogs.boxes[0].text, u"Aucun fichier de langue lang_*.txt trouve dans l'archive."_s);
        QVERIFY(!form.isVisible());
    }

    // With no extractor found, Start still succeeds and offers English only. Install then fails in
    // German and names the 7-Zip package because the archive is in 7z format; the target folder is
    // not created.
    void noExtractorAtStartOffersEnglishOnly()
    {
        // The packaged archive is a 7-Zip one: the message names the package that opens it.
        makeStandardArchive();
        m_environment.systemExtractors.clear();
        m_environment.textLanguage = 2;
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        QCOMPARE(languageItems(form), QStringList{u"English"_s});
        child<QLineEdit>(form, "FolderEdit")->setText(rootPath(u"t"_s));
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"error"_s);
        QCOMPARE(m_dialogs.boxes[0].text,
                 u"7-Zip wurde nicht gefunden. Pelgrin.rar ist ein 7-Zip-Archiv: Installieren "
                 u"Sie das Paket 7zip (sudo apt install 7zip)."_s);
        QVERIFY(!QDir(rootPath(u"t"_s)).exists());
    }

    // The listing's upper-case LANG_DE.TXT is still offered as Deutsch, and the settings path
    // keeps the case from the listing. A non-empty call log shows the unrar script beside the
    // installer was used, not 7-Zip.
    void languageFileKeepsTheCaseOfTheListing()
    {
        const QString standIn =
            WriteStandInExtractor(m_installerDir, u"unrar"_s, u"Morvex\nLANG_DE.TXT\nlang_en.txt"_s);
        makeRarArchive();
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        selectLanguage(form, u"Deutsch"_s);
        const QString target = rootPath(u"t"_s);
        child<QLineEdit>(form, "FolderEdit")->setText(target);
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"information"_s);
        QCOMPARE(settingsValue(target), target + u"/LANG_DE.TXT"_s);
        QVERIFY(!StandInCalls(standIn).isEmpty());
    }

    // A message ending in "*" is checked only up to that star, since the rest holds a path.
    void installFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message"); // "*" stands for any text
        QTest::newRow("archive missing")
            << u"archive missing"_s << u"Pelgrin.rar was not found next to the installer."_s;
        QTest::newRow("extractor gone")
            << u"extractor gone"_s << u"RAR extractor was not found. Put UnRAR.exe next to the installer."_s;
        QTest::newRow("unpack fails") << u"broken archive"_s << u"Installation error.\nInstallation error."_s;
        QTest::newRow("folder cannot be made")
            << u"folder under a file"_s << u"Installation error.\nUnable to create folder *"_s;
        QTest::newRow("settings cannot be written")
            << u"settings is a folder"_s << u"Installation error.\nUnable to write to *"_s;
    }
    void installFailures()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        // A "Morvex.ini/" entry makes a folder where the settings file must be written. The
        // "extractor gone" row needs an archive with a RAR signature so that the unrar script is
        // the extractor chosen.
        if (situation == u"settings is a folder"_s)
            makeArchive({{u"Morvex"_s, "x"}, {u"lang_en.txt"_s, "en"}, {u"Morvex.ini/"_s, {}}});
        else if (situation == u"extractor gone"_s)
            makeRarArchive();
        else
            makeStandardArchive();
        QString standIn;
        if (situation == u"extractor gone"_s) {
            // This script is the only extractor; it is removed after Start, so Install finds none
            // and reports the RAR message.
            standIn = WriteStandInExtractor(m_systemDir, u"unrar"_s, u"lang_en.txt"_s);
            m_environment.systemExtractors = {{standIn, UnrarKind}};
        }
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        form.show();
        QString target = rootPath(u"t"_s);
        // Each failure is set up after Start succeeded, so only Install meets it.
        if (situation == u"archive missing"_s)
            QVERIFY(QFile::remove(m_environment.archivePath()));
        if (situation == u"extractor gone"_s)
            QVERIFY(QFile::remove(standIn));
        if (situation == u"broken archive"_s) {
            QFile archive(m_environment.archivePath());
            QVERIFY(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
            archive.write("damaged");
        }
        // An empty plain file named "plain" makes "plain/t" impossible to create.
        if (situation == u"folder under a file"_s) {
            QFile plain(rootPath(u"plain"_s));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            target = rootPath(u"plain/t"_s);
        }
        child<QLineEdit>(form, "FolderEdit")->setText(target);
        clickInstall(form);

        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"error"_s);
        QCOMPARE(m_dialogs.boxes[0].caption, u"Pelgrin Demo Setup"_s);
        const QString shown = m_dialogs.boxes[0].text;
        if (message.endsWith(u'*'))
            QVERIFY2(shown.startsWith(message.chopped(1)), qPrintable(shown));
        else
            QCOMPARE(shown, message);
        // The window stays for another attempt, usable again.
        QVERIFY(form.result() != int(QDialog::Accepted));
        QVERIFY(child<QPushButton>(form, "InstallButton")->isEnabled());
        QVERIFY(child<QComboBox>(form, "LanguageCombo")->isEnabled());
        QVERIFY(child<QCheckBox>(form, "DesktopCheck")->isEnabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!m_dialogs.cursorWasBusy);
        QVERIFY(!QFile::exists(menuShortcut()));
    }

    void standInExtractorCommandLines_data()
    {
        QTest::addColumn<QString>("place"); // "installer" or "system"
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("unrar beside the installer") << u"installer"_s << u"unrar"_s << UnrarKind;
        QTest::newRow("UnRAR beside the installer") << u"installer"_s << u"UnRAR"_s << UnrarKind;
        QTest::newRow("system unrar") << u"system"_s << u"unrar"_s << UnrarKind;
        QTest::newRow("system 7z") << u"system"_s << u"7z"_s << SevenZipKind;
    }
    // The extractor chosen at Start is called exactly twice, once to list and once to unpack. The
    // unrar listing is bare names, while 7-Zip's "-ba" listing has the file name in its last
    // column.
    void standInExtractorCommandLines()
    {
        QFETCH(QString, place);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString listing = kind == UnrarKind
                                    ? u"Morvex\nlang_de.txt\nlang_en.txt"_s
                                    : u"2026-12-16 09:21:07 ....A            2               lang_de.txt"_s;
        const QString folder = place == u"installer"_s ? m_installerDir : m_systemDir;
        const QString standIn = WriteStandInExtractor(folder, name, listing);
        // The real 7-Zip stays a later candidate: a stand-in found first must win over it.
        m_environment.systemExtractors = {{m_systemDir + u"/unrar"_s, UnrarKind},
                                          {m_systemDir + u"/7z"_s, SevenZipKind},
                                          {m_sevenZip, SevenZipKind}};
        makeRarArchive();
        m_environment.textLanguage = 2;
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        QCOMPARE(form.archiverPath(), standIn);
        QCOMPARE(form.archiverKind(), kind);
        QCOMPARE(child<QComboBox>(form, "LanguageCombo")->currentText(), u"Deutsch"_s);
        const QString target = rootPath(u"Ziel \"ordner\""_s);
        // The trailing slash is typed, but both command lines must pass the target without it.
        child<QLineEdit>(form, "FolderEdit")->setText(target + u'/');
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].text, u"Installation abgeschlossen."_s);
        QCOMPARE(settingsValue(target), target + u"/lang_de.txt"_s);

        const QString archive = m_installerDir + u"Pelgrin.rar"_s;
        const QList<StandInCall> calls = StandInCalls(standIn);
        QCOMPARE(calls.size(), 2);
        if (kind == UnrarKind) {
            QCOMPARE(calls[0].arguments, (QStringList{u"lb"_s, archive}));
            // unrar gets "x -o+ archive target" and 7-Zip gets "x -y -o<target> archive", each
            // with the archive's full path.
            QCOMPARE(calls[1].arguments, (QStringList{u"x"_s, u"-o+"_s, archive, target}));
        } else {
            QCOMPARE(calls[0].arguments, (QStringList{u"l"_s, u"-ba"_s, archive}));
            QCOMPARE(calls[1].arguments, (QStringList{u"x"_s, u"-y"_s, u"-o"_s + target, archive}));
        }
        // Every call runs in the installer folder; the shell reports it without the trailing
        // slash, hence the added "/".
        for (const StandInCall &call : calls)
            QCOMPARE(call.workingFolder + u'/', m_installerDir);
    }

    // The exit code file makes both calls end with 3. The listing at Start is still used, giving
    // English, but the unpack fails with the general error and no settings file is written.
    void unpackExitCodeIsChecked()
    {
        const QString standIn = WriteStandInExtractor(m_installerDir, u"unrar"_s, u"lang_en.txt"_s);
        SetStandInExitCode(standIn, 3); // the listing's exit code does not count, the unpack's does
        makeRarArchive();
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        QCOMPARE(languageItems(form), QStringList{u"English"_s});
        child<QLineEdit>(form, "FolderEdit")->setText(rootPath(u"t"_s));
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].text, u"Installation error.\nInstallation error."_s);
        QVERIFY(!QFile::exists(rootPath(u"t/Morvex.ini"_s)));
    }

    // The archive is in 7z format, so 7-Zip is chosen even though unrar scripts exist beside the
    // installer and in the system folder. Their empty call logs show neither was run, and the
    // unpacked lang_nl.txt shows a real extraction.
    void packagedArchiveIsUnpackedBySevenZipEvenWithUnrarAround()
    {
        const QString besideInstaller = WriteStandInExtractor(m_installerDir, u"unrar"_s, u"lang_en.txt"_s);
        const QString systemUnrar = WriteStandInExtractor(m_systemDir, u"unrar"_s, u"lang_en.txt"_s);
        makeStandardArchive();
        m_environment.textLanguage = 1;
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        QCOMPARE(form.archiverPath(), m_sevenZip);
        QCOMPARE(child<QComboBox>(form, "LanguageCombo")->currentText(), u"Русский"_s);
        child<QLineEdit>(form, "FolderEdit")->setText(rootPath(u"t"_s));
        clickInstall(form);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes[0].kind, u"information"_s);
        QVERIFY(QFile::exists(rootPath(u"t/lang_nl.txt"_s)));
        QVERIFY(StandInCalls(besideInstaller).isEmpty());
        QVERIFY(StandInCalls(systemUnrar).isEmpty());
    }

    // Language 5 gives the Portuguese folder caption. The browse button starts the folder box at
    // the current field text. An empty answer keeps the field, and a non-empty one replaces it
    // without creating the folder. Cancel then hides the form without any box.
    void browseAndCancel()
    {
        makeStandardArchive();
        m_environment.textLanguage = 5;
        MainForm form(m_environment, m_dialogs);
        QVERIFY(form.Start());
        auto *folderEdit = child<QLineEdit>(form, "FolderEdit");
        const QString start = folderEdit->text();
        QTest::mouseClick(child<QPushButton>(form, "BrowseButton"), Qt::LeftButton);
        QCOMPARE(m_dialogs.folderCaption, u"Selecione a pasta de instalacao"_s);
        QCOMPARE(m_dialogs.folderStart, start);
        QCOMPARE(folderEdit->text(), start);
        m_dialogs.folderAnswer = rootPath(u"chosen"_s);
        QTest::mouseClick(child<QPushButton>(form, "BrowseButton"), Qt::LeftButton);
        QCOMPARE(folderEdit->text(), rootPath(u"chosen"_s));

        form.show();
        QVERIFY(form.isVisible());
        QTest::mouseClick(child<QPushButton>(form, "CancelButton"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(!QDir(rootPath(u"chosen"_s)).exists());
        QVERIFY(m_dialogs.boxes.isEmpty());
    }
};

// QTEST_MAIN makes a full QApplication, which the widgets, mouse clicks and override cursor need.
QTEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
