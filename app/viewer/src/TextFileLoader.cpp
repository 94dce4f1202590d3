/*
 * Loads a whole file into a string when its name is set, decoding it as UTF-8 up to the first NUL,
 * and then signals both the name and the content as changed.
 */
#include <viewer/TextFileLoader.h>

#include <QDebug>
#include <QFile>

void TextFileLoader::setFileName(const QString& filename)
{
    if (filename == m_fileName)
        return;
    m_fileName = filename;
    _loadFile();
    emit fileNameChanged();
    emit fileContentChanged();
}

void TextFileLoader::_loadFile()
{
    // On an empty name or a failed open the previous content is kept, yet setFileName still emits
    // fileContentChanged.
    if (m_fileName.isEmpty()) {
        qDebug("Error: TextFileLoader with empty file");
        return;
    }
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Error: TextFileLoader couldn't be opened: " << m_fileName;
        return;
    }
    const QByteArray bytes = file.readAll();
    // The text ends at the first NUL, as a C string would.
    const int end = bytes.indexOf('\0');
    m_fileContent = QString::fromUtf8(bytes.constData(), end < 0 ? bytes.size() : end);
}
