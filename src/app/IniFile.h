#pragma once

#include <QString>
#include <QStringList>

namespace app {

// An INI file with the profile semantics the program's files have always had: section and key
// names compared without regard to case, values without surrounding blanks, a missing file,
// section or key giving the default, and every write applied to the file at once.
//
// Each read parses the file afresh, so two objects (or another program) writing the same file
// see each other's changes. A write keeps the rest of the file as it was (comments, blank lines,
// key order, CR LF line ends, a byte-order mark) and replaces the file atomically: a crash or a
// full disk never leaves it truncated. Files this class creates are readable by their owner only,
// since settings files can hold a password.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // A missing or non-numeric value gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool sectionExists(const QString &section) const;
    bool keyExists(const QString &section, const QString &key) const;
    QStringList sectionKeys(const QString &section) const;

    // Each throws SettingsError("Unable to write to <path>") when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    // A value that is a secret (a password, even scrambled): the file becomes readable and
    // writable by its owner only, whatever mode it had.
    void writeSecretString(const QString &section, const QString &key, const QString &value);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

private:
    QString m_path;
};

} // namespace app
