// Where the signed downloads get their key pair and the service's host domain: a settings
// file of the user's own ($XDG_CONFIG_HOME/VEXO-Vistel/update-signing.ini, group
// [cloudfront]: KeyPairId, PrivateKeyFile, DistributionDomain). Nothing is built in.
#pragma once

#include "aws/awscloudfrontutils.h"

#include <QByteArray>
#include <QString>

struct SigningConfig {
    QByteArray keyPairId;
    // Appended to the distribution name to form the host, e.g. ".cloudfront.net".
    QString domain;
    EvpPkeyPtr key;
    // Why nothing can be signed; empty when the key pair is usable.
    QString problem;

    bool usable() const { return key != nullptr && !keyPairId.isEmpty(); }

    // Reads the settings file and the key file it names.
    static SigningConfig load();
};

// The settings file's path.
QString signingSettingsPath();

// Reads an unencrypted RSA private key from a regular file that belongs to the effective
// user and that nobody else may read or write; null with the reason otherwise.
EvpPkeyPtr loadPrivateKeyFile(const QString& path, QString* problem);
