#pragma once

#include "db/OledbConnectionString.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace db {

// The program's own FreeTDS configuration file, to which it points the driver through FREETDSCONF
// (the system's freetds.conf is never touched). The FreeTDS 1.3 ODBC driver takes the certificate
// checks ("ca file", "check certificate hostname") only from such a file, so each connection that
// verifies its server gets a section of its own for the time it logs in. The file holds no secret:
// the credentials stay in the connection string.
class FreeTdsConfiguration
{
public:
    struct Settings
    {
        ServerAddress address;
        // The certificate authorities the driver trusts, PEM; empty: the system's.
        QByteArray authorities;
        bool checkHostName = true;
    };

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

    // Adds a section requiring encryption with the given checks. Throws ConnectionError when the
    // server's name cannot be written into the file or the file cannot be written.
    static std::unique_ptr<Section> add(const Settings &settings);
    // Where the file lives; FREETDSCONF names it once the first section was added, or prepare()
    // ran.
    static QString filePath();

    // Writes the (empty) file and points FREETDSCONF at it. Called once at start-up, before any
    // other thread exists: changing the environment while another thread reads it is not safe, and
    // logins run on worker threads. Throws ConnectionError when the file cannot be written; the
    // first verified login then tries again and reports it.
    static void prepare();
};

} // namespace db
