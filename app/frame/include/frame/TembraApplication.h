// The application object of both programs. It turns file-open requests into openDocument(),
// hands a request to close the application (the desktop's, or SIGTERM and SIGINT) to the root
// QML object so the root window can save its state first, and publishes "windowProperties".
#pragma once

#include <frame/TembraWindowProperties.h>

#include <QApplication>
#include <QPointer>
#include <QUrl>

#include <memory>

class QuitRequest;

class TembraApplication : public QApplication {
    Q_OBJECT
public:
    // One per process: SIGTERM and SIGINT become close requests while it lives.
    TembraApplication(int& argc, char** argv);
    ~TembraApplication() override;

    bool event(QEvent* e) override;

signals:
    void openDocument(QString filename);
    void openProject(QString filename);

public slots:
    // Connected to the QML engine's objectCreated(). Records the root object and publishes
    // "windowProperties" in its engine's root context. A failed load (null object) changes nothing.
    void rootContextObjectCreated(QObject* object, const QUrl& url);

private:
    // Sends a close event to this object, as the desktop does on quit; quits when it is accepted.
    void requestClose();

    QPointer<QObject> m_rootObject;
    TembraWindowProperties m_windowProperties;
    std::unique_ptr<QuitRequest> m_quitRequest;
};
