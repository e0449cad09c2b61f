#pragma once

#include "app/Translation.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace toolbars {

// "Выбор системной иконки": browse the icons of one library (a context of the desktop's icon
// theme) and pick one; SelectedSpec is its system icon reference. Only icons the theme has are listed,
// each under its index in the library, so a reference names the same icon under every theme.
class SystemIconPickerForm : public QDialog
{
    Q_OBJECT

public:
    // `translate` may be empty: the texts are then shown as they are.
    SystemIconPickerForm(QWidget *owner, const QString &currentIcon, app::TTranslateFunc translate);

    QString SelectedSpec() const { return FSelectedSpec; }
    QPixmap previewPixmap() const;

    void FillIcons();
    void OkClick();
    void ItemDoubleClicked();

private:
    QString text(const QString &source) const;
    QString library() const;
    void selectionChanged();
    void preselect(const QString &currentIcon);

    app::TTranslateFunc FTranslate;
    QString FSelectedSpec;

    QComboBox *cbLibrary = nullptr;
    QPushButton *btnRefresh = nullptr;
    QLabel *imgPreview = nullptr;
    QListWidget *lvIcons = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

struct PickedIcon
{
    bool ok = false;
    QString spec;
};

SystemIconPickerForm *CreatePicker(QWidget *owner, const QString &currentIcon, app::TTranslateFunc translate);
// Shows the picker modally (through Dialogs::exec); the reference of the icon picked with OK.
PickedIcon PickSystemIcon(QWidget *owner, const QString &currentIcon, app::TTranslateFunc translate);

} // namespace toolbars
