// No text of a designed control is cut in any language: the main window, the login dialog, the
// find dialog and a report (the wait statistics in the table view) are laid out offscreen in each
// built language and every label, button, check box, radio button, status panel, group box title,
// tab and grid title is measured against the width its control got. A second run of the same
// program at QT_SCALE_FACTOR=2 checks 200 %. The windows' pictures go to
// <build>/tests/text-fit/<scale>x/ for a person to look at.

#include "app/ShellState.h"
#include "app/Translation.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ScriptedDialogs.h"
#include "connection/gui/LoginDialog.h"
#include "support/ScriptedTdsServer.h"
#include "support/TemporaryProgramFolder.h"
#include "view/gui/FindDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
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

// Every visible control of the window whose text is wider than the control, one line each.
QStringList cutTexts(QWidget *window)
{
    QStringList cuts;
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
        QTest::newRow("too narrow") << 12 << 6;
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
                 {u"main window"_s, u"login dialog"_s, u"find dialog"_s, u"wait report"_s})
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

        ScriptedTdsServer server;
        server.setDatabases({u"work"_s, u"master"_s});
        app::MainWindow main;
        main.FormCreate();
        QCOMPARE(app::shellState().CurrentLanguageFile, folder.filePath(file));
        main.connection().setConnectionString(server.oledbConnectionString(u"work"_s));
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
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
        }
        keepPicture(checked, picture);
        const QStringList cuts = cutTexts(checked);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_TextFit.moc"
