// The signed downloader against a local HTTPS server that checks every request.
#include "aws/awscloudfrontdownloader.h"
#include "aws/awsdownload.h"
#include "cdn_fixture.h"
#include "downloadbackend.h"
#include "time_scale.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Error = QNetworkReply::NetworkError;

// The outcome a download reported, once it has.
struct Outcome {
    bool done = false;
    bool finished = false;
    Error error = QNetworkReply::NoError;
    int count = 0;
};

std::shared_ptr<Outcome> watch(AwsDownload* d)
{
    auto outcome = std::make_shared<Outcome>();
    QObject::connect(d, &AwsDownload::finished, [outcome](AwsDownload*) {
        outcome->done = outcome->finished = true;
        ++outcome->count;
    });
    QObject::connect(d, &AwsDownload::downloadError, [outcome](Error e) {
        outcome->done = true;
        outcome->error = e;
        ++outcome->count;
    });
    return outcome;
}

Outcome settle(const std::shared_ptr<Outcome>& outcome)
{
    waitFor([outcome] { return outcome->done; });
    // Anything further would show within a few more turns of the loop.
    waitFor([] { return false; }, 50);
    return *outcome;
}

Outcome follow(AwsDownload* d)
{
    return settle(watch(d));
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// The HTTP status of a GET of the address, sent as it stands.
int fetch(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    waitFor([reply] { return reply->isFinished(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// Deleting a running download makes its reply abort on the worker thread, which then reports the
// end while the deletion goes on here. The worker is seen through the event watch: it is held at
// the abort until this thread stands in the download's destruction, then both go, one a little
// ahead of the other, so that over many deletions the report meets the deletion at each point.
namespace meeting {

enum State { Idle, Armed, Held, Released };

std::atomic<QThread*> worker { nullptr };
// Requests handed to the worker thread, and of those the ones it has finished with.
std::atomic<int> handedOver { 0 };
std::atomic<int> settled { 0 };
std::atomic<int> state { Idle };
// The address of the reply whose abort to hold; stays valid while armed.
std::atomic<const QUrl*> address { nullptr };
std::atomic<long long> workerDelayNs { 0 };

void spin(long long ns)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
    while (std::chrono::steady_clock::now() < end) {
    }
}

// Spins while the state is from; false when it still is after the bound.
bool spinWhile(int from)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testtime::ms(5000));
    while (state.load() == from) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
    }
    return true;
}

void watch(QObject* receiver, QEvent* event)
{
    const bool call = event->type() == QEvent::MetaCall;
    if (call && qobject_cast<DownloadBackend*>(receiver) != nullptr) {
        worker.store(QThread::currentThread());
        ++handedOver;
        return;
    }
    if (QThread::currentThread() != worker.load()) {
        return;
    }
    // The worker takes one event after another: those handed over before this one are done (each
    // request leaves it one more, its reply's transfer timer started through the queue).
    settled.store(handedOver.load());
    const auto* reply = qobject_cast<QNetworkReply*>(receiver);
    const QUrl* wanted = address.load();
    int armed = Armed;
    if (!call || reply == nullptr || wanted == nullptr || reply->url() != *wanted
        || !state.compare_exchange_strong(armed, Held)) {
        return;
    }
    spinWhile(Held);
    spin(workerDelayNs.load());
}

// Deletes d, whose reply for url is running, as the reply aborts: the deletion goes on leadNs
// after the worker is let go (the worker lags by -leadNs when it is negative). True when the
// abort came.
bool deleteAsItAborts(AwsDownload* d, const QUrl* url, long long leadNs)
{
    address.store(url);
    workerDelayNs.store(leadNs < 0 ? -leadNs : 0);
    state.store(Armed);
    bool met = false;
    // Emitted once the download has asked its reply to abort, before its connections go.
    QObject::connect(d, &QObject::destroyed, [&met, leadNs] {
        spinWhile(Armed);
        int armed = Armed;
        if (state.compare_exchange_strong(armed, Idle)) {
            return;
        }
        met = true;
        state.store(Released);
        spin(leadNs > 0 ? leadNs : 0);
    });
    delete d;
    state.store(Idle);
    address.store(nullptr);
    return met;
}

// Lets the watch see the worker for as long as it lives.
struct Watching {
    Watching() { setEventWatch(watch); }
    ~Watching()
    {
        state.store(Idle);
        setEventWatch(nullptr);
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
};

} // namespace meeting

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        writeSigningSettings(server.port(), tlsMaterial().signingKey);
        ASSERT_TRUE(folder.isValid());
        downloader = std::make_unique<AwsCloudfrontDownloader>(QStringLiteral("127.0.0.1"), folder.path());
    }

    QStringList folderEntries() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Serves body as name, under rule when it has one (collected into rules for setRules), over
    // a target that already holds "kept".
    void serveOverKeptTarget(const QString& name, const QByteArray& body, const QJsonObject& rule, QJsonObject& rules)
    {
        server.putFile(name, body);
        if (!rule.isEmpty()) {
            rules.insert("/" + name, QJsonArray { rule });
        }
        QFile existing(folder.filePath(name));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
    }

    CdnServer server;
    QTemporaryDir folder;
    std::unique_ptr<AwsCloudfrontDownloader> downloader;
};

TEST_F(DownloaderTest, DataDownloads)
{
    const QByteArray body = randomBytes(3000).toBase64();
    struct Case {
        const char* name;
        QJsonObject rule;
        Error error;
        QByteArray data;
    };
    const QByteArray big = randomBytes(1024 * 1024 + 4);
    const Case cases[] = {
        { "with a length", {}, QNetworkReply::NoError, body },
        { "chunked, no length", rule({ { "chunked", true } }), QNetworkReply::NoError, body },
        { "no length, closed", rule({ { "nolength", true } }), QNetworkReply::NoError, body },
        { "gzip", rule({ { "gzip", true } }), QNetworkReply::NoError, body },
        { "empty", rule({ { "body", "" } }), QNetworkReply::NoError, "" },
        { "redirect followed",
            rule({ { "status", 302 }, { "location", "/public/moved.txt" }, { "body", "redirect page" } }),
            QNetworkReply::NoError, "moved" },
        { "redirect to http refused",
            rule({ { "status", 302 }, { "location", "http://127.0.0.1:9/moved.txt" } }),
            QNetworkReply::InsecureRedirectError, "" },
        { "not found", rule({ { "status", 404 } }), QNetworkReply::ContentNotFoundError, "" },
        { "server error", rule({ { "status", 500 } }), QNetworkReply::InternalServerError, "" },
        { "short body", rule({ { "short", 10 } }), QNetworkReply::RemoteHostClosedError, "" },
    };
    // A signed address opens its own file only: the redirect leads to a public one.
    server.putFile("public/moved.txt", "moved");
    QJsonObject rules;
    int index = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("/case%1.txt").arg(index++);
        server.putFile(name, body);
        if (!c.rule.isEmpty()) {
            rules.insert(name, QJsonArray { c.rule });
        }
    }
    server.putFile("big.bin", big);
    server.setRules(rules);

    index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AwsDownload* d = downloader->downloadData(QStringLiteral("case%1.txt").arg(index++));
        const Outcome outcome = follow(d);
        EXPECT_EQ(outcome.count, 1);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.finished, c.error == QNetworkReply::NoError);
        if (outcome.finished) {
            EXPECT_EQ(d->data(), c.data);
            EXPECT_EQ(d->totalSize(), c.data.size());
        }
        delete d;
    }
    SCOPED_TRACE("over 1 MiB in memory");
    AwsDownload* d = downloader->downloadData("big.bin");
    EXPECT_EQ(follow(d).error, QNetworkReply::UnknownContentError);
    delete d;

    for (const QJsonObject& request : server.requests()) {
        EXPECT_TRUE(request["ok"].toBool())
            << qPrintable(request["path"].toString()) << " " << qPrintable(request["reason"].toString());
    }
}

TEST_F(DownloaderTest, WaitsForTheDistributionAndSendsOneRequestPerAddress)
{
    server.putFile("a.json", "{\"a\": 1}");
    server.putFile("b.json", "{\"b\": 2}");
    // Asked before the event loop has applied the distribution: the downloads wait for it.
    AwsDownload* a = downloader->downloadData("a.json");
    EXPECT_EQ(downloader->downloadData("a.json"), a);
    AwsDownload* b = downloader->downloadData("b.json");
    EXPECT_TRUE(server.requests().isEmpty());
    waitFor([this] { return !downloader->distribution().isEmpty(); });
    EXPECT_EQ(a->url().host(), "127.0.0.1");
    // Asked again while it runs: the same download, no second request.
    EXPECT_EQ(downloader->downloadData("a.json"), a);
    // Both run at once, both with an empty identifier: each gets its own body.
    const auto watchA = watch(a);
    const auto watchB = watch(b);
    const Outcome outcomeA = settle(watchA);
    const Outcome outcomeB = settle(watchB);
    EXPECT_TRUE(outcomeA.finished && outcomeB.finished);
    EXPECT_EQ(outcomeA.count + outcomeB.count, 2);
    EXPECT_EQ(a->data(), "{\"a\": 1}");
    EXPECT_EQ(b->data(), "{\"b\": 2}");
    EXPECT_EQ(server.requests().size(), 2);
    delete a;
    delete b;
}

TEST_F(DownloaderTest, ASignedAddressOpensItsOwnFileOnlyUntilItExpires)
{
    server.putFile("a.json", "a");
    server.putFile("b.json", "b");
    // The second request that passes its checks is told the server's clock runs 15 minutes ahead.
    server.setRules(QJsonObject { { "/a.json",
        QJsonArray { QJsonObject(), rule({ { "status", 403 }, { "skew", 15 * 60 } }) } } });
    waitFor([this] { return !downloader->distribution().isEmpty(); });
    const QUrl signedA = downloader->createNetworkRequest("a.json").url();
    QUrl otherFile = signedA;
    otherFile.setPath("/b.json");
    QUrl withQuery = signedA;
    withQuery.setQuery("x=1&" + signedA.query(QUrl::FullyEncoded), QUrl::StrictMode);
    EXPECT_EQ(fetch(signedA), 200);
    EXPECT_EQ(fetch(otherFile), 403);
    EXPECT_EQ(fetch(withQuery), 403);

    AwsDownload* d = downloader->downloadData("a.json");
    EXPECT_EQ(follow(d).error, QNetworkReply::ContentAccessDenied);
    delete d;
    // Past the first address's expiry on the server's clock: refused; the next request is
    // signed from the corrected clock and passes.
    server.setClockAhead(15 * 60);
    EXPECT_EQ(fetch(signedA), 403);
    d = downloader->downloadData("a.json");
    EXPECT_TRUE(follow(d).finished);
    EXPECT_EQ(d->data(), "a");
    delete d;

    QStringList reasons;
    for (const QJsonObject& request : server.requests()) {
        reasons << request["reason"].toString().section(' ', 0, 0);
    }
    EXPECT_EQ(reasons, (QStringList { "", "resource", "resource", "", "expired", "" }));
}

TEST_F(DownloaderTest, FileDownloadReplacesTheTargetOnlyWhenComplete)
{
    const QByteArray movie = randomBytes(50 * 1000 * 1000);
    server.putFile("movie.bin", movie);
    server.putFile("short.bin", movie.left(100000));
    server.putFile("chunks.bin", movie.left(100000));
    server.setRules(QJsonObject { { "/short.bin", QJsonArray { rule({ { "short", 1000 } }) } },
        { "/chunks.bin", QJsonArray { rule({ { "chunked", true }, { "short", 1000 } }) } },
        { "/gone.bin", QJsonArray { rule({ { "status", 403 } }) } } });
    const QString target = folder.filePath("movie.bin");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old movie");
    old.close();

    AwsDownload* d = downloader->downloadFile("movie.bin");
    EXPECT_EQ(d->targetFileName(), target);
    Outcome outcome = follow(d);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(d->totalSize(), movie.size());
    EXPECT_EQ(d->progress(), movie.size());
    delete d;
    QFile result(target);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.size(), movie.size());
    EXPECT_TRUE(result.readAll() == movie);
    result.close();
    EXPECT_EQ(folderEntries(), QStringList { "movie.bin" });

    // Failures keep what was there and leave no temporary file.
    for (const char* name : { "short.bin", "chunks.bin", "gone.bin" }) {
        SCOPED_TRACE(name);
        const QString kept = folder.filePath(name);
        QFile existing(kept);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
        existing.close();
        d = downloader->downloadFile(name);
        outcome = follow(d);
        EXPECT_FALSE(outcome.finished);
        EXPECT_NE(outcome.error, QNetworkReply::NoError);
        delete d;
        QFile after(kept);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), "kept");
    }
    EXPECT_EQ(folderEntries(), (QStringList { "chunks.bin", "gone.bin", "movie.bin", "short.bin" }));
}

// Where nothing announces the length, the connection's close ends the body: cut short, it looks
// complete. What the signed manifest gives about the file decides before the target is replaced.
TEST_F(DownloaderTest, FileDownloadIsCheckedAgainstWhatTheManifestGives)
{
    const QByteArray file = randomBytes(100000);
    const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Sha256);
    QByteArray other = file;
    other[5000] = static_cast<char>(~other[5000]);
    struct Case {
        const char* name;
        QJsonObject rule;
        FileExpectation expected;
        bool finished;
    };
    const QJsonObject cut = rule({ { "nolength", true }, { "short", 1000 } });
    const QJsonObject closed = rule({ { "nolength", true } });
    const Case cases[] = {
        { "cut, size given", cut, { file.size(), {} }, false },
        { "cut, digest given", cut, { -1, digest }, false },
        { "cut, both given", cut, { file.size(), digest }, false },
        { "longer than given", closed, { file.size() - 1000, {} }, false },
        { "whole, size given", closed, { file.size(), {} }, true },
        { "closed, another digest", closed,
            { -1, QCryptographicHash::hash(other, QCryptographicHash::Sha256) }, false },
        { "announced, other digest", {}, { -1, QCryptographicHash::hash(other, QCryptographicHash::Sha256) },
            false },
        { "whole, both given", closed, { file.size(), digest }, true },
        { "announced, both given", {}, { file.size(), digest }, true },
        { "chunked, digest given", rule({ { "chunked", true } }), { -1, digest }, true },
    };
    const auto fileOf = [&cases](const Case& c) { return QStringLiteral("case%1.bin").arg(&c - cases); };
    QJsonObject rules;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(serveOverKeptTarget(fileOf(c), file, c.rule, rules));
    }
    server.setRules(rules);
    waitFor([this] { return !downloader->distribution().isEmpty(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AwsDownload* d = downloader->downloadFile(fileOf(c), c.expected);
        const Outcome outcome = follow(d);
        EXPECT_EQ(outcome.finished, c.finished);
        EXPECT_EQ(outcome.error, c.finished ? QNetworkReply::NoError : QNetworkReply::ContentConflictError);
        delete d;
        QFile target(folder.filePath(fileOf(c)));
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_TRUE(target.readAll() == (c.finished ? file : QByteArray("kept")));
    }
    EXPECT_EQ(folderEntries().size(), static_cast<int>(std::size(cases))) << "no partial file left";
}

TEST_F(DownloaderTest, ARunningFileDownloadIsSharedOnlyWithTheSameExpectations)
{
    server.putFile("slow.bin", randomBytes(200000));
    server.setRules(QJsonObject { { "/slow.bin", QJsonArray { rule({ { "stall", 30 } }) } } });
    waitFor([this] { return !downloader->distribution().isEmpty(); });
    const FileExpectation expected { 200000, {} };
    AwsDownload* running = downloader->downloadFile("slow.bin", expected);
    EXPECT_EQ(downloader->downloadFile("slow.bin", expected), running);
    AwsDownload* unchecked = downloader->downloadFile("slow.bin");
    EXPECT_NE(unchecked, running);
    EXPECT_EQ(follow(unchecked).error, QNetworkReply::ContentConflictError);
    delete unchecked;
    // Half the body has come: the server has seen every request that was sent.
    ASSERT_TRUE(waitFor([this] { return !folderEntries().isEmpty(); }));
    EXPECT_EQ(server.requests().size(), 1);
    delete running;
}

TEST_F(DownloaderTest, FileDownloadsStopAtTheirBoundAnnouncedOrNot)
{
    const qint64 bound = 100000;
    downloader->setMaxFileSize(bound);
    struct Case {
        const char* name;
        int size;
        QJsonObject rule;
        bool finished;
    };
    const Case cases[] = {
        { "at the bound, no length", bound, rule({ { "nolength", true } }), true },
        { "beyond, no length", 3 * bound, rule({ { "nolength", true } }), false },
        { "beyond, chunked", 3 * bound, rule({ { "chunked", true } }), false },
        { "beyond, announced", 3 * bound, {}, false },
    };
    const auto fileOf = [&cases](const Case& c) { return QStringLiteral("case%1.bin").arg(&c - cases); };
    QJsonObject rules;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(serveOverKeptTarget(fileOf(c), randomBytes(c.size), c.rule, rules));
    }
    server.setRules(rules);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AwsDownload* d = downloader->downloadFile(fileOf(c));
        const Outcome outcome = follow(d);
        EXPECT_EQ(outcome.finished, c.finished);
        EXPECT_EQ(outcome.error, c.finished ? QNetworkReply::NoError : QNetworkReply::UnknownContentError);
        delete d;
        EXPECT_EQ(QFileInfo(folder.filePath(fileOf(c))).size(), c.finished ? c.size : 4);
    }
    EXPECT_EQ(folderEntries().size(), static_cast<int>(std::size(cases))) << "no partial file left";
}

TEST_F(DownloaderTest, RefusedAnswersTeachTheClockOnlyFromABelievableSkewDocument)
{
    struct Case {
        const char* name;
        QJsonObject rule;
        Error error;
        qint64 aheadMs;
    };
    const Case cases[] = {
        { "403 skew", rule({ { "status", 403 }, { "skew", 3600 } }), QNetworkReply::ContentAccessDenied,
            3600000 },
        { "405 skew", rule({ { "status", 405 }, { "skew", -600 } }),
            QNetworkReply::ContentOperationNotPermittedError, -600000 },
        { "two days", rule({ { "status", 403 }, { "skew", 2 * 86400 } }), QNetworkReply::ContentAccessDenied,
            0 },
        { "unparsable server time", rule({ { "status", 403 }, { "server_time", "soon" } }),
            QNetworkReply::ContentAccessDenied, 0 },
        { "skewed Date header alone",
            rule({ { "status", 403 }, { "date_skew", 7200 },
                { "body", "<Error><Code>AccessDenied</Code></Error>" } }),
            QNetworkReply::ContentAccessDenied, 0 },
        // Measured from when the request went out: the answer's own RequestTime is not believed.
        { "request time 20 hours off",
            rule({ { "status", 403 }, { "skew", 3600 }, { "request_time", -72000 } }),
            QNetworkReply::ContentAccessDenied, 3600000 },
        // Only the distribution's own answer counts, not one a redirect reached.
        { "redirected", rule({ { "status", 302 }, { "location", "/public/skewed" }, { "body", "moved" } }),
            QNetworkReply::ContentAccessDenied, 0 },
    };
    QJsonObject rules;
    for (const Case& c : cases) {
        rules.insert(QStringLiteral("/%1").arg(c.name), QJsonArray { c.rule });
    }
    server.putFile("public/skewed", "");
    rules.insert("/public/skewed", QJsonArray { rule({ { "status", 403 }, { "skew", 86000 } }) });
    server.setRules(rules);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh downloader per case, each clock starting right.
        downloader = std::make_unique<AwsCloudfrontDownloader>(QStringLiteral("127.0.0.1"), folder.path());
        waitFor([this] { return !downloader->distribution().isEmpty(); });
        AwsDownload* d = downloader->downloadData(QString::fromLatin1(c.name));
        EXPECT_EQ(follow(d).error, c.error);
        delete d;
        EXPECT_NEAR(QDateTime::currentDateTimeUtc().msecsTo(downloader->getTime()), c.aheadMs, 3000);
    }
}

// A correction a request signed from it cannot use is dropped: a day behind, every later
// address would be expired on arrival, until the program starts again.
TEST_F(DownloaderTest, ACorrectionRefusedAgainIsDropped)
{
    const auto ahead = [this] { return QDateTime::currentDateTimeUtc().msecsTo(downloader->getTime()); };
    server.putFile("a.json", "a");
    server.putFile("b.json", "b");
    // Rules count only requests that pass the server's checks.
    server.setRules(QJsonObject {
        { "/a.json", QJsonArray { rule({ { "status", 403 }, { "skew", -86000 } }) } },
        { "/b.json",
            QJsonArray {
                rule({ { "status", 403 }, { "skew", 3600 } }), QJsonObject(), rule({ { "status", 403 } }) } },
    });
    waitFor([this] { return !downloader->distribution().isEmpty(); });
    const auto get = [this](const char* file, Error expected) {
        AwsDownload* d = downloader->downloadData(file);
        EXPECT_EQ(follow(d).error, expected) << file;
        delete d;
    };
    get("a.json", QNetworkReply::ContentAccessDenied);
    EXPECT_NEAR(ahead(), -86000000, 3000);
    // Signed from the corrected clock, the address has expired before it is sent.
    get("a.json", QNetworkReply::ContentAccessDenied);
    EXPECT_NEAR(ahead(), 0, 3000);
    get("a.json", QNetworkReply::NoError);

    // A correction the next request bears out stays, whatever is refused later.
    get("b.json", QNetworkReply::ContentAccessDenied);
    get("b.json", QNetworkReply::NoError);
    get("b.json", QNetworkReply::ContentAccessDenied);
    EXPECT_NEAR(ahead(), 3600000, 3000);

    QStringList reasons;
    for (const QJsonObject& request : server.requests()) {
        reasons << request["reason"].toString();
    }
    EXPECT_EQ(reasons.join(',').toStdString(), ",expired,,,,");
}

// An error answer is kept only to look for a clock skew: once its kept part has come, the rest
// is not waited for. A trickle would hold the download, and every request for its address.
TEST_F(DownloaderTest, AnErrorAnswerEndsAtItsKeptPart)
{
    struct Case {
        const char* name;
        QJsonObject rule;
        qint64 aheadMs;
    };
    const Case cases[] = {
        { "refusal", rule({ { "status", 403 }, { "body", QString(70000, 'x') }, { "trickle", 600 } }), 0 },
        { "skew answer", rule({ { "status", 403 }, { "skew", 3600 }, { "pad", 70000 }, { "trickle", 600 } }),
            3600000 },
    };
    QJsonObject rules;
    for (const Case& c : cases) {
        server.putFile(c.name, "{}");
        rules.insert(QStringLiteral("/%1").arg(c.name), QJsonArray { c.rule });
    }
    server.setRules(rules);
    waitFor([this] { return !downloader->distribution().isEmpty(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AwsDownload* d = downloader->downloadData(QString::fromLatin1(c.name));
        EXPECT_EQ(follow(d).error, QNetworkReply::ContentAccessDenied);
        delete d;
        EXPECT_NEAR(QDateTime::currentDateTimeUtc().msecsTo(downloader->getTime()), c.aheadMs, 3000);
        // The address is free again: the next request is sent, and served.
        d = downloader->downloadData(QString::fromLatin1(c.name));
        EXPECT_TRUE(follow(d).finished);
        EXPECT_EQ(d->data(), "{}");
        delete d;
    }
}

// A "?" before the file's own query would stay a wildcard in the signed resource, opening
// other addresses than the one asked for; a "#" would sign what is never sent.
TEST_F(DownloaderTest, FileNamesWithAQueryOrFragmentAreNotSigned)
{
    server.putFile("a.json", "{}");
    waitFor([this] { return !downloader->distribution().isEmpty(); });
    for (const char* name : { "a.json?x=1", "a.json#top", "a?b.json", "a.json?" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QUrlQuery(downloader->createNetworkRequest(name).url()).hasQueryItem("Policy"));
        AwsDownload* d = downloader->downloadData(name);
        EXPECT_EQ(follow(d).error, QNetworkReply::ProtocolInvalidOperationError);
        delete d;
        d = downloader->downloadFile(name);
        EXPECT_EQ(follow(d).error, QNetworkReply::ProtocolInvalidOperationError);
        delete d;
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(folderEntries().isEmpty());
    // Written out, the characters are only part of the name.
    server.putFile("a?b.json", "{\"b\": 1}");
    AwsDownload* d = downloader->downloadData("a%3Fb.json");
    EXPECT_TRUE(follow(d).finished);
    EXPECT_EQ(d->data(), "{\"b\": 1}");
    delete d;
}

TEST_F(DownloaderTest, TlsFailures)
{
    for (const auto cert : { CdnServer::Cert::UnknownCa, CdnServer::Cert::WrongHost }) {
        CdnServer other(cert);
        ASSERT_TRUE(other.running());
        writeSigningSettings(other.port(), tlsMaterial().signingKey);
        downloader = std::make_unique<AwsCloudfrontDownloader>(QStringLiteral("127.0.0.1"), folder.path());
        AwsDownload* d = downloader->downloadData("a.json");
        EXPECT_EQ(follow(d).error, QNetworkReply::SslHandshakeFailedError);
        delete d;
        EXPECT_TRUE(other.requests().isEmpty());
    }
}

TEST_F(DownloaderTest, DestroyedMidTransferStopsPromptly)
{
    server.putFile("slow.bin", randomBytes(200000));
    server.setRules(QJsonObject { { "/slow.bin", QJsonArray { rule({ { "stall", 30 } }) } } });
    downloader->downloadFile("slow.bin");
    // Half the body is in the temporary file; the rest never comes.
    ASSERT_TRUE(waitFor([this] { return !folderEntries().isEmpty(); }));
    QElapsedTimer timer;
    timer.start();
    downloader.reset(); // deletes the download, which is still running
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(folderEntries().isEmpty());
}

// The reply's progress reaches the download while the body arrives, not only at its end.
TEST_F(DownloaderTest, ProgressIsReportedWhileTheBodyArrives)
{
    server.putFile("t.json", "{}");
    server.setRules(QJsonObject { { "/t.json", QJsonArray { rule({ { "trickle", 1 } }) } } });
    AwsDownload* d = downloader->downloadData("t.json");
    const std::shared_ptr<Outcome> outcome = watch(d);
    QList<qint64> running;
    QObject::connect(d, &AwsDownload::progressChanged, [&running, outcome](qint64 received, qint64) {
        if (!outcome->done) {
            running.append(received);
        }
    });
    EXPECT_TRUE(settle(outcome).finished);
    // Qt reports at most every 100 ms; the spaces come for a second.
    EXPECT_GE(running.size(), 3);
    EXPECT_TRUE(std::is_sorted(running.begin(), running.end()));
    EXPECT_EQ(running.value(running.size() - 1), d->data().size());
    delete d;
}

TEST_F(DownloaderTest, CallerMayDeleteADownloadAtAnyTime)
{
    server.putFile("a.json", "{}");
    server.putFile("slow.bin", randomBytes(200000));
    // The request deleted before its answer may still reach the server: both stall.
    server.setRules(
        QJsonObject { { "/slow.bin", QJsonArray { rule({ { "stall", 30 } }), rule({ { "stall", 30 } }) } } });
    delete downloader->downloadData("a.json"); // still waiting for the distribution
    AwsDownload* d = downloader->downloadData("a.json");
    EXPECT_TRUE(follow(d).finished);
    delete d;
    delete downloader->downloadFile("slow.bin"); // sent, not answered yet
    d = downloader->downloadFile("slow.bin");
    ASSERT_TRUE(waitFor([this] { return !folderEntries().isEmpty(); }));
    delete d; // receiving
    EXPECT_TRUE(waitFor([this] { return folderEntries().isEmpty(); }, 5000));
    d = downloader->downloadData("a.json");
    EXPECT_TRUE(follow(d).finished);
    delete d;
}

// Whenever its caller deletes a download, its reply and every connection to it go, also while the
// reply is aborting and reporting from the worker thread (LeakSanitizer checks at exit).
TEST_F(DownloaderTest, ADeletedDownloadLeavesNothingBehindAtAnyStep)
{
    const meeting::Watching watching;
    // A server that accepts and never answers holds each request where it was sent.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    writeSigningSettings(silent.serverPort(), tlsMaterial().signingKey);
    downloader = std::make_unique<AwsCloudfrontDownloader>(QStringLiteral("127.0.0.1"), folder.path());
    int next = 0;
    const auto name = [&next] { return QStringLiteral("f%1.json").arg(next++); };
    for (int i = 0; i < 20; ++i) {
        delete downloader->downloadData(name()); // waiting for the distribution
    }
    ASSERT_TRUE(waitFor([this] { return !downloader->distribution().isEmpty(); }));
    for (int i = 0; i < 20; ++i) {
        // Withdrawn while the worker takes the request, or once it has.
        delete downloader->downloadData(name());
    }

    // Sent: each deleted as its reply aborts, the lead swept over the time the worker takes from
    // the abort to its report. In batches: each request is compared with every running one.
    const int sent = 240;
    const int batch = 40;
    const double stepNs = 250 * testtime::scale();
    std::vector<AwsDownload*> downloads;
    std::vector<QUrl> urls;
    int met = 0;
    for (int first = 0; first < sent; first += batch) {
        downloads.clear();
        urls.clear();
        const int before = meeting::handedOver.load();
        for (int i = 0; i < batch; ++i) {
            downloads.push_back(downloader->downloadData(name()));
            urls.push_back(downloads.back()->request().url());
        }
        ASSERT_TRUE(waitFor([before] { return meeting::settled.load() >= before + batch; }));
        for (int i = 0; i < batch; ++i) {
            const long long leadNs = (first + i - 36) * stepNs;
            met += meeting::deleteAsItAborts(downloads[size_t(i)], &urls[size_t(i)], leadNs);
        }
    }
    EXPECT_EQ(met, sent);

    // Receiving: half the body is in, the rest held back.
    writeSigningSettings(server.port(), tlsMaterial().signingKey);
    downloader = std::make_unique<AwsCloudfrontDownloader>(QStringLiteral("127.0.0.1"), folder.path());
    // The most connections Qt opens to one host.
    const int receiving = 6;
    QJsonObject rules;
    for (int i = 0; i < receiving; ++i) {
        const QString file = QStringLiteral("r%1.bin").arg(i);
        server.putFile(file, randomBytes(200000));
        rules.insert("/" + file, QJsonArray { rule({ { "stall", 30 } }) });
    }
    server.setRules(rules);
    ASSERT_TRUE(waitFor([this] { return !downloader->distribution().isEmpty(); }));
    downloads.clear();
    urls.clear();
    for (int i = 0; i < receiving; ++i) {
        downloads.push_back(downloader->downloadFile(QStringLiteral("r%1.bin").arg(i)));
        urls.push_back(downloads.back()->request().url());
    }
    ASSERT_TRUE(waitFor([this] { return folderEntries().size() == receiving; }));
    met = 0;
    for (int i = 0; i < receiving; ++i) {
        met += meeting::deleteAsItAborts(downloads[size_t(i)], &urls[size_t(i)], i * 1000 * testtime::scale());
    }
    EXPECT_EQ(met, receiving);
    EXPECT_TRUE(waitFor([this] { return folderEntries().isEmpty(); }, 5000));
}

TEST(DownloaderFolderTest, FolderIsCreatedAndEndsWithASlash)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("a/b");
    AwsCloudfrontDownloader downloader(QString(), folder);
    EXPECT_EQ(downloader.downloadFolder(), folder + "/");
    EXPECT_TRUE(QDir(folder).exists());
    AwsCloudfrontDownloader again(QString(), folder + "/");
    EXPECT_EQ(again.downloadFolder(), folder + "/");
}

} // namespace
