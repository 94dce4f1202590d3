// What the suite's programs share about each other: the organisation domain, the bundle
// identifiers, and where each application is installed. Every application lives in its own
// folder under the suite prefix, its program at "bin/<executable>" inside.
#pragma once

#include <QString>

namespace VexoSuite {

// The maker's domain; application names and this identify settings and the system log.
inline constexpr char organizationDomain[] = "vexo.invalid";

inline constexpr char corvaneBundleIdentifier[] = "invalid.vexo.corvane";
inline constexpr char tellisBundleIdentifier[] = "invalid.vexo.tellis";
inline constexpr char vistelBundleIdentifier[] = "invalid.vexo.vistel";

struct Application {
    const char* bundleIdentifier;
    const char* folder; // under the suite prefix
    const char* executable; // under folder + "/bin"
};

// The application with that bundle identifier, or null.
const Application* application(const QString& bundleIdentifier);

// Absolute, as configured at build time.
QString suitePrefix();
QString stowfsPath();
// suitePrefix() + "/" + folder, and that + "/bin/" + executable.
QString applicationFolder(const Application& application);
QString executablePath(const Application& application);

} // namespace VexoSuite
