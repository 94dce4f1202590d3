/*
 * Loads the key pair used to sign downloads. SigningConfig::load reads the [cloudfront] group of
 * the user's settings file, checks the key-pair id, resolves the key file and hands it to
 * loadPrivateKeyFile. That function reads the file through readOwnPrivateFile's ownership and mode
 * checks, parses it and keeps only RSA keys. Every failure leaves a reason in problem and a config
 * that is not usable.
 */
#include "signingconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

const char* const kDefaultDomain = ".cloudfront.invalid";
// Key files above 64 KiB are refused before any byte is read.
constexpr qint64 kMaxKeyFileSize = 64 * 1024;

// Reads the whole file through one descriptor, so the checks and the bytes are of the same
// file; non-blocking, so a named pipe cannot stall the open.
bool readOwnPrivateFile(const QString& path, std::string* text, QString* problem)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *problem = QStringLiteral("cannot open the signing key file");
        return false;
    }
    struct stat st { };
    bool ok = ::fstat(fd, &st) == 0;
    // The checks run in order and stop at the first failure; for example, a file of mode 0640
    // owned by the user fails only the group/other test.
    if (ok && !S_ISREG(st.st_mode)) {
        *problem = QStringLiteral("the signing key file is not a regular file");
        ok = false;
    } else if (ok && st.st_uid != ::geteuid()) {
        *problem = QStringLiteral("the signing key file belongs to another user");
        ok = false;
    } else if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *problem = QStringLiteral("the signing key file is open to other users (use mode 0600)");
        ok = false;
    } else if (ok && st.st_size > kMaxKeyFileSize) {
        *problem = QStringLiteral("the signing key file is too large");
        ok = false;
    }
    if (ok) {
        text->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < text->size()) {
            const ssize_t n = ::read(fd, &(*text)[done], text->size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        // A file that shrank after fstat gives only the bytes read, and one that grew is cut at
        // the size fstat reported.
        text->resize(done);
    }
    ::close(fd);
    return ok;
}

} // namespace

QString signingSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/VEXO-Vistel/update-signing.ini");
}

EvpPkeyPtr loadPrivateKeyFile(const QString& path, QString* problem)
{
    std::string pem;
    if (!readOwnPrivateFile(path, &pem, problem)) {
        return nullptr;
    }
    EvpPkeyPtr key = CloudfrontUtils::createPrivateKeyFromString(pem);
    // Wipes the PEM text whether or not it parsed, before any early return.
    OPENSSL_cleanse(pem.data(), pem.size());
    if (!key) {
        *problem = QStringLiteral("the signing key file holds no unencrypted private key");
        return nullptr;
    }
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        *problem = QStringLiteral("the signing key is not an RSA key");
        return nullptr;
    }
    return key;
}

SigningConfig SigningConfig::load()
{
    SigningConfig config;
    const QString path = signingSettingsPath();
    // A missing settings file reads as empty, so the key-pair check below reports it.
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("cloudfront"));
    config.domain
        = settings.value(QStringLiteral("DistributionDomain"), QLatin1String(kDefaultDomain)).toString();
    const QString keyPairId = settings.value(QStringLiteral("KeyPairId")).toString();
    QString keyFile = settings.value(QStringLiteral("PrivateKeyFile")).toString();
    settings.endGroup();

    // The id stands unescaped in every address.
    static const QRegularExpression idPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,128}")));
    if (keyPairId.isEmpty() || keyFile.isEmpty()) {
        config.problem = QStringLiteral("no key pair configured in %1").arg(path);
        return config;
    }
    if (!idPattern.match(keyPairId).hasMatch()) {
        config.problem = QStringLiteral("the key-pair id in %1 is not valid").arg(path);
        return config;
    }
    // A relative key path is taken from the settings file's folder, so PrivateKeyFile=key.pem
    // points to key.pem beside update-signing.ini.
    if (QDir::isRelativePath(keyFile)) {
        keyFile = QFileInfo(path).dir().filePath(keyFile);
    }
    config.key = loadPrivateKeyFile(keyFile, &config.problem);
    // keyPairId is set only when a key loaded, so usable() needs both.
    if (config.key) {
        config.keyPairId = keyPairId.toLatin1();
    }
    return config;
}
