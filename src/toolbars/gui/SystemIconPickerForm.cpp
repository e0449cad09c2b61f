#include "toolbars/gui/SystemIconPickerForm.h"

#include "app/gui/Dialogs.h"
#include "toolbars/IconContexts.h"
#include "toolbars/SystemIconSpec.h"
#include "toolbars/gui/SystemIcons.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace toolbars {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIndexRole = Qt::UserRole;

template <class W> W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

SystemIconPickerForm::SystemIconPickerForm(QWidget *owner, const QString &currentIcon,
                                           app::TTranslateFunc translate)
    : QDialog(owner), FTranslate(std::move(translate))
{
    setObjectName(u"SystemIconPickerForm"_s);
    setWindowTitle(text(u"Выбор системной иконки"_s));
    resize(780, 560);
    setMinimumSize(650, 420);

    auto *outer = new QVBoxLayout(this);
    auto *pnlTop = named(new QWidget(this), u"pnlTop"_s);
    pnlTop->setFixedHeight(50);
    auto *top = new QHBoxLayout(pnlTop);
    top->addWidget(named(new QLabel(text(u"Библиотека иконок:"_s), pnlTop), u"lblLibrary"_s));
    cbLibrary = named(new QComboBox(pnlTop), u"cbLibrary"_s);
    cbLibrary->setFixedWidth(260);
    top->addWidget(cbLibrary);
    btnRefresh = named(new QPushButton(text(u"Обновить"_s), pnlTop), u"btnRefresh"_s);
    btnRefresh->setAutoDefault(false);
    top->addWidget(btnRefresh);
    top->addStretch(1);
    outer->addWidget(pnlTop);

    auto *middle = new QHBoxLayout;
    lvIcons = named(new QListWidget(this), u"lvIcons"_s);
    lvIcons->setViewMode(QListView::IconMode);
    lvIcons->setIconSize(QSize(32, 32));
    lvIcons->setResizeMode(QListView::Adjust);
    lvIcons->setMovement(QListView::Static);
    lvIcons->setSelectionMode(QAbstractItemView::SingleSelection);
    lvIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    middle->addWidget(lvIcons, 1);
    auto *pnlRight = named(new QWidget(this), u"pnlRight"_s);
    pnlRight->setFixedWidth(170);
    auto *lblPreview = named(new QLabel(text(u"Просмотр:"_s), pnlRight), u"lblPreview"_s);
    lblPreview->move(18, 22);
    imgPreview = named(new QLabel(pnlRight), u"imgPreview"_s);
    imgPreview->setGeometry(36, 55, 96, 96);
    imgPreview->setAlignment(Qt::AlignCenter);
    middle->addWidget(pnlRight);
    outer->addLayout(middle, 1);

    auto *pnlBottom = named(new QWidget(this), u"pnlBottom"_s);
    pnlBottom->setFixedHeight(54);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch(1);
    btnOK = named(new QPushButton(u"OK"_s, pnlBottom), u"btnOK"_s);
    btnOK->setFixedSize(100, 27);
    btnOK->setDefault(true);
    btnCancel = named(new QPushButton(text(u"Отмена"_s), pnlBottom), u"btnCancel"_s);
    btnCancel->setFixedSize(100, 27);
    btnCancel->setAutoDefault(false);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    outer->addWidget(pnlBottom);

    cbLibrary->addItems(IconContexts::names());
    cbLibrary->setCurrentIndex(0);
    connect(cbLibrary, &QComboBox::currentIndexChanged, this, [this] { FillIcons(); });
    connect(btnRefresh, &QPushButton::clicked, this, &SystemIconPickerForm::FillIcons);
    connect(lvIcons, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(lvIcons, &QListWidget::itemDoubleClicked, this, [this] { ItemDoubleClicked(); });
    connect(btnOK, &QPushButton::clicked, this, &SystemIconPickerForm::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillIcons();
    preselect(currentIcon);
}

QString SystemIconPickerForm::text(const QString &source) const
{
    return FTranslate ? FTranslate(source) : source;
}

QString SystemIconPickerForm::library() const
{
    return cbLibrary->currentIndex() >= 0 ? cbLibrary->currentText() : IconContexts::names().first();
}

void SystemIconPickerForm::FillIcons()
{
    {
        const QSignalBlocker block(lvIcons);
        lvIcons->clear();
        const QString context = library();
        for (int index = 0; index < IconContexts::iconNames(context).size(); ++index) {
            const QIcon icon = ExtractSystemIcon(context, index);
            // An icon the theme lacks is left out; the others keep their own indexes.
            if (icon.isNull())
                continue;
            auto *item = new QListWidgetItem(icon, QString::number(index), lvIcons);
            item->setData(kIndexRole, index);
        }
    }
    selectionChanged();
}

void SystemIconPickerForm::preselect(const QString &currentIcon)
{
    const SystemIconSpec spec = ParseSystemIconSpec(currentIcon);
    if (!spec.valid)
        return;
    const QString fileName =
        QFileInfo(QString(spec.library).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    for (int i = 0; i < cbLibrary->count(); ++i) {
        const QString entry = cbLibrary->itemText(i);
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0 ||
            entry.compare(spec.library, Qt::CaseInsensitive) == 0) {
            if (i != cbLibrary->currentIndex())
                cbLibrary->setCurrentIndex(i); // refills the list
            break;
        }
    }
    for (int row = 0; row < lvIcons->count(); ++row) {
        QListWidgetItem *item = lvIcons->item(row);
        if (item->data(kIndexRole).toInt() == spec.index) {
            lvIcons->setCurrentItem(item);
            lvIcons->setFocus();
            lvIcons->scrollToItem(item);
            break;
        }
    }
}

void SystemIconPickerForm::selectionChanged()
{
    imgPreview->clear();
    btnOK->setEnabled(false);
    FSelectedSpec.clear();
    const QList<QListWidgetItem *> selected = lvIcons->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = selected.first()->data(kIndexRole).toInt();
    FSelectedSpec = MakeSystemIconSpec(library(), index);
    btnOK->setEnabled(true);
    const QIcon icon = ExtractSystemIcon(library(), index);
    QPixmap bitmap(imgPreview->size());
    bitmap.fill(palette().color(QPalette::Button));
    QPainter painter(&bitmap);
    icon.paint(&painter, QRect((bitmap.width() - 32) / 2, (bitmap.height() - 32) / 2, 32, 32));
    painter.end();
    imgPreview->setPixmap(bitmap);
}

QPixmap SystemIconPickerForm::previewPixmap() const
{
    return imgPreview->pixmap();
}

void SystemIconPickerForm::OkClick()
{
    selectionChanged();
    if (!FSelectedSpec.isEmpty())
        accept();
}

void SystemIconPickerForm::ItemDoubleClicked()
{
    OkClick();
}

SystemIconPickerForm *CreatePicker(QWidget *owner, const QString &currentIcon, app::TTranslateFunc translate)
{
    return new SystemIconPickerForm(owner, currentIcon, std::move(translate));
}

PickedIcon PickSystemIcon(QWidget *owner, const QString &currentIcon, app::TTranslateFunc translate)
{
    const std::unique_ptr<SystemIconPickerForm> picker(
        CreatePicker(owner, currentIcon, std::move(translate)));
    PickedIcon picked;
    if (app::Dialogs::exec(picker.get()) == QDialog::Accepted) {
        picked.ok = true;
        picked.spec = picker->SelectedSpec();
    }
    return picked;
}

} // namespace toolbars
