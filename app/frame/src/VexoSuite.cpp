/*
 * Looks applications up by bundle identifier in a fixed table and builds their folders and program
 * paths from the build-time prefix.
 */
#include <frame/VexoSuite.h>

namespace VexoSuite {

namespace {

const Application s_applications[] = {
    { corvaneBundleIdentifier, "VEXO Corvane", "VEXO-Corvane" },
    { tellisBundleIdentifier, "VEXO Tellis", "VEXO-Tellis" },
    { vistelBundleIdentifier, "VEXO Vistel", "VEXO-Vistel" },
};

} // namespace

const Application* application(const QString& bundleIdentifier)
{
    for (const Application& a : s_applications) {
        // Exact, case-sensitive comparison; the first match wins.
        if (bundleIdentifier == QLatin1String(a.bundleIdentifier))
            return &a;
    }
    return nullptr;
}

QString suitePrefix()
{
    // VEXO_SUITE_PREFIX must be a string literal, as QStringLiteral needs one.
    return QStringLiteral(VEXO_SUITE_PREFIX);
}

QString stowfsPath()
{
    return QStringLiteral(VEXO_STOWFS_PATH);
}

QString applicationFolder(const Application& application)
{
    // With a prefix of, say, "/opt/vexo", Corvane's folder is "/opt/vexo/VEXO Corvane".
    return suitePrefix() + QLatin1Char('/') + QString::fromUtf8(application.folder);
}

QString executablePath(const Application& application)
{
    return applicationFolder(application) + QStringLiteral("/bin/")
        + QString::fromUtf8(application.executable);
}

} // namespace VexoSuite
