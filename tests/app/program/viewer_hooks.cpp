// Linked into the test copy of the viewer only: hooks that the tests switch on through the
// environment, started when the application object is made. Without those variables the copy
// behaves as the program.
//   VEXO_TEST_FRAME=NAME      movies play a script showing that NV12 frame of the test media
//   VEXO_TEST_SOURCES=FILE    each source given to the engine, one a line (with VEXO_TEST_FRAME)
//   VEXO_TEST_STATUS=FILE     each status message of the player item, one a line
//   VEXO_TEST_PLAYBACK=FILE   the player item's "loaded elapsed playing paused" on each change
//   VEXO_TEST_OPEN_EVENT=PATH a file-open event for PATH once the main window exists
//   VEXO_TEST_MUTE=1          the player is muted as soon as it exists (before its first frame)
//   VEXO_TEST_CONSOLE=1       the main document writes console lines once it exists
//   VEXO_TEST_GEOMETRY=FILE   the main window's geometry as the program knows it, on each change
//   VEXO_TEST_WATCH=FILE      "MS NAME VALUE" for each change of the values VEXO_TEST_WATCHES names
//                             (comma-separated "path.property": a path of object names, each
//                             found below the one before it, "/" between them, from the main
//                             window, which is "mainWindow"; the property "scene" is an item's
//                             rectangle in its window), MS since the main window appeared
#include "player_support.h"

#include <player/PlayItem.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileOpenEvent>
#include <QMap>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QRect>
#include <QTimer>

namespace {

QString environment(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

void appendLine(const QString& file, const QByteArray& line)
{
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(line + '\n');
}

void recordSource(const char* source)
{
    appendLine(environment("VEXO_TEST_SOURCES"), QByteArray(source));
}

QQuickWindow* mainWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->objectName().isEmpty())
            return quick;
    }
    return nullptr;
}

// Watches every event until the player item exists, so it is muted before the engine is made and
// its status messages are heard from the first frame on.
class PlayerHooks : public QObject {
public:
    PlayerHooks(bool mute, const QString& statusFile, const QString& playbackFile)
        : m_mute(mute)
        , m_statusFile(statusFile)
        , m_playbackFile(playbackFile)
    {
    }
    bool eventFilter(QObject*, QEvent*) override
    {
        if (QQuickWindow* window = mainWindow()) {
            if (auto* player = window->findChild<PlayItem*>()) {
                // After the document's own bindings (its mute binding among them) are set.
                if (m_mute)
                    QMetaObject::invokeMethod(
                        player, [player] { player->setMute(true); }, Qt::QueuedConnection);
                if (!m_statusFile.isEmpty()) {
                    const QString file = m_statusFile;
                    QObject::connect(player, &PlayItem::statusMessage, qApp,
                        [file](const QString& message) { appendLine(file, message.toUtf8()); });
                }
                if (!m_playbackFile.isEmpty()) {
                    auto line = [file = m_playbackFile, player] {
                        appendLine(file,
                            QStringLiteral("%1 %2 %3 %4")
                                .arg(int(player->loaded()))
                                .arg(player->elapsed())
                                .arg(int(player->isPlaying()))
                                .arg(int(player->isPaused()))
                                .toUtf8());
                    };
                    for (auto signal : { &PlayItem::loadedChanged, &PlayItem::elapsedChanged,
                             &PlayItem::isPlayingChanged, &PlayItem::isPausedChanged })
                        QObject::connect(player, signal, qApp, line);
                }
                qApp->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    bool m_mute;
    QString m_statusFile;
    QString m_playbackFile;
};

// Text of one watched value, or "?" while its object is missing.
QString watchedValue(QQuickWindow* window, const QString& name)
{
    const QString path = name.section('.', 0, 0);
    const QString property = name.section('.', 1);
    QObject* target = window;
    for (const QString& object : path.split('/')) {
        if (object != QLatin1String("mainWindow"))
            target = target->findChild<QObject*>(object);
        if (!target)
            return QStringLiteral("?");
    }
    if (property == QLatin1String("scene")) {
        auto* item = qobject_cast<QQuickItem*>(target);
        if (!item)
            return QStringLiteral("?");
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }
    return target->property(property.toLatin1().constData()).toString();
}

void watch(QQuickWindow* window)
{
    static QElapsedTimer clock;
    static QMap<QString, QString> last;
    if (!clock.isValid())
        clock.start();
    const QString file = environment("VEXO_TEST_WATCH");
    if (file.isEmpty())
        return;
    for (const QString& name : environment("VEXO_TEST_WATCHES").split(',', Qt::SkipEmptyParts)) {
        const QString value = watchedValue(window, name);
        if (last.contains(name) && last.value(name) == value)
            continue;
        last.insert(name, value);
        appendLine(file, QStringLiteral("%1 %2 %3").arg(clock.elapsed()).arg(name, value).toUtf8());
    }
}

void startHooks()
{
    if (!environment("VEXO_TEST_FRAME").isEmpty()) {
        static playertest::ScriptedMovie movie({}, environment("VEXO_TEST_FRAME").toStdString());
        if (!environment("VEXO_TEST_SOURCES").isEmpty())
            playertest::ScriptedMovie::setSourceRecorder(&recordSource);
    }
    const bool mute = environment("VEXO_TEST_MUTE") == QLatin1String("1");
    const QString statusFile = environment("VEXO_TEST_STATUS");
    const QString playbackFile = environment("VEXO_TEST_PLAYBACK");
    if (mute || !statusFile.isEmpty() || !playbackFile.isEmpty())
        qApp->installEventFilter(new PlayerHooks(mute, statusFile, playbackFile));

    // The rest waits for the main window.
    auto* poll = new QTimer(qApp);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        QQuickWindow* window = mainWindow();
        if (!window)
            return;
        static bool once = false;
        if (!once) {
            once = true;
            const QString open = environment("VEXO_TEST_OPEN_EVENT");
            if (!open.isEmpty())
                QCoreApplication::postEvent(qApp, new QFileOpenEvent(open));
            if (environment("VEXO_TEST_CONSOLE") == QLatin1String("1")) {
                QQmlExpression lines(qmlContext(window), window,
                    QStringLiteral(
                        "console.log('console log line'); console.warn('console warning line %n%s')"));
                lines.evaluate();
            }
        }
        watch(window);
        const QString geometryFile = environment("VEXO_TEST_GEOMETRY");
        static QRect lastGeometry;
        if (!geometryFile.isEmpty() && window->geometry() != lastGeometry) {
            lastGeometry = window->geometry();
            appendLine(geometryFile,
                QStringLiteral("%1 %2 %3 %4")
                    .arg(lastGeometry.x())
                    .arg(lastGeometry.y())
                    .arg(lastGeometry.width())
                    .arg(lastGeometry.height())
                    .toUtf8());
        }
    });
    poll->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startHooks)
