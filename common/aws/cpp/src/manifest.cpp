/*
 * Validates a downloaded release manifest and turns it into a ManifestVerdict holding a state, the
 * accepted version text and log messages. evaluateManifest checks, in order, that the bytes are
 * JSON, that the top-level "version" is "0.1", that an object exists under the application's name,
 * and that its versionString passes isVersionText. compareVersions against the running version
 * then picks the state. Every failure returns ERROR_STATE with a null versionString and one
 * message.
 */
#include "manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

namespace {

// Anything else from the network is refused, so no markup or number reaches the interface.
bool isVersionText(const QString& text)
{
    // Three dot-separated groups of one to nine digits, plus an optional underscore suffix of up
    // to 32 letters or digits: "2.10.3_rc1" passes, while "2.10" and "v2.10.3" do not.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9]{1,9}\\.[0-9]{1,9}\\.[0-9]{1,9}(_[A-Za-z0-9]{1,32})?")));
    return pattern.match(text).hasMatch();
}

ManifestVerdict failure(const QString& message)
{
    ManifestVerdict verdict;
    verdict.messages << message;
    return verdict;
}

} // namespace

int compareVersions(const VersionNumber& a, const VersionNumber& c)
{
    if (a.major != c.major) {
        return a.major > c.major ? 1 : -1;
    }
    if (a.minor != c.minor) {
        return a.minor > c.minor ? 1 : -1;
    }
    if (a.increment != c.increment) {
        return a.increment > c.increment ? 1 : -1;
    }
    // Equal numbers fall to the suffix. a counts as newer only when c's suffix sorts before a's;
    // otherwise the result is 0, so an equal or a smaller suffix both count as the same version.
    return c.suffix < a.suffix ? 1 : 0;
}

ManifestVerdict evaluateManifest(
    const QByteArray& data, const QString& applicationName, const VersionNumber& current)
{
    if (data.isEmpty()) {
        return failure(QStringLiteral("Error: Unable to read manifest data"));
    }
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return failure(QStringLiteral("%1: %2").arg(parseError.error).arg(parseError.errorString()));
    }
    // A top-level array gives an empty object here, which then fails the version test below.
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    if (!version.isString() || version.toString() != QLatin1String("0.1")) {
        return failure(QStringLiteral("Error: Unsupported application manifest version"));
    }
    const QJsonValue entry = root.value(applicationName);
    if (!entry.isObject()) {
        return failure(
            QStringLiteral("Error: No information in manifest about application: ") + applicationName);
    }
    const QJsonValue versionString = entry.toObject().value(QLatin1String("versionString"));
    if (versionString.isUndefined()) {
        return failure(QStringLiteral("Error: No versionString in manifest"));
    }
    if (!versionString.isString() || !isVersionText(versionString.toString())) {
        return failure(QStringLiteral("Error: versionString in manifest is not a version"));
    }

    ManifestVerdict verdict;
    verdict.versionString = versionString.toString();
    switch (compareVersions(VersionNumber(verdict.versionString), current)) {
    case 1:
        verdict.state = AWSUpdateChecker::AVAILABLE_VERSION_NEWER;
        verdict.messages << QStringLiteral("Newer application available online.");
        break;
    case 0:
        verdict.state = AWSUpdateChecker::AVAILABLE_VERSION_SAME;
        verdict.messages << QStringLiteral("Running latest application version.");
        break;
    default:
        verdict.state = AWSUpdateChecker::AVAILABLE_VERSION_OLDER;
        verdict.messages << QStringLiteral("Running newer application version than available online.");
        break;
    }
    return verdict;
}
