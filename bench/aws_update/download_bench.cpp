// Wall time and peak memory of one 50 MB signed HTTPS file download: our downloader (streaming
// to a temporary file on its worker thread) against curl, each run as a child process three
// times against the same local server. Prints the medians and the ratios ours / curl.
//   aws_download_bench           runs the comparison
//   aws_download_bench --child   (internal) one download with our downloader
#include "aws/awscloudfrontdownloader.h"
#include "aws/awsdownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each side downloads this many times, and the medians are taken over these runs.
constexpr int kRuns = 3;
// 50,000,000 bytes is a multiple of 4, which lets main fill the file exactly with 12,500,000
// random 32-bit words.
constexpr int kFileSize = 50 * 1000 * 1000;

// Result of one child process. It keeps 0, 0 and false when fork or wait4 fails.
struct Run {
    double seconds = 0;
    // This is ru_maxrss as wait4 reports it. main divides it by 1024 to print MB.
    long peakKb = 0;
    bool ok = false;
};

// Runs the program to its end; wall time and the child's peak resident size from wait4.
Run runChild(const std::vector<std::string>& argv, int outputFd = -1)
{
    // The pointers borrow from argv's strings, which outlive the exec. execvp needs the null entry
    // that ends the list.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    QElapsedTimer timer;
    // The timer starts before fork, so the wall time includes process creation and exec.
    timer.start();
    const pid_t pid = fork();
    // In the child, output goes to outputFd when one is given. If exec fails, _exit(127) ends the
    // child so it never runs on in the parent's code.
    if (pid == 0) {
        if (outputFd >= 0) {
            dup2(outputFd, STDOUT_FILENO);
            dup2(outputFd, STDERR_FILENO);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    Run run;
    // If fork failed (pid -1) or wait4 did not reap this pid, the default Run comes back with ok
    // false.
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        run.peakKb = usage.ru_maxrss;
        // Only a normal exit with status 0 counts as success, so a child killed by a signal fails
        // the run.
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return run;
}

// Runs a command with its stdout and stderr sent to /dev/null. If the open fails, null is -1 and
// runChild leaves the output where it was.
bool quietly(const std::vector<std::string>& argv)
{
    const int null = ::open("/dev/null", O_WRONLY);
    const Run run = runChild(argv, null);
    ::close(null);
    return run.ok;
}

// Runs in the re-executed child. It adds the certificate named by VEXO_BENCH_CA to Qt's default
// SSL configuration before the downloader is made. It then runs the event loop until finished
// exits with 0 or downloadError exits with 1, and that code becomes the process exit status.
int childDownload(const QString& folder)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("VEXO_BENCH_CA")));
    QSslConfiguration::setDefaultConfiguration(config);
    AwsCloudfrontDownloader downloader(QStringLiteral("127.0.0.1"), folder);
    AwsDownload* d = downloader.downloadFile(QStringLiteral("movie.bin"));
    QObject::connect(d, &AwsDownload::finished, [] { QCoreApplication::exit(0); });
    QObject::connect(d, &AwsDownload::downloadError, [](QNetworkReply::NetworkError e) {
        std::fprintf(stderr, "download error %d\n", static_cast<int>(e));
        QCoreApplication::exit(1);
    });
    const int code = QCoreApplication::exec();
    delete d;
    return code;
}

// Returns the SHA-256 of the file, or an empty array when the file cannot be opened or read. A
// missing download therefore never equals the expected hash of the served file.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// values is taken by copy, so the caller's vectors stay in run order. With three runs it returns
// index 1, the middle value; with an even count it returns the upper middle.
template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The local server on a free port; its process id in *pid.
quint16 startServer(const QString& dir, pid_t* pid)
{
    // The child's stdout goes into this pipe, so the parent can read the port the server
    // announces.
    int fds[2];
    if (pipe(fds) != 0) {
        return 0;
    }
    // Every text is made before the fork: the child must not allocate.
    const std::string d = dir.toStdString();
    const std::string root = d + "/root", cert = d + "/cert.pem", key = d + "/key.pem";
    const std::string verifyKey = d + "/signing.pub", log = d + "/log";
    *pid = fork();
    // The child sends its stdout into the pipe, closes the read end it does not use and execs the
    // server script. _exit(127) covers a failed exec.
    if (*pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        execl(VEXO_PYTHON3_PROGRAM, VEXO_PYTHON3_PROGRAM, VEXO_CDN_SERVER_SCRIPT, "--root", root.c_str(), "--cert",
            cert.c_str(), "--key", key.c_str(), "--verify-key", verifyKey.c_str(), "--key-pair-id",
            "APKABENCHKEYPAIR0001", "--log", log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    // Reads one byte at a time up to a newline or 63 bytes, so nothing after the first line is
    // consumed. The zeroed buffer stays null-terminated.
    char line[64] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof line) - 1) {
        const ssize_t n = ::read(fds[0], line + got, 1);
        if (n <= 0 || line[got] == '\n') {
            break;
        }
        got += n;
    }
    ::close(fds[0]);
    unsigned port = 0;
    // Expects the form "PORT n". For example, "PORT 40123" gives 40123. Any other line, or EOF
    // before output, returns 0, which main treats as a failed start.
    return std::sscanf(line, "PORT %u", &port) == 1 ? static_cast<quint16>(port) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The service's diagnostics are debug messages; keep the report readable.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    // The benchmark runs itself again with --child and an output folder for each of our downloads.
    if (argc == 3 && std::string(argv[1]) == "--child") {
        return childDownload(QString::fromLocal8Bit(argv[2]));
    }

    // One temporary directory holds the keys, the certificate, the served file, the settings and
    // every download.
    QTemporaryDir temp;
    const QString dir = temp.path();
    const std::string d = dir.toStdString();
    // One self-signed certificate serves as server certificate and trusted root alike.
    if (!quietly({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", d + "/key.pem", "-out", d + "/cert.pem", "-days", "1", "-subj",
            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" })
        || !quietly({ "openssl", "genrsa", "-traditional", "-out", d + "/signing.pem", "2048" })
        || !quietly({ "openssl", "rsa", "-in", d + "/signing.pem", "-pubout", "-out", d + "/signing.pub" })) {
        // Any openssl command that fails stops the benchmark before a server is started.
        std::fprintf(stderr, "openssl failed\n");
        return 1;
    }
    QFile::setPermissions(dir + "/signing.pem", QFile::ReadOwner | QFile::WriteOwner);
    QDir(dir).mkpath("root");
    {
        // A fixed seed of 7 makes every benchmark run serve the same bytes. The inner block frees
        // the 50 MB buffer before the downloads are timed.
        QByteArray movie(kFileSize, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(movie.data()), kFileSize / 4);
        QFile file(dir + "/root/movie.bin");
        if (!file.open(QIODevice::WriteOnly) || file.write(movie) != kFileSize) {
            return 1;
        }
    }
    pid_t server = 0;
    // The port stays 0 when the pipe cannot be made or the server prints no port line.
    const quint16 port = startServer(dir, &server);
    if (port == 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    // The children read the same signing settings and trust the same root.
    qputenv("XDG_CONFIG_HOME", (dir + "/config").toLocal8Bit());
    // childDownload reads this variable to trust the self-signed certificate.
    qputenv("VEXO_BENCH_CA", (dir + "/cert.pem").toLocal8Bit());
    {
        // The file is written under the XDG_CONFIG_HOME set just above, so the signer here and
        // every child read the same settings. The block ends the QSettings object so its values
        // are written before anyone reads them. For example, port 40123 stores ":40123" as the
        // domain.
        QSettings settings(dir + "/config/VEXO-Vistel/update-signing.ini", QSettings::IniFormat);
        settings.setValue("cloudfront/DistributionDomain", QStringLiteral(":%1").arg(port));
        settings.setValue("cloudfront/KeyPairId", "APKABENCHKEYPAIR0001");
        settings.setValue("cloudfront/PrivateKeyFile", dir + "/signing.pem");
    }
    // This downloader is only used to build the signed request. Its URL, fully encoded, is what
    // curl fetches.
    AwsCloudfrontDownloader signer(QString(), dir + "/signer");
    signer.setDistribution(QStringLiteral("127.0.0.1"));
    const std::string url = signer.createNetworkRequest(QStringLiteral("movie.bin"))
                                .url()
                                .toString(QUrl::FullyEncoded)
                                .toStdString();

    const QByteArray expected = fileHash(dir + "/root/movie.bin");
    std::vector<double> oursTime, curlTime;
    std::vector<long> oursPeak, curlPeak;
    bool ok = true;
    // Our download and curl alternate within each run, so a drift in load hits both. Each download
    // goes to its own path so that every run can be hash-checked.
    for (int i = 0; i < kRuns; ++i) {
        const std::string oursDir = d + "/ours" + std::to_string(i);
        const Run ours = runChild({ argv[0], "--child", oursDir });
        const Run curl = runChild({ "curl", "-sS", "--fail", "--cacert", d + "/cert.pem", "-o",
            d + "/curl" + std::to_string(i), url });
        // One bad run fails the whole result, but every run still executes and is recorded.
        ok = ok && ours.ok && curl.ok && fileHash(QString::fromStdString(oursDir + "/movie.bin")) == expected
            && fileHash(dir + "/curl" + QString::number(i)) == expected;
        oursTime.push_back(ours.seconds);
        curlTime.push_back(curl.seconds);
        oursPeak.push_back(ours.peakKb);
        curlPeak.push_back(curl.peakKb);
    }
    // The server is stopped and reaped before the check, so it never outlives a failed benchmark.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    if (!ok) {
        std::fprintf(stderr, "a download failed or differs from the file\n");
        return 1;
    }
    const double ot = median(oursTime), ct = median(curlTime);
    const long op = median(oursPeak), cp = median(curlPeak);
    std::printf("50 MB over HTTPS, median of %d runs\n", kRuns);
    std::printf("  ours: %.3f s, peak %.1f MB\n", ot, op / 1024.0);
    std::printf("  curl: %.3f s, peak %.1f MB\n", ct, cp / 1024.0);
    // Both ratios are ours divided by curl. For example, 120 MB peak against 60 MB prints 2.00.
    std::printf("  ratio ours / curl: time %.2f, peak memory %.2f (aim <= 2)\n", ot / ct,
        static_cast<double>(op) / static_cast<double>(cp));
    return 0;
}
