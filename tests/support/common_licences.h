// Debian's common licence texts as one long plain text, for the QML tests and benchmarks
// that need a realistic legal notice (base-files ships them on every Debian system).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace vexotest {

// Every file of /usr/share/common-licenses under its name, repeated until at least
// minimumBytes of UTF-8, then cut at the first line end past that size.
inline QString commonLicences(int minimumBytes)
{
    const QDir dir(QStringLiteral("/usr/share/common-licenses"));
    QByteArray once;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            once += info.fileName().toUtf8() + "\n\n" + file.readAll() + "\n\n";
    }
    if (once.isEmpty())
        return QString();
    QByteArray text;
    while (text.size() < minimumBytes)
        text += once;
    const int end = text.indexOf('\n', minimumBytes);
    return QString::fromUtf8(end < 0 ? text : text.left(end + 1));
}

} // namespace vexotest
