// Linked into the programs the dialog benchmark starts: when a Qt Quick window first swaps a
// frame, "frame" goes to standard output, and half a second later the process ends at once
// (the dialog settled, so the parent's peak resident figure covers it; no teardown measured).
#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <cstdlib>
#include <unistd.h>

namespace {

class FirstFrameWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<QQuickWindow*>(watched))
                connect(window, &QQuickWindow::frameSwapped, this, &FirstFrameWatch::swapped,
                    Qt::DirectConnection);
        }
        return false;
    }

private:
    void swapped()
    {
        if (m_seen.testAndSetRelaxed(0, 1)) {
            static const char line[] = "frame\n";
            [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, line, sizeof line - 1);
            QTimer::singleShot(500, qApp, [] { std::_Exit(0); });
        }
    }

    QAtomicInt m_seen = 0;
};

void watchFirstFrame()
{
    qApp->installEventFilter(new FirstFrameWatch(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstFrame)
