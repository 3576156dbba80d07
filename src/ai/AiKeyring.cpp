/*
 * Reads, writes and deletes one keyring entry through QtKeychain jobs and reports each result as
 * an Outcome. read() and write() start a job and return; the job's finished signal carries the
 * result to the callback. The blocking forms run the same two functions inside a local event loop
 * until that callback has fired.
 */
#include "ai/AiKeyring.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace wl::AiKeyring {

namespace {

Outcome outcomeOf(QKeychain::Job *job)
{
    Outcome o;
    switch (job->error()) {
    case QKeychain::NoError: o.status = Outcome::Ok; break;
    case QKeychain::EntryNotFound: o.status = Outcome::NotFound; break;
    // A missing backend and an unsupported platform look the same to the user: there is no keyring
    // to use.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: o.status = Outcome::Unavailable; break;
    default: o.status = Outcome::Failed; break;
    }
    if (o.status != Outcome::Ok && o.status != Outcome::NotFound)
        o.detail = job->errorString();
    return o;
}

// Runs `start(done)`, an asynchronous keyring call, to its end in a local event loop.
template <class Start>
Outcome runToEnd(Start start)
{
    // These locals are captured by reference, which holds because the function returns only after
    // the callback has run.
    QEventLoop loop;
    Outcome result;
    bool finished = false;
    start([&](Outcome o) {
        result = std::move(o);
        finished = true;
        loop.quit();
    });
    // If start() called back before returning, quit() had no running loop to stop, and exec()
    // would then wait forever.
    if (!finished)
        loop.exec();
    return result;
}

} // namespace

void read(std::function<void(Outcome)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setAutoDelete(true);
    // With the fallback on, QtKeychain could store the key unencrypted when no keyring is
    // available.
    job->setInsecureFallback(false);
    job->setKey(entry);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *j) {
        Outcome o = outcomeOf(j);
        if (o.status == Outcome::Ok)
            o.key = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
        done(std::move(o));
    });
    job->start();
}

void write(const QString &key, std::function<void(Outcome)> done)
{
    QKeychain::Job *job = nullptr;
    if (key.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(service);
    } else {
        auto *w = new QKeychain::WritePasswordJob(service);
        w->setTextData(key);
        job = w;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(entry);
    // Whether this is a deletion is captured as a bool, since the caller's key reference may be
    // gone when the job finishes.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [done = std::move(done), erase = key.isEmpty()](QKeychain::Job *j) {
                         Outcome o = outcomeOf(j);
                         if (erase && o.status == Outcome::NotFound)
                             o.status = Outcome::Ok; // nothing to delete is what was asked
                         done(std::move(o));
                     });
    job->start();
}

Outcome readBlocking()
{
    return runToEnd([](std::function<void(Outcome)> done) { read(std::move(done)); });
}

Outcome writeBlocking(const QString &key)
{
    return runToEnd([&key](std::function<void(Outcome)> done) { write(key, std::move(done)); });
}

QString statusText(const Outcome &outcome)
{
    switch (outcome.status) {
    case Outcome::Ok:
    case Outcome::NotFound: return {};
    case Outcome::Unavailable: return QStringLiteral("系统钥匙串不可用：API 密钥只在本次运行中保留");
    case Outcome::Failed:
        // The keyring's message is cut to 120 characters to keep the status line short.
        return QStringLiteral("系统钥匙串出错（%1）：API 密钥只在本次运行中保留").arg(outcome.detail.left(120));
    }
    return {};
}

} // namespace wl::AiKeyring
