// libFuzzer: release manifests through the evaluation against a running version.
#include "manifest.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ManifestVerdict verdict
        = evaluateManifest(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)),
            QStringLiteral("VEXO_Vistel"), VersionNumber(QStringLiteral("1.3.0")));
    // Only a version text ever leaves the evaluation.
    static const QRegularExpression version(
        QStringLiteral("^[0-9]{1,9}\\.[0-9]{1,9}\\.[0-9]{1,9}(_[A-Za-z0-9]{1,32})?$"));
    const bool evaluated = verdict.state != AWSUpdateChecker::ERROR_STATE;
    if (evaluated != !verdict.versionString.isNull()
        || (evaluated && !version.match(verdict.versionString).hasMatch())) {
        __builtin_trap();
    }
    return 0;
}
