#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/gui/CommandTable.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "support/TemporaryProgramFolder.h"
#include "toolbars/ToolbarLayout.h"
#include "toolbars/gui/ToolbarSettings.h"
#include "toolbars/gui/ToolbarSetupForm.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

bool visible(app::MainWindow &window, const char *name)
{
    return window.action(key(name))->isVisible();
}

QListWidgetItem *findItem(QListWidget *list, const QString &text)
{
    const auto items = list->findItems(text, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
}

} // namespace

class tst_ToolbarSetupForm : public QObject
{
    Q_OBJECT

private slots:
    void designedKeysNeverLookLikeUserToolKeys()
    {
        for (const app::ToolButtonEntry &entry : app::toolButtonEntries())
            QVERIFY(!key(entry.name).startsWith(QLatin1String(toolbars::kUserToolKeyPrefix)));
    }

    void listsShowEveryButtonButSeparatorsWithSavedMarks()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString ini = folder.writeFile(QStringLiteral("Morvex.ini"), "[TOOLBAR]\nToolButton3=0\n");
        app::MainWindow window;
        toolbars::ToolbarSetupForm form(&window, ini, window.toolBar1(), window.toolBar2(), window.images());
        QCOMPARE(form.list1()->count(), 22);
        QCOMPARE(form.list2()->count(), 10);
        QCOMPARE(form.list1()->item(0)->text(), QString::fromUtf8("Поиск"));
        QCOMPARE(form.list1()->currentRow(), 0);
        QVERIFY(!form.previewPixmap().isNull());
        QListWidgetItem *changeServer = findItem(form.list1(), QString::fromUtf8("Сменить сервер"));
        QVERIFY(changeServer);
        QCOMPARE(changeServer->checkState(), Qt::Unchecked);
        QCOMPARE(findItem(form.list2(), QString::fromUtf8("Анализ индексов"))->checkState(), Qt::Checked);
    }

    void okWritesThenAppliesWithSeparators()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString ini = folder.filePath(QStringLiteral("Morvex.ini"));
        app::MainWindow window;
        toolbars::ToolbarSetupForm form(&window, ini, window.toolBar1(), window.toolBar2(), window.images());
        for (const char *text : {"Выполняемые процессы на сервере", "Остановить выбранный процесс",
                                 "Статистика ожидания процессов", "Сброс статистики ожидания процессов",
                                 "Статистика задержек ввода/вывода"})
            findItem(form.list2(), QString::fromUtf8(text))->setCheckState(Qt::Unchecked);
        for (const char *text : {"Сменить сервер", "Сохранить сервер", "Помощь"})
            findItem(form.list1(), QString::fromUtf8(text))->setCheckState(Qt::Unchecked);
        form.OkClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));

        const app::IniFile settings(ini);
        QCOMPARE(settings.readString(QStringLiteral("TOOLBAR"), QStringLiteral("ToolButton9")), QStringLiteral("0"));
        QCOMPARE(settings.readString(QStringLiteral("TOOLBAR"), QStringLiteral("ToolButton32")), QStringLiteral("1"));
        QVERIFY(!settings.keyExists(QStringLiteral("TOOLBAR"), QStringLiteral("ToolButton31")));
        QVERIFY(!visible(window, "ToolButton9"));
        QVERIFY(!visible(window, "ToolButton31")); // nothing visible before it any more
        QVERIFY(visible(window, "ToolButton15"));
        // ToolButton18 before and ToolButton5 after stay visible: both separators stay.
        QVERIFY(!visible(window, "ToolButton3"));
        QVERIFY(visible(window, "ToolButton21"));
        QVERIFY(visible(window, "ToolButton22"));
    }

    void disableAllThenCancelChangesNothing()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString ini = folder.writeFile(QStringLiteral("Morvex.ini"), "[TOOLBAR]\nToolButton1=1\n");
        const QByteArray before = [&] {
            QFile file(ini);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        app::MainWindow window;
        toolbars::ToolbarSetupForm form(&window, ini, window.toolBar1(), window.toolBar2(), window.images());
        form.findChild<QPushButton *>(QStringLiteral("btnDisableAll"))->click();
        QCOMPARE(form.list1()->item(3)->checkState(), Qt::Unchecked);
        form.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(visible(window, "ToolButton1"));
        QVERIFY(visible(window, "ToolButton9"));
    }

    void unwritableSettingsKeepTheToolbars()
    {
        testsupport::TemporaryProgramFolder folder;
        const QString ini = folder.filePath(QStringLiteral("no-such-folder/Morvex.ini"));
        app::ScriptedDialogs dialogs;
        app::MainWindow window;
        toolbars::ToolbarSetupForm form(&window, ini, window.toolBar1(), window.toolBar2(), window.images());
        form.DisableAll();
        form.OkClick();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages().first().startsWith(QStringLiteral("Unable to write to ")));
        QVERIFY(visible(window, "ToolButton1"));
        QVERIFY(form.result() != QDialog::Accepted);
    }

    void clickingAnItemMovesTheSelectionAndPreview()
    {
        testsupport::TemporaryProgramFolder folder;
        app::MainWindow window;
        // A user tool button without image: listed by its hint, previewed empty.
        auto *tool = new QAction(QStringLiteral("My report"), &window);
        tool->setObjectName(QStringLiteral("USERBTN_1"));
        tool->setToolTip(QStringLiteral(" &My report "));
        window.toolBar2()->addAction(tool);
        toolbars::ToolbarSetupForm form(&window, folder.filePath(QStringLiteral("Morvex.ini")), window.toolBar1(),
                                        window.toolBar2(), window.images());
        QListWidgetItem *item = findItem(form.list2(), QStringLiteral("My report"));
        QVERIFY(item);
        emit form.list2()->itemClicked(item);
        QVERIFY(form.list1()->selectedItems().isEmpty());
        QVERIFY(form.previewPixmap().isNull());
        item->setCheckState(Qt::Unchecked);
        form.OkClick();
        QCOMPARE(app::IniFile(folder.filePath(QStringLiteral("Morvex.ini")))
                     .readString(QStringLiteral("TOOLBAR"), QStringLiteral("USERBTN_1")),
                 QStringLiteral("0"));
        QVERIFY(!tool->isVisible());
    }
};

QTEST_MAIN(tst_ToolbarSetupForm)
#include "tst_ToolbarSetupForm.moc"
