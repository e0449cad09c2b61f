#include "app/IniFile.h"

#include "app/IniSnapshot.h"

namespace app {

namespace {

IniDocument load(const QString &path)
{
    return ReadIniSnapshot(path);
}

IniDocument loadForWriting(const QString &path)
{
    return ReadIniSnapshotForWriting(path);
}

void store(const QString &path, const IniDocument &document, FileSecrecy secrecy = FileSecrecy::Plain)
{
    StoreIniSnapshot(path, document, secrecy);
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return load(m_path).value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> text = load(m_path).value(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    const int value = text->toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::sectionExists(const QString &section) const
{
    return load(m_path).hasSection(section);
}

bool IniFile::keyExists(const QString &section, const QString &key) const
{
    return load(m_path).value(section, key).has_value();
}

QStringList IniFile::sectionKeys(const QString &section) const
{
    return load(m_path).keys(section);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    IniDocument document = loadForWriting(m_path);
    document.setValue(section, key, value);
    store(m_path, document);
}

void IniFile::writeSecretString(const QString &section, const QString &key, const QString &value)
{
    IniDocument document = loadForWriting(m_path);
    document.setValue(section, key, value);
    store(m_path, document, FileSecrecy::HoldsSecret);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::eraseSection(const QString &section)
{
    IniDocument document = loadForWriting(m_path);
    if (document.removeSection(section))
        store(m_path, document);
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    IniDocument document = loadForWriting(m_path);
    if (document.removeKey(section, key))
        store(m_path, document);
}

} // namespace app
