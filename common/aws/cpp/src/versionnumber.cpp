/*
 * Parses a dotted version such as 1.2.3_rc into major, minor, increment and suffix. Fewer than
 * three dot-separated parts marks it invalid, and any part that is not a base-10 number is logged
 * and taken as 0.
 */
#include "aws/versionnumber.h"

#include <QDebug>
#include <QStringList>

namespace {

quint32 parsePart(const QString& part, const char* name)
{
    bool ok = false;
    const quint32 value = part.toUInt(&ok, 10);
    if (!ok) {
        qDebug().noquote()
            << QStringLiteral("Invalid version string: %1 = %2").arg(QLatin1String(name), part);
        return 0;
    }
    return value;
}

} // namespace

VersionNumber::VersionNumber(const QString& versionText)
    : text(versionText)
{
    const QStringList parts = versionText.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() < 3) {
        valid = false;
        return;
    }
    major = parsePart(parts[0], "major");
    minor = parsePart(parts[1], "minor");
    // An increment without a suffix gives one piece, and any parts past the third are ignored.
    const QStringList pieces = parts[2].split(QLatin1Char('_'), Qt::SkipEmptyParts);
    increment = parsePart(pieces.value(0), "increment");
    if (pieces.size() >= 2) {
        suffix = pieces[1];
    }
}
