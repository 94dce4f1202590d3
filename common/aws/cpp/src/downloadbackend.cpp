#include "downloadbackend.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>

namespace {

// A server that stops sending for this long fails the download instead of hanging the check.
constexpr int kTransferTimeoutMs = 60 * 1000;

} // namespace

DownloadBackend::~DownloadBackend()
{
    delete m_manager;
}

bool DownloadBackend::initialized() const
{
    return m_manager != nullptr;
}

void DownloadBackend::initialize()
{
    m_manager = new QNetworkAccessManager;
    // Follows redirects except from https to http; Qt 5 follows none by default.
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_manager->setTransferTimeout(kTransferTimeoutMs);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

void DownloadBackend::startDownload(const QNetworkRequest& request, const QString& identifier, quint64 ticket)
{
    if (m_manager == nullptr) {
        initialize();
    }
    emit downloadReady(m_manager->get(request), identifier, ticket);
}
