// The session: a bounded queue of samples and control requests, served by one thread that runs
// libavcodec's H.264 decoder and reports every sample it took as a picture or as dropped.
#include "ParameterSets.h"
#include "PictureConvert.h"
#include "PicturePool.h"

#include <videodecode/VideoDecode.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace videodecode {

namespace {

enum class JobKind { Sample, Drain, Flush };

// More than the 16 frames an H.264 stream may hold back for reordering.
constexpr uint64_t kReorderSlack = 20;
// Samples sent after one beyond what libavcodec can still be holding it for (its threads' delay and
// the stream's reorder depth): past this margin a sample gave no picture and never will (a slice
// whose references are gone, before the stream's first refresh).
constexpr uint64_t kHeldSlack = 8;
// No time set: every sample is decoded.
constexpr int64_t kNoTime = INT64_MIN;
// The worker's and libavcodec's threads (at most 15 characters).
constexpr const char* kThreadName = "VideoDecode";
// Pictures made before the first sample: one a decoding thread holds while it starts, and a few
// more it refers to or holds back; within this many bytes.
constexpr size_t kFirstPictures = 4;
constexpr size_t kFirstPictureBytes = size_t(256) << 20;

struct Job {
    JobKind kind = JobKind::Sample;
    AVPacket* packet = nullptr; // Sample
    int64_t presentationTimeUs = 0; // Sample
    SampleUnits units; // Sample
    uint64_t ticket = 0; // Drain, Flush
    std::vector<int64_t> unqueued; // Flush: samples taken off the queue, to report dropped
};

bool validConfig(const SessionConfig& c)
{
    return c.callback && c.nalLengthSize == 4 && c.width > 0 && c.height > 0 && c.width <= MaxPictureSide
        && c.height <= MaxPictureSide && int64_t(c.width) * c.height <= MaxPictureArea && c.queueCapacity > 0
        && c.threads >= 0 && c.threads <= 16;
}

// The cores this process may run on: a thread more than there are cores gains nothing but a frame
// of delay, and a thread fewer leaves a core idle that a 4K movie needs.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

} // namespace

struct Session {
    explicit Session(const SessionConfig& c)
        : config(c)
        , converter(c.width, c.height)
    {
    }

    // Worker thread.
    void run();
    // Mutex held: leaves out the samples before the last queued refresh sample presented before
    // the skip time (job among them); their times go to late.
    void skipToDueRefresh(Job& job, std::vector<int64_t>& late);
    void decodeSample(Job& job);
    void drain();
    void receiveFrames();
    void deliverFrame();
    void reportDropped(int64_t presentationTimeUs, bool late = false);
    void reportPendingBefore(int64_t presentationTimeUs);
    void reportHeldTooLong();
    void reportAllPending();
    void complete(uint64_t ticket);

    // Client side.
    Status queueControl(JobKind kind, bool wait);

    SessionConfig config;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    PicturePool* pool = nullptr;
    // Touches the first pictures' memory while the client gets ready to send samples.
    std::thread filler;
    std::atomic<bool> fillerStop { false };
    PictureConverter converter;
    // Worker thread only: the times of samples inside libavcodec without an output yet, each with
    // the count of pictures delivered before it went in and its number among the samples sent.
    struct Pending {
        uint64_t delivered;
        uint64_t sent;
    };
    std::multimap<int64_t, Pending> pending;
    uint64_t delivered = 0;
    uint64_t sent = 0;
    // Worker thread only: discardBeforeUs as it was when the current job was taken.
    int64_t discardBefore = kNoTime;

    std::mutex mutex; // guards everything below
    std::condition_variable wake; // the worker: a job or stop
    std::condition_variable done; // waiters: a ticket completed
    std::deque<Job> queue;
    uint32_t queuedSamples = 0;
    uint64_t nextTicket = 1;
    uint64_t completedTicket = 0;
    int64_t skipBeforeUs = kNoTime;
    int64_t discardBeforeUs = kNoTime;
    bool stopping = false;
    std::thread worker;
};

void Session::run()
{
    pthread_setname_np(pthread_self(), kThreadName);
    std::vector<int64_t> late;
    for (;;) {
        Job job;
        int64_t skipBefore = kNoTime;
        late.clear();
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            job = std::move(queue.front());
            queue.pop_front();
            discardBefore = discardBeforeUs;
            if (job.kind == JobKind::Sample) {
                --queuedSamples;
                skipBefore = skipBeforeUs;
                if (skipBefore != kNoTime)
                    skipToDueRefresh(job, late);
            }
        }
        for (int64_t time : late)
            reportDropped(time, true);
        switch (job.kind) {
        case JobKind::Sample:
            // Nothing refers to it and its time has passed: decoding it would only delay the rest.
            if (job.units.disposable && job.presentationTimeUs < skipBefore)
                reportDropped(job.presentationTimeUs, true);
            else if (job.units.disposable && job.presentationTimeUs < discardBefore)
                reportDropped(job.presentationTimeUs);
            else
                decodeSample(job);
            av_packet_free(&job.packet);
            break;
        case JobKind::Drain:
            drain();
            complete(job.ticket);
            break;
        case JobKind::Flush:
            avcodec_flush_buffers(codec);
            reportAllPending();
            for (int64_t time : job.unqueued)
                reportDropped(time);
            complete(job.ticket);
            break;
        }
    }
}

void Session::skipToDueRefresh(Job& job, std::vector<int64_t>& late)
{
    // Control jobs are barriers: only the samples before the first one are looked at.
    size_t refresh = queue.size();
    for (size_t i = 0; i < queue.size() && queue[i].kind == JobKind::Sample; ++i) {
        if (queue[i].units.refresh && queue[i].presentationTimeUs < skipBeforeUs)
            refresh = i;
    }
    if (refresh == queue.size())
        return;
    // Everything decoded before the refresh presents before it, and it is due already.
    late.push_back(job.presentationTimeUs);
    av_packet_free(&job.packet);
    for (size_t i = 0; i < refresh; ++i) {
        late.push_back(queue[i].presentationTimeUs);
        av_packet_free(&queue[i].packet);
    }
    queue.erase(queue.begin(), queue.begin() + ptrdiff_t(refresh));
    job = std::move(queue.front());
    queue.pop_front();
    queuedSamples -= uint32_t(refresh + 1);
}

void Session::decodeSample(Job& job)
{
    int result = avcodec_send_packet(codec, job.packet);
    if (result == AVERROR(EAGAIN)) {
        // The decoder wants its output taken first; then it has room.
        receiveFrames();
        result = avcodec_send_packet(codec, job.packet);
    }
    if (result < 0) {
        reportDropped(job.presentationTimeUs);
        return;
    }
    pending.emplace(job.presentationTimeUs, Pending { delivered, ++sent });
    receiveFrames();
    reportHeldTooLong();
}

void Session::drain()
{
    if (avcodec_send_packet(codec, nullptr) == 0)
        receiveFrames();
    reportAllPending();
    // Drained, the decoder takes no input until it is reset.
    avcodec_flush_buffers(codec);
}

void Session::reportAllPending()
{
    for (const auto& entry : pending)
        reportDropped(entry.first);
    pending.clear();
}

void Session::receiveFrames()
{
    while (avcodec_receive_frame(codec, frame) == 0) {
        deliverFrame();
        av_frame_unref(frame);
    }
}

void Session::deliverFrame()
{
    int64_t time = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    if (time == AV_NOPTS_VALUE)
        return;
    const auto found = pending.find(time);
    if (found == pending.end())
        return;
    pending.erase(found);
    ++delivered;
    reportPendingBefore(time);
    // Decoded only as a reference: converting it would be wasted.
    if (time < discardBefore) {
        reportDropped(time);
        return;
    }
    Picture picture;
    picture.presentationTimeUs = time;
    uint8_t* destination = config.destination ? config.destination(config.reference, time) : nullptr;
    if (!converter.convert(frame, picture, destination)) {
        reportDropped(time);
        return;
    }
    config.callback(config.reference, picture);
}

void Session::reportDropped(int64_t presentationTimeUs, bool late)
{
    Picture picture;
    picture.presentationTimeUs = presentationTimeUs;
    picture.dropped = true;
    picture.late = late;
    picture.width = config.width;
    picture.height = config.height;
    config.callback(config.reference, picture);
}

void Session::reportPendingBefore(int64_t presentationTimeUs)
{
    // Pictures leave in presentation order, give or take a reorder depth the decoder learns late:
    // an earlier sample passed by more pictures than any stream reorders will never show.
    for (auto it = pending.begin(); it != pending.end() && it->first < presentationTimeUs;) {
        if (delivered - it->second.delivered <= kReorderSlack) {
            ++it;
            continue;
        }
        const int64_t time = it->first;
        it = pending.erase(it);
        reportDropped(time);
    }
}

void Session::reportHeldTooLong()
{
    // Without it such samples would keep their client's buffers until a picture passes them, and
    // a long run of them (a damaged start) would take every buffer and stop the stream.
    const uint64_t held = uint64_t(std::max(codec->thread_count, 1))
        + uint64_t(std::max(codec->has_b_frames, 0)) + kHeldSlack;
    for (auto it = pending.begin(); it != pending.end();) {
        if (sent - it->second.sent <= held) {
            ++it;
            continue;
        }
        const int64_t time = it->first;
        it = pending.erase(it);
        reportDropped(time);
    }
}

void Session::complete(uint64_t ticket)
{
    std::lock_guard<std::mutex> lock(mutex);
    completedTicket = ticket;
    done.notify_all();
}

Status Session::queueControl(JobKind kind, bool wait)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (stopping)
        return Invalidated;
    Job job;
    job.kind = kind;
    job.ticket = nextTicket++;
    if (kind == JobKind::Flush) {
        // Queued samples never reach the decoder; their reports travel with the flush.
        for (auto it = queue.begin(); it != queue.end();) {
            if (it->kind != JobKind::Sample) {
                ++it;
                continue;
            }
            job.unqueued.push_back(it->presentationTimeUs);
            av_packet_free(&it->packet);
            it = queue.erase(it);
        }
        queuedSamples = 0;
        // The samples after a flush belong to another position.
        skipBeforeUs = kNoTime;
        discardBeforeUs = kNoTime;
    }
    const uint64_t ticket = job.ticket;
    queue.push_back(std::move(job));
    wake.notify_one();
    if (wait)
        done.wait(lock, [&] { return stopping || completedTicket >= ticket; });
    return stopping ? Invalidated : Ok;
}

Status createSession(const SessionConfig& config, Session** session)
{
    if (!session)
        return BadParameter;
    *session = nullptr;
    if (!validConfig(config) || !config.sps || !config.pps)
        return BadParameter;
    if (!isEightBit420(config.sps, config.spsSize) || config.ppsSize == 0 || (config.pps[0] & 0x1F) != 8)
        return Unsupported;
    const std::vector<uint8_t> record
        = decoderConfigurationRecord(config.sps, config.spsSize, config.pps, config.ppsSize);
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (record.empty() || !h264)
        return Unsupported;

    Session* made = new (std::nothrow) Session(config);
    if (!made)
        return OutOfMemory;
    made->codec = avcodec_alloc_context3(h264);
    made->frame = av_frame_alloc();
    uint8_t* extradata = static_cast<uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!made->codec || !made->frame || !extradata) {
        av_free(extradata);
        destroySession(made);
        return OutOfMemory;
    }
    std::memcpy(extradata, record.data(), record.size());
    made->codec->extradata = extradata;
    made->codec->extradata_size = int(record.size());
    made->codec->pkt_timebase = AVRational { 1, 1000000 };
    made->codec->thread_count = config.threads > 0 ? config.threads : std::max(1, std::min(16, usableCores()));
    made->pool = PicturePool::create(config.width, config.height);
    if (!made->pool) {
        destroySession(made);
        return OutOfMemory;
    }
    made->codec->opaque = made->pool;
    made->codec->get_buffer2 = &PicturePool::getBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    made->codec->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
    // libavcodec's threads start here and take the opening thread's name: under the session's
    // name, the decoding's processor time is told apart from the caller's.
    char caller[16] = {};
    const bool named = pthread_getname_np(pthread_self(), caller, sizeof(caller)) == 0
        && pthread_setname_np(pthread_self(), kThreadName) == 0;
    const int opened = avcodec_open2(made->codec, h264, nullptr);
    if (named)
        pthread_setname_np(pthread_self(), caller);
    if (opened < 0) {
        destroySession(made);
        return Unsupported;
    }
    try {
        made->worker = std::thread([made] { made->run(); });
        const size_t first = std::min(size_t(made->codec->thread_count) + kFirstPictures,
            std::max<size_t>(1, kFirstPictureBytes / made->pool->blockSize()));
        made->filler = std::thread([made, first] {
            pthread_setname_np(pthread_self(), kThreadName);
            made->pool->prefill(first, [made] { return made->fillerStop.load(); });
        });
    } catch (const std::system_error&) {
        destroySession(made);
        return OutOfMemory;
    }
    *session = made;
    return Ok;
}

Status decodeFrame(Session* session, const uint8_t* data, size_t size, int64_t presentationTimeUs)
{
    if (!session || !data || size == 0 || size > size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE)
        return BadParameter;
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        if (session->stopping)
            return Invalidated;
        if (session->queuedSamples >= session->config.queueCapacity)
            return QueueFull;
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, int(size)) < 0) {
        av_packet_free(&packet);
        return OutOfMemory;
    }
    std::memcpy(packet->data, data, size);
    packet->pts = presentationTimeUs;
    Job job;
    job.packet = packet;
    job.presentationTimeUs = presentationTimeUs;
    job.units = readSampleUnits(data, size);
    std::lock_guard<std::mutex> lock(session->mutex);
    if (session->stopping) {
        av_packet_free(&packet);
        return Invalidated;
    }
    session->queue.push_back(std::move(job));
    ++session->queuedSamples;
    session->wake.notify_one();
    return Ok;
}

Status finishDelayedFrames(Session* session)
{
    return session ? session->queueControl(JobKind::Drain, false) : BadParameter;
}

Status waitForAsynchronousFrames(Session* session)
{
    return session ? session->queueControl(JobKind::Drain, true) : BadParameter;
}

Status flush(Session* session)
{
    return session ? session->queueControl(JobKind::Flush, true) : BadParameter;
}

namespace {

// Both bounds are read by the decoding thread under the session's lock.
Status setTimeBound(Session* session, int64_t Session::*bound, int64_t timeUs)
{
    if (!session)
        return BadParameter;
    std::lock_guard<std::mutex> lock(session->mutex);
    if (session->stopping)
        return Invalidated;
    session->*bound = timeUs;
    return Ok;
}

} // namespace

Status skipPicturesBefore(Session* session, int64_t timeUs)
{
    return setTimeBound(session, &Session::skipBeforeUs, timeUs);
}

Status discardPicturesBefore(Session* session, int64_t timeUs)
{
    return setTimeBound(session, &Session::discardBeforeUs, timeUs);
}

void invalidate(Session* session)
{
    if (!session)
        return;
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->stopping = true;
        for (Job& job : session->queue)
            av_packet_free(&job.packet);
        session->queue.clear();
        session->queuedSamples = 0;
        session->wake.notify_all();
        session->done.notify_all();
    }
    session->fillerStop = true;
    if (session->worker.joinable())
        session->worker.join();
    if (session->filler.joinable())
        session->filler.join();
}

void destroySession(Session* session)
{
    if (!session)
        return;
    invalidate(session);
    av_frame_free(&session->frame);
    avcodec_free_context(&session->codec);
    // After the codec: its pictures hold blocks until it is freed.
    if (session->pool)
        session->pool->release();
    delete session;
}

} // namespace videodecode
