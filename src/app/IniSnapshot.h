#pragma once

#include "app/AtomicFile.h"
#include "app/IniDocument.h"

#include <QString>

namespace app {

// An INI file read once into a document, for readers of many keys (IniFile parses the file anew
// for every key) and for writers of many keys that must land together: one read-modify-write and
// one atomic replace. A missing or unreadable file reads as empty.
IniDocument ReadIniSnapshot(const QString &path);
// For a write: throws SettingsError("Unable to write to <path>") when the file exists but cannot
// be read, so that it is never replaced by one holding only the new keys.
IniDocument ReadIniSnapshotForWriting(const QString &path);
// Replaces the file with the document atomically; throws SettingsError when it cannot be written,
// leaving the file as it was. A document that holds a secret makes the file its owner's alone.
void StoreIniSnapshot(const QString &path, const IniDocument &document,
                      FileSecrecy secrecy = FileSecrecy::Plain);

} // namespace app
