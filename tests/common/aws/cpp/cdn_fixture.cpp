/*
 * Builds the test TLS and signing material once per process with openssl, in a temporary
 * directory, and installs its CA as trusted in Qt's default TLS configuration. Each CdnServer
 * starts a Python HTTPS server on its own subdirectory and learns its port from the server's first
 * "PORT" line. Tests then steer the server only through files: rules.json and clock in its root,
 * and the log it writes back. The remaining helpers write the settings files the code under test
 * reads, forward events to a swappable watch function, and spin the event loop until a condition
 * holds.
 */
#include "cdn_fixture.h"
#include "time_scale.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

bool makeServerCert(
    const QString& dir, const QString& name, const QString& san, const QString& ca, const QString& caKey)
{
    // The extension file carries the SAN and marks the certificate as a non-CA server certificate.
    // If it cannot be written, no openssl run follows.
    const QString ext = dir + QStringLiteral("/%1.ext").arg(name);
    QFile extFile(ext);
    if (!extFile.open(QIODevice::WriteOnly)) {
        return false;
    }
    extFile.write(
        QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
            .arg(san)
            .toLatin1());
    extFile.close();
    const QString key = dir + QStringLiteral("/%1.key").arg(name);
    const QString csr = dir + QStringLiteral("/%1.csr").arg(name);
    // Makes a P-256 key and a CSR with CN=name, then has the given CA sign it for two days. The &&
    // chain stops at the first failing openssl call.
    return runOpenssl({ "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
               "-keyout", key, "-out", csr, "-subj", "/CN=" + name })
        && runOpenssl({ "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-days",
            "2", "-extfile", ext, "-out", dir + QStringLiteral("/%1.pem").arg(name) });
}

bool makeCa(const QString& dir, const QString& name)
{
    // A self-signed P-256 CA written as name.key and name.pem.
    return runOpenssl({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", dir + "/" + name + ".key", "-out", dir + "/" + name + ".pem", "-days", "2", "-subj",
        "/CN=" + name });
}

TlsMaterial makeMaterial()
{
    // Static, so the directory and its files outlive every server and are removed only at process
    // exit.
    static QTemporaryDir temp;
    TlsMaterial m;
    m.dir = temp.path();
    const QString d = m.dir;
    const bool ok = makeCa(d, "trusted-ca") && makeCa(d, "unknown-ca")
        && makeServerCert(d, "good", "IP:127.0.0.1", d + "/trusted-ca.pem", d + "/trusted-ca.key")
        && makeServerCert(d, "wronghost", "DNS:wrong.invalid", d + "/trusted-ca.pem", d + "/trusted-ca.key")
        && makeServerCert(d, "unknownca", "IP:127.0.0.1", d + "/unknown-ca.pem", d + "/unknown-ca.key")
        && runOpenssl({ "genrsa", "-traditional", "-out", d + "/signing.pem", "2048" })
        && runOpenssl({ "rsa", "-in", d + "/signing.pem", "-pubout", "-out", d + "/signing.pub" });
    // On failure only dir is set. Every path field stays empty, and the servers started from it
    // fail to report a port.
    if (!ok) {
        std::fprintf(stderr, "could not make the TLS material\n");
        return m;
    }
    // The private signing key is readable and writable by its owner only.
    QFile::setPermissions(d + "/signing.pem", QFile::ReadOwner | QFile::WriteOwner);
    m.caCert = d + "/trusted-ca.pem";
    m.signingKey = d + "/signing.pem";
    m.signingPublicKey = d + "/signing.pub";
    // A fixed identifier that the server receives as --key-pair-id and writeSigningSettings stores
    // as KeyPairId.
    m.keyPairId = QStringLiteral("APKATESTKEYPAIR00001");
    m.goodCert = d + "/good.pem";
    m.goodKey = d + "/good.key";
    m.wrongHostCert = d + "/wronghost.pem";
    m.wrongHostKey = d + "/wronghost.key";
    m.unknownCaCert = d + "/unknownca.pem";
    m.unknownCaKey = d + "/unknownca.key";

    // Adds the trusted CA to the process default, so connections made afterwards accept the good
    // and wronghost certificates' issuer. The unknownca certificate's CA is never added.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(m.caCert));
    QSslConfiguration::setDefaultConfiguration(config);
    return m;
}

} // namespace

bool runOpenssl(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    // Output and errors are merged, so the failure message shows both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VEXO_OPENSSL_PROGRAM), arguments);
    if (!input.isEmpty()) {
        process.write(input);
    }
    // Closed even when there is no input, so a command that reads stdin sees end-of-file instead
    // of waiting.
    process.closeWriteChannel();
    // A crash, a non-zero exit, or no finish within 60 s all count as failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "openssl %s failed:\n%s\n", qPrintable(arguments.join(' ')),
            process.readAll().constData());
        return false;
    }
    return true;
}

const TlsMaterial& tlsMaterial()
{
    // A function-local static: the material is made on the first call only, and C++ makes that
    // first initialization run once even across threads.
    static const TlsMaterial material = makeMaterial();
    return material;
}

CdnServer::CdnServer(Cert cert)
{
    static int serial = 0;
    const TlsMaterial& m = tlsMaterial();
    // The counter gives each server its own directory: server-1, server-2 and so on.
    m_dir = m.dir + QStringLiteral("/server-%1").arg(++serial);
    QDir().mkpath(m_dir + "/root");
    const QString certFile = cert == Cert::Good ? m.goodCert
        : cert == Cert::WrongHost               ? m.wrongHostCert
                                                : m.unknownCaCert;
    const QString keyFile = cert == Cert::Good ? m.goodKey
        : cert == Cert::WrongHost              ? m.wrongHostKey
                                               : m.unknownCaKey;
    // The server's stderr goes straight to the test's, while stdout stays readable for the port
    // line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VEXO_PYTHON3_PROGRAM),
        { QStringLiteral(VEXO_CDN_SERVER_SCRIPT), "--root", root(), "--cert", certFile, "--key", keyFile,
            "--verify-key", m.signingPublicKey, "--key-pair-id", m.keyPairId, "--log", m_dir + "/log" });
    QElapsedTimer timer;
    timer.start();
    // Reads stdout line by line until "PORT <n>" arrives, with a 15 s bound overall. For "PORT
    // 43215", mid(5) yields 43215. Without that line m_port stays 0, and running() is false.
    while (timer.elapsed() < 15000 && m_process.waitForReadyRead(15000)) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            m_port = static_cast<quint16>(line.mid(5).toUInt());
            break;
        }
    }
}

CdnServer::~CdnServer()
{
    // Only a live process is killed, and its end is awaited for up to 5 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString CdnServer::root() const
{
    return m_dir + "/root";
}

void CdnServer::putFile(const QString& name, const QByteArray& bytes) const
{
    QFile file(root() + "/" + name);
    // Parent directories are made first, so names such as "public/newer.json" work. A file that
    // cannot be opened is skipped without error.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

void CdnServer::setRules(const QJsonObject& rules) const
{
    putFile(QStringLiteral("rules.json"), QJsonDocument(rules).toJson());
}

void CdnServer::setClockAhead(qint64 seconds) const
{
    // The offset is written as decimal seconds, for example "900".
    putFile(QStringLiteral("clock"), QByteArray::number(seconds));
}

QList<QJsonObject> CdnServer::requests() const
{
    QList<QJsonObject> entries;
    QFile log(m_dir + "/log");
    if (log.open(QIODevice::ReadOnly)) {
        // The log holds one JSON object per line. Empty lines are skipped, and a line that fails
        // to parse adds an empty object.
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.isEmpty()) {
                entries << QJsonDocument::fromJson(line).object();
            }
        }
    }
    return entries;
}

QJsonObject rule(std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    QJsonObject object;
    for (const auto& field : fields) {
        // QJsonObject::insert replaces an existing key, so a repeated field keeps its last value.
        object.insert(field.first, field.second);
    }
    return object;
}

void writeSigningSettings(quint16 port, const QString& keyFile)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + "/VEXO-Vistel/update-signing.ini";
    // Removed first, so KeyPairId and PrivateKeyFile from an earlier test don't linger when
    // keyFile is empty.
    QFile::remove(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup("cloudfront");
    settings.setValue("DistributionDomain", QStringLiteral(":%1").arg(port));
    if (!keyFile.isEmpty()) {
        settings.setValue("KeyPairId", tlsMaterial().keyPairId);
        settings.setValue("PrivateKeyFile", keyFile);
    }
    settings.endGroup();
    settings.sync();
}

void writeUpdateIni(const QString& manifestFile, const QString& extra)
{
    QFile ini(QDir::homePath() + "/.vexoawsconfig.ini");
    // Truncated on each call. extra goes before the [app_update] header, and the manifest name
    // becomes DEFAULT_FILE.
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ini.write(QStringLiteral("%1[app_update]\nDEFAULT_DISTRIBUTION=127.0.0.1\nDEFAULT_FILE=%2\n")
                      .arg(extra, manifestFile)
                      .toUtf8());
    }
}

namespace {

// Atomic because it is set and cleared on the test thread while events on other threads read it.
std::atomic<EventWatch> currentWatch { nullptr };

} // namespace

void setEventWatch(EventWatch watch)
{
    currentWatch.store(watch);
}

void watchEvent(QObject* receiver, QEvent* event)
{
    // Loaded once, so a clear between the null check and the call cannot leave a null pointer to
    // call.
    const EventWatch watch = currentWatch.load();
    if (watch != nullptr) {
        watch(receiver, event);
    }
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The bound is scaled by testtime::ms. The condition is tested before each wait, so one that
    // already holds returns true at once.
    const int bound = testtime::ms(timeoutMs);
    while (!condition()) {
        if (timer.elapsed() > bound) {
            return false;
        }
        // Waits up to 50 ms for events when idle. waitFor([] { return false; }, 100) thus serves
        // as a pause that keeps the loop running.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}
