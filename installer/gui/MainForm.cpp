#include "MainForm.h"

#include "ArchiveListing.h"
#include "InstallError.h"
#include "Installation.h"
#include "InstallerDialogs.h"
#include "Languages.h"
#include "ProcessRunner.h"
#include "TopBanner.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>

namespace installer {
namespace {

template <class T> T *place(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

MainForm::MainForm(const InstallerEnvironment &environment, InstallerDialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_environment(environment), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("MainForm"));
    FInstallerDir = environment.installerDir;
    FArchivePath = environment.archivePath();
    BuildControls();
    LoadTexts(environment.textLanguage);
}

void MainForm::BuildControls()
{
    // A fixed dialog frame with only the system menu and the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The designed outer size is 600 x 465; the window manager's frame adds about 16 x 39 to this.
    setFixedSize(584, 426);
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    BannerImage = place<QLabel>(this, "BannerImage", 24, 14, 540, 64);
    BannerImage->setScaledContents(true);
    BannerImage->setPixmap(TopBanner());
    IntroLabel = place<QLabel>(this, "IntroLabel", 24, 96, 540, 42);
    IntroLabel->setWordWrap(true);
    IntroLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FolderLabel = place<QLabel>(this, "FolderLabel", 24, 162, 260, 18);
    FolderEdit = place<QLineEdit>(this, "FolderEdit", 24, 186, 430, 24);
    FolderEdit->setText(m_environment.defaultTargetFolder());
    BrowseButton = place<QPushButton>(this, "BrowseButton", 470, 184, 94, 28);
    LanguageLabel = place<QLabel>(this, "LanguageLabel", 24, 234, 220, 18);
    LanguageCombo = place<QComboBox>(this, "LanguageCombo", 24, 256, 240, 25);
    LanguageCombo->setEditable(false);
    DesktopCheck = place<QCheckBox>(this, "DesktopCheck", 24, 304, 480, 22);
    DesktopCheck->setChecked(true);
    StartMenuCheck = place<QCheckBox>(this, "StartMenuCheck", 24, 338, 480, 22);
    StartMenuCheck->setChecked(true);
    StatusLabel = place<QLabel>(this, "StatusLabel", 24, 386, 320, 22);
    InstallButton = place<QPushButton>(this, "InstallButton", 374, 382, 90, 30);
    InstallButton->setDefault(true);
    CancelButton = place<QPushButton>(this, "CancelButton", 474, 382, 90, 30);

    connect(BrowseButton, &QPushButton::clicked, this, &MainForm::BrowseButtonClick);
    connect(InstallButton, &QPushButton::clicked, this, &MainForm::InstallButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &MainForm::close);
    connect(LanguageCombo, &QComboBox::currentIndexChanged, this, &MainForm::LanguageComboChange);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(300, 232));
}

void MainForm::LoadTexts(int textLanguage)
{
    FText = LoadUiText(textLanguage);
    ApplyTexts();
}

void MainForm::ApplyTexts()
{
    setWindowTitle(FText.Caption);
    IntroLabel->setText(FText.Intro);
    FolderLabel->setText(FText.FolderLabel);
    BrowseButton->setText(FText.Browse);
    LanguageLabel->setText(LanguageLabelText());
    DesktopCheck->setText(FText.DesktopShortcut);
    StartMenuCheck->setText(FText.StartMenuShortcut);
    InstallButton->setText(FText.Install);
    CancelButton->setText(FText.Cancel);
}

bool MainForm::FindArchiver()
{
    const std::optional<Extractor> found =
        FindExtractor(FInstallerDir, m_environment.systemExtractors, FArchivePath);
    FArchiverPath = found ? found->path : QString();
    FArchiverKind = found ? found->kind : QString();
    return found.has_value();
}

bool MainForm::Start()
{
    try {
        if (FindArchiver()) {
            FillLanguages();
        } else {
            const QSignalBlocker quiet(LanguageCombo);
            LanguageCombo->clear();
            LanguageCombo->addItem(LanguageDisplayName(0));
            LanguageCombo->setCurrentIndex(0);
        }
    } catch (const InstallError &error) {
        m_dialogs.showError(this, FText.Caption, error.message());
        return false;
    }
    return true;
}

void MainForm::FillLanguages()
{
    // Selecting entries here is not the user's choice: the installer's texts stay as they are.
    const QSignalBlocker quiet(LanguageCombo);
    LanguageCombo->clear();
    const Extractor extractor{FArchiverPath, FArchiverKind};
    // The exit code of the listing is not looked at: what it printed decides.
    const ProcessResult listing =
        RunCaptured(FArchiverPath, ListArguments(extractor, FArchivePath), FInstallerDir);
    // Each entry carries its file's name as listed: on a case-sensitive disk "LANG_DE.TXT" is not
    // "lang_de.txt".
    for (const ListedLanguage &language : LanguagesFromListing(listing.output))
        LanguageCombo->addItem(language.displayName, language.fileName);
    if (LanguageCombo->count() == 0)
        throw InstallError(FText.NoLanguages);
    const int own =
        LanguageCombo->findText(LanguageDisplayName(m_environment.textLanguage), Qt::MatchFixedString);
    LanguageCombo->setCurrentIndex(own >= 0 ? own : 0);
}

void MainForm::LanguageComboChange()
{
    LoadTexts(DisplayNameToTextLanguage(LanguageCombo->currentText()));
}

void MainForm::BrowseButtonClick()
{
    const QString folder = m_dialogs.chooseFolder(this, FText.SelectFolder, FolderEdit->text());
    if (!folder.isEmpty())
        FolderEdit->setText(folder);
}

void MainForm::SetControlsEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{InstallButton, CancelButton, BrowseButton,
                                                             LanguageCombo, DesktopCheck, StartMenuCheck})
        control->setEnabled(enabled);
}

void MainForm::InstallButtonClick()
{
    if (m_installing)
        return;
    StatusLabel->clear();
    if (!QFileInfo(FArchivePath).isFile()) {
        m_dialogs.showError(this, FText.Caption, FText.ArchiveMissing);
        return;
    }
    if (!FindArchiver()) {
        // The packaged archive is a 7-Zip archive, which no UnRAR opens: name what to install.
        m_dialogs.showError(this, FText.Caption,
                            IsSevenZipArchive(FArchivePath) ? FText.NoSevenZip : FText.NoArchiver);
        return;
    }

    InstallRequest request;
    request.installerDir = FInstallerDir;
    request.archivePath = FArchivePath;
    request.extractor = Extractor{FArchiverPath, FArchiverKind};
    request.folderText = FolderEdit->text();
    request.languageFile = LanguageCombo->currentData().toString();
    if (request.languageFile.isEmpty())
        request.languageFile = DisplayNameToFileName(LanguageCombo->currentText());
    request.desktopShortcut = DesktopCheck->isChecked();
    request.startMenuShortcut = StartMenuCheck->isChecked();
    request.desktopFolder = m_environment.desktopFolder;
    request.applicationsMenuFolder = m_environment.applicationsMenuFolder();

    bool failed = false;
    QString failure;
    {
        m_installing = true;
        SetControlsEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([this] {
            m_installing = false;
            SetControlsEnabled(true);
            QApplication::restoreOverrideCursor();
        });
        StatusLabel->setText(FText.Installing);
        // Once, so the disabled controls and the status show; the extractor then runs without
        // the window reacting.
        QCoreApplication::processEvents();
        try {
            RunInstallSteps(request, FText.InstallError);
        } catch (const InstallError &error) {
            failed = true;
            failure = error.message();
        } catch (const std::exception &error) {
            failed = true;
            failure = QString::fromLocal8Bit(error.what());
        }
    }

    if (failed) {
        m_dialogs.showError(this, FText.Caption, FText.InstallError + QLatin1Char('\n') + failure);
        return;
    }
    StatusLabel->setText(FText.Done);
    m_dialogs.showInformation(this, FText.Caption, FText.Done);
    accept();
}

void MainForm::closeEvent(QCloseEvent *event)
{
    if (m_installing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MainForm::reject()
{
    if (!m_installing)
        QDialog::reject();
}

} // namespace installer
