#include "toolbars/gui/ToolbarSetupForm.h"

#include "app/IniFile.h"
#include "app/SettingsError.h"
#include "app/Translation.h"
#include "app/gui/CommandBuilder.h"
#include "app/gui/Dialogs.h"
#include "app/gui/ImageList.h"
#include "toolbars/ToolbarLayout.h"
#include "toolbars/gui/ToolbarSettings.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace toolbars {

namespace {

constexpr int kActionRole = Qt::UserRole;

QString itemText(const QAction *action)
{
    QString text = action->toolTip().trimmed();
    if (text.isEmpty())
        text = action->text().trimmed();
    if (text.isEmpty())
        text = action->objectName();
    text.remove(QLatin1Char('&'));
    return text;
}

QAction *itemAction(const QListWidgetItem *item)
{
    return item ? item->data(kActionRole).value<QAction *>() : nullptr;
}

template <class T>
T *named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

ToolbarSetupForm::ToolbarSetupForm(QWidget *owner, const QString &iniFileName, QToolBar *toolBar1,
                                   QToolBar *toolBar2, const app::ImageList &images)
    : QDialog(owner), FIniFileName(iniFileName), FToolBar1(toolBar1), FToolBar2(toolBar2), m_images(images)
{
    setObjectName(QStringLiteral("ToolbarSetupForm"));
    buildControls();
    fillList(m_list1, FToolBar1);
    fillList(m_list2, FToolBar2);
    loadCheckMarks();
    selectFirst();
}

void ToolbarSetupForm::buildControls()
{
    setWindowTitle(app::Translate(QStringLiteral("Настройка тулбара")));
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *client = named(new QWidget(this), "pnlClient");
    auto *clientLayout = new QHBoxLayout(client);
    auto makeList = [this](QGroupBox *box, const char *name) {
        auto *list = named(new QListWidget(box), name);
        list->setFrameShape(QFrame::NoFrame);
        list->setUniformItemSizes(true);
        list->setStyleSheet(QStringLiteral("QListWidget::item { height: 20px; }"));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(list);
        return list;
    };
    auto *group1 = named(new QGroupBox(app::Translate(QStringLiteral("Основной тулбар")), client), "gbToolBar1");
    group1->setFixedWidth(320);
    m_list1 = makeList(group1, "clbToolBar1");
    auto *group2 =
        named(new QGroupBox(app::Translate(QStringLiteral("Дополнительный тулбар")), client), "gbToolBar2");
    m_list2 = makeList(group2, "clbToolBar2");
    clientLayout->addWidget(group1);
    clientLayout->addWidget(group2, 1);
    layout->addWidget(client, 1);

    auto *bottom = named(new QWidget(this), "pnlBottom");
    bottom->setFixedHeight(62);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto *left = named(new QWidget(bottom), "pnlBottomLeft");
    left->setFixedWidth(270);
    auto *enableAll = named(new QPushButton(app::Translate(QStringLiteral("Включить все")), left), "btnEnableAll");
    enableAll->setGeometry(12, 16, 120, 27);
    auto *disableAll =
        named(new QPushButton(app::Translate(QStringLiteral("Выключить все")), left), "btnDisableAll");
    disableAll->setGeometry(140, 16, 120, 27);

    auto *center = named(new QWidget(bottom), "pnlBottomCenter");
    auto *centerLayout = new QGridLayout(center);
    auto *previewFrame = named(new QFrame(center), "pnlPreview");
    previewFrame->setFixedSize(40, 40);
    previewFrame->setFrameShape(QFrame::Panel);
    previewFrame->setFrameShadow(QFrame::Sunken);
    m_preview = named(new QLabel(previewFrame), "imgPreview");
    m_preview->setGeometry(4, 4, 32, 32);
    m_preview->setAlignment(Qt::AlignCenter);
    centerLayout->addWidget(previewFrame, 0, 0, Qt::AlignCenter);

    auto *right = named(new QWidget(bottom), "pnlBottomRight");
    right->setFixedWidth(220);
    auto *ok = named(new QPushButton(QStringLiteral("OK"), right), "btnOK");
    ok->setGeometry(0, 16, 100, 27);
    ok->setDefault(true);
    auto *cancel = named(new QPushButton(app::Translate(QStringLiteral("Отмена")), right), "btnCancel");
    cancel->setGeometry(108, 16, 100, 27);

    bottomLayout->addWidget(left);
    bottomLayout->addWidget(center, 1);
    bottomLayout->addWidget(right);
    layout->addWidget(bottom);

    connect(enableAll, &QPushButton::clicked, this, &ToolbarSetupForm::EnableAll);
    connect(disableAll, &QPushButton::clicked, this, &ToolbarSetupForm::DisableAll);
    connect(ok, &QPushButton::clicked, this, &ToolbarSetupForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { itemClicked(m_list1, item); });
    connect(m_list2, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { itemClicked(m_list2, item); });
}

void ToolbarSetupForm::fillList(QListWidget *list, QToolBar *toolBar)
{
    list->clear();
    if (!toolBar)
        return;
    const QList<QAction *> actions = toolBar->actions();
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        auto *item = new QListWidgetItem(itemText(action), list);
        item->setData(kActionRole, QVariant::fromValue(action));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
}

void ToolbarSetupForm::loadCheckMarks()
{
    const app::IniFile settings(FIniFileName);
    for (QListWidget *list : {m_list1, m_list2}) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            const bool shown = IsShownBySettings(settings, itemAction(item)->objectName());
            item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void ToolbarSetupForm::selectFirst()
{
    QListWidget *list = m_list1->count() > 0 ? m_list1 : m_list2->count() > 0 ? m_list2 : nullptr;
    if (!list) {
        showPreview(nullptr);
        return;
    }
    list->setCurrentRow(0);
    showPreview(list->item(0));
}

void ToolbarSetupForm::itemClicked(QListWidget *list, QListWidgetItem *item)
{
    QListWidget *other = list == m_list1 ? m_list2 : m_list1;
    other->clearSelection();
    other->setCurrentItem(nullptr);
    showPreview(item);
}

void ToolbarSetupForm::showPreview(QListWidgetItem *item)
{
    m_preview->clear();
    const QAction *action = itemAction(item);
    if (!action)
        return;
    const QVariant index = action->property(app::kImageIndexProperty);
    // User tool buttons bring their own icon; designed ones refer to the shared image list.
    if (index.isValid()) {
        if (m_images.isValidIndex(index.toInt()))
            m_preview->setPixmap(m_images.icon(index.toInt()).pixmap(32, 32));
    } else if (!action->icon().isNull()) {
        m_preview->setPixmap(action->icon().pixmap(32, 32));
    }
}

QPixmap ToolbarSetupForm::previewPixmap() const
{
    return m_preview->pixmap();
}

void ToolbarSetupForm::setAllChecked(bool checked)
{
    for (QListWidget *list : {m_list1, m_list2})
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void ToolbarSetupForm::EnableAll()
{
    setAllChecked(true);
}

void ToolbarSetupForm::DisableAll()
{
    setAllChecked(false);
}

void ToolbarSetupForm::OkClick()
{
    app::IniFile settings(FIniFileName);
    try {
        for (QListWidget *list : {m_list1, m_list2}) {
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem *item = list->item(i);
                settings.writeInteger(QString::fromLatin1(kToolbarSection), itemAction(item)->objectName(),
                                      item->checkState() == Qt::Checked ? 1 : 0);
            }
        }
    } catch (const app::SettingsError &error) {
        app::Dialogs::error(this, error.message());
        return;
    }
    for (QToolBar *toolBar : {FToolBar1, FToolBar2})
        if (toolBar)
            ApplyToolbarSettings(toolBar, settings);
    accept();
}

ToolbarSetupForm *CreateToolbarSetup(QWidget *owner, const QString &iniFileName, QToolBar *toolBar1,
                                     QToolBar *toolBar2, const app::ImageList &images)
{
    return new ToolbarSetupForm(owner, iniFileName, toolBar1, toolBar2, images);
}

} // namespace toolbars
