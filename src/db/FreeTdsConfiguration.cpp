#include "db/FreeTdsConfiguration.h"

#include "app/Translation.h"
#include "db/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace db {

namespace {

// FreeTDS reads a value up to ";" or "#" and a line of at most 255 characters, so every value is
// checked before it is written.
bool fitsConfiguration(const QString &value, const QRegularExpression &allowed)
{
    return !value.isEmpty() && value.size() < 200 && allowed.match(value).hasMatch();
}

// Written beside and renamed over the old file, so that a driver reading it on another thread sees
// the old or the new text, never half of one. Not synced to disk: the file lives only as long as
// the process, and a login waiting for the disk would be slower for nothing.
void replace(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
        !out.flush() ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        throw ConnectionError(
            app::Translate(QStringLiteral("Не удаётся записать настройки драйвера FreeTDS %1")).arg(path));
}

struct State
{
    QMutex mutex;
    std::unique_ptr<QTemporaryDir> dir;
    QMap<int, QByteArray> sections;
    int next = 1;
    bool prepared = false; // FREETDSCONF names the file, set before any other thread existed
    QString preparationFailure; // why prepare() failed
    bool closed = false;   // the program is ending: the folder is gone, nothing is written any more

    QString folder()
    {
        if (!dir) {
            dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/morvex-tds-XXXXXX"));
            static const QRegularExpression safePath(QStringLiteral(R"(^[^;#\s]+$)"));
            if (!dir->isValid() || !fitsConfiguration(dir->path(), safePath))
                throw ConnectionError(
                    app::Translate(QStringLiteral("Не удаётся создать настройки драйвера FreeTDS в папке %1"))
                        .arg(QDir::tempPath()));
        }
        return dir->path();
    }

    QString file() { return folder() + QStringLiteral("/freetds.conf"); }

    void write()
    {
        if (closed)
            return;
        QByteArray text;
        for (const QByteArray &section : std::as_const(sections))
            text += section;
        replace(file(), text);
    }
};

State &state()
{
    // Never destroyed: a login that the user abandoned may end, and remove its section, after the
    // program's static objects are gone (the user quit meanwhile).
    static State *const instance = new State;
    return *instance;
}

// Removes the folder when the program ends, under the state's lock, and marks the state closed
// for the sections of logins still running then.
struct FolderRemoval
{
    ~FolderRemoval()
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        s.closed = true;
        s.dir.reset();
    }
};
FolderRemoval folderRemoval;

} // namespace

FreeTdsConfiguration::Section::~Section()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const int id = m_name.mid(QStringLiteral("morvex").size()).toInt();
    s.sections.remove(id);
    try {
        s.write();
    } catch (const ConnectionError &) {
        // A section left behind names a loopback port, nothing secret, and no later connection
        // uses its name again.
    }
}

void FreeTdsConfiguration::prepare()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    try {
        s.write();
    } catch (const ConnectionError &error) {
        s.preparationFailure = error.message();
        throw;
    }
    const QByteArray path = QFile::encodeName(s.file());
    if (qgetenv("FREETDSCONF") != path)
        qputenv("FREETDSCONF", path);
    s.prepared = true;
}

QString FreeTdsConfiguration::filePath()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.file();
}

std::unique_ptr<FreeTdsConfiguration::Section> FreeTdsConfiguration::addChannel(quint16 port)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Without FREETDSCONF the driver would read the system's configuration and could reach the
    // server past the channel; setting it now, from the login's thread, would race with every
    // other thread that reads the environment. The login fails instead.
    if (!s.prepared || s.closed)
        throw ConnectionError(s.preparationFailure.isEmpty()
                                  ? app::Translate(QStringLiteral(
                                        "Настройки драйвера FreeTDS не были подготовлены при запуске программы"))
                                  : s.preparationFailure);
    const int id = s.next++;
    const QString name = QStringLiteral("morvex%1").arg(id);
    const QString text =
        QStringLiteral("[%1]\n\thost = 127.0.0.1\n\tport = %2\n\tencryption = off\n").arg(name).arg(port);
    s.sections.insert(id, QFile::encodeName(text));
    try {
        s.write();
    } catch (const ConnectionError &) {
        s.sections.remove(id);
        throw;
    }
    return std::unique_ptr<Section>(new Section(name));
}

} // namespace db
