#include "app/ShellState.h"
#include "app/gui/CommandTable.h"
#include "app/gui/FormTranslation.h"
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include "app/gui/RadioGroup.h"
#include "app/gui/SearchPanel.h"

using app::MainWindow;

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { app::shellState() = {}; }

    void everyDesignedCommandExistsUnderItsName()
    {
        MainWindow window;
        for (const app::MenuEntry &entry : app::menuEntries()) {
            QAction *action = window.action(QString::fromLatin1(entry.name));
            QVERIFY2(action, entry.name);
            QCOMPARE(action->objectName(), QString::fromLatin1(entry.name));
            if (!(entry.flags & app::Separator))
                QCOMPARE(action->text(), QString::fromUtf8(entry.caption));
        }
        // A separator with a text is drawn with it; none has one, also after a translation.
        app::CaptureFormTexts(&window);
        app::ApplyFormTranslation(&window);
        for (const QString &name : window.actionNames()) {
            const QAction *action = window.action(name);
            if (action->isSeparator())
                QVERIFY2(action->text().isEmpty(), qPrintable(name + QLatin1String(": ") + action->text()));
        }
        for (const app::ToolButtonEntry &entry : app::toolButtonEntries()) {
            QAction *action = window.action(QString::fromLatin1(entry.name));
            QVERIFY2(action, entry.name);
            QToolBar *toolBar = entry.toolbar == 1 ? window.toolBar1() : window.toolBar2();
            QVERIFY(toolBar->actions().contains(action));
            QCOMPARE(action->isSeparator(), bool(entry.flags & app::Separator));
        }
        // Submenus are reachable as menus too.
        for (const char *name : {"N4", "N5", "N51", "N61", "N73", "N82", "UserToolbarEditor", "Language1"})
            QVERIFY2(window.menu(QString::fromLatin1(name)), name);
        QCOMPARE(window.menu(QStringLiteral("N5"))->menuAction()->parent(), window.menu(QStringLiteral("N5")));
    }

    void windowFitsTheScreen()
    {
        // The offscreen screen (800 x 600) is smaller than the designed window.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(available.width() < 1531);
        MainWindow window;
        window.show();
        QVERIFY2(available.contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(window.x())
                                                                       .arg(window.y())
                                                                       .arg(window.width())
                                                                       .arg(window.height())));
        QVERIFY(window.minimumWidth() <= available.width());
        QVERIFY(window.minimumHeight() <= available.height());
    }

    void toolButtonsHaveIconTooltipAndDesignSize()
    {
        MainWindow window;
        window.show();
        for (QToolBar *toolBar : {window.toolBar1(), window.toolBar2()}) {
            for (QAction *action : toolBar->actions()) {
                if (action->isSeparator())
                    continue;
                QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
                QVERIFY2(!action->toolTip().isEmpty(), qPrintable(action->objectName()));
                auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
                QVERIFY(button);
                QCOMPARE(button->objectName(), action->objectName());
                QCOMPARE(button->size(), QSize(39, 38));
            }
        }
        QCOMPARE(window.toolBar1()->actions().size(), 26);
        QCOMPARE(window.toolBar2()->actions().size(), 12);
    }

    void commandsWithoutHandlerAreDisabled()
    {
        MainWindow window;
        // Nothing has claimed the search button yet in this build of the window unless a commands
        // object does: either it is claimed and enabled, or unclaimed and disabled.
        for (const QString &name : window.actionNames()) {
            QAction *action = window.action(name);
            if (action->isSeparator() || action->menu())
                continue;
            if (!window.isClaimed(name))
                QVERIFY2(!action->isEnabled(), qPrintable(name));
        }
    }

    void widgetsCarryTheirDesignNames()
    {
        MainWindow window;
        QCOMPARE(window.objectName(), QStringLiteral("Form2"));
        QVERIFY(window.widget<QComboBox>(QStringLiteral("ComboBox1")));
        QVERIFY(window.widget<QPlainTextEdit>(QStringLiteral("Edit1")));
        QVERIFY(window.widget<QLineEdit>(QStringLiteral("Edit3")));
        QVERIFY(window.widget<QLineEdit>(QStringLiteral("Edit2")));
        QVERIFY(window.widget<QTableView>(QStringLiteral("DBGrid1")));
        QVERIFY(window.widget<QTableView>(QStringLiteral("DBGrid2")));
        QVERIFY(window.widget<QTextEdit>(QStringLiteral("Memo1")));
        QVERIFY(window.widget<QTextEdit>(QStringLiteral("RichEdit1")));
        QVERIFY(window.widget<QTextEdit>(QStringLiteral("SavedMemo")));
        QVERIFY(window.widget<QTextEdit>(QStringLiteral("DiffMemo")));
        QVERIFY(window.widget<QProgressBar>(QStringLiteral("ProgressBar1")));
        QVERIFY(window.widget<QPushButton>(QStringLiteral("Button3")));
        QVERIFY(window.widget<QPushButton>(QStringLiteral("Button6")));
        QCOMPARE(window.widget<app::RadioGroup>(QStringLiteral("RadioGroup1"))->itemIndex(), 0);
        QCOMPARE(window.minimumSize(),
                 QSize(1020, 420).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));
        QCOMPARE(app::kindCheckBoxes().size(), std::size_t(22));
        QVERIFY(!window.widget<QCheckBox>(QStringLiteral("CheckBox16"))->isEnabled());
        QVERIFY(!window.widget<QCheckBox>(QStringLiteral("CheckBox15"))->isEnabled());
        window.show();
        QVERIFY(window.widget<QProgressBar>(QStringLiteral("ProgressBar1"))->isHidden());
        QVERIFY(window.widget<QTableView>(QStringLiteral("DBGrid2"))->isHidden());
        QVERIFY(window.widget<QTextEdit>(QStringLiteral("Memo1"))->isVisible());
        QVERIFY(!window.action(QStringLiteral("N81"))->isVisible());
    }

    void statusPanels()
    {
        MainWindow window;
        window.setStatusText(1, QStringLiteral("server"));
        window.setStatusText(2, QStringLiteral("version"));
        QCOMPARE(window.statusText(1), QStringLiteral("server"));
        QCOMPARE(window.statusText(2), QStringLiteral("version"));
        QCOMPARE(window.statusText(0), QString());
        QCOMPARE(window.statusText(7), QString());
    }

    void scopeThreeShowsTheTableMaskAndDisablesAllDatabases()
    {
        MainWindow window;
        window.show();
        window.claimAction(QStringLiteral("ToolButton2"));
        window.action(QStringLiteral("ToolButton2"))->setEnabled(true);
        auto *scope = window.widget<app::RadioGroup>(QStringLiteral("RadioGroup1"));
        scope->item(3)->click();
        QCOMPARE(scope->itemIndex(), 3);
        QVERIFY(window.widget<QLineEdit>(QStringLiteral("Edit2"))->isVisible());
        QVERIFY(window.widget<QLabel>(QStringLiteral("Label3"))->isVisible());
        QVERIFY(!window.action(QStringLiteral("ToolButton2"))->isEnabled());
        scope->item(1)->click();
        QVERIFY(!window.widget<QLineEdit>(QStringLiteral("Edit2"))->isVisible());
        QVERIFY(window.action(QStringLiteral("ToolButton2"))->isEnabled());
    }

    void allObjectsAndKindBoxesExcludeEachOther()
    {
        MainWindow window;
        window.show();
        auto *all = window.widget<QRadioButton>(QStringLiteral("RadioButton1"));
        auto *procedures = window.widget<QCheckBox>(QStringLiteral("CheckBox5"));
        auto *columns = window.widget<QCheckBox>(QStringLiteral("CheckBox21"));
        QVERIFY(all->isChecked());
        procedures->click();
        QVERIFY(procedures->isChecked());
        QVERIFY(!all->isChecked());
        columns->click();
        all->click();
        QVERIFY(all->isChecked());
        QVERIFY(!procedures->isChecked());
        QVERIFY(!columns->isChecked());
    }

    void button5SwitchesAllKindsAndBack()
    {
        MainWindow window;
        window.show();
        auto *button = window.widget<QPushButton>(QStringLiteral("Button5"));
        auto *all = window.widget<QRadioButton>(QStringLiteral("RadioButton1"));
        const auto boxes = window.findChildren<QCheckBox *>(QRegularExpression(QStringLiteral("^CheckBox\\d+$")));
        QCOMPARE(button->text(), QString::fromUtf8("Включить все флажки"));
        QCOMPARE(button->toolTip(), QString::fromUtf8("Выключить все"));

        button->click();
        QCOMPARE(button->text(), QString::fromUtf8("Снять все флажки"));
        QCOMPARE(button->toolTip(), QString::fromUtf8("Выключить все"));
        for (const app::KindCheckBox &kind : app::kindCheckBoxes())
            QVERIFY(window.widget<QCheckBox>(QString::fromLatin1(kind.name))->isChecked());
        QVERIFY(!all->isChecked());

        button->click();
        QCOMPARE(button->text(), QString::fromUtf8("Включить все флажки"));
        QCOMPARE(button->toolTip(), QString::fromUtf8("Включить все"));
        for (const app::KindCheckBox &kind : app::kindCheckBoxes())
            QVERIFY(!window.widget<QCheckBox>(QString::fromLatin1(kind.name))->isChecked());
        QVERIFY(!all->isChecked());
        QVERIFY(boxes.size() >= 22);
    }

    void datePickersLimitEachOther()
    {
        MainWindow window;
        auto *from = window.widget<QDateTimeEdit>(QStringLiteral("DateTimePicker1"));
        auto *to = window.widget<QDateTimeEdit>(QStringLiteral("DateTimePicker2"));
        QCOMPARE(from->dateTime(), QDateTime(QDate(2000, 1, 1), QTime(9, 26, 54)));

        const QDateTime start(QDate(2020, 5, 10), QTime(12, 0, 0));
        to->setDateTime(QDateTime(QDate(2021, 1, 1), QTime(0, 0, 0)));
        from->setDateTime(start);
        QCOMPARE(to->minimumDateTime(), start.addSecs(-864));
        to->setDateTime(start.addDays(-5));
        QCOMPARE(to->dateTime(), start.addSecs(-864));

        const QDateTime end = to->dateTime();
        QCOMPARE(from->maximumDateTime(), end.addDays(1));
        from->setDateTime(end.addDays(3));
        QCOMPARE(from->dateTime(), end.addDays(1));
    }
};

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
