#include "search/DiskScriptSearchFiles.h"

#include <QFile>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace search {

namespace {

constexpr char separator = '/';

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Works on the encoded (byte) form of the paths: readdir gives bytes, and ".sql" is ASCII, so the
// test on bytes equals the test on the decoded path.
void collect(const QByteArray &folder, QList<QByteArray> &files, const std::function<bool()> &cancelled)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const bool endsWithSeparator = folder.endsWith(separator);
    while (const dirent *entry = ::readdir(dir)) {
        if (cancelled && cancelled())
            break;
        if (isDotOrDotDot(entry->d_name))
            continue;
        QByteArray path = folder;
        if (!endsWithSeparator)
            path += separator;
        path += entry->d_name;

        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (!isFolder && !isFile) {
            // Links and file systems that do not report the type. A link to a folder is not
            // followed (see the header); a dangling link stays in the list so that the search
            // reports the file it cannot read. Pipes and devices are never scripts: reading them
            // could block.
            struct stat info
            {
            };
            if (::lstat(path.constData(), &info) != 0)
                continue;
            if (S_ISLNK(info.st_mode)) {
                struct stat target
                {
                };
                isFile = ::stat(path.constData(), &target) != 0 || S_ISREG(target.st_mode);
            } else {
                isFolder = S_ISDIR(info.st_mode);
                isFile = S_ISREG(info.st_mode);
            }
        }
        if (isFolder)
            collect(path, files, cancelled);
        else if (isFile && path.contains(".sql"))
            files.append(path);
    }
    ::closedir(dir);
}

} // namespace

QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char(separator)))
        return folder + name;
    return folder + QLatin1Char(separator) + name;
}

void CollectSqlFiles(const QString &folder, QList<QByteArray> &files, const std::function<bool()> &cancelled)
{
    if (folder.isEmpty())
        return;
    collect(QFile::encodeName(folder), files, cancelled);
}

QString RelativeScriptName(const QString &folder, const QByteArray &fullPath)
{
    // The walk started from these very bytes of the folder.
    const QByteArray root = QFile::encodeName(folder);
    const qsizetype skip = root.size() + (root.endsWith(separator) ? 0 : 1);
    if (!fullPath.startsWith(root) || skip > fullPath.size())
        return QFile::decodeName(fullPath);
    return QFile::decodeName(fullPath.mid(skip));
}

} // namespace search
