// No text of a designed control is cut in any language: the main window (after a search, and with
// the long messages of its status line), the login dialog, the find dialog, a message box, the
// reports (wait statistics, process list), the mail window, the user-tool editor, the About window
// and the description dialog are laid out offscreen in each built language, the main window at
// the size it gets on a 1366 x 768 screen. Every label, button, check box, radio button, status
// panel, group box title, tab, grid title and grid cell is measured against the width its control
// got, and each window's title against the window's width (a window manager elides a longer one).
// A second run of the same program at QT_SCALE_FACTOR=2 checks 200 %. The windows' pictures go to
// <build>/tests/text-fit/<scale>x/ for a person to look at.

#include "about/gui/AboutForm.h"
#include "app/ShellState.h"
#include "app/Translation.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "connection/gui/LoginDialog.h"
#include "notes/gui/DescriptionDialog.h"
#include "support/ResultTableColumns.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "toolbars/gui/UserToolbarEditorForm.h"
#include "tools/gui/MailForm.h"
#include "view/gui/FindDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

QString widgetPath(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    return names.join(u'/');
}

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.size(Qt::TextShowMnemonic, line).width());
    return widest;
}

// The width a push button needs for its whole text, by the style's own margins (a button's size
// hint adds a minimum width that says nothing about its text).
int pushButtonNeed(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features =
        button->autoDefault() ? QStyleOptionButton::AutoDefaultButton : QStyleOptionButton::None;
    int width = widestLine(button->fontMetrics(), button->text());
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    QStyle *style = button->style();
    width += style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    if (button->autoDefault())
        width += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
    return width;
}

struct Fit
{
    int need = 0;
    int have = 0;
    QString text;
};

// What one control needs and has; need 0 when the control shows no text to measure.
QList<Fit> fitsOf(QWidget *widget)
{
    QList<Fit> fits;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        // A status panel shows as much of its text as fits and keeps the whole in its tool tip.
        if (label->objectName().startsWith(u"StatusPanel"_s) && label->toolTip() != label->text()) {
            fits.append({widestLine(label->fontMetrics(), label->toolTip()), label->contentsRect().width(),
                         label->toolTip()});
            return fits;
        }
        const QString text = label->text();
        if (text.isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return fits;
        const int indent = label->indent() > 0 ? label->indent() : 0;
        fits.append({widestLine(label->fontMetrics(), text) + indent,
                     label->contentsRect().width() - 2 * label->margin(), text});
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        if (!button->text().isEmpty())
            fits.append({pushButtonNeed(button), button->width(), button->text()});
    } else if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
        auto *box = static_cast<QAbstractButton *>(widget);
        if (!box->text().isEmpty())
            fits.append({box->sizeHint().width(), box->width(), box->text()});
    } else if (auto *tool = qobject_cast<QToolButton *>(widget)) {
        if (!tool->text().isEmpty() && tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
            fits.append({tool->sizeHint().width(), tool->width(), tool->text()});
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        if (!group->title().isEmpty())
            fits.append({group->minimumSizeHint().width(), group->width(), group->title()});
    } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->isTabVisible(i))
                fits.append({widestLine(tabs->fontMetrics(), tabs->tabText(i)) + space,
                             tabs->tabRect(i).width(), tabs->tabText(i)});
        }
    } else if (auto *grid = qobject_cast<QTableView *>(widget)) {
        // The cells of the rows on view, by the grid's own measure of a cell (and its grid line).
        QAbstractItemModel *model = grid->model();
        if (!model)
            return fits;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            for (int row = 0; row < std::min(model->rowCount(), 40); ++row) {
                const QModelIndex index = model->index(row, column);
                const QString text = index.data().toString();
                if (!text.isEmpty())
                    fits.append({grid->sizeHintForIndex(index).width() + (grid->showGrid() ? 1 : 0),
                                 grid->columnWidth(column), text});
            }
        }
    } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
        if (header->orientation() != Qt::Horizontal || !header->model())
            return fits;
        for (int i = 0; i < header->count(); ++i) {
            if (!header->isSectionHidden(i))
                fits.append({header->sectionSizeHint(i), header->sectionSize(i),
                             header->model()->headerData(i, Qt::Horizontal).toString()});
        }
    }
    return fits;
}

// The width the window's title needs in a title bar: as the platform shows it (" — " and the
// program's name after it), bold as most title bars draw it, beside the icon and the buttons.
int titleNeed(const QWidget *window)
{
    QString shown = window->windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !shown.contains(program))
        shown += u" \u2014 "_s + program;
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(shown) + 100;
}

// Every visible control of the window whose text is wider than the control, one line each.
QStringList cutTexts(QWidget *window)
{
    QStringList cuts;
    if (!window->windowTitle().isEmpty() && titleNeed(window) > window->width())
        cuts.append(u"title \"%1\": needs %2 px, has %3"_s.arg(window->windowTitle())
                        .arg(titleNeed(window))
                        .arg(window->width()));
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : widgets) {
        if (widget->window() != window || !widget->isVisibleTo(window))
            continue;
        for (const Fit &fit : fitsOf(widget)) {
            if (fit.need > fit.have)
                cuts.append(u"%1 \"%2\": needs %3 px, has %4"_s.arg(widgetPath(widget), fit.text)
                                .arg(fit.need)
                                .arg(fit.have));
        }
    }
    return cuts;
}

// The wait report as the server sends it, its titles in the language loaded.
TdsReply waitReport()
{
    const auto title = [](const char16_t *caption) { return app::Translate(QString::fromUtf16(caption)); };
    const QList<TdsColumn> columns{
        {title(u"Тип ожидания"), TdsType::NVarChar, 60},
        {title(u"Время ож., мс"), TdsType::Decimal, 0, 16, 2},
        {title(u"время рес., мс."), TdsType::Decimal, 0, 16, 2},
        {title(u"Сигнал, мс."), TdsType::Decimal, 0, 16, 2},
        {title(u"К-во ожид. задач"), TdsType::BigInt},
        {title(u"% от общ. вр."), TdsType::Decimal, 0, 5, 2},
        {title(u"Сред. время ож., мс."), TdsType::Decimal, 0, 16, 4},
        {title(u"Сред. рес., мс."), TdsType::Decimal, 0, 16, 4},
        {title(u"Сред. сигн., мс."), TdsType::Decimal, 0, 16, 4},
        {title(u"Помощь"), TdsType::VarChar, 100},
    };
    return TdsReply().resultSet(columns, {{u"PAGEIOLATCH_SH"_s, u"50000000.00"_s, u"49000000.50"_s,
                                           u"999999.50"_s, 123456789LL, u"91.25"_s, u"0.4050"_s, u"0.3969"_s,
                                           u"0.0081"_s, u"https://example.invalid/waits/PAGEIOLATCH_SH"_s}});
}

// sp_who2's rows as the server sends them: char columns padded with blanks.
TdsReply processList()
{
    const auto text = [](const char16_t *name) {
        return TdsColumn{QString::fromUtf16(name), TdsType::Char, 30};
    };
    const QList<TdsColumn> columns{{u"SPID"_s, TdsType::Int},
                                   text(u"Status"),
                                   text(u"Login"),
                                   text(u"HostName"),
                                   text(u"BlkBy"),
                                   text(u"DBName"),
                                   text(u"Command"),
                                   {u"CPUTime"_s, TdsType::Int},
                                   {u"DiskIO"_s, TdsType::BigInt},
                                   text(u"LastBatch"),
                                   text(u"ProgramName"),
                                   {u"SPID1"_s, TdsType::Int},
                                   {u"REQUESTID"_s, TdsType::Int}};
    const auto process = [](int spid, const QString &status, const QString &command) -> QVariantList {
        return {spid,
                status,
                u"CORP\\svc_reporting"_s,
                u"APPSRV-REPORTS01"_s,
                u"  ."_s,
                u"SalesArchive"_s,
                command,
                123456,
                9876543210LL,
                u"12/16 20:00:01"_s,
                u"Microsoft SQL Server Management Studio - Query"_s,
                spid,
                0};
    };
    return TdsReply().rowCount(2).resultSet(columns, {process(53, u"sleeping"_s, u"AWAITING COMMAND"_s),
                                                      process(61, u"SUSPENDED"_s, u"SELECT INTO"_s)});
}

// An object search's rows: a date, a long type, names of a real size.
TdsReply searchResult()
{
    using app::Translate;
    return TdsReply().resultSet(
        resultTableColumns(), {{u"SalesArchive"_s, u"12.03.2025"_s, Translate(u"Процедура"_s),
                                u"usp_OrderTotals_ByCustomer"_s, QVariant(), QVariant(),
                                u"CREATE PROCEDURE dbo.usp_OrderTotals_ByCustomer AS SELECT 1"_s, QVariant()},
                               {u"SalesArchive"_s, u"14.11.2024"_s, Translate(u"Таблица"_s), u"OrderLines"_s,
                                QVariant(), 1825000, QVariant(), u"Customer orders"_s},
                               {u"SalesArchive"_s, u"14.11.2024"_s, Translate(u"Поле таблицы"_s),
                                u"UnitPrice"_s, u"OrderLines"_s, QVariant(), QVariant(), QVariant()}});
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

    QString m_pictures;

    void keepPicture(QWidget *window, const QString &name)
    {
        const QPixmap picture = window->grab();
        QCOMPARE(picture.devicePixelRatio(), qApp->devicePixelRatio());
        QVERIFY(picture.save(m_pictures + u'/' + name + u".png"_s));
    }

private Q_SLOTS:
    void initTestCase()
    {
        app::MainWindow::setSplashDuration(0);
        const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
        // The second run must really draw at twice the size.
        QCOMPARE(qApp->devicePixelRatio(), scale);
        m_pictures = qEnvironmentVariable("MORVEX_BINARY_DIR") + u"/tests/text-fit/%1x"_s.arg(scale);
        // As the program sets it: the platform shows it after every window's title.
        QGuiApplication::setApplicationDisplayName(u"Database searching system"_s);
        QVERIFY(QDir().mkpath(m_pictures));
    }

    void init()
    {
        app::shellState() = {};
        app::translationDictionary().clear();
    }

    // The measuring itself: each kind of control, given too little width, is reported; given room,
    // it is not.
    void measuresEveryKindOfControl_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cuts");
        QTest::newRow("too narrow") << 12 << 7;
        QTest::newRow("wide enough") << 600 << 0;
    }
    void measuresEveryKindOfControl()
    {
        QFETCH(int, width);
        QFETCH(int, cuts);
        const QString text = u"Wartezeit der Ressource"_s;
        QWidget window;
        auto *label = new QLabel(text, &window);
        auto *button = new QPushButton(text, &window);
        auto *box = new QCheckBox(text, &window);
        auto *group = new QGroupBox(text, &window);
        auto *tabs = new QTabBar(&window);
        tabs->addTab(text);
        tabs->setExpanding(false);
        tabs->setElideMode(Qt::ElideRight);
        tabs->setUsesScrollButtons(false);
        QStandardItemModel model(1, 1);
        model.setHorizontalHeaderLabels({text});
        model.setItem(0, 0, new QStandardItem(text));
        auto *grid = new QTableView(&window);
        grid->setModel(&model);
        grid->setGeometry(0, 0, 700, 100);
        grid->setColumnWidth(0, width);
        int top = 100;
        for (QWidget *control : std::initializer_list<QWidget *>{label, button, box, group, tabs}) {
            control->setGeometry(0, top, width, 40);
            top += 40;
        }
        window.resize(700, top);
        window.grab();
        QCOMPARE(cutTexts(&window).size(), cuts);
    }

    // A column widened for a long title comes back to its designed width when the language changes
    // to one whose title fits it, and grows again for a longer one.
    void gridTitlesFollowTheLanguage()
    {
        TemporaryProgramFolder folder;
        folder.copyBuiltLanguageFiles();
        app::ScriptedDialogs dialogs;
        app::MainWindow main;
        main.FormCreate();
        auto *grid = main.findChild<QTableView *>(u"DBGrid1"_s);
        QVERIFY(grid);
        QStringList widths;
        for (const QString &file : {u"lang_en.txt"_s, u"lang_ru.txt"_s, u"lang_en.txt"_s}) {
            QAction *item = nullptr;
            for (QAction *action : main.menu(u"Language1"_s)->actions()) {
                if (action->toolTip() == folder.filePath(file))
                    item = action;
            }
            QVERIFY2(item, qPrintable(file));
            item->trigger();
            QVERIFY2(cutTexts(&main).filter(u"DBGrid1"_s).isEmpty(), qPrintable(file));
            // The creation date is designed 69 pixels wide: enough for "Created", not for "Дата созд.".
            widths.append(QString::number(grid->columnWidth(1)));
            QCOMPARE(grid->columnWidth(1), std::max(69, grid->horizontalHeader()->sectionSizeHint(1)));
        }
        QVERIFY2(widths[0] == widths[2] && widths[1].toInt() > widths[0].toInt(),
                 qPrintable(widths.join(u' ')));
    }

    void noTextIsCut_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("window");
        const QStringList files = QDir(qEnvironmentVariable("MORVEX_BINARY_DIR") + u"/bin"_s)
                                      .entryList({u"lang_*.txt"_s}, QDir::Files, QDir::Name);
        QVERIFY(files.contains(u"lang_en.txt"_s));
        for (const QString &file : files) {
            for (const QString &window :
                 {u"main window"_s, u"search result"_s, u"status messages"_s, u"login dialog"_s,
                  u"find dialog"_s, u"message box"_s, u"wait report"_s, u"process list"_s, u"mail window"_s,
                  u"user tool editor"_s, u"about window"_s, u"description dialog"_s})
                QTest::newRow(qPrintable(file.mid(5, file.size() - 9) + u' ' + window)) << file << window;
        }
    }
    void noTextIsCut()
    {
        QFETCH(QString, file);
        QFETCH(QString, window);
        TemporaryProgramFolder folder;
        folder.copyBuiltLanguageFiles();
        folder.writeFile(u"Morvex.ini"_s,
                         "[Interface]\nLanguageFile=" + folder.filePath(file).toUtf8() + "\n");
        app::ScriptedDialogs dialogs;
        const QString picture = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');

        if (window == u"login dialog"_s) {
            connection::LoginDialog login;
            keepPicture(&login, picture);
            const QStringList cuts = cutTexts(&login);
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
            return;
        }
        // The windows that need no server: the language of the start, as the login dialog sets it.
        app::LoadLanguageFile(folder.filePath(file));
        std::unique_ptr<QWidget> alone;
        if (window == u"message box"_s) {
            alone = app::Dialogs::messageBox(
                nullptr, {app::DialogRequest::Confirmation,
                          app::Translate(u"Внимание"_s),
                          app::Translate(u"Не хватило "_s) + u"30"_s +
                              app::Translate(u"c. на выполнение запроса. Подождёте еще?"_s),
                          {},
                          {},
                          app::DialogRequest::InformationIcon});
        } else if (window == u"about window"_s) {
            auto about = std::make_unique<about::AboutForm>();
            about->setLines(
                app::Translate(u"Сервер:"_s) +
                    u" SRV-SQL-PROD-01\\REPORTING (Microsoft SQL Server 2019 (RTM-CU22-GDR) (KB5029378) - 15.0.4326.1 (X64))"_s,
                u"Version 1.0.0.0"_s, u"CORP\\svc_reporting"_s);
            alone = std::move(about);
        } else if (window == u"description dialog"_s) {
            auto description = std::make_unique<notes::TForm5>();
            description->setSubject(app::Translate(u"Описание поля"_s) + u" \"OrderLines.UnitPrice\""_s);
            alone = std::move(description);
        } else if (window == u"user tool editor"_s) {
            alone =
                std::make_unique<toolbars::UserToolbarEditorForm>(nullptr, folder.filePath(u"Morvex.ini"_s));
        }
        if (alone) {
            // A dialog sizes itself when it is shown.
            alone->show();
            QVERIFY(QTest::qWaitForWindowExposed(alone.get()));
            keepPicture(alone.get(), picture);
            const QStringList cuts = cutTexts(alone.get());
            QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
            return;
        }

        ScriptedTdsServer server;
        server.setDatabases({u"work"_s, u"master"_s});
        app::MainWindow main;
        main.FormCreate();
        QCOMPARE(app::shellState().CurrentLanguageFile, folder.filePath(file));
        main.connection().setConnectionString(server.oledbConnectionString(u"work"_s));
        // Maximised on a 1366 x 768 screen, below a desktop panel.
        main.setMinimumSize(0, 0);
        main.resize(1366, 740);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // What the status line shows once connected.
        main.setStatusText(1, app::Translate(u"Сервер:"_s) +
                                  u" SRV-SQL-PROD-01 (SRV-SQL-PROD-01 Microsoft SQL Server 2019 (RTM))"_s);
        main.setStatusText(2, app::Translate(u"Версия"_s) + u" 1.0.0.0"_s + app::Translate(u" от "_s) +
                                  u"17.12.2026"_s);
        QWidget *checked = &main;
        if (window == u"find dialog"_s) {
            main.action(u"N3"_s)->trigger();
            checked = main.findChild<view::TForm3 *>();
            QVERIFY(checked && checked->isVisible());
        } else if (window == u"wait report"_s) {
            server.answer(QRegularExpression(u"^WITH \\[Waits\\]"_s), waitReport());
            main.action(u"N21"_s)->trigger();
            QVERIFY(dialogs.messages().isEmpty());
            auto *grid = main.findChild<QTableView *>(u"DBGrid2"_s);
            QVERIFY(grid && grid->isVisible());
            QCOMPARE(grid->model()->columnCount(), 10);
        } else if (window == u"process list"_s) {
            server.answer(u"EXEC sp_who2"_s, processList());
            main.action(u"N18"_s)->trigger();
            QVERIFY(dialogs.messages().isEmpty());
            auto *grid = main.findChild<QTableView *>(u"DBGrid2"_s);
            QVERIFY(grid && grid->isVisible());
            // The blanks that pad sp_who2's columns are not shown.
            QCOMPARE(grid->model()->index(0, 1).data().toString(),
                     grid->model()->index(0, 1).data().toString().trimmed());
        } else if (window == u"search result"_s) {
            server.answer(QRegularExpression(u"^set dateformat dmy"_s), searchResult());
            main.findChild<QPlainTextEdit *>(u"Edit1"_s)->setPlainText(u"Order"_s);
            main.action(u"ToolButton1"_s)->trigger();
            QVERIFY(dialogs.messages().isEmpty());
            QCOMPARE(main.findChild<QTableView *>(u"DBGrid1"_s)->model()->rowCount(), 3);
        } else if (window == u"status messages"_s) {
            // A count with the warning of an open transaction, and the hint of a stalled cancel,
            // fit whole; a longer message ends in "…" and is whole in the panel's tool tip.
            for (
                const QString &message :
                {app::Translate(u"Найдено объектов:"_s) + u" 12. "_s +
                     app::Translate(u"На соединении осталась открытая транзакция"_s),
                 app::Translate(
                     u"Сервер не отвечает на прерывание. Нажмите «Прервать» ещё раз, чтобы разорвать соединение."_s)}) {
                main.setStatusText(0, message);
                const QStringList cuts = cutTexts(&main);
                QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
            }
            const QString dropped = app::Translate(
                u"Сервер не ответил на прерывание, соединение разорвано. Следующая команда подключится заново: временные таблицы и открытая транзакция потеряны"_s);
            main.setStatusText(0, dropped);
            auto *panel = main.findChild<QLabel *>(u"StatusPanel0"_s);
            QCOMPARE(panel->toolTip(), dropped);
            QVERIFY2(panel->text() == dropped || panel->text().endsWith(u'…'), qPrintable(panel->text()));
            QCOMPARE(main.statusText(0), dropped);
            keepPicture(checked, picture);
            return;
        } else if (window == u"mail window"_s) {
            auto *mail = new tools::MailForm(main);
            mail->setAttribute(Qt::WA_DeleteOnClose);
            mail->show();
            QVERIFY(QTest::qWaitForWindowExposed(mail));
            checked = mail;
        }
        keepPicture(checked, picture);
        const QStringList cuts = cutTexts(checked);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_TextFit.moc"
