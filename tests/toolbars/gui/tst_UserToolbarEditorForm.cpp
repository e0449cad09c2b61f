#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/TemporaryProgramFolder.h"
#include "toolbars/gui/UserToolbarEditorForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

const QByteArray threeTools = "[TOOLBAR]\nToolButton1=0\nUSERBTN_1=1\nUSERBTN_2=0\nUSERBTN_3=1\n"
                              "[USER_TOOLBAR]\nCount=3\n"
                              "[USERBTN_1]\nHint=One\nIcon=\nSQLFile=/a.sql\nMode=RESULT\n"
                              "[USERBTN_2]\nHint=Two\nIcon=\nSQLFile=/b.sql\nMode=COMMAND\n"
                              "[USERBTN_3]\nHint=Three\nIcon=\nSQLFile=/c.sql\nMode=RESULT\n";

} // namespace

// The user tool editor: its list and controls, and the one write of the settings file on OK.
class TestUserToolbarEditorForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemporaryProgramFolder> folder;
    std::unique_ptr<app::ScriptedDialogs> dialogs;
    std::unique_ptr<toolbars::UserToolbarEditorForm> form;

    template <class T> T *control(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    QListWidget *list() const { return control<QListWidget>("lbTools"); }
    QStringList lines() const
    {
        QStringList result;
        for (int i = 0; i < list()->count(); ++i)
            result << list()->item(i)->text();
        return result;
    }
    void click(const char *button) { control<QPushButton>(button)->click(); }
    bool itemControlsEnabled() const
    {
        return control<QLineEdit>("edHint")->isEnabled() && control<QComboBox>("cbMode")->isEnabled() &&
               control<QPushButton>("btnDelete")->isEnabled();
    }
    QString iniPath() const { return app::AppPaths::settingsFilePath(); }
    void open(const QByteArray &ini)
    {
        folder->writeFile(u"Morvex.ini"_s, ini);
        form.reset(toolbars::CreateEditor(nullptr, iniPath()));
    }
    QByteArray fileBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        app::translationDictionary().clear();
        folder = std::make_unique<TemporaryProgramFolder>();
        dialogs = std::make_unique<app::ScriptedDialogs>();
    }

    void cleanup()
    {
        form.reset();
        dialogs.reset();
        folder.reset();
    }

    void emptyListThenAdd()
    {
        open("");
        QCOMPARE(list()->count(), 0);
        QVERIFY(!itemControlsEnabled());
        QVERIFY(control<QPushButton>("btnAdd")->isEnabled());
        click("btnAdd");
        QCOMPARE(lines(), QStringList{u"Новая кнопка - Запрос с результатом"_s});
        QCOMPARE(list()->currentRow(), 0);
        QVERIFY(itemControlsEnabled());
        QCOMPARE(control<QLineEdit>("edHint")->text(), u"Новая кнопка"_s);
        QCOMPARE(control<QLineEdit>("edHint")->selectedText(), u"Новая кнопка"_s);
        QVERIFY(!control<QPushButton>("btnMoveUp")->isEnabled());
        QVERIFY(!control<QPushButton>("btnMoveDown")->isEnabled());
    }

    void editsUpdateTheLineAtOnce()
    {
        open(threeTools);
        QCOMPARE(lines(),
                 (QStringList{u"One - Запрос с результатом"_s, u"Two - Команда без результата [выключена]"_s,
                              u"Three - Запрос с результатом"_s}));
        QCOMPARE(list()->currentRow(), 0);
        QCOMPARE(control<QLineEdit>("edSQL")->text(), u"/a.sql"_s);
        control<QLineEdit>("edHint")->setText(u"  "_s);
        QCOMPARE(lines().first(), u"(без названия) - Запрос с результатом"_s);
        control<QLineEdit>("edHint")->setText(u"Daily"_s);
        control<QCheckBox>("chkVisible")->setChecked(false);
        control<QComboBox>("cbMode")->setCurrentIndex(1);
        QCOMPARE(lines().first(), u"Daily - Команда без результата [выключена]"_s);
        QCOMPARE(list()->currentRow(), 0);
        QCOMPARE(form->items().first().Hint, u"Daily"_s);
        // Selecting another item shows it without writing it over the first.
        list()->setCurrentRow(2);
        QCOMPARE(control<QLineEdit>("edHint")->text(), u"Three"_s);
        QVERIFY(control<QCheckBox>("chkVisible")->isChecked());
        QCOMPARE(form->items().first().Hint, u"Daily"_s);
    }

    void moveAndDelete()
    {
        open(threeTools);
        click("btnMoveUp"); // the first item cannot go up
        QCOMPARE(form->items().first().Hint, u"One"_s);
        click("btnMoveDown");
        QCOMPARE(form->items()[1].Hint, u"One"_s);
        QCOMPARE(list()->currentRow(), 1);
        list()->setCurrentRow(2);
        click("btnMoveDown"); // nor the last one down
        QCOMPARE(form->items()[2].Hint, u"Three"_s);

        dialogs->queueAnswer(false);
        click("btnDelete");
        QCOMPARE(list()->count(), 3);
        dialogs->queueAnswer(true);
        click("btnDelete");
        QCOMPARE(dialogs->texts(app::DialogRequest::Confirmation).last(),
                 u"Удалить выбранную пользовательскую кнопку?"_s);
        QCOMPARE(list()->count(), 2);
        QCOMPARE(list()->currentRow(), 1); // the new last item
        QCOMPARE(control<QLineEdit>("edHint")->text(), u"One"_s);
        for (int i = 0; i < 2; ++i) {
            dialogs->queueAnswer(true);
            click("btnDelete");
        }
        QCOMPARE(list()->count(), 0);
        QCOMPARE(list()->currentRow(), -1);
        QVERIFY(!itemControlsEnabled());
        QVERIFY(control<QLineEdit>("edHint")->text().isEmpty());
    }

    void saveAfterDeletingTheSecond()
    {
        open(threeTools + "[Other]\nKey=kept\n");
        list()->setCurrentRow(1);
        dialogs->queueAnswer(true);
        click("btnDelete");
        control<QCheckBox>("chkVisible")->setChecked(false); // now on Three
        click("btnOK");
        QCOMPARE(form->result(), int(QDialog::Accepted));
        const app::IniFile ini(iniPath());
        QCOMPARE(ini.readString(u"USER_TOOLBAR"_s, u"Count"_s), u"2"_s);
        QCOMPARE(ini.readString(u"USERBTN_1"_s, u"Hint"_s), u"One"_s);
        QCOMPARE(ini.readString(u"USERBTN_2"_s, u"Hint"_s), u"Three"_s);
        QCOMPARE(ini.readString(u"USERBTN_2"_s, u"SQLFile"_s), u"/c.sql"_s);
        QCOMPARE(ini.readString(u"USERBTN_2"_s, u"Mode"_s), u"RESULT"_s);
        QVERIFY(!ini.sectionExists(u"USERBTN_3"_s));
        QCOMPARE(ini.sectionKeys(u"TOOLBAR"_s),
                 (QStringList{u"ToolButton1"_s, u"USERBTN_1"_s, u"USERBTN_2"_s}));
        QCOMPARE(ini.readString(u"TOOLBAR"_s, u"USERBTN_2"_s), u"0"_s);
        QCOMPARE(ini.readString(u"Other"_s, u"Key"_s), u"kept"_s);
    }

    void failedSaveKeepsFileAndEditor()
    {
        open(threeTools);
        const QByteArray before = fileBytes();
        click("btnAdd");
        control<QLineEdit>("edHint")->setText(QString(300, u'x'));
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(before.size() + 8);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        click("btnOK");
        setrlimit(RLIMIT_FSIZE, &saved);
        QCOMPARE(dialogs->texts(app::DialogRequest::Error),
                 QStringList{u"Unable to write to "_s + iniPath()});
        QCOMPARE(fileBytes(), before);
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(list()->count(), 4);
        QCOMPARE(form->items()[3].ID, u"USERBTN_4"_s);
    }

    void browseAndPreview()
    {
        open(threeTools);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        const QString good = folder->filePath(u"good.png"_s);
        QVERIFY(image.save(good));
        dialogs->queueAnswer(good);
        click("btnBrowseIcon");
        QCOMPARE(dialogs->requests().last().filter, u"Icon files (*.ico);;All files (*)"_s);
        QCOMPARE(form->items().first().IconFile, good);
        QVERIFY(!form->previewPixmap().isNull());
        // A file that is no image shows nothing, and says nothing.
        control<QLineEdit>("edIcon")->setText(folder->writeFile(u"bad.ico"_s, "text"));
        QVERIFY(form->previewPixmap().isNull());
        QVERIFY(dialogs->messages().isEmpty());

        dialogs->queueAnswer(u"/x/y.sql"_s);
        click("btnBrowseSQL");
        QCOMPARE(dialogs->requests().last().directory, u"/a.sql"_s);
        QCOMPARE(dialogs->requests().last().filter,
                 u"SQL files (*.sql);;Text files (*.txt);;All files (*)"_s);
        QCOMPARE(form->items().first().SQLFile, u"/x/y.sql"_s);
    }

    // Through the main window: "Настроить..." opens the editor, and its Cancel writes nothing but
    // still reloads the buttons from the file, which changed meanwhile.
    void cancelStillReloads()
    {
        folder->writeFile(u"Morvex.ini"_s, threeTools);
        app::MainWindow window;
        window.ReloadUserTools();
        QByteArray changed = threeTools;
        changed.replace("Hint=Three", "Hint=Changed");
        dialogs->queueDialog([&](QDialog *dialog) {
            auto *editor = qobject_cast<toolbars::UserToolbarEditorForm *>(dialog);
            if (!editor)
                return int(QDialog::Rejected);
            editor->findChild<QLineEdit *>(u"edHint"_s)->setText(u"Edited"_s);
            folder->writeFile(u"Morvex.ini"_s, changed);
            editor->findChild<QPushButton *>(u"btnCancel"_s)->click();
            return editor->result();
        });
        window.menu(u"UserToolbarEditor"_s)->actions().first()->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(fileBytes(), changed);
        QStringList hints;
        for (const QAction *action : window.toolBar2()->actions())
            if (action->objectName().startsWith(u"USERBTN_"_s))
                hints << action->toolTip();
        QCOMPARE(hints, (QStringList{u"One"_s, u"Two"_s, u"Changed"_s}));
    }
};

QTEST_MAIN(TestUserToolbarEditorForm)
#include "tst_UserToolbarEditorForm.moc"
