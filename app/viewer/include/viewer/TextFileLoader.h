// A QML type that reads a whole text file, typically a resource such as ":/legal_notice.txt", into
// a string property.
#pragma once

#include <QObject>
#include <QString>

class TextFileLoader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString fileContent READ fileContent NOTIFY fileContentChanged)
public:
    using QObject::QObject;

    QString fileName() const { return m_fileName; }
    QString fileContent() const { return m_fileContent; }

signals:
    void fileNameChanged();
    void fileContentChanged();

public slots:
    // GUI thread; reads synchronously. A new name is loaded and both signals follow, also when the
    // file cannot be read (the earlier content then stays).
    void setFileName(const QString& filename);

private:
    void _loadFile();

    QString m_fileName;
    QString m_fileContent;
};
