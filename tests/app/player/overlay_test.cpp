// The view direction overlay, painted onto a recording device (lines with their pens, filled
// rectangles, texts with their positions) and into pictures; and its repaint in a window.
#include "player_support.h"

#include <player/VideoLayerPaintedItem.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTextItem>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

using playertest::waitFor;

// The primitives the engine received, each vector in drawing order; the test picks the mark and
// its shadow by index.
struct Recorded {
    struct Line {
        QLineF line;
        QPen pen;
    };
    struct Text {
        QString text;
        double centreX; // of the text's advance
        double baseline;
        QColor color;
    };
    struct Rect {
        QRectF rect;
        QColor color;
    };
    QVector<Line> lines;
    QVector<Text> texts;
    QVector<Rect> rects;

    // The first text equal to t, or null; the pointer is valid only while this Recorded and its
    // texts stay unchanged.
    const Text* text(const QString& t) const
    {
        for (const Text& x : texts) {
            if (x.text == t)
                return &x;
        }
        return nullptr;
    }
};

// Claims every feature, so QPainter hands lines, rects and text items straight to it instead of
// emulating them through other calls; it keeps the last pen and brush and appends primitives
// rather than rasterising.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(Recorded* out)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_out(out)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only pen and brush are kept; other state, such as the transform, is ignored, so recorded
    // coordinates are as the engine received them.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_out->lines.push_back({ lines[i], m_pen });
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_out->rects.push_back({ rects[i], m_brush.color() });
    }
    // The centre is measured with the item's own font. Example: text at x 480 whose advance is 40
    // records centreX 500. The colour comes from the current pen.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const double advance = QFontMetricsF(item.font()).horizontalAdvance(item.text());
        m_out->texts.push_back({ item.text(), p.x() + advance / 2, p.y(), m_pen.color() });
    }
    // Pixmaps and polygons are dropped, so they never show up in Recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    Type type() const override { return User; }

private:
    Recorded* m_out;
    QPen m_pen;
    QBrush m_brush;
};

// Reports the given size at 96 dpi, depth 32 and pixel ratio 1; paintEngine() is const, hence the
// mutable engine.
class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(QSize size, Recorded* out)
        : m_size(size)
        , m_engine(out)
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // With a ratio of 1 the scaled ratio is simply the scale factor.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize m_size;
    mutable RecordingEngine m_engine;
};

// Each call paints a fresh item, so no state carries over from an earlier case.
Recorded record(double yaw, QSize size, double pitch = 0)
{
    VideoLayerPaintedItem item;
    item.setSize(size);
    item.setViewYaw(yaw);
    item.setViewPitch(pitch);
    Recorded out;
    RecordingDevice device(size, &out);
    QPainter painter(&device);
    item.paint(&painter);
    return out;
}

// Starts fully transparent, so any pixel the item leaves untouched keeps alpha 0.
QImage picture(double yaw, double pitch)
{
    VideoLayerPaintedItem item;
    item.setSize(QSizeF(800, 400));
    item.setViewYaw(yaw);
    item.setViewPitch(pitch);
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

// The degree sign that follows every label the item draws.
const QString kDegree = QString(QChar(0x00B0));

TEST(VideoLayerPaintedItem, DrawsTheYawTheScaleAndTheMarkAtItsSize)
{
    playertest::app();
    struct Case {
        double yaw;
        int width;
        QString middle; // the yaw shown in the middle
        int centreLabel; // the scale label under the middle (999: none)
        double lineWidth;
    };
    // The expected line width is the width over 250 (600 / 250 = 2.4), and yaws wrap into (-180,
    // 180]: 190 shows -170, and 725.5 = 2 × 360 + 5.5 shows 5.5.
    const Case cases[] = {
        { 30, 1000, "30.0", 30, 4.0 },
        { 190, 1000, "-170.0", -170, 4.0 },
        { -190, 1000, "170.0", 170, 4.0 },
        { 0, 200, "0.0", 0, 1.0 },
        { 360, 600, "0.0", 0, 2.4 },
        { -180, 1000, "180.0", 180, 4.0 },
        { 725.5, 1000, "5.5", 999, 4.0 }, // no tick under the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " width " << c.width);
        // The item is twice as wide as it is tall, so h is half of w.
        const double w = c.width, h = c.width / 2.0;
        const Recorded r = record(c.yaw, QSize(c.width, c.width / 2));

        const Recorded::Text* middle = r.text(c.middle + kDegree);
        ASSERT_TRUE(middle);
        EXPECT_NEAR(middle->centreX, w / 2, 1.0);
        EXPECT_EQ(middle->color, QColor(Qt::white));

        if (c.centreLabel != 999) {
            // The label of the tick under the centre, its neighbours ten degrees either side.
            const Recorded::Text* centre = r.text(QString::number(c.centreLabel) + kDegree);
            ASSERT_TRUE(centre);
            EXPECT_NEAR(centre->centreX, w / 2, 1.0);
            EXPECT_GT(centre->baseline, h * 0.55);
            // Keeps neighbour labels in (-180, 180]: -170 - 10 becomes 180, and 180 + 10 becomes
            // -170. The label ten below the centre's lies to its right by more than w/20, which is
            // 50 px at width 1000.
            auto wrap = [](int v) { return v > 180 ? v - 360 : v <= -180 ? v + 360 : v; };
            const Recorded::Text* right = r.text(QString::number(wrap(c.centreLabel - 10)) + kDegree);
            const Recorded::Text* left = r.text(QString::number(wrap(c.centreLabel + 10)) + kDegree);
            ASSERT_TRUE(right && left);
            EXPECT_GT(right->centreX, centre->centreX + w / 20);
            EXPECT_LT(left->centreX, centre->centreX - w / 20);
        }

        // Every line has the width, with square caps and bevel joins; the mark's shadow lies one
        // line width to the right of the mark.
        ASSERT_GE(r.lines.size(), 4);
        // Both endpoints must agree to within 0.001 px.
        const auto near = [](const QLineF& a, const QLineF& b) {
            return QLineF(a.p1(), b.p1()).length() < 1e-3 && QLineF(a.p2(), b.p2()).length() < 1e-3;
        };
        for (const Recorded::Line& line : r.lines) {
            EXPECT_NEAR(line.pen.widthF(), c.lineWidth, 1e-5);
            EXPECT_EQ(line.pen.capStyle(), Qt::SquareCap);
            EXPECT_EQ(line.pen.joinStyle(), Qt::BevelJoin);
        }
        // At width 1000 (h 500) the mark runs from y 270 to 450 at x 500, and its black shadow
        // sits at x 504.
        EXPECT_TRUE(near(r.lines[0].line, QLineF(w / 2, h * 0.54, w / 2, h * 0.9)));
        EXPECT_EQ(r.lines[0].pen.color(), QColor(255, 255, 255, 0x80));
        EXPECT_TRUE(near(r.lines[2].line, QLineF(w / 2 + c.lineWidth, h * 0.54, w / 2 + c.lineWidth, h * 0.9)));
        EXPECT_EQ(r.lines[2].pen.color(), QColor(0, 0, 0, 0x80));
        // The band.
        ASSERT_EQ(r.rects.size(), 1);
        // At width 1000 the band spans y 225 with a height of 100, truncated to whole pixels.
        EXPECT_EQ(r.rects[0].rect, QRectF(0, std::trunc(h * 0.45), w, std::trunc(h * 0.2)));
        EXPECT_EQ(r.rects[0].color, QColor(0, 0, 0, 0x90));
        // 92 ticks of the scale, the one under the centre half the scale's height long.
        EXPECT_EQ(r.lines.size(), 4 + 92);
    }
}

// A yaw dragged far beyond any turn still shows its angle and the scale; one that is no number
// (or no single-precision number) shows the mark and the band only.
TEST(VideoLayerPaintedItem, YawsBeyondAnyTurnOrNoNumberAtAll)
{
    playertest::app();
    const double huge = 1099511627776.0; // 2^40, 16 degrees past a whole number of turns
    const struct {
        const char* tag;
        double yaw;
        QString middle; // empty: no text at all
    } cases[] = {
        { "2^40", huge, "16.0" },
        { "-2^40", -huge, "-16.0" },
        { "NaN", std::nan(""), QString() },
        { "infinity", HUGE_VAL, QString() },
        { "minus infinity", -HUGE_VAL, QString() },
        { "beyond single precision", 1e300, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const Recorded r = record(c.yaw, QSize(1000, 500));
        ASSERT_EQ(r.rects.size(), 1);
        // No text at all: only the four mark lines and the band are drawn.
        if (c.middle.isEmpty()) {
            EXPECT_TRUE(r.texts.empty());
            EXPECT_EQ(r.lines.size(), 4);
        } else {
            const Recorded::Text* middle = r.text(c.middle + kDegree);
            ASSERT_TRUE(middle);
            EXPECT_NEAR(middle->centreX, 500, 1.0);
            EXPECT_EQ(r.lines.size(), 4 + 92);
        }
    }
}

TEST(VideoLayerPaintedItem, PitchRepaintsWithoutChangingThePicture)
{
    playertest::app();
    // Pitch leaves the picture unchanged, while one degree of yaw changes it.
    EXPECT_EQ(picture(30, 0), picture(30, 40));
    EXPECT_NE(picture(30, 0), picture(31, 0));
    // Pixels: the band is translucent black, the mark above it translucent white, the rest clear.
    const QImage image = picture(0, 0);
    // In the 800 × 400 picture the band covers y 180 to 260, so y 190 lies inside it and y 100
    // above it.
    EXPECT_EQ(qAlpha(image.pixel(20, 190)), 0x90);
    EXPECT_EQ(qAlpha(image.pixel(20, 100)), 0);
    EXPECT_GT(qGray(image.pixel(400, 100)), 100);

    // The count is atomic because the window may call paint on a thread other than the test's.
    struct Counting : VideoLayerPaintedItem {
        void paint(QPainter* painter) override
        {
            ++paints;
            VideoLayerPaintedItem::paint(painter);
        }
        std::atomic<int> paints { 0 };
    };
    QQuickWindow window;
    window.resize(400, 200);
    Counting counting;
    Counting* overlay = &counting;
    overlay->setParentItem(window.contentItem());
    overlay->setSize(QSizeF(400, 200));
    window.show();
    ASSERT_TRUE(waitFor([&] { return overlay->paints > 0; }));
    // Setting the same pitch twice emits the change signal once, yet a repaint still follows.
    QSignalSpy pitch(overlay, &VideoLayerPaintedItem::viewPitchChanged);
    const int before = overlay->paints;
    overlay->setViewPitch(12.5);
    overlay->setViewPitch(12.5);
    EXPECT_EQ(pitch.size(), 1);
    EXPECT_TRUE(waitFor([&] { return overlay->paints > before; }));
    // A NaN yaw still triggers a repaint; it draws only the mark and the band.
    overlay->setViewYaw(std::nan(""));
    EXPECT_TRUE(waitFor([&] { return overlay->paints > before + 1; }));
}

} // namespace
