#pragma once

#include <QString>

namespace installer {

// The installer's own texts in one language.
struct TUiText
{
    QString Caption;
    QString Intro;
    QString FolderLabel;
    QString Browse;
    QString DesktopShortcut;
    QString StartMenuShortcut;
    QString Install;
    QString Cancel;
    QString Installing;
    QString Done;
    QString ArchiveMissing;
    QString NoArchiver;
    QString NoLanguages;
    QString InstallError;
    QString SelectFolder;
    // Error: no 7-Zip for an archive that only 7-Zip opens (the packaged one).
    QString NoSevenZip;
};

// The texts of a text language (see Languages.h); English for an index outside the table.
TUiText LoadUiText(int textLanguage);

// The label above the language list reads the same in every language.
QString LanguageLabelText();

} // namespace installer
