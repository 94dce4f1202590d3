// The downloader's network access manager, living on the downloader's worker thread.
#pragma once

#include <QNetworkRequest>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class DownloadBackend : public QObject {
    Q_OBJECT
public:
    DownloadBackend() = default;
    ~DownloadBackend() override;

    // Worker thread.
    bool initialized() const;

public slots:
    // Worker thread: makes the manager there.
    void initialize();
    // Worker thread: issues the GET and hands the reply on with the ticket of its download.
    void startDownload(const QNetworkRequest& request, const QString& identifier, quint64 ticket);

signals:
    void downloadReady(QNetworkReply* reply, const QString& identifier, quint64 ticket);

private:
    QNetworkAccessManager* m_manager = nullptr;
};
