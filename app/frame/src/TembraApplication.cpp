/*
 * Turns system requests into the application's own: a quit request becomes a close event sent to
 * this object, which event() hands to the root QML object once one is recorded, and file-open
 * events become openDocument().
 */
#include <frame/TembraApplication.h>

#include "QuitRequest.h"

#include <QCloseEvent>
#include <QFileOpenEvent>
#include <QQmlContext>
#include <QQmlEngine>

TembraApplication::TembraApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_quitRequest(std::make_unique<QuitRequest>())
{
    connect(m_quitRequest.get(), &QuitRequest::requested, this, &TembraApplication::requestClose);
}

TembraApplication::~TembraApplication() = default;

bool TembraApplication::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::FileOpen:
        emit openDocument(static_cast<QFileOpenEvent*>(e)->file());
        return true;
    case QEvent::Close:
        // The QPointer reads null once the root object is destroyed, so close events then go to
        // QApplication.
        if (m_rootObject)
            return m_rootObject->event(e);
        return QApplication::event(e);
    default:
        return QApplication::event(e);
    }
}

void TembraApplication::rootContextObjectCreated(QObject* object, const QUrl&)
{
    if (!object)
        return;
    m_rootObject = object;
    // qmlEngine() is null for an object not made by an engine; the root is still recorded then.
    if (QQmlEngine* engine = qmlEngine(object)) {
        engine->rootContext()->setContextProperty(
            QStringLiteral("windowProperties"), QVariant::fromValue<QObject*>(&m_windowProperties));
    }
}

void TembraApplication::requestClose()
{
    QCloseEvent close;
    sendEvent(this, &close);
    // A root window that refuses to close (say, to ask about unsaved work) keeps the program
    // running, as a refused quit does on the desktop.
    if (close.isAccepted())
        quit();
}
