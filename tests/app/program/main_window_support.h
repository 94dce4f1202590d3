// What the main window's program tests share: keys and the pointer through xdotool, screenshots,
// the values the test copy watches (VEXO_TEST_WATCH), and the program's other windows.
#pragma once

#include "viewer_process.h"

#include <QImage>
#include <QMap>
#include <QPoint>
#include <QRectF>

#include <utility>
#include <vector>

namespace programtest {

inline void xdotool(const QStringList& args)
{
    output("xdotool", args);
}

// No window manager gives the focus on the bare displays: it is taken before each key.
inline void key(const QString& window, const QString& name)
{
    xdotool({ "windowfocus", "--sync", window });
    xdotool({ "key", "--clearmodifiers", name });
}

// The pointer rests a moment first: a window the pointer has just entered may take the enter and
// the press in one pass, before its buttons know they are hovered.
inline void click(const QPoint& at)
{
    xdotool({ "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()) });
    ::usleep(300000);
    xdotool({ "click", "1" });
}

inline QImage shot(const QString& window, const QString& file)
{
    output("import", { "-window", window, file });
    return QImage(file);
}

// Pixels whose red, green or blue differ by more than `tolerance` (anti-aliasing and font hinting
// move edges by a level or two); -1 when the sizes differ.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance = 40)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

// Visible windows of the process, as xdotool lists them.
inline QStringList windowsOf(const Viewer& viewer)
{
    return output("xdotool", { "search", "--onlyvisible", "--pid", QString::number(viewer.pid()) })
        .split('\n', Qt::SkipEmptyParts);
}

// A visible window of the process other than `window` (a dialog), or an empty text.
inline QString otherWindow(const Viewer& viewer, const QString& window)
{
    for (const QString& found : windowsOf(viewer)) {
        if (found != window)
            return found;
    }
    return QString();
}

// Position of a window on the screen.
inline QPoint originOf(const QString& window)
{
    return Viewer::geometry(window).topLeft();
}

// The values the test copy watches: every change with its time.
class Watch {
public:
    // Names as VEXO_TEST_WATCHES takes them.
    Watch(Viewer& viewer, const QStringList& names)
    {
        viewer.environment().insert("VEXO_TEST_WATCH", file());
        viewer.environment().insert("VEXO_TEST_WATCHES", names.join(','));
    }
    // (ms, value) of every change of one name, oldest first.
    std::vector<std::pair<qint64, QString>> changes(const QString& name) const
    {
        std::vector<std::pair<qint64, QString>> list;
        for (const QString& line : QString::fromUtf8(readFile(file())).split('\n', Qt::SkipEmptyParts)) {
            const QString ms = line.section(' ', 0, 0);
            if (line.section(' ', 1, 1) == name)
                list.emplace_back(ms.toLongLong(), line.section(' ', 2));
        }
        return list;
    }
    QString value(const QString& name) const
    {
        const auto list = changes(name);
        return list.empty() ? QString() : list.back().second;
    }
    // The first time the value was `value`, or -1.
    qint64 firstTime(const QString& name, const QString& value) const
    {
        for (const auto& change : changes(name)) {
            if (change.second == value)
                return change.first;
        }
        return -1;
    }
    // An item's rectangle ("path.scene"), empty while unknown.
    QRectF rect(const QString& path) const
    {
        const QStringList n = value(path + ".scene").split(' ');
        return n.size() == 4 ? QRectF(n[0].toDouble(), n[1].toDouble(), n[2].toDouble(), n[3].toDouble()) : QRectF();
    }

private:
    QString file() const { return m_folder.path() + "/watch.txt"; }
    QTemporaryDir m_folder;
};

} // namespace programtest
