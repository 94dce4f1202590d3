// Evaluates the bytes of a release manifest against the running version.
#pragma once

#include "aws/awsupdatechecker.h"
#include "aws/versionnumber.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ManifestVerdict {
    AWSUpdateChecker::UpdateState state = AWSUpdateChecker::ERROR_STATE;
    // The entry's version text; set only when the entry was evaluated.
    QString versionString;
    QStringList messages;
};

// 1 when the available a is newer than the current c (major, minor, increment, then the suffix
// in code-unit order), 0 when major, minor and increment agree, -1 when a is older.
int compareVersions(const VersionNumber& a, const VersionNumber& c);

ManifestVerdict evaluateManifest(
    const QByteArray& data, const QString& applicationName, const VersionNumber& current);
