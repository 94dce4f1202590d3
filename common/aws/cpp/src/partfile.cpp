/*
 * Writes a download into a uniquely named hidden file beside its target and renames it over the
 * target only on commit. open creates the file, write appends, and commit closes and renames.
 * discard, which the destructor and open also run, removes whatever is left. m_fd and m_path
 * record what still exists.
 */
#include "partfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString errnoText(const char* what)
{
    // Reads errno at the call, so callers use it right after the failing system call.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PartFile::~PartFile()
{
    discard();
}

bool PartFile::open(const QString& target, QString* problem)
{
    discard();
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Example: target /d/app.json gets /d/.app.json.part-00a1b2c3; staying in the same folder
        // keeps the final rename within one file system.
        const QString path
            = info.dir().filePath(QStringLiteral(".%1.part-%2")
                                      .arg(info.fileName())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // 0666 before the umask, as for any file the user saves.
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_size = 0;
            m_target = target;
            m_path = path;
            return true;
        }
        // O_EXCL refuses an existing name, and only that case tries a new random name, up to eight
        // times.
        if (errno != EEXIST) {
            break;
        }
    }
    *problem = errnoText("cannot create the temporary file");
    return false;
}

bool PartFile::write(const char* data, qint64 size, QString* problem)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write counts as failure, so the loop cannot spin.
        if (n <= 0) {
            *problem = errnoText("cannot write the temporary file");
            return false;
        }
        data += n;
        size -= n;
        m_size += n;
    }
    return true;
}

bool PartFile::commit(QString* problem)
{
    if (m_fd < 0) {
        *problem = QStringLiteral("no temporary file to commit");
        return false;
    }
    const int fd = m_fd;
    // Cleared first so discard never closes the descriptor again, whatever close returns.
    m_fd = -1;
    if (::close(fd) != 0) {
        *problem = errnoText("cannot close the temporary file");
        ::unlink(QFile::encodeName(m_path).constData());
        m_path.clear();
        return false;
    }
    // rename(2) replaces the target in one step.
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0) {
        *problem = errnoText("cannot rename the temporary file over the target");
        ::unlink(QFile::encodeName(m_path).constData());
        m_path.clear();
        return false;
    }
    m_path.clear();
    return true;
}

void PartFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_path.isEmpty()) {
        ::unlink(QFile::encodeName(m_path).constData());
        m_path.clear();
    }
}
