// A file written beside its target under a temporary name and renamed over the target only
// when complete, so a failed download never leaves a partial or damaged target.
#pragma once

#include <QString>

class PartFile {
public:
    PartFile() = default;
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates the temporary file in the target's folder; false with errno-based text in *problem.
    bool open(const QString& target, QString* problem);
    bool isOpen() const { return m_fd >= 0; }
    bool write(const char* data, qint64 size, QString* problem);
    qint64 size() const { return m_size; }
    // Closes the file and renames it over the target.
    bool commit(QString* problem);
    // Closes and removes the temporary file; the target is untouched.
    void discard();

private:
    int m_fd = -1;
    qint64 m_size = 0;
    QString m_target;
    QString m_path;
};
