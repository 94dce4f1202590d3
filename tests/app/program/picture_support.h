// Screenshots of the viewer's window against the engine's own rendering of the test frame.
#pragma once

#include "viewer_process.h"

#include "scene_support.h"

#include <QImage>
#include <QRectF>

#include <fstream>
#include <iterator>

namespace programtest {

// Where the test copy writes the player screen's rectangle in the window (below the menu bar).
inline QString pictureWatchFile()
{
    static QTemporaryDir folder;
    return folder.path() + "/picture.txt";
}

// The player screen's rectangle in the window as the program last told it; empty while unknown.
inline QRect pictureArea()
{
    const QStringList lines = QString::fromUtf8(readFile(pictureWatchFile())).split('\n', Qt::SkipEmptyParts);
    const QStringList n = lines.isEmpty() ? QStringList() : lines.last().section(' ', 2).split(' ');
    return n.size() == 4 ? QRectF(n[0].toDouble(), n[1].toDouble(), n[2].toDouble(), n[3].toDouble()).toRect()
                         : QRect();
}

// The player screen's pixels as the X server has them (the window below its menu bar), or a null
// image.
inline QImage screenshot(const QString& window, const QString& folder, const QString& name)
{
    const QString file = folder + '/' + name + ".png";
    output("import", { "-window", window, file });
    const QRect area = pictureArea();
    return area.isEmpty() ? QImage() : QImage(file).copy(area);
}

inline std::vector<float> lumaOf(const QImage& shot)
{
    const QImage rgba = shot.convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> bytes(size_t(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y)
        std::copy_n(rgba.constScanLine(y), size_t(rgba.width()) * 4, &bytes[size_t(y) * rgba.width() * 4]);
    return scenetest::lumaOf(bytes);
}

// The engine's picture of the test frame looking straight ahead, as luma bytes, top row first.
inline std::vector<uint8_t> straightAheadReference(const QString& folder)
{
    const QString out = folder + "/reference.gray";
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(VEXO_EYE_REFERENCE), { media("testsrc2_2048x1024.nv12"), "0", "0", "0", "1", out });
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    std::ifstream in(out.toStdString(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A 2048 x 1024 picture without the overlay's band and centre mark and without the playback bar.
inline std::vector<bool> outsideTheOverlay()
{
    constexpr int w = 2048, h = 1024;
    std::vector<bool> mask(size_t(w) * h, true);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool band = y >= int(h * 0.44) && y <= int(h * 0.67);
            const bool mark = std::abs(x - w / 2) <= 10 && y >= int(h * 0.09) && y <= int(h * 0.91);
            const bool bar = y >= h - 72;
            if (band || mark || bar)
                mask[size_t(y) * w + x] = false;
        }
    }
    return mask;
}

// Opens movie in a window at the screen's corner whose player screen is 2048 x 1024 (the window
// that much and the menu bar high) and returns the window (empty when none appeared); once
// started() holds, waits settleMs for the picture to settle.
template <typename F> QString startFullSize(Viewer& viewer, const QString& movie, F started, int settleMs = 1500)
{
    QFile::remove(pictureWatchFile());
    viewer.environment().insert("VEXO_TEST_WATCH", pictureWatchFile());
    viewer.environment().insert("VEXO_TEST_WATCHES", "player.scene");
    viewer.seedSettings("[commonSettings]\nx=0\ny=0\nwidth=2048\nheight=1024\n");
    viewer.start({ movie });
    const QString window = viewer.window();
    if (window.isEmpty() || !viewer.waitFor([] { return !pictureArea().isEmpty(); }))
        return QString();
    const int menuBar = pictureArea().y();
    output("xdotool", { "windowsize", window, "2048", QString::number(1024 + menuBar) });
    if (!viewer.waitFor([&] { return pictureArea() == QRect(0, menuBar, 2048, 1024); }) || !viewer.waitFor(started))
        return QString();
    ::usleep(useconds_t(settleMs) * 1000);
    return window;
}

// PSNR in dB of the window's picture against the engine's rendering of the test frame straight
// ahead, outside the overlay, shot again until it reaches atLeast (a frame reaches the X server some
// time after it is drawn) or the viewer's wait ends; -1 when either could not be had.
inline double straightAheadPsnr(const Viewer& viewer, const QString& window, double atLeast)
{
    QTemporaryDir dir;
    const std::vector<uint8_t> reference = straightAheadReference(dir.path());
    if (reference.size() != size_t(2048) * 1024)
        return -1;
    double db = -1;
    viewer.waitFor([&] {
        const QImage shot = screenshot(window, dir.path(), "shot");
        db = shot.size() == QSize(2048, 1024) ? scenetest::psnr(lumaOf(shot), reference, outsideTheOverlay()) : -1;
        return db >= atLeast;
    });
    return db;
}

} // namespace programtest
