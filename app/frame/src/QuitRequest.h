// SIGTERM and SIGINT as a request to quit: the handler only writes a byte to a socket pair, and
// the GUI thread turns it into requested() through a socket notifier.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class QuitRequest : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; the destructor puts back the ones it found.
    QuitRequest();
    ~QuitRequest() override;

signals:
    // GUI thread, once per batch of signals that arrived since the last emission.
    void requested();

private:
    void drain();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
