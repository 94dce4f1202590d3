// The player item with its work per frame timed: updatePaintNode, finished with glFinish so the
// drawing counts, recorded while it plays.
#pragma once

#include <player/PlayItem.h>

#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <chrono>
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

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace viewerbench
