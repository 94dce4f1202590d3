// Test side of the update service: TLS and signing material made by openssl, a local HTTPS
// content-delivery server (cdn_server.py) that checks every signed request, and the settings
// files the service reads. Nothing here reaches the network.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QEvent;
class QObject;

struct TlsMaterial {
    QString dir;
    QString caCert;
    QString signingKey; // RSA, traditional PEM, mode 0600
    QString signingPublicKey;
    QString keyPairId;
    // Server certificate and key per case.
    QString goodCert, goodKey; // SAN IP:127.0.0.1, signed by the trusted CA
    QString wrongHostCert, wrongHostKey; // SAN DNS:wrong.invalid, signed by the trusted CA
    QString unknownCaCert, unknownCaKey; // SAN IP:127.0.0.1, signed by a CA nobody trusts
};

// Made once per test process; the trusted CA joins Qt's default TLS configuration.
const TlsMaterial& tlsMaterial();

// Runs openssl with the arguments; false (with its output on stderr) when it fails.
bool runOpenssl(const QStringList& arguments, const QByteArray& input = QByteArray());

class CdnServer {
public:
    enum class Cert { Good, WrongHost, UnknownCa };

    explicit CdnServer(Cert cert = Cert::Good);
    // Ends the server by its process id.
    ~CdnServer();

    bool running() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString root() const;
    void putFile(const QString& name, const QByteArray& bytes) const;
    // Scripted answers per path (see cdn_server.py).
    void setRules(const QJsonObject& rules) const;
    // The server judges expiry by a clock this far ahead of the real one.
    void setClockAhead(qint64 seconds) const;
    // Each request the server saw: path, ok, reason, expiry.
    QList<QJsonObject> requests() const;

private:
    QString m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// One scripted answer, e.g. rule({ { "status", 403 }, { "skew", 3600 } }).
QJsonObject rule(std::initializer_list<QPair<QString, QJsonValue>> fields);

// Writes the user's signing settings: key pair and the domain ":<port>", so the distribution
// "127.0.0.1" addresses the server. An empty key file leaves the key pair unconfigured.
void writeSigningSettings(quint16 port, const QString& keyFile);
// Writes ~/.vexoawsconfig.ini with the distribution "127.0.0.1" and the manifest file.
void writeUpdateIni(const QString& manifestFile, const QString& extra = QString());

// Called with every event before it is delivered, on the receiver's thread, while set; a plain
// function, so a call still running on another thread never outlives its code.
using EventWatch = void (*)(QObject* receiver, QEvent* event);
void setEventWatch(EventWatch watch);
void watchEvent(QObject* receiver, QEvent* event);

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000);
