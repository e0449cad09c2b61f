#include "app/gui/FormTranslation.h"

#include "app/InterfaceLanguage.h"
#include "app/Translation.h"
#include "app/gui/ColumnTitles.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace app {

namespace {

using Getter = std::function<QString()>;
using Setter = std::function<void(const QString &)>;
using Visitor = std::function<void(const QString &key, const Getter &, const Setter &)>;

bool isDesignComponent(const QObject *object)
{
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

QString indexed(const QString &prefix, int index)
{
    return prefix + QString::number(index);
}

void visitIndexed(const QString &base, const QString &prefix, int count, const std::function<QString(int)> &get,
                  const std::function<void(int, const QString &)> &set, const Visitor &visit)
{
    for (int i = 0; i < count; ++i)
        visit(base + indexed(prefix, i), [=] { return get(i); }, [=](const QString &text) { set(i, text); });
}

void visitHint(const QString &base, QWidget *widget, const Visitor &visit)
{
    visit(base + QStringLiteral("Hint"), [widget] { return widget->toolTip(); },
          [widget](const QString &text) { widget->setToolTip(text); });
}

void visitWidget(const QString &base, QWidget *widget, const Visitor &visit)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        auto *toolButton = qobject_cast<QToolButton *>(widget);
        // A tool button that shows an action takes its texts from the action.
        if (toolButton && toolButton->defaultAction())
            return;
        visit(base + QStringLiteral("Caption"), [button] { return button->text(); },
              [button](const QString &text) { button->setText(text); });
        visitHint(base, widget, visit);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        visit(base + QStringLiteral("Caption"), [label] { return label->text(); },
              [label](const QString &text) { label->setText(text); });
        visitHint(base, widget, visit);
        return;
    }
    if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        visit(base + QStringLiteral("Caption"), [group] { return group->title(); },
              [group](const QString &text) { group->setTitle(text); });
        visitHint(base, widget, visit);
        return;
    }
    if (auto *menu = qobject_cast<QMenu *>(widget)) {
        visit(base + QStringLiteral("Caption"), [menu] { return menu->title(); },
              [menu](const QString &text) { menu->setTitle(text); });
        QAction *action = menu->menuAction();
        visit(base + QStringLiteral("Hint"), [action] { return action->toolTip(); },
              [action](const QString &text) { action->setToolTip(text); });
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        visit(base + QStringLiteral("Text"), [edit] { return edit->text(); },
              [edit](const QString &text) { edit->setText(text); });
        visitHint(base, widget, visit);
        return;
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (combo->isEditable()) {
            visit(base + QStringLiteral("Text"), [combo] { return combo->currentText(); },
                  [combo](const QString &text) { combo->setEditText(text); });
        }
        visitIndexed(
            base, QStringLiteral("Items."), combo->count(), [combo](int i) { return combo->itemText(i); },
            [combo](int i, const QString &text) { combo->setItemText(i, text); }, visit);
        visitHint(base, widget, visit);
        return;
    }
    if (auto *list = qobject_cast<QListWidget *>(widget)) {
        visitIndexed(
            base, QStringLiteral("Items."), list->count(), [list](int i) { return list->item(i)->text(); },
            [list](int i, const QString &text) { list->item(i)->setText(text); }, visit);
        visitHint(base, widget, visit);
        return;
    }
    if (auto *statusBar = qobject_cast<QStatusBar *>(widget)) {
        const QList<QLabel *> panels = statusBar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        visitIndexed(
            base, QStringLiteral("Panel."), int(panels.size()), [panels](int i) { return panels[i]->text(); },
            [panels](int i, const QString &text) { panels[i]->setText(text); }, visit);
        visitHint(base, widget, visit);
        return;
    }
    if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
        QTreeWidgetItem *header = tree->headerItem();
        visitIndexed(
            base, QStringLiteral("Column."), tree->columnCount(), [header](int i) { return header->text(i); },
            [header](int i, const QString &text) { header->setText(i, text); }, visit);
        visitHint(base, widget, visit);
        return;
    }
    if (auto *table = qobject_cast<QTableWidget *>(widget)) {
        visitIndexed(
            base, QStringLiteral("Col."), table->columnCount(),
            [table](int i) { return table->horizontalHeaderItem(i) ? table->horizontalHeaderItem(i)->text() : QString(); },
            [table](int i, const QString &text) {
                if (table->horizontalHeaderItem(i))
                    table->horizontalHeaderItem(i)->setText(text);
            },
            visit);
        visitHint(base, widget, visit);
        return;
    }
    if (auto *view = qobject_cast<QTableView *>(widget)) {
        if (QAbstractItemModel *model = view->model()) {
            visitIndexed(
                base, QStringLiteral("DBCol."), model->columnCount(),
                [model](int i) { return model->headerData(i, Qt::Horizontal).toString(); },
                [model](int i, const QString &text) { model->setHeaderData(i, Qt::Horizontal, text); }, visit);
        }
        visitHint(base, widget, visit);
        return;
    }
    visitHint(base, widget, visit);
}

void visitAction(const QString &base, QAction *action, const Visitor &visit)
{
    // A separator has no text; one given a text is drawn with it.
    if (action->isSeparator())
        return;
    visit(base + QStringLiteral("Caption"), [action] { return action->text(); },
          [action](const QString &text) { action->setText(text); });
    visit(base + QStringLiteral("Hint"), [action] { return action->toolTip(); },
          [action](const QString &text) { action->setToolTip(text); });
}

void visitComponents(QObject *parent, const QString &formName, const Visitor &visit)
{
    const QObjectList children = parent->children();
    for (QObject *component : children) {
        auto *widget = qobject_cast<QWidget *>(component);
        // Other windows inside this one (dialogs) translate themselves, with everything inside
        // them: their components share names with this window's ("Button3"). Menus are popup
        // windows that belong to this one.
        if (widget && widget->isWindow() && !qobject_cast<QMenu *>(widget))
            continue;
        if (isDesignComponent(component)) {
            const QString base = formName + QLatin1Char('.') + component->objectName() + QLatin1Char('.');
            if (auto *action = qobject_cast<QAction *>(component)) {
                visitAction(base, action, visit);
            } else if (widget &&
                       // Status bar panels are translated as part of their status bar.
                       !(qobject_cast<QLabel *>(widget) &&
                         qobject_cast<QStatusBar *>(widget->parentWidget()))) {
                visitWidget(base, widget, visit);
            }
        }
        visitComponents(component, formName, visit);
    }
}

// Walks the texts of the window in a fixed order: the window, then its components depth first.
void visitForm(QWidget *form, const Visitor &visit)
{
    const QString formName =
        form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className()) : form->objectName();
    visit(formName + QStringLiteral(".Caption"), [form] { return form->windowTitle(); },
          [form](const QString &text) { form->setWindowTitle(text); });
    visitComponents(form, formName, visit);
}

} // namespace

RecordedTexts &recordedTexts()
{
    static RecordedTexts texts;
    return texts;
}

void CaptureFormTexts(QWidget *form)
{
    RecordedTexts &recorded = recordedTexts();
    visitForm(form, [&recorded](const QString &key, const Getter &get, const Setter &) {
        if (!recorded.contains(key))
            recorded.insert(key, get());
    });
    // A window kept after it closes (the login dialog of "Сменить сервер", the find dialog) is
    // shown again in the language chosen meanwhile.
    static const char *const following = "followsLanguageChanges";
    if (!form->property(following).toBool()) {
        form->setProperty(following, true);
        QObject::connect(&languageChanges(), &LanguageChanges::changed, form,
                         [form] { ApplyFormTranslation(form); });
    }
}

void ApplyFormTranslation(QWidget *form)
{
    const RecordedTexts &recorded = recordedTexts();
    visitForm(form, [&recorded](const QString &key, const Getter &, const Setter &set) {
        // A text the design leaves empty (a status panel, a typed path, the version line) or one
        // that came after the capture (the database names of a list) is the program's or the
        // user's: a language change keeps it rather than blanking it.
        const auto found = recorded.constFind(key);
        if (found != recorded.constEnd() && !found.value().isEmpty())
            set(Translate(found.value()));
    });
    // The grids' titles are now in the new language, and may be longer than their columns.
    FitColumnTitlesAfterTranslation(form);
}

} // namespace app
