// The player item with its work per frame timed: updatePaintNode, finished with glFinish so the
// drawing counts, recorded while it plays.
#pragma once

#include <player/PlayItem.h>

#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace viewerbench {

class TimedPlayItem : public PlayItem {
public:
    // Milliseconds per frame, oldest first.
    std::vector<double> times()
    {
        QMutexLocker lock(&m_mutex);
        return m_times;
    }
    void clearTimes()
    {
        QMutexLocker lock(&m_mutex);
        m_times.clear();
    }

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        QSGNode* node = PlayItem::updatePaintNode(oldNode, data);
        QOpenGLContext::currentContext()->functions()->glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (isPlaying()) {
            QMutexLocker lock(&m_mutex);
            m_times.push_back(ms);
        }
        return node;
    }

private:
    QMutex m_mutex;
    std::vector<double> m_times;
};

// A 2048 x 1024 window at the screen's corner filled by a timed item that plays movie once loaded.
struct TimedWindow {
    explicit TimedWindow(const std::string& movie)
    {
        window.resize(2048, 1024);
        window.setPosition(0, 0);
        item.setParentItem(window.contentItem());
        item.setSize(QSizeF(2048, 1024));
        QObject::connect(&item, &PlayItem::loadedChanged, [this] {
            if (item.loaded())
                item.play();
        });
        item.setSource(QString::fromStdString("file://" + movie));
        window.show();
    }

    QQuickWindow window;
    TimedPlayItem item;
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace viewerbench
