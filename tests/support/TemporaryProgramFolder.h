#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Moves the program's folder (settings, profiles, language files) to a fresh temporary folder for
// the lifetime of the object, with a stand-in executable path "<folder>/Morvex".
class TemporaryProgramFolder
{
public:
    TemporaryProgramFolder();
    ~TemporaryProgramFolder();
    TemporaryProgramFolder(const TemporaryProgramFolder &) = delete;
    TemporaryProgramFolder &operator=(const TemporaryProgramFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Writes a file into the folder (UTF-8 bytes as given) and returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    // Copies the built language files (lang_*.txt beside the real executable) into the folder.
    void copyBuiltLanguageFiles() const;

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
