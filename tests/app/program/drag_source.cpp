// A drag source for the drop tests: a window at the screen position given whose press starts a
// drag of the file URLs given, through Qt's own XDND source (xdotool cannot be one). It prints
// "ready" once shown on the screen, "answer ACTION" each time the target's answer changes while
// hovering and "dropped ACTION" when the drag ends, and outlives the drop: the target reads the
// data from it after the drop, so it quits only when its standard input closes.
//   vexo_drag_source X Y PATH...
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

// One line at once: the test reads each as it comes.
void say(const char* word, int action = -1)
{
    if (action < 0)
        std::printf("%s\n", word);
    else
        std::printf("%s %d\n", word, action);
    std::fflush(stdout);
}

class Source : public QRasterWindow {
public:
    explicit Source(QList<QUrl> urls)
        : m_urls(std::move(urls))
    {
    }

protected:
    // Mapped and drawn: a press now reaches this window.
    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_shown) {
            m_shown = true;
            say("ready");
        }
    }
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(m_urls);
        drag->setMimeData(mime);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) { say("answer", int(action)); });
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        say("dropped", int(action));
    }

private:
    QList<QUrl> m_urls;
    bool m_shown = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i)
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    Source source(urls);
    source.setFlags(Qt::FramelessWindowHint);
    source.setGeometry(QString::fromLatin1(argv[1]).toInt(), QString::fromLatin1(argv[2]).toInt(), 200, 200);
    source.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
