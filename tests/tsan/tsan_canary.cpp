// Canaries for the ThreadSanitizer mode: each makes one plain, unsynchronised write and read of a
// field of ours from two threads that Debian's uninstrumented Qt or FFmpeg runs for us, and so must
// end in a data-race report whatever the suite's suppressions let through. The canary test runs
// each as a child and fails when the report does not come.
//   tsan_canary qthread   a QThread's run() and a slot on the GUI thread
//   tsan_canary render    Qt Quick's render thread (updatePaintNode) and the GUI thread
//   tsan_canary avcodec   a libavcodec decoding thread (get_buffer2) and our own thread
// Ends with 0 when no report came, 2 when the mode could not be run.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// --- a QThread and a slot on the GUI thread ---

// Writes the field after its started() was queued to the GUI thread, then stays until the slot
// has read it, so nothing it does after the write is handed to the GUI thread before the read.
class CanaryThread : public QThread {
public:
    std::atomic<bool> read { false }; // relaxed only: orders nothing for the sanitizer
    // In a word of its own: the sanitizer keeps a few accesses a word, and the flag's would
    // crowd the field's out.
    alignas(8) int field = 0;

protected:
    void run() override
    {
        field = 1;
        while (!read.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
    }
};

int runQThread(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CanaryThread thread;
    int seen = -1;
    QObject::connect(&thread, &QThread::started, &app, [&] {
        seen = thread.field;
        thread.read.store(true, std::memory_order_relaxed);
        thread.wait();
        app.quit();
    }, Qt::QueuedConnection);
    thread.start();
    app.exec();
    std::printf("read %d\n", seen);
    return 0;
}

// --- Qt Quick's render thread and the GUI thread ---

// The GUI thread writes the field as it polishes each frame; the render thread reads it in the
// frame's updatePaintNode. Frames are asked for as fast as the GUI thread can, so the render thread
// often finds the next frame's synchronisation already queued when it ends a frame.
class CanaryItem : public QQuickItem {
public:
    int frames = 0;
    std::atomic<int> painted { 0 };
    alignas(8) int field = 0; // in a word of its own, as above

    CanaryItem() { setFlag(ItemHasContents, true); }

protected:
    void updatePolish() override { field = ++frames; }
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override
    {
        if (field > 0)
            painted.fetch_add(1, std::memory_order_relaxed);
        return node;
    }
};

int runRender(int argc, char** argv)
{
    qputenv("QSG_RENDER_LOOP", "threaded");
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(64, 64);
    CanaryItem item;
    item.setSize(QSizeF(64, 64));
    item.setParentItem(window.contentItem());
    QTimer ask;
    ask.setInterval(0);
    // Up to 2,000 frames without a report: the run ends with 0 and the test fails.
    QObject::connect(&ask, &QTimer::timeout, &app, [&] {
        if (item.painted.load(std::memory_order_relaxed) >= 2000)
            app.quit();
        item.polish();
        item.update();
    });
    window.show();
    ask.start();
    app.exec();
    std::printf("frames %d\n", item.painted.load());
    return 0;
}

// --- a libavcodec decoding thread and our own thread ---

struct PictureLog {
    alignas(8) int lastWidth = 0;
};

int canaryGetBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    static_cast<PictureLog*>(context->opaque)->lastWidth = frame->width;
    return avcodec_default_get_buffer2(context, frame, flags);
}

// A few seconds of a moving picture, encoded here with libavcodec's own MPEG-4 Part 2 encoder.
std::vector<std::vector<uint8_t>> encodePackets(int width, int height, int count)
{
    std::vector<std::vector<uint8_t>> packets;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return packets;
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational { 1, 25 };
    context->gop_size = 12;
    context->max_b_frames = 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0 && frame && packet) {
        frame->width = width;
        frame->height = height;
        frame->format = AV_PIX_FMT_YUV420P;
        av_frame_get_buffer(frame, 0);
        for (int i = 0; i <= count; ++i) {
            AVFrame* input = nullptr;
            if (i < count) {
                av_frame_make_writable(frame);
                for (int p = 0; p < 3; ++p) {
                    const int h = p ? height / 2 : height;
                    const int w = p ? width / 2 : width;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            frame->data[p][y * frame->linesize[p] + x] = uint8_t(x * (p + 1) + y + i * 3);
                }
                frame->pts = i;
                input = frame;
            }
            avcodec_send_frame(context, input);
            while (avcodec_receive_packet(context, packet) == 0) {
                packets.emplace_back(packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return packets;
}

// Reads the field after handing each packet over, while the decoding thread that took it may be
// in get_buffer2 writing it.
int runAvcodec()
{
    const std::vector<std::vector<uint8_t>> packets = encodePackets(160, 96, 48);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* context = codec && !packets.empty() ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return 2;
    PictureLog log;
    context->opaque = &log;
    context->get_buffer2 = canaryGetBuffer;
    context->thread_count = 4;
    context->thread_type = FF_THREAD_FRAME;
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
    if (avcodec_open2(context, codec, nullptr) != 0)
        return 2;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long widths = 0;
    int pictures = 0;
    for (size_t i = 0; i <= packets.size(); ++i) {
        if (i < packets.size()) {
            av_new_packet(packet, int(packets[i].size()));
            std::memcpy(packet->data, packets[i].data(), packets[i].size());
            avcodec_send_packet(context, packet);
            av_packet_unref(packet);
        } else {
            avcodec_send_packet(context, nullptr);
        }
        widths += log.lastWidth;
        while (avcodec_receive_frame(context, frame) == 0) {
            ++pictures;
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    std::printf("pictures %d, widths %ld\n", pictures, widths);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "qthread") == 0)
        return runQThread(argc, argv);
    if (std::strcmp(mode, "render") == 0)
        return runRender(argc, argv);
    if (std::strcmp(mode, "avcodec") == 0)
        return runAvcodec();
    std::fprintf(stderr, "usage: tsan_canary qthread|render|avcodec\n");
    return 2;
}
