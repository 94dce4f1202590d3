/*
 * Turns a removal request into a root run of the removal script and reduces its outcome to a small
 * number, and finds an application's processes by the canonical path of its installed executable.
 * The argument text is checked word by word against the fixed list before any file is touched. The
 * script in the Resources folder beside the executable's folder then goes through
 * Elevation::trustedProgram, with the user who may own it, before the elevator runs it with the
 * words. Process queries resolve the bundle identifier through the suite's table and the suite
 * root, so a component that is not installed reads as not running.
 */
#include <uninstaller/UninstallHelper.h>

#include <uninstaller/UninstallerEnvironment.h>

#include <elevation/Elevation.h>
#include <frame/VexoSuite.h>
#include <processes/ProcessTable.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace {

// The words the script accepts, in the only order it accepts them.
const char* const s_words[] = { "stowfs", "corvane", "tellis", "vistel", "resources" };

// The words of " w1 w2 ...", or nothing when the text is anything else.
bool splitArguments(const QString& arguments, std::vector<std::string>& words)
{
    // Splitting on single spaces turns the leading space into an empty first part, for example "
    // stowfs tellis" gives "", "stowfs", "tellis"; a double or trailing space gives an empty part
    // that matches no word.
    const QStringList parts = arguments.split(QLatin1Char(' '));
    // Empty text gives one empty part, so fewer than two parts means no word; a non-empty first
    // part means the text did not start with a space.
    if (parts.size() < 2 || !parts.first().isEmpty())
        return false;
    size_t next = 0;
    for (int i = 1; i < parts.size(); ++i) {
        // next only moves forward, so each word must come later in s_words than the one before it,
        // and a repeated or out-of-order word runs next to the end; for example " tellis corvane"
        // matches tellis at 2 and then finds no corvane.
        while (next < std::size(s_words) && parts.at(i) != QLatin1String(s_words[next]))
            ++next;
        if (next == std::size(s_words))
            return false;
        // Stores the table's own spelling and steps past that entry, so the same word cannot match
        // twice.
        words.emplace_back(s_words[next++]);
    }
    return true;
}

// The canonical executable of a bundle identifier, empty when unknown or not installed.
std::string installedExecutable(const QString& bundleIdentifier)
{
    const VexoSuite::Application* application = VexoSuite::application(bundleIdentifier);
    // An unknown bundle identifier gives a null application.
    if (!application)
        return {};
    const QString path = UninstallerEnvironment::suitePath(VexoSuite::executablePath(*application));
    // canonicalFilePath is empty when the file does not exist, which is how a missing install
    // yields the empty result.
    return QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString();
}

} // namespace

int UninstallHelper::uninstallApplications(const QString& arguments)
{
    std::vector<std::string> words;
    // Refused words fail before any file is looked at or any prompt is shown.
    if (!splitArguments(arguments, words))
        return 2;

    QDir resources(QCoreApplication::applicationDirPath());
    if (!resources.cdUp() || !resources.cd(QStringLiteral("Resources")))
        return 2;
    const QString script = resources.absolutePath() + QStringLiteral("/uninstall_vexo.sh");
    if (!QFileInfo::exists(script))
        return 2;
    // Whoever can change the script gets the administrator's rights the password unlocks.
    const uid_t trustedUser = UninstallerEnvironment::acceptsRunningUsersFiles() ? ::getuid() : 0;
    // An empty result means the script failed the check for trustedUser, which is root in the
    // installed program.
    const std::string program
        = Elevation::trustedProgram(QFile::encodeName(script).toStdString(), trustedUser);
    const QString elevator = UninstallerEnvironment::elevator();
    // Checked before runAsAdministrator, so no password is asked for when the script or the
    // elevator is unusable.
    if (program.empty() || elevator.isEmpty())
        return 2;

    // Stays -1 when the run reports no exit status, which maps to 2 below.
    int status = -1;
    const std::string elevatorPath = QFile::encodeName(elevator).toStdString();
    switch (Elevation::runAsAdministrator(elevatorPath, program, words, &status)) {
    case Elevation::Outcome::Completed:
        return 0;
    case Elevation::Outcome::Dismissed:
        qDebug() << "User cancelled uninstallation";
        return 1;
    // Failed leaves the switch for the status check: exit status 3 from the script is passed on,
    // and any other failure becomes 2.
    case Elevation::Outcome::Failed:
        break;
    }
    // The script's own word that an application it was to remove runs.
    return status == 3 ? 3 : 2;
}

bool UninstallHelper::isRunning(const QString& bundleIdentifier)
{
    const std::string executable = installedExecutable(bundleIdentifier);
    // The empty check comes first, so no process table is built for an unknown or uninstalled
    // identifier.
    return !executable.empty() && ProcessTable().anyRunning(executable);
}

bool UninstallHelper::terminateApplication(const QString& bundleIdentifier)
{
    const std::string executable = installedExecutable(bundleIdentifier);
    if (executable.empty())
        return false;
    const ProcessTable table;
    const std::vector<pid_t> pids = table.running(executable);
    for (pid_t pid : pids)
        table.terminate(pid, executable);
    // True when any process was found, whether or not it has exited yet.
    return !pids.empty();
}
