#include "app/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace app {

namespace {

const QString kService = QStringLiteral("Morvex");
// Long enough for a store that is running, short enough not to be noticed where none is.
constexpr int kAnswerMilliseconds = 3000;

// Runs a job and waits for its answer for a short time. A job that does not answer in time is
// left to finish (and delete itself) on its own.
bool runJob(QKeychain::Job *job)
{
    if (!QCoreApplication::instance()) {
        delete job;
        return false;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    bool succeeded = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        succeeded = done->error() == QKeychain::NoError;
        loop.quit();
    });
    QTimer::singleShot(kAnswerMilliseconds, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished && succeeded;
}

} // namespace

bool KeychainSecretStore::write(const QString &account, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(account);
    job->setTextData(secret);
    return runJob(job);
}

std::optional<QString> KeychainSecretStore::read(const QString &account)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(account);
    QString secret;
    // The guard disconnects the handler when this call returns, even if the job answers later.
    QObject guard;
    QObject::connect(job, &QKeychain::Job::finished, &guard, [&secret](QKeychain::Job *done) {
        if (done->error() == QKeychain::NoError)
            secret = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
    });
    if (!runJob(job))
        return std::nullopt;
    return secret;
}

void KeychainSecretStore::remove(const QString &account)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(account);
    runJob(job);
}

} // namespace app
