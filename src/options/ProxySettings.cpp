/*
 * Loads the proxy options and keeps the proxy password in the system keyring. Reading, writing and
 * deleting the password go through RunJob, which makes an asynchronous keyring job a blocking call
 * with a time limit. The job's error afterwards tells a missing entry from other failures.
 */
#include "options/ProxySettings.h"

#include "base/OptionDefaults.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString kKeyringService = QStringLiteral("Orvanta");
const QString kKeyringKey = QStringLiteral("ProxyPassword");
// A keyring that does not answer must not hold up a network operation.
constexpr int kKeyringTimeoutMs = 5000;

bool RunJob(QKeychain::Job& job)
{
    // The jobs live on the callers' stacks and are asked for their error afterwards, so they must
    // not delete themselves.
    job.setAutoDelete(false);
    // With the fallback off, a missing keyring makes the job fail instead of storing the password
    // in plain text.
    job.setInsecureFallback(false);
    job.setKey(kKeyringKey);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kKeyringTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A quit() before exec() has no effect, so a job that finished inside start() must skip the
    // loop or it would wait out the timeout.
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

} // namespace

CProxySettings CProxySettings::Load()
{
    CProxySettings proxy;
    proxy.enabled = ReadOptionInt("ProxyEnable") != 0;
    if (!proxy.enabled)
        return proxy;
    proxy.serverPort = ReadOptionString("ProxyServerPort");
    proxy.user = ReadOptionString("ProxyUser");
    // A password is only ever sent together with a user name.
    if (!proxy.user.isEmpty())
        proxy.password = ReadPassword();
    return proxy;
}

QString CProxySettings::ReadPassword()
{
    QString password;
    ReadPassword(&password);
    return password;
}

CProxySettings::KeyringAnswer CProxySettings::ReadPassword(QString* password)
{
    QKeychain::ReadPasswordJob job(kKeyringService);
    const bool read = RunJob(job);
    if (password)
        *password = read ? job.textData() : QString();
    if (read)
        return kFound;
    return job.error() == QKeychain::EntryNotFound ? kNotFound : kNoKeyring;
}

bool CProxySettings::WritePassword(const QString& password)
{
    if (password.isEmpty()) {
        QKeychain::DeletePasswordJob job(kKeyringService);
        // An entry that was already absent counts as deleted.
        return RunJob(job) || job.error() == QKeychain::EntryNotFound;
    }
    QKeychain::WritePasswordJob job(kKeyringService);
    job.setTextData(password);
    return RunJob(job);
}
