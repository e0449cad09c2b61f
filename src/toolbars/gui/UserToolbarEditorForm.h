#pragma once

#include "toolbars/UserToolSettings.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace toolbars {

// "Пользовательские кнопки": add, change, delete and reorder the user tools. Works on a copy of
// the definitions; only OK writes them back, as one replace of the settings file. The controls
// carry their design names as object names.
class UserToolbarEditorForm : public QDialog
{
    Q_OBJECT

public:
    UserToolbarEditorForm(QWidget *owner, const QString &iniFileName);

    const QList<TUserToolItem> &items() const { return FItems; }
    QPixmap previewPixmap() const;

    void AddClick();
    void DeleteClick();
    void MoveUpClick();
    void MoveDownClick();
    void BrowseIconClick();
    void BrowseSQLClick();
    void SystemIconClick();
    void OkClick();

private:
    void buildControls();
    void loadItems();
    QString listLine(const TUserToolItem &item) const;
    void fillList();
    void showSelected();
    void writeBack();
    void controlChanged();
    void refreshPreview();
    void updateButtons();
    void select(int index);
    int selectedIndex() const;

    QString FIniFileName;
    QList<TUserToolItem> FItems;
    bool FLoading = false;

    QListWidget *lbTools = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnMoveDown = nullptr;
    QPushButton *btnMoveUp = nullptr;
    QLineEdit *edHint = nullptr;
    QLineEdit *edIcon = nullptr;
    QPushButton *btnBrowseIcon = nullptr;
    QPushButton *btnSystemIcon = nullptr;
    QLineEdit *edSQL = nullptr;
    QPushButton *btnBrowseSQL = nullptr;
    QComboBox *cbMode = nullptr;
    QCheckBox *chkVisible = nullptr;
    QLabel *imgIconPreview = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The editor for the main settings file at `iniFileName`, its items loaded and the first shown.
UserToolbarEditorForm *CreateEditor(QWidget *owner, const QString &iniFileName);

} // namespace toolbars
