// Signed addresses: base64 forms, RSA-SHA1 signatures checked by openssl, the rules for the
// user's key file, and the policy and query of a request.
#include "aws/awscloudfrontdownloader.h"
#include "aws/awscloudfrontutils.h"
#include "aws/awsutils.h"
#include "cdn_fixture.h"
#include "signingconfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file.write(bytes);
    file.close();
    return file.setPermissions(permissions);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pem(EVP_PKEY* key, const EVP_CIPHER* cipher = nullptr)
{
    BIO* bio = BIO_new(BIO_s_mem());
    static char passphrase[] = "secret";
    PEM_write_bio_PrivateKey(bio, key, cipher, nullptr, 0, nullptr, cipher ? passphrase : nullptr);
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio, &text);
    QByteArray out(text, static_cast<int>(length));
    BIO_free(bio);
    return out;
}

TEST(SigningTest, Base64FormsOfTheService)
{
    const std::vector<unsigned char> bytes = { 0xFB, 0xFF };
    EXPECT_EQ(CloudfrontUtils::encodeToBase64(bytes), "+/8=");
    EXPECT_EQ(AWSUtils::urlsafeBase64(QByteArray("\xFB\xFF", 2)), "-~8_");
    EXPECT_EQ(AWSUtils::urlsafeByteArray("+/8="), "-~8_");
    EXPECT_TRUE(CloudfrontUtils::encodeToBase64({}).isEmpty());
    // Long input stays on one line.
    const std::vector<unsigned char> block(300, 0xAB);
    EXPECT_EQ(CloudfrontUtils::encodeToBase64(block),
        QByteArray(reinterpret_cast<const char*>(block.data()), 300).toBase64());
}

TEST(SigningTest, SignatureVerifiesWithOpenssl)
{
    const TlsMaterial& m = tlsMaterial();
    QString problem;
    const EvpPkeyPtr key = loadPrivateKeyFile(m.signingKey, &problem);
    ASSERT_TRUE(key) << qPrintable(problem);
    const QString policy = QStringLiteral("{\"Statement\":[{\"Resource\":\"https://x.invalid/*\"}]}\n");
    const QByteArray signature = CloudfrontUtils::createSignature(policy, key.get());
    ASSERT_FALSE(signature.isEmpty());
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_~-]+$").match(QString::fromLatin1(signature)).hasMatch());

    QByteArray standard = signature;
    standard.replace('-', '+').replace('_', '=').replace('~', '/');
    const QByteArray raw = QByteArray::fromBase64(standard);
    EXPECT_EQ(raw.size(), 256);
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("policy"), policy.toUtf8(), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(writeFile(dir.filePath("signature"), raw, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(runOpenssl({ "dgst", "-sha1", "-verify", m.signingPublicKey, "-signature",
        dir.filePath("signature"), dir.filePath("policy") }));
    ASSERT_TRUE(
        writeFile(dir.filePath("policy"), policy.toUtf8() + " ", QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(runOpenssl({ "dgst", "-sha1", "-verify", m.signingPublicKey, "-signature",
        dir.filePath("signature"), dir.filePath("policy") }));

    // No key, no signature (and nothing to send).
    EXPECT_TRUE(CloudfrontUtils::createSignature(policy, nullptr).isEmpty());
}

TEST(SigningTest, KeyFileMustBeTheUsersOwnUnencryptedRsaKey)
{
    const QByteArray rsa = readFile(tlsMaterial().signingKey);
    ASSERT_FALSE(rsa.isEmpty());
    EvpPkeyPtr rsaKey = CloudfrontUtils::createPrivateKeyFromString(rsa.toStdString());
    ASSERT_TRUE(rsaKey);
    EvpPkeyPtr ecKey(EVP_EC_gen("P-256"));
    ASSERT_TRUE(ecKey);

    QTemporaryDir dir;
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    struct Case {
        const char* name;
        QByteArray bytes;
        QFile::Permissions permissions;
        bool usable;
    };
    const Case cases[] = {
        { "own 0600", rsa, owner, true },
        { "own 0400", rsa, QFile::ReadOwner, true },
        { "group readable", rsa, owner | QFile::ReadGroup, false },
        { "world readable", rsa, owner | QFile::ReadOther, false },
        { "group writable", rsa, owner | QFile::WriteGroup, false },
        { "pass phrase", pem(rsaKey.get(), EVP_aes_128_cbc()), owner, false },
        { "EC key", pem(ecKey.get()), owner, false },
        { "not a key", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n", owner,
            false },
        { "empty", "", owner, false },
        { "too large", QByteArray(100 * 1024, 'A'), owner, false },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::number(index++));
        ASSERT_TRUE(writeFile(path, c.bytes, c.permissions));
        QString problem;
        const EvpPkeyPtr key = loadPrivateKeyFile(path, &problem);
        EXPECT_EQ(key != nullptr, c.usable) << qPrintable(problem);
        EXPECT_EQ(problem.isEmpty(), c.usable);
    }
    QString problem;
    EXPECT_FALSE(loadPrivateKeyFile(dir.filePath("missing"), &problem));
    EXPECT_FALSE(loadPrivateKeyFile(dir.path(), &problem));
    ASSERT_EQ(mkfifo(qPrintable(dir.filePath("fifo")), 0600), 0);
    EXPECT_FALSE(loadPrivateKeyFile(dir.filePath("fifo"), &problem)) << "a pipe must neither block nor pass";
}

TEST(SigningTest, PolicyAndQueryOfARequest)
{
    writeSigningSettings(443, tlsMaterial().signingKey);
    AwsCloudfrontDownloader downloader(
        QString(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    downloader.setDistribution(QStringLiteral("d111111abcdef8"));
    EXPECT_EQ(downloader.baseAddress(), "https://d111111abcdef8:443/");

    EXPECT_EQ(downloader.createPolicyTemplate("https://d111111abcdef8.example.invalid/a.json", 2145916800),
        "{\"Statement\":[{\"Resource\":\"https://d111111abcdef8.example.invalid/a.json\",\"Condition\":"
        "{\"DateLessThan\":{\"AWS:EpochTime\":2145916800}}}]}\n");
    EXPECT_FALSE(downloader.createPolicyTemplate("https://a b/", 1).contains(' '));

    // A few minutes, not years.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_GT(downloader.createExpireDate(), now + 60);
    EXPECT_LE(downloader.createExpireDate(), now + 15 * 60 + 2);

    // The policy sent names the one address, its own query included.
    const auto statementOf = [](const QString& encoded) {
        QByteArray policy = encoded.toLatin1();
        policy.replace('-', '+').replace('_', '=').replace('~', '/');
        return QJsonDocument::fromJson(QByteArray::fromBase64(policy))
            .object()["Statement"]
            .toArray()[0]
            .toObject();
    };
    const QUrl url = downloader.createNetworkRequest("dir/application_release_01.json").url();
    EXPECT_EQ(url.host(), "d111111abcdef8");
    EXPECT_EQ(url.path(), "/dir/application_release_01.json");
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].first, "Policy");
    EXPECT_EQ(items[1].first, "Signature");
    EXPECT_EQ(items[2], qMakePair(QString("Key-Pair-Id"), tlsMaterial().keyPairId));
    const QRegularExpression urlsafe("^[A-Za-z0-9_~-]+$");
    for (const auto& item : items) {
        EXPECT_TRUE(urlsafe.match(item.second).hasMatch()) << qPrintable(item.first);
    }
    EXPECT_EQ(statementOf(items[0].second)["Resource"].toString(),
        "https://d111111abcdef8:443/dir/application_release_01.json");

    // Wildcards of the policy language in the file name stay plain characters.
    const QUrl wild = downloader.createNetworkRequest("a*b%3Fc.json").url();
    const QString resource
        = statementOf(QUrlQuery(wild).queryItemValue("Policy", QUrl::FullyEncoded))["Resource"].toString();
    EXPECT_EQ(resource.toStdString(), "https://d111111abcdef8:443/a%2Ab%3Fc.json");
    EXPECT_TRUE(wild.toString(QUrl::FullyEncoded).startsWith(resource + "?Policy="))
        << qPrintable(wild.toString(QUrl::FullyEncoded));

    // Distributions that would not form a plain https root are refused.
    for (const char* bad : { "evil.invalid/path?", "user@host", "a b" }) {
        SCOPED_TRACE(bad);
        downloader.setDistribution(QString::fromLatin1(bad));
        EXPECT_TRUE(downloader.baseAddress().isEmpty());
    }
}

} // namespace
