#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace db {

// The program's own FreeTDS configuration file, to which it points the driver through FREETDSCONF
// (the system's freetds.conf is never touched). The driver never connects to a server itself: each
// login gets a section of its own that points it at the program's encrypted channel on loopback,
// with the driver's own encryption off, for the time it logs in. The file holds no secret: the
// credentials stay in the connection string.
class FreeTdsConfiguration
{
public:
    // A section of the file; removed from it when destroyed.
    class Section
    {
    public:
        ~Section();
        Section(const Section &) = delete;
        Section &operator=(const Section &) = delete;
        // The name to pass as SERVERNAME.
        QString name() const { return m_name; }

    private:
        friend class FreeTdsConfiguration;
        explicit Section(const QString &name) : m_name(name) {}
        QString m_name;
    };

    // Adds a section for the channel listening on that loopback port. Throws ConnectionError when
    // the file cannot be written, or when prepare() did not succeed (the driver would otherwise
    // read another configuration).
    static std::unique_ptr<Section> addChannel(quint16 port);
    // Where the file lives; FREETDSCONF names it once the first section was added, or prepare()
    // ran.
    static QString filePath();

    // Writes the (empty) file and points FREETDSCONF at it. Called once at start-up, before any
    // other thread exists: changing the environment while another thread reads it is not safe, and
    // logins run on worker threads. Throws ConnectionError when the file cannot be written; every
    // login then fails with that reason (fail closed), as none may set the environment later.
    // The file's folder is removed when the program ends.
    static void prepare();
};

} // namespace db
