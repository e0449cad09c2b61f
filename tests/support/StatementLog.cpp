#include "support/StatementLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

namespace testsupport::tds {

namespace {

bool carriesStatement(const TdsRequest &request)
{
    // BEGIN/COMMIT of the transaction manager are spelled by the server itself, not sent as text.
    if (request.transaction)
        return false;
    if (request.rpc) {
        const QString procedure = request.procedure.toLower();
        // sp_execute runs a text that arrived with sp_prepare or sp_prepexec and was kept then; a
        // handle the server does not know leaves only a made-up placeholder. Any other procedure
        // is called by name, and its name alone is no statement.
        if (procedure != QLatin1String("sp_executesql") && procedure != QLatin1String("sp_prepexec") &&
            procedure != QLatin1String("sp_prepare"))
            return false;
    }
    return !request.sql.trimmed().isEmpty();
}

} // namespace

StatementLog::StatementLog(const QString &folder) : m_folder(folder) {}

StatementLog *StatementLog::fromEnvironment()
{
    static StatementLog *const log = [] {
        const QString folder = qEnvironmentVariable("MORVEX_STATEMENT_LOG");
        return folder.isEmpty() ? nullptr : new StatementLog(folder);
    }();
    return log;
}

void StatementLog::recordInEnvironment(const TdsRequest &request)
{
    if (StatementLog *log = fromEnvironment())
        log->record(request);
}

void StatementLog::record(const TdsRequest &request)
{
    if (carriesStatement(request))
        write(request.sql);
}

QString StatementLog::filePath(const QString &sql) const
{
    const QByteArray hash = QCryptographicHash::hash(sql.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(hash) + QStringLiteral(".sql"));
}

void StatementLog::write(const QString &sql)
{
    std::lock_guard lock(m_mutex);
    if (m_written.contains(sql))
        return;
    const QString path = filePath(sql);
    // Another test process may have written the same text already; its file is complete.
    if (QFileInfo::exists(path)) {
        m_written.insert(sql);
        return;
    }
    QSaveFile file(path);
    const bool saved = QDir().mkpath(m_folder) && file.open(QIODevice::WriteOnly) &&
                       file.write(sql.toUtf8()) >= 0 && file.commit();
    if (!saved) {
        // Not fatal for the test that sent the text, but a missing file would let the parse check
        // pass unseen, so say so once.
        if (!m_warned)
            qWarning("statement log: cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
        m_warned = true;
        return;
    }
    m_written.insert(sql);
}

} // namespace testsupport::tds
