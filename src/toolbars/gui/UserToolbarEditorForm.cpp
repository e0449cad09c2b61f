#include "toolbars/gui/UserToolbarEditorForm.h"

#include "app/IniSnapshot.h"
#include "app/SettingsError.h"
#include "app/Translation.h"
#include "app/gui/CaptionWidth.h"
#include "app/gui/Dialogs.h"
#include "toolbars/gui/SystemIconPickerForm.h"
#include "toolbars/gui/SystemIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace toolbars {

using namespace Qt::StringLiterals;

namespace {

QString tr_(const QString &text)
{
    return app::Translate(text);
}

template <class W> W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

UserToolbarEditorForm::UserToolbarEditorForm(QWidget *owner, const QString &iniFileName)
    : QDialog(owner), FIniFileName(iniFileName)
{
    setObjectName(u"UserToolbarEditorForm"_s);
    setWindowTitle(tr_(u"Пользовательские кнопки"_s));
    setFixedSize(820, 440);
    buildControls();
    loadItems();
    fillList();
    showSelected();
}

void UserToolbarEditorForm::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    outer->addLayout(middle, 1);

    auto *pnlLeft = named(new QWidget(this), u"pnlLeft"_s);
    pnlLeft->setFixedWidth(285);
    auto *left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    lbTools = named(new QListWidget(pnlLeft), u"lbTools"_s);
    left->addWidget(lbTools, 1);
    // Docked at the bottom in creation order: the first one created ends up lowest.
    btnAdd = named(new QPushButton(tr_(u"Добавить"_s), pnlLeft), u"btnAdd"_s);
    btnDelete = named(new QPushButton(tr_(u"Удалить"_s), pnlLeft), u"btnDelete"_s);
    btnMoveDown = named(new QPushButton(tr_(u"Вниз"_s), pnlLeft), u"btnMoveDown"_s);
    btnMoveUp = named(new QPushButton(tr_(u"Вверх"_s), pnlLeft), u"btnMoveUp"_s);
    for (QPushButton *button : {btnMoveUp, btnMoveDown, btnDelete, btnAdd}) {
        button->setFixedHeight(30);
        button->setAutoDefault(false);
        left->addWidget(button);
    }
    middle->addWidget(pnlLeft);

    auto *pnlRight = named(new QWidget(this), u"pnlRight"_s);
    middle->addWidget(pnlRight, 1);
    const auto label = [pnlRight](const QString &name, const QString &text, int x, int y) {
        auto *l = named(new QLabel(tr_(text), pnlRight), name);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    const auto edit = [pnlRight](const QString &name, int x, int y, int width) {
        auto *e = named(new QLineEdit(pnlRight), name);
        e->setGeometry(x, y, width, 23);
        return e;
    };
    const auto button = [pnlRight](const QString &name, const QString &text, QRect place) {
        auto *b = named(new QPushButton(text, pnlRight), name);
        b->setGeometry(place);
        b->setAutoDefault(false);
        return b;
    };
    label(u"lblHint"_s, u"Название кнопки / подсказка:"_s, 18, 20);
    edHint = edit(u"edHint"_s, 18, 40, 410);
    label(u"lblIcon"_s, u"Иконка (*.ico):"_s, 18, 75);
    // The path boxes leave room beside the browse button for the system-icon button's caption,
    // which is longer in most languages than in the design's.
    edIcon = edit(u"edIcon"_s, 18, 95, 300);
    btnBrowseIcon = button(u"btnBrowseIcon"_s, u"..."_s, QRect(326, 93, 42, 25));
    btnSystemIcon = button(u"btnSystemIcon"_s, tr_(u"Системные..."_s), QRect(375, 93, 110, 25));
    btnSystemIcon->resize(std::max(110, app::CaptionWidth(btnSystemIcon)), 25);
    label(u"lblSQL"_s, u"SQL-файл (*.sql):"_s, 18, 130);
    edSQL = edit(u"edSQL"_s, 18, 150, 300);
    btnBrowseSQL = button(u"btnBrowseSQL"_s, u"..."_s, QRect(326, 148, 42, 25));
    label(u"lblMode"_s, u"Тип действия:"_s, 18, 185);
    cbMode = named(new QComboBox(pnlRight), u"cbMode"_s);
    cbMode->setGeometry(18, 205, 220, 23);
    cbMode->addItems({tr_(u"Запрос с результатом"_s), tr_(u"Команда без результата"_s)});
    chkVisible = named(new QCheckBox(tr_(u"Показывать кнопку на тулбаре"_s), pnlRight), u"chkVisible"_s);
    chkVisible->setGeometry(18, 244, std::max(230, chkVisible->sizeHint().width()), 20);
    chkVisible->setChecked(true);
    auto *pnlIconPreview = named(new QFrame(pnlRight), u"pnlIconPreview"_s);
    pnlIconPreview->setGeometry(455, 40, 42, 42);
    pnlIconPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    imgIconPreview = named(new QLabel(pnlIconPreview), u"imgIconPreview"_s);
    imgIconPreview->setGeometry(5, 5, 32, 32);
    imgIconPreview->setAlignment(Qt::AlignCenter);

    auto *pnlBottom = named(new QWidget(this), u"pnlBottom"_s);
    pnlBottom->setFixedHeight(54);
    outer->addWidget(pnlBottom);
    btnOK = named(new QPushButton(u"OK"_s, pnlBottom), u"btnOK"_s);
    btnOK->setGeometry(width() - 235, 13, 100, 27);
    btnOK->setDefault(true);
    btnCancel = named(new QPushButton(tr_(u"Отмена"_s), pnlBottom), u"btnCancel"_s);
    btnCancel->setGeometry(width() - 127, 13, 100, 27);

    connect(lbTools, &QListWidget::itemClicked, this, [this] { showSelected(); });
    connect(lbTools, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    connect(lbTools, &QListWidget::itemDoubleClicked, this, [this] {
        if (edHint->isEnabled())
            edHint->setFocus();
    });
    connect(btnAdd, &QPushButton::clicked, this, &UserToolbarEditorForm::AddClick);
    connect(btnDelete, &QPushButton::clicked, this, &UserToolbarEditorForm::DeleteClick);
    connect(btnMoveUp, &QPushButton::clicked, this, &UserToolbarEditorForm::MoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &UserToolbarEditorForm::MoveDownClick);
    connect(btnBrowseIcon, &QPushButton::clicked, this, &UserToolbarEditorForm::BrowseIconClick);
    connect(btnBrowseSQL, &QPushButton::clicked, this, &UserToolbarEditorForm::BrowseSQLClick);
    connect(btnSystemIcon, &QPushButton::clicked, this, &UserToolbarEditorForm::SystemIconClick);
    connect(btnOK, &QPushButton::clicked, this, &UserToolbarEditorForm::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {edHint, edIcon, edSQL})
        connect(e, &QLineEdit::textChanged, this, [this] { controlChanged(); });
    connect(cbMode, &QComboBox::currentIndexChanged, this, [this] { controlChanged(); });
    connect(chkVisible, &QCheckBox::toggled, this, [this] { controlChanged(); });
}

void UserToolbarEditorForm::loadItems()
{
    FItems = ReadUserTools(app::ReadIniSnapshot(FIniFileName));
}

QString UserToolbarEditorForm::listLine(const TUserToolItem &item) const
{
    QString line = item.Hint.trimmed().isEmpty() ? tr_(u"(без названия)"_s) : item.Hint;
    line += u" - "_s;
    line += item.Mode == utmCommand ? tr_(u"Команда без результата"_s) : tr_(u"Запрос с результатом"_s);
    if (!item.Visible)
        line += tr_(u" [выключена]"_s);
    return line;
}

int UserToolbarEditorForm::selectedIndex() const
{
    const int row = lbTools->currentRow();
    return row >= 0 && row < FItems.size() && lbTools->currentItem() && lbTools->currentItem()->isSelected()
               ? row
               : -1;
}

void UserToolbarEditorForm::select(int index)
{
    const QSignalBlocker block(lbTools);
    if (index >= 0 && index < lbTools->count())
        lbTools->setCurrentRow(index);
    else
        lbTools->setCurrentRow(-1);
}

void UserToolbarEditorForm::fillList()
{
    const int remembered = selectedIndex();
    {
        const QSignalBlocker block(lbTools);
        lbTools->clear();
        for (const TUserToolItem &item : std::as_const(FItems))
            lbTools->addItem(listLine(item));
    }
    select(remembered >= 0 && remembered < lbTools->count() ? remembered : 0);
}

void UserToolbarEditorForm::showSelected()
{
    FLoading = true;
    const int index = selectedIndex();
    if (index >= 0) {
        const TUserToolItem &item = FItems[index];
        edHint->setText(item.Hint);
        edIcon->setText(item.IconFile);
        edSQL->setText(item.SQLFile);
        cbMode->setCurrentIndex(item.Mode == utmCommand ? 1 : 0);
        chkVisible->setChecked(item.Visible);
    } else {
        edHint->clear();
        edIcon->clear();
        edSQL->clear();
        cbMode->setCurrentIndex(0);
        chkVisible->setChecked(true);
    }
    FLoading = false;
    refreshPreview();
    updateButtons();
}

void UserToolbarEditorForm::writeBack()
{
    const int index = selectedIndex();
    if (FLoading || index < 0)
        return;
    TUserToolItem &item = FItems[index];
    item.Hint = edHint->text().trimmed();
    item.IconFile = edIcon->text().trimmed();
    item.SQLFile = edSQL->text().trimmed();
    item.Mode = cbMode->currentIndex() == 1 ? utmCommand : utmResult;
    item.Visible = chkVisible->isChecked();
}

void UserToolbarEditorForm::controlChanged()
{
    if (FLoading)
        return;
    writeBack();
    refreshPreview();
    fillList();
    updateButtons();
}

void UserToolbarEditorForm::refreshPreview()
{
    imgIconPreview->clear();
    // A missing or unreadable file shows nothing and says nothing: this runs at every keystroke.
    const QIcon icon = LoadToolIcon(edIcon->text());
    if (icon.isNull())
        return;
    QPixmap bitmap(imgIconPreview->size());
    bitmap.fill(palette().color(QPalette::Button));
    QPainter painter(&bitmap);
    icon.paint(&painter, QRect(QPoint(0, 0), bitmap.size()).adjusted(0, 0, 0, 0), Qt::AlignCenter);
    painter.end();
    imgIconPreview->setPixmap(bitmap);
}

QPixmap UserToolbarEditorForm::previewPixmap() const
{
    return imgIconPreview->pixmap();
}

void UserToolbarEditorForm::updateButtons()
{
    const int index = selectedIndex();
    const bool selected = index >= 0;
    btnDelete->setEnabled(selected);
    btnMoveUp->setEnabled(selected && index > 0);
    btnMoveDown->setEnabled(selected && index < FItems.size() - 1);
    for (QWidget *control : std::initializer_list<QWidget *>{edHint, edIcon, edSQL, cbMode, chkVisible,
                                                             btnBrowseIcon, btnBrowseSQL})
        control->setEnabled(selected);
}

void UserToolbarEditorForm::AddClick()
{
    writeBack();
    TUserToolItem item;
    item.ID = QStringLiteral("USERBTN_") + QString::number(FItems.size() + 1);
    item.Hint = tr_(u"Новая кнопка"_s);
    FItems.append(item);
    fillList();
    select(int(FItems.size()) - 1);
    showSelected();
    edHint->selectAll();
    edHint->setFocus();
}

void UserToolbarEditorForm::DeleteClick()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    if (!app::Dialogs::confirm(this, tr_(u"Удалить выбранную пользовательскую кнопку?"_s),
                               tr_(u"Подтверждение"_s)))
        return;
    FItems.removeAt(index);
    fillList();
    select(std::min(index, int(FItems.size()) - 1));
    showSelected();
}

void UserToolbarEditorForm::MoveUpClick()
{
    writeBack();
    const int index = selectedIndex();
    if (index <= 0)
        return;
    FItems.swapItemsAt(index, index - 1);
    fillList();
    select(index - 1);
    showSelected();
}

void UserToolbarEditorForm::MoveDownClick()
{
    writeBack();
    const int index = selectedIndex();
    if (index < 0 || index >= FItems.size() - 1)
        return;
    FItems.swapItemsAt(index, index + 1);
    fillList();
    select(index + 1);
    showSelected();
}

void UserToolbarEditorForm::BrowseIconClick()
{
    // "All files (*)": "*.*" would miss the files without an extension.
    const QString path = app::Dialogs::openFileName(this, QString(), edIcon->text().trimmed(),
                                                    u"Icon files (*.ico);;All files (*)"_s);
    if (!path.isEmpty())
        edIcon->setText(path); // the change writes back, refreshes the preview and the list
}

void UserToolbarEditorForm::BrowseSQLClick()
{
    const QString path = app::Dialogs::openFileName(
        this, QString(), edSQL->text().trimmed(), u"SQL files (*.sql);;Text files (*.txt);;All files (*)"_s);
    if (!path.isEmpty())
        edSQL->setText(path);
}

void UserToolbarEditorForm::SystemIconClick()
{
    const PickedIcon picked =
        PickSystemIcon(this, edIcon->text(), [](const QString &text) { return tr_(text); });
    if (picked.ok)
        edIcon->setText(picked.spec);
}

void UserToolbarEditorForm::OkClick()
{
    writeBack();
    // One read-modify-write and one atomic replace: a failure leaves the file as it was and the
    // editor open with the user's items.
    QList<TUserToolItem> items = FItems;
    try {
        app::IniDocument document = app::ReadIniSnapshotForWriting(FIniFileName);
        WriteUserTools(document, items);
        app::StoreIniSnapshot(FIniFileName, document);
    } catch (const app::SettingsError &error) {
        app::Dialogs::error(this, error.message());
        return;
    }
    FItems = items;
    accept();
}

UserToolbarEditorForm *CreateEditor(QWidget *owner, const QString &iniFileName)
{
    return new UserToolbarEditorForm(owner, iniFileName);
}

} // namespace toolbars
