#include "support/TemporaryProgramFolder.h"

#include "app/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace testsupport {

TemporaryProgramFolder::TemporaryProgramFolder()
{
    app::AppPaths::overrideExecutablePath(m_dir.filePath(QStringLiteral("Morvex")));
}

TemporaryProgramFolder::~TemporaryProgramFolder()
{
    app::AppPaths::overrideExecutablePath(QString());
}

QString TemporaryProgramFolder::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return path;
}

void TemporaryProgramFolder::copyBuiltLanguageFiles() const
{
    const QDir bin(qEnvironmentVariable("MORVEX_BINARY_DIR") + QStringLiteral("/bin"));
    const QStringList files = bin.entryList({QStringLiteral("lang_*.txt")}, QDir::Files);
    for (const QString &name : files)
        QFile::copy(bin.filePath(name), m_dir.filePath(name));
}

} // namespace testsupport
