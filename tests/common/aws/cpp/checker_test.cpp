// The update checker end to end: settings files, signed requests to a local HTTPS server,
// manifest evaluation and the properties QML reads.
#include "aws/awsupdatechecker.h"
#include "cdn_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

using S = AWSUpdateChecker::UpdateState;

QByteArray manifest(const char* versionString)
{
    // versionString is inserted raw: a quoted argument makes a JSON string, so manifest("1.4")
    // yields a number and manifest("\"1.4\"") a string.
    return QByteArray(R"({"version": "0.1", "VEXO_Vistel": {"versionString": )") + versionString + "}}";
}

class CheckerTest : public ::testing::Test {
protected:
    // The server member is already constructed here. Each test gets a fresh server, with signing
    // settings aimed at its port and the generated key.
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        writeSigningSettings(server.port(), tlsMaterial().signingKey);
    }

    // A checker as the main window makes it, for the manifest at the path.
    std::unique_ptr<AWSUpdateChecker> makeChecker(const QString& file)
    {
        // The ini is written before the checker exists, so each checker sees the manifest name for
        // its own case.
        writeUpdateIni(file);
        auto checker = std::make_unique<AWSUpdateChecker>();
        checker->setApplicationName("VEXO_Vistel");
        QObject::connect(
            checker.get(), &AWSUpdateChecker::updateStateChanged, [this](S state) { states.append(state); });
        QObject::connect(
            checker.get(), &AWSUpdateChecker::updateAvailableChanged, [this] { ++availableSignals; });
        return checker;
    }

    // Runs one check to its end.
    S check(AWSUpdateChecker* checker)
    {
        // Cleared per check, so states and availableSignals describe only the latest call.
        states.clear();
        availableSignals = 0;
        checker->checkAvailableUpdates();
        // Ends once the state leaves MANIFEST_DOWNLOAD. If that never happens within the bound,
        // the later state assertions fail instead of hanging.
        waitFor([checker] { return checker->updateState() != S::MANIFEST_DOWNLOAD; });
        // Nothing more may follow.
        waitFor([] { return false; }, 100);
        return checker->updateState();
    }

    CdnServer server;
    QList<S> states;
    int availableSignals = 0;
};

TEST_F(CheckerTest, PublishesTheVerdictOnTheManifest)
{
    struct Case {
        const char* name;
        QByteArray body;
        QJsonObject rule;
        S state;
        const char* item;
    };
    // The cases place the running version at 1.3.0: "1.3.0" is the same, "1.2.9" older, and
    // "1.3.0_b" newer.
    const Case cases[] = {
        { "newer", manifest("\"1.4.0\""), {}, S::AVAILABLE_VERSION_NEWER, "1.4.0" },
        { "same", manifest("\"1.3.0\""), {}, S::AVAILABLE_VERSION_SAME, "1.3.0" },
        { "suffixed", manifest("\"1.3.0_b\""), {}, S::AVAILABLE_VERSION_NEWER, "1.3.0_b" },
        { "older", manifest("\"1.2.9\""), {}, S::AVAILABLE_VERSION_OLDER, "1.2.9" },
        { "chunked", manifest("\"1.4.0\""), rule({ { "chunked", true } }), S::AVAILABLE_VERSION_NEWER,
            "1.4.0" },
        { "gzip", manifest("\"1.4.0\""), rule({ { "gzip", true } }), S::AVAILABLE_VERSION_NEWER, "1.4.0" },
        { "version as number", R"({"version": 0.1, "VEXO_Vistel": {"versionString": "1.4.0"}})", {},
            S::ERROR_STATE, "" },
        { "number as versionString", manifest("1.4"), {}, S::ERROR_STATE, "" },
        { "no entry", R"({"version": "0.1"})", {}, S::ERROR_STATE, "" },
        { "markup", manifest("\"<img src=x onerror=alert(1)>\""), {}, S::ERROR_STATE, "" },
        { "truncated", manifest("\"1.4.0\"").left(30), {}, S::ERROR_STATE, "" },
        { "empty", "", {}, S::ERROR_STATE, "" },
        { "not found", "", rule({ { "status", 404 } }), S::ERROR_STATE, "" },
        { "redirect", "", rule({ { "status", 302 }, { "location", "/public/newer.json" } }),
            S::AVAILABLE_VERSION_NEWER, "1.4.0" },
        { "redirect to http", "",
            rule({ { "status", 302 }, { "location", "http://127.0.0.1:9/newer.json" } }), S::ERROR_STATE,
            "" },
    };
    // A signed address opens its own file only: the redirect leads to a public one.
    server.putFile("public/newer.json", manifest("\"1.4.0\""));
    QJsonObject rules;
    for (const Case& c : cases) {
        // Each case serves /name.json. A case with a rule gets a one-answer array keyed by that
        // path.
        const QString path = QStringLiteral("/%1.json").arg(c.name);
        server.putFile(path, c.body);
        if (!c.rule.isEmpty()) {
            rules.insert(path, QJsonArray { c.rule });
        }
    }
    server.setRules(rules);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto checker = makeChecker(QStringLiteral("%1.json").arg(c.name));
        // A fresh checker reports NO_DOWNLOAD before any check.
        EXPECT_EQ(checker->updateState(), S::NO_DOWNLOAD);
        EXPECT_EQ(check(checker.get()), c.state);
        EXPECT_EQ(checker->updateAvailable(), c.state == S::AVAILABLE_VERSION_NEWER);
        // Failed checks must leave the item with an empty versionString rather than a stale or
        // partial value.
        EXPECT_EQ(checker->updateItem(), QJsonObject({ { "versionString", c.item } }));
        EXPECT_EQ(states, (QList<S> { S::MANIFEST_DOWNLOAD, c.state }));
        EXPECT_EQ(availableSignals, 1);
    }
    // The server log is checked as a whole: every request, including the redirected ones, must
    // have passed its checks.
    for (const QJsonObject& request : server.requests()) {
        EXPECT_TRUE(request["ok"].toBool())
            << qPrintable(request["path"].toString()) << " " << qPrintable(request["reason"].toString());
    }
}

TEST_F(CheckerTest, SignalsFollowEveryEvaluationAndAFailedCheckKeepsTheItem)
{
    server.putFile("m.json", manifest("\"1.4.0\""));
    // /m.json gets two plain answers and then a 404, one per request in order.
    server.setRules(QJsonObject {
        { "/m.json", QJsonArray { QJsonObject {}, QJsonObject {}, rule({ { "status", 404 } }) } } });
    auto checker = makeChecker("m.json");
    EXPECT_EQ(check(checker.get()), S::AVAILABLE_VERSION_NEWER);
    EXPECT_EQ(check(checker.get()), S::AVAILABLE_VERSION_NEWER);
    // Only the second check's states remain, since check() clears them. The repeated verdict still
    // passes through MANIFEST_DOWNLOAD.
    EXPECT_EQ(states, (QList<S> { S::MANIFEST_DOWNLOAD, S::AVAILABLE_VERSION_NEWER }));
    EXPECT_EQ(availableSignals, 2); // false while checking, then true again
    EXPECT_EQ(check(checker.get()), S::ERROR_STATE);
    // After the failed third check, the item from the last successful evaluation must remain.
    EXPECT_EQ(checker->updateItem()["versionString"].toString(), "1.4.0");
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(CheckerTest, RepeatedCheckWhileDownloadingEvaluatesOnce)
{
    server.putFile("m.json", manifest("\"1.4.0\""));
    auto checker = makeChecker("m.json");
    waitFor([] { return false; }, 100); // the distribution is applied
    // This call starts the download. The one inside check() arrives while it runs, and must add
    // neither a request nor a second evaluation.
    checker->checkAvailableUpdates();
    EXPECT_EQ(check(checker.get()), S::AVAILABLE_VERSION_NEWER);
    EXPECT_EQ(states, (QList<S> { S::MANIFEST_DOWNLOAD, S::AVAILABLE_VERSION_NEWER }));
    EXPECT_EQ(availableSignals, 1);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(CheckerTest, RetriesOnceAfterARefusalWithAPolicyDatedByTheLearnedClock)
{
    struct Case {
        const char* name;
        QJsonArray answers;
        S state;
        int requests;
        qint64 expiryShift; // of the retry's policy against the first's, in seconds
    };
    // A skew of 3600 moves the retry's expiry 3600 s later. The two-day skew and the unparsable
    // time leave the clock as it was (shift 0). Every case stops after exactly two requests.
    const Case cases[] = {
        { "403 one hour", { rule({ { "status", 403 }, { "skew", 3600 } }) }, S::AVAILABLE_VERSION_NEWER, 2,
            3600 },
        { "405 one hour", { rule({ { "status", 405 }, { "skew", 3600 } }) }, S::AVAILABLE_VERSION_NEWER, 2,
            3600 },
        { "two days", { rule({ { "status", 403 }, { "skew", 2 * 86400 } }) }, S::AVAILABLE_VERSION_NEWER, 2,
            0 },
        { "unparsable", { rule({ { "status", 403 }, { "server_time", "x" } }) }, S::AVAILABLE_VERSION_NEWER,
            2, 0 },
        { "refused twice",
            { rule({ { "status", 403 }, { "skew", 3600 } }), rule({ { "status", 403 }, { "skew", 3600 } }) },
            S::ERROR_STATE, 2, 3600 },
        { "refused then missing", { rule({ { "status", 403 } }), rule({ { "status", 404 } }) },
            S::ERROR_STATE, 2, 0 },
    };
    QJsonObject rules;
    for (const Case& c : cases) {
        const QString path = QStringLiteral("/%1.json").arg(c.name);
        server.putFile(path, manifest("\"1.4.0\""));
        // Requests past the listed answers are served plainly, which is why the single-refusal
        // cases succeed on their retry.
        rules.insert(path, c.answers);
    }
    server.setRules(rules);
    int seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto checker = makeChecker(QStringLiteral("%1.json").arg(c.name));
        EXPECT_EQ(check(checker.get()), c.state);
        EXPECT_EQ(states, (QList<S> { S::MANIFEST_DOWNLOAD, c.state }));
        // The log is cumulative across cases, so seen skips the entries of earlier cases.
        const QList<QJsonObject> requests = server.requests().mid(seen);
        seen += requests.size();
        ASSERT_EQ(requests.size(), c.requests);
        // Refusals here are scripted answers, not failed checks, so both requests must still show
        // ok.
        EXPECT_TRUE(requests[0]["ok"].toBool() && requests[1]["ok"].toBool());
        const qint64 shift
            = requests[1]["expiry"].toVariant().toLongLong() - requests[0]["expiry"].toVariant().toLongLong();
        // A 3 s tolerance covers the time that passes between the two requests.
        EXPECT_NEAR(shift, c.expiryShift, 3);
    }
}

TEST_F(CheckerTest, FailsWithoutSendingWhenNothingCanBeSignedOrTrusted)
{
    server.putFile("m.json", manifest("\"1.4.0\""));
    // No key pair configured.
    writeSigningSettings(server.port(), QString());
    auto checker = makeChecker("m.json");
    // Without a key pair the check fails, yet updateAvailableChanged still fires once.
    EXPECT_EQ(check(checker.get()), S::ERROR_STATE);
    EXPECT_EQ(availableSignals, 1);

    // The application name is missing.
    writeSigningSettings(server.port(), tlsMaterial().signingKey);
    checker = makeChecker("m.json");
    checker->setApplicationName(QString());
    EXPECT_EQ(check(checker.get()), S::ERROR_STATE);
    // Neither the missing key pair nor the missing application name may let a request reach the
    // server.
    EXPECT_TRUE(server.requests().isEmpty());

    // A server whose certificate nobody here trusts.
    CdnServer stranger(CdnServer::Cert::UnknownCa);
    writeSigningSettings(stranger.port(), tlsMaterial().signingKey);
    checker = makeChecker("m.json");
    EXPECT_EQ(check(checker.get()), S::ERROR_STATE);
}

} // namespace
