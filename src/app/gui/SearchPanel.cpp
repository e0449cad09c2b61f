#include "app/gui/SearchPanel.h"

#include "app/InterfaceLanguage.h"
#include "app/Translation.h"
#include "app/gui/DesignedWidget.h"
#include "app/gui/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// A picker shows its date as every other date of the interface, also after a language change.
void followInterfaceDates(QDateTimeEdit *picker)
{
    const auto apply = [picker] {
        picker->setLocale(QLocale());
        picker->setDisplayFormat(InterfaceDateTimeFormat());
    };
    apply();
    QObject::connect(&languageChanges(), &LanguageChanges::changed, picker, apply);
}

constexpr KindCheckBox kKinds[] = {
    {"CheckBox5", "P", "Хранимая процедура", true},
    {"CheckBox6", "FN", "Скалярная функция", true},
    {"CheckBox3", "IF", "Подставляемая табличная функция", true},
    {"CheckBox7", "TF", "Табличная функция", true},
    {"CheckBox8", "V", "Представление", true},
    {"CheckBox10", "C", "Ограничение CHECK", true},
    {"CheckBox11", "D", "Значение по умолчанию", true},
    {"CheckBox12", "PK", "Первичный плюч", true},
    {"CheckBox13", "FK", "Внешний ключ", true},
    {"CheckBox14", "F", "Внешний ключ", true},
    {"CheckBox4", "TR", "Триггер DML SQL", true},
    {"CheckBox22", "UQ", "Ограничение UNIQUE (тип K)", true},
    {"CheckBox20", "IT", "Внутренняя таблица", true},
    {"CheckBox18", "SQ", "Очередь обслуживания", true},
    {"CheckBox19", "S", "Системная таблица", true},
    {"CheckBox9", "U", "Пользовательская таблица", true},
    {"CheckBox16", "user", "Пользователь quorbel", false},
    {"CheckBox17", "login", "Учётная запись", true},
    {"CheckBox15", "#", "Временная таблица", false},
    {"CheckBox21", "field", "Поле таблицы", true},
    {"CheckBox23", "IDX", "Индексы", true},
    {"CheckBox24", "J", "Задачи (Jobs)", true},
};

QString text(const char *designText)
{
    return QString::fromUtf8(designText);
}

using app::named;

QLabel *label(QWidget *parent, const char *name, const char *caption)
{
    return named(new QLabel(text(caption), parent), name);
}

// The design value of the lower creation date.
const QDateTime kDefaultDateFrom(QDate(2000, 1, 1), QTime(9, 26, 54));

// The searches pass the dates as datetime, whose range starts on 1 January 1753; an earlier date
// would fail the search with a conversion error.
const QDateTime kEarliestDate(QDate(1753, 1, 1), QTime(0, 0));

// "All objects" is a lone radio button: a kind box must be able to uncheck it, so it is not
// auto-exclusive. A click still only ever checks it, as a radio button does.
class AllObjectsRadioButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override { setChecked(true); }
};

} // namespace

std::span<const KindCheckBox> kindCheckBoxes()
{
    return kKinds;
}

QWidget *BuildLeftPanel(QWidget *parent, QToolBar *toolBar1, QToolBar *toolBar2)
{
    auto *panel = named(new QWidget(parent), "Panel1");
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 0, 0, 4);
    column->setSpacing(4);
    column->addWidget(toolBar1);
    column->addWidget(toolBar2);

    // The search form scrolls when the window is too low to show it whole, so that nothing
    // overlaps at the window's minimum size.
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *form = new QWidget(scroll);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(4);

    // Database, disk path and search text.
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(4);
    fields->addWidget(label(panel, "Label5", "База данных:"), 0, 0);
    auto *databases = named(new QComboBox(panel), "ComboBox1");
    databases->setToolTip(text("Выбор базы данных"));
    databases->setFixedWidth(400);
    databases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fields->addWidget(databases, 0, 1, 1, 2, Qt::AlignLeft);

    fields->addWidget(label(panel, "Label4", "Путь для поиска на диске:"), 1, 0);
    auto *diskPath = named(new QLineEdit(panel), "Edit3");
    fields->addWidget(diskPath, 1, 1);
    auto *browse = named(new QPushButton(text("..."), panel), "Button6");
    browse->setToolTip(text("Выбор каталога на диске для поиска"));
    browse->setFixedWidth(32);
    fields->addWidget(browse, 1, 2);

    auto *findLabel = label(panel, "Label1", "Найти:");
    fields->addWidget(findLabel, 2, 0, Qt::AlignTop);
    auto *searchText = named(new QPlainTextEdit(panel), "Edit1");
    searchText->setToolTip(text("Поисковый запрос"));
    QFont searchFont = searchText->font();
    searchFont.setPixelSize(19);
    searchText->setFont(searchFont);
    searchText->setTabChangesFocus(true);
    searchText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    searchText->setFixedHeight(QFontMetrics(searchFont).lineSpacing() * 2 + 14);
    fields->addWidget(searchText, 2, 1, 1, 2);
    fields->setColumnStretch(1, 1);
    formColumn->addLayout(fields);

    // Scope and options.
    auto *optionsRow = new QHBoxLayout;
    auto *scope = named(
        new RadioGroup(text("Искать"),
                       {text("Везде"), text("В именах"), text("В содержании"), text("В таблицах")}, 2, panel),
        "RadioGroup1");
    scope->setToolTip(
        text("Область поиска. При поиске в таблицах  просматривается содержимое символьных полей таблиц"));
    for (int i = 0; i < scope->count(); ++i)
        scope->item(i)->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i)); // translatable captions
    scope->setItemIndex(0);
    optionsRow->addWidget(scope);

    auto *options = new QGridLayout;
    options->setVerticalSpacing(2);
    auto *exact = named(new QCheckBox(text("Точное соответствие"), panel), "CheckBox1");
    exact->setToolTip(text("Искать точную фразу, без подстановки '%'"));
    options->addWidget(exact, 0, 0, 1, 2);
    auto *autoSearch = named(new QCheckBox(text("Автопоиск выделенного"), panel), "CheckBox2");
    autoSearch->setToolTip(text("Автоматически искать выделенный фрагмент в коде процедур"));
    options->addWidget(autoSearch, 1, 0, 1, 2);
    auto *dates = new QHBoxLayout;
    dates->addWidget(label(panel, "Label6", "Дата созд. от:"));
    auto *dateFrom = named(new QDateTimeEdit(kDefaultDateFrom, panel), "DateTimePicker1");
    dateFrom->setMinimumDateTime(kEarliestDate);
    dateFrom->setCalendarPopup(true);
    followInterfaceDates(dateFrom);
    dates->addWidget(dateFrom);
    dates->addWidget(label(panel, "Label8", "до"));
    auto *dateTo = named(new QDateTimeEdit(QDateTime::currentDateTime(), panel), "DateTimePicker2");
    dateTo->setMinimumDateTime(kEarliestDate);
    dateTo->setCalendarPopup(true);
    followInterfaceDates(dateTo);
    dates->addWidget(dateTo);
    dates->addStretch(1);
    options->addLayout(dates, 2, 0, 1, 2);
    auto *maskLabel = label(panel, "Label3", "Маска имён таблиц для поиска по таблицам:");
    maskLabel->setVisible(false);
    options->addWidget(maskLabel, 3, 0);
    auto *mask = named(new QLineEdit(panel), "Edit2");
    mask->setVisible(false);
    options->addWidget(mask, 3, 1);
    optionsRow->addLayout(options, 1);
    formColumn->addLayout(optionsRow);

    // Object kinds.
    auto *kinds = named(new QGroupBox(text("Поиск в объектах"), panel), "GroupBox1");
    auto *kindGrid = new QGridLayout(kinds);
    kindGrid->setContentsMargins(6, 4, 6, 4);
    kindGrid->setVerticalSpacing(2);
    auto *all = named(new AllObjectsRadioButton(text("Во всех объектах сервера"), kinds), "RadioButton1");
    all->setAutoExclusive(false);
    all->setChecked(true);
    kindGrid->addWidget(all, 0, 0, 1, 5);
    auto *switchAll = named(new QPushButton(text("Включить все флажки"), kinds), "Button5");
    switchAll->setToolTip(text("Выключить все"));
    kindGrid->addWidget(switchAll, 0, 7, 1, 4, Qt::AlignRight);
    constexpr int kKindColumns = 11;
    int index = 0;
    for (const KindCheckBox &kind : kKinds) {
        auto *box = named(new QCheckBox(text(kind.caption), kinds), kind.name);
        box->setToolTip(text(kind.hint));
        box->setEnabled(kind.enabled);
        kindGrid->addWidget(box, 1 + index / kKindColumns, index % kKindColumns);
        ++index;
    }
    formColumn->addWidget(kinds);
    scroll->setWidget(form);
    column->addWidget(scroll);

    // Results.
    auto *resultRow = new QHBoxLayout;
    resultRow->addWidget(label(panel, "Label2", "Результат:"));
    auto *progress = named(new QProgressBar(panel), "ProgressBar1");
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(12);
    progress->setVisible(false);
    resultRow->addWidget(progress, 1);
    column->addLayout(resultRow);
    auto *grid = named(new QTableView(panel), "DBGrid1");
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setMinimumHeight(60);
    column->addWidget(grid, 1);
    return panel;
}

SearchPanelBehaviour::SearchPanelBehaviour(QWidget *window) : QObject(window), m_window(window)
{
    auto *scope = m_window->findChild<RadioGroup *>(QStringLiteral("RadioGroup1"));
    connect(scope, &RadioGroup::clicked, this, &SearchPanelBehaviour::RadioGroup1Click);
    auto *all = m_window->findChild<QRadioButton *>(QStringLiteral("RadioButton1"));
    connect(all, &QRadioButton::clicked, this, &SearchPanelBehaviour::RadioButton1Click);
    // The design runs CheckBox5Click whenever a kind box changes state, by the user or the program.
    for (QCheckBox *box : kindBoxes())
        connect(box, &QCheckBox::toggled, this, &SearchPanelBehaviour::CheckBox5Click);
    auto *switchAll = m_window->findChild<QPushButton *>(QStringLiteral("Button5"));
    connect(switchAll, &QPushButton::clicked, this, &SearchPanelBehaviour::Button5Click);
    auto *dateFrom = m_window->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"));
    auto *dateTo = m_window->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker2"));
    connect(dateFrom, &QDateTimeEdit::dateTimeChanged, this, &SearchPanelBehaviour::DateTimePicker1Change);
    connect(dateTo, &QDateTimeEdit::dateTimeChanged, this, &SearchPanelBehaviour::DateTimePicker2Change);
}

QList<QCheckBox *> SearchPanelBehaviour::kindBoxes() const
{
    QList<QCheckBox *> boxes;
    for (const KindCheckBox &kind : kKinds)
        boxes.append(m_window->findChild<QCheckBox *>(QString::fromLatin1(kind.name)));
    return boxes;
}

void SearchPanelBehaviour::RadioGroup1Click()
{
    const bool tables = m_window->findChild<RadioGroup *>(QStringLiteral("RadioGroup1"))->itemIndex() == 3;
    m_window->findChild<QLabel *>(QStringLiteral("Label3"))->setVisible(tables);
    m_window->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setVisible(tables);
    // The all-databases search has no table-content variant.
    const auto actions = m_window->findChildren<QAction *>(QStringLiteral("ToolButton2"));
    for (QAction *action : actions)
        action->setEnabled(!tables);
}

void SearchPanelBehaviour::RadioButton1Click()
{
    auto *all = m_window->findChild<QRadioButton *>(QStringLiteral("RadioButton1"));
    const bool state = all->isChecked();
    for (QCheckBox *box : kindBoxes())
        box->setChecked(!state);
    all->setChecked(state);
}

void SearchPanelBehaviour::CheckBox5Click()
{
    m_window->findChild<QRadioButton *>(QStringLiteral("RadioButton1"))->setChecked(false);
}

void SearchPanelBehaviour::Button5Click()
{
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("Button5"));
    const bool check = button->text() == Translate(QStringLiteral("Включить все флажки"));
    for (QCheckBox *box : kindBoxes())
        box->setChecked(check);
    if (button->text() != Translate(QStringLiteral("Снять все флажки"))) {
        button->setText(Translate(QStringLiteral("Снять все флажки")));
        button->setToolTip(Translate(QStringLiteral("Выключить все")));
    } else {
        button->setText(Translate(QStringLiteral("Включить все флажки")));
        button->setToolTip(Translate(QStringLiteral("Включить все")));
    }
}

void SearchPanelBehaviour::DateTimePicker1Change()
{
    auto *dateFrom = m_window->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"));
    auto *dateTo = m_window->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker2"));
    // 0.01 day, but never before the first date the searches can pass.
    dateTo->setMinimumDateTime(std::max(dateFrom->dateTime().addSecs(-864), kEarliestDate));
}

void SearchPanelBehaviour::DateTimePicker2Change()
{
    auto *dateFrom = m_window->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"));
    auto *dateTo = m_window->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker2"));
    dateFrom->setMaximumDateTime(dateTo->dateTime().addDays(1));
}

} // namespace app
