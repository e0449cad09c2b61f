#pragma once

#include "InstallerEnvironment.h"
#include "UiText.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace installer {

class InstallerDialogs;

// The installer's one window: target folder, Morvex's language, the two shortcut options and the
// Install button. Closing it ends the installer.
class MainForm : public QDialog
{
    Q_OBJECT
public:
    MainForm(const InstallerEnvironment &environment, InstallerDialogs &dialogs, QWidget *parent = nullptr);

    // Finds an extractor and fills the language list from the archive. When the archive names no
    // language file it shows NoLanguages and returns false: the installer then ends unshown.
    bool Start();

    const TUiText &texts() const { return FText; }
    QString archiverPath() const { return FArchiverPath; }
    QString archiverKind() const { return FArchiverKind; }

    void BrowseButtonClick();
    void InstallButtonClick();
    void LanguageComboChange();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void BuildControls();
    void LoadTexts(int textLanguage);
    void ApplyTexts();
    bool FindArchiver();
    void FillLanguages();
    void SetControlsEnabled(bool enabled);

    InstallerEnvironment m_environment;
    InstallerDialogs &m_dialogs;
    bool m_installing = false;

    QString FArchivePath;
    QString FInstallerDir;
    QString FArchiverPath;
    QString FArchiverKind;
    TUiText FText;

    QLabel *BannerImage = nullptr;
    QLabel *IntroLabel = nullptr;
    QLabel *FolderLabel = nullptr;
    QLabel *LanguageLabel = nullptr;
    QLabel *StatusLabel = nullptr;
    QLineEdit *FolderEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QPushButton *InstallButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QComboBox *LanguageCombo = nullptr;
    QCheckBox *DesktopCheck = nullptr;
    QCheckBox *StartMenuCheck = nullptr;
};

} // namespace installer
