#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolBar;

namespace app {
class ImageList;
}

namespace toolbars {

// "Настройка тулбара": which buttons of the two toolbars are shown. The check marks are loaded from
// section TOOLBAR of the settings file and written back, then applied, only on OK; Отмена and the
// close box change nothing. Both lists show every button that is not a separator, the user tool
// buttons of the second toolbar included (stored under their tool identifiers).
class ToolbarSetupForm : public QDialog
{
    Q_OBJECT

public:
    ToolbarSetupForm(QWidget *owner, const QString &iniFileName, QToolBar *toolBar1, QToolBar *toolBar2,
                     const app::ImageList &images);

    QListWidget *list1() const { return m_list1; }
    QListWidget *list2() const { return m_list2; }
    // The image shown in the preview; null when there is none.
    QPixmap previewPixmap() const;

    void EnableAll();
    void DisableAll();
    // Writes the check marks, applies them to the toolbars and closes with OK. A settings file that
    // cannot be written leaves the dialog open and the toolbars as they were.
    void OkClick();

private:
    void buildControls();
    void fillList(QListWidget *list, QToolBar *toolBar);
    void loadCheckMarks();
    void selectFirst();
    void showPreview(QListWidgetItem *item);
    void itemClicked(QListWidget *list, QListWidgetItem *item);
    void setAllChecked(bool checked);

    QString FIniFileName;
    QToolBar *FToolBar1;
    QToolBar *FToolBar2;
    const app::ImageList &m_images;
    QListWidget *m_list1 = nullptr;
    QListWidget *m_list2 = nullptr;
    QLabel *m_preview = nullptr;
};

// Creates the dialog (the caller shows and destroys it).
ToolbarSetupForm *CreateToolbarSetup(QWidget *owner, const QString &iniFileName, QToolBar *toolBar1,
                                     QToolBar *toolBar2, const app::ImageList &images);

} // namespace toolbars
