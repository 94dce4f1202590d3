// The platform H.264 decoder on a surfaceless OpenGL context: every frame read back from its
// rectangle textures equals ffmpeg's NV12 decode, in presentation order, through the end of the
// movie, again after a reset and seek, and from a cut's edit on; the frame choice for a render
// time; buffering; the decoder's lists while the render thread copies a picture; and the OpenGL
// objects of a decoder destroyed off the render thread.
#include "DecoderTextures.h"
#include "MediaStreamManager.h"
#include "VideoDecoderVideoToolbox2.h"

#include "gl_fixtures.h"
#include "movie_support.h"
#include "support/frame_md5.h"
#include "support/time_scale.h"
#include "tests/vmf/reader/probe.h"

#include <kvr/GLFunctions.h>
#include <kvr/PlaybackStatistics.h>
#include <kvr/RenderBackend.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

using mediatest::mediaUri;

// The driver's texture copy, with a task run at its next call before the copy starts.
PFNGLTEXSUBIMAGE2DPROC s_texSubImage2D = nullptr;
std::function<void()> s_beforeCopy;

void APIENTRY texSubImage2DAfterTask(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
    GLenum format, GLenum type, const void* pixels)
{
    if (s_beforeCopy) {
        const std::function<void()> task = std::move(s_beforeCopy);
        s_beforeCopy = nullptr;
        task();
    }
    s_texSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

class DecoderOnGL : public kvrtest::GLBackendTest {
protected:
    void TearDown() override
    {
        m_movie.close();
        GLBackendTest::TearDown();
    }

    KVR::VideoStream* open(const char* file)
    {
        m_manager = &m_movie.manager();
        EXPECT_EQ(m_manager->openInput(mediaUri(file)), KVR::OK);
        if (m_manager->getVideoStreams().isEmpty())
            return nullptr;
        m_stream = m_manager->getVideoStreams()[0];
        m_decoder = m_stream->getDecoder();
        return m_stream;
    }

    // Offers packets as the provider does until the decoder refuses one; at the end of the stream
    // the decoder hears that no more will come.
    void feed(size_t limit = SIZE_MAX)
    {
        for (size_t n = 0; n < limit; ++n) {
            KVR::VMFMediaPacket* packet = m_manager->getNextFrame(m_stream);
            if (!packet) {
                m_decoder->setInputEOS();
                return;
            }
            if (!m_decoder->addMediaPacket(packet))
                return;
            m_stream->popFirstFilledPacket();
            m_stream->returnEmptyPacket(packet);
        }
    }

    // Feeds (when asked to) and asks for the frame due at timeUs until one is uploaded (false
    // after 10 s).
    bool uploadDue(int64_t timeUs, int64_t& presentationTimeUs, bool feeding = true)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        uint64_t duration = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // A render step: buffers still to come first, as the provider makes them.
            EXPECT_TRUE(m_decoder->makeBuffers());
            if (feeding)
                feed();
            if (m_decoder->uploadTextures(timeUs, presentationTimeUs, duration))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Render steps with no frame due: they make the buffers still to come.
    void makeEveryBuffer()
    {
        for (uint32_t i = 0; i < KVR::DecoderTextures::BufferCount; ++i)
            EXPECT_TRUE(m_decoder->makeBuffers());
    }

    // The OpenGL name behind an engine texture, found by binding it.
    static GLuint nameOf(KVR::TextureID texture)
    {
        KVR::RenderBackend::bindTexture(texture, 0);
        glActiveTexture(GL_TEXTURE0);
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &name);
        KVR::RenderBackend::bindTexture(KVR::TextureID(), 0);
        return GLuint(name);
    }

    // The MD5 of the frame in the textures, as ffmpeg's framemd5 gives it.
    std::string texturesMd5()
    {
        const KVR::ImageSourceTexture record = m_decoder->getSourceTexture();
        const int w = record.width, h = record.height;
        std::vector<uint8_t> luma(size_t(w) * h), chroma(size_t(w) * h / 2);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_RECTANGLE, nameOf(record.planes[1]));
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RED, GL_UNSIGNED_BYTE, luma.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, nameOf(record.planes[2]));
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RG, GL_UNSIGNED_BYTE, chroma.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return vexotest::nv12Md5(luma.data(), w, chroma.data(), w, w, h);
    }

    // Presentation times of the movie's frames in microseconds, as the reader gives them (none for
    // the frames ffprobe marks discarded, before a cut's edit).
    static std::vector<int64_t> frameTimes(const char* file)
    {
        const std::map<uint32_t, ProbeStream> probe = probeStreams(mediaDir() + "/" + file);
        const ProbeStream& video = probe.begin()->second;
        std::vector<int64_t> times;
        for (const ProbePacket& p : video.packets) {
            if (!p.discard)
                times.push_back(video.milliseconds(p) * 1000);
        }
        std::sort(times.begin(), times.end());
        return times;
    }

    // The memory system is the OpenGL host's.
    mediatest::ManagerScope m_movie { false };
    KVR::MediaStreamManager* m_manager = nullptr;
    KVR::VideoStream* m_stream = nullptr;
    KVR::VideoDecoder* m_decoder = nullptr;
};

TEST_F(DecoderOnGL, EveryFrameInTheTexturesEqualsFfmpegsDecode)
{
    ASSERT_NE(open("plain.mp4"), nullptr);
    ASSERT_NE(m_decoder, nullptr);
    const std::vector<std::string> reference = vexotest::ffmpegFrameMd5s(mediaDir() + "/plain.mp4");
    const std::vector<int64_t> times = frameTimes("plain.mp4");
    const std::string counted = runProgram({ "ffprobe", "-v", "error", "-count_frames", "-select_streams",
        "v:0", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", mediaDir() + "/plain.mp4" });
    ASSERT_EQ(reference.size(), times.size());
    ASSERT_EQ(std::stoul(counted), times.size());

    // No packet before the textures exist.
    KVR::VMFMediaPacket* first = m_manager->getNextFrame(m_stream);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(m_decoder->addMediaPacket(first));
    int64_t shown = -1;
    uint64_t duration = 0;
    EXPECT_FALSE(m_decoder->uploadTextures(0, shown, duration));
    const KVR::ImageSourceTexture record = m_decoder->getSourceTexture();
    EXPECT_EQ(record.format, KVR::ImageSourceTexture::NV12);
    EXPECT_EQ(record.width, 384);
    EXPECT_EQ(record.height, 192);

    size_t uploads = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(uploadDue(times[i], shown));
        ++uploads;
        EXPECT_EQ(shown, times[i]);
        EXPECT_EQ(texturesMd5(), reference[i]);
        m_decoder->updateFrameCache(times[i]);
    }
    // After the last frame: nothing new, and the end of the output.
    EXPECT_EQ(uploads, times.size());
    EXPECT_FALSE(m_decoder->uploadTextures(times.back() + 1000000, shown, duration));
    EXPECT_TRUE(m_decoder->isOutputEOS());
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");

    // Back to the middle: a reset drops everything, and decoding goes on from the sync sample.
    m_stream->resetPackets();
    m_decoder->reset();
    EXPECT_FALSE(m_decoder->isOutputEOS());
    int64_t landing = 1500000;
    ASSERT_TRUE(m_manager->seekToUs(landing, KVR::SeekSyncFrame::PREVIOUS));
    const size_t from = size_t(std::find(times.begin(), times.end(), landing) - times.begin());
    ASSERT_LT(from, times.size());
    for (size_t i = from; i < times.size(); ++i) {
        SCOPED_TRACE("after the seek, frame " + std::to_string(i));
        ASSERT_TRUE(uploadDue(times[i], shown));
        EXPECT_EQ(shown, times[i]);
        EXPECT_EQ(texturesMd5(), reference[i]);
        m_decoder->updateFrameCache(times[i]);
    }
}

TEST_F(DecoderOnGL, ChoosesTheFrameDueAndBuffersUntilFull)
{
    ASSERT_NE(open("video_only.mp4"), nullptr);
    const std::vector<int64_t> times = frameTimes("video_only.mp4");
    int64_t shown = -1;
    uint64_t duration = 0;
    EXPECT_FALSE(m_decoder->uploadTextures(0, shown, duration));
    EXPECT_TRUE(m_decoder->isBuffering());

    // The first four frames: at a time between the second and the third the second is due, and
    // the first, never shown, is skipped.
    feed(4);
    m_decoder->setInputEOS();
    const int64_t between = (times[1] + times[2]) / 2;
    ASSERT_TRUE(uploadDue(between, shown, false));
    EXPECT_EQ(shown, times[1]);
    EXPECT_FALSE(m_decoder->uploadTextures(between, shown, duration)); // uploaded once
    EXPECT_EQ(shown, times[1]);
    EXPECT_FALSE(m_decoder->isBuffering()); // the input ended
    ASSERT_TRUE(uploadDue(times[2], shown, false));
    // Every frame cached is at or before the time: the cache empties.
    EXPECT_FALSE(m_decoder->discardFrame(times[3]));
    makeEveryBuffer();

    // After a reset: buffering until every buffer holds a picture and one is shown (samples take
    // every buffer before the first is decoded), and it stays done.
    m_stream->resetPackets();
    m_decoder->reset();
    int64_t start = 0;
    ASSERT_TRUE(m_manager->seekToUs(start, KVR::SeekSyncFrame::PREVIOUS));
    EXPECT_TRUE(m_decoder->isBuffering());
    feed(3);
    EXPECT_TRUE(m_decoder->isBuffering());
    feed();
    EXPECT_TRUE(m_decoder->isBuffering());
    ASSERT_TRUE(uploadDue(times[0], shown, false));
    EXPECT_FALSE(m_decoder->isBuffering());
    m_decoder->updateFrameCache(times[0]);
    EXPECT_FALSE(m_decoder->isBuffering());
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

// Samples that give no picture (a movie cut between key frames, a damaged start) free their
// buffers again, so the frame cache never fills: buffering ends after a bound number of them
// instead of waiting for a picture that may be seconds away.
TEST_F(DecoderOnGL, SamplesThatGiveNoPictureEndBufferingAtTheirBound)
{
    ASSERT_NE(open("cut_between_keys.mp4"), nullptr);
    // The cut movie's samples before its first key frame: slices whose references are gone.
    std::vector<std::vector<uint8_t>> slices;
    while (KVR::VMFMediaPacket* packet = m_manager->getNextFrame(m_stream)) {
        if (packet->isReferenceFrame())
            break;
        slices.emplace_back(packet->getData(), packet->getData() + packet->getDataSize());
        m_stream->popFirstFilledPacket();
        m_stream->returnEmptyPacket(packet);
    }
    ASSERT_GE(slices.size(), 5u);
    makeEveryBuffer();
    constexpr uint32_t kBound = KVR::VideoDecoderVideoToolbox2::BufferingSamples;
    uint32_t taken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testtime::ms(60000));
    while (m_decoder->isBuffering() && taken < 2 * kBound && std::chrono::steady_clock::now() < deadline) {
        const std::vector<uint8_t>& slice = slices[taken % slices.size()];
        KVR::VMFMediaPacket packet(slice.size(), nullptr);
        std::copy(slice.begin(), slice.end(), packet.getData());
        packet.setDataSize(slice.size());
        packet.setPresentationTimeUs(int64_t(taken) * 33333);
        packet.setDurationUs(33333);
        if (m_decoder->addMediaPacket(&packet))
            ++taken;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // every buffer still in use
    }
    EXPECT_FALSE(m_decoder->isBuffering());
    EXPECT_EQ(taken, kBound);
    int64_t shown = -1;
    uint64_t duration = 0;
    EXPECT_FALSE(m_decoder->uploadTextures(0, shown, duration)); // nothing to show
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

// A movie cut the usual way: the pictures from the key frame before the cut up to it are decoded
// and neither shown nor counted as skipped; the textures hold ffmpeg's frames of the cut from its
// first on.
TEST_F(DecoderOnGL, PicturesBeforeACutsEditAreDecodedAndNeitherShownNorSkipped)
{
    ASSERT_NE(open("cut_7s.mp4"), nullptr);
    const std::vector<std::string> reference = vexotest::ffmpegFrameMd5s(mediaDir() + "/cut_7s.mp4");
    const std::vector<int64_t> times = frameTimes("cut_7s.mp4");
    ASSERT_EQ(reference.size(), times.size());
    const KVR::PlaybackStatistics before = KVR::getPlaybackStatistics();
    int64_t shown = -1;
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(uploadDue(times[i], shown));
        EXPECT_EQ(shown, times[i]);
        EXPECT_EQ(texturesMd5(), reference[i]);
        m_decoder->updateFrameCache(times[i]);
    }
    const KVR::PlaybackStatistics after = KVR::getPlaybackStatistics();
    EXPECT_EQ(after.framesShown - before.framesShown, times.size());
    EXPECT_EQ(after.framesSkipped - before.framesSkipped, 0u);
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

TEST_F(DecoderOnGL, DecodingBehindTheClockShowsTheNewestFrameDue)
{
    // A slow machine: the clock is past every frame decoded so far and more are still to come.
    // The picture moves on to the newest decoded frame instead of freezing until decoding catches
    // up.
    ASSERT_NE(open("video_only.mp4"), nullptr);
    const std::vector<int64_t> times = frameTimes("video_only.mp4");
    int64_t shown = -1;
    // The first picture, then every buffer.
    ASSERT_TRUE(uploadDue(0, shown));
    makeEveryBuffer();
    const int64_t late = times.back() + 1;
    int64_t previous = shown;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // More than the 16 frames a decoder on as many threads holds back.
        feed(24);
        ASSERT_TRUE(uploadDue(late, shown, false));
        EXPECT_TRUE(std::binary_search(times.begin(), times.end(), shown));
        EXPECT_GT(shown, previous);
        previous = shown;
    }
    EXPECT_LT(previous, times.back()); // the input has not ended
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

TEST_F(DecoderOnGL, FilesAndTrimsPicturesWhileTheRenderThreadCopiesOne)
{
    // A software rasteriser finishes every draw reading a texture before it writes it, which can
    // take a frame's time: meanwhile the provider thread trims the frame cache (as after a seek)
    // and the session files pictures, and the picture in the copy is not recycled under it.
    ASSERT_NE(open("plain.mp4"), nullptr);
    const std::vector<std::string> reference = vexotest::ffmpegFrameMd5s(mediaDir() + "/plain.mp4");
    const std::vector<int64_t> times = frameTimes("plain.mp4");
    ASSERT_GE(times.size(), 8u);
    int64_t shown = -1;
    uint64_t duration = 0;
    EXPECT_FALSE(m_decoder->uploadTextures(0, shown, duration));

    std::promise<void> trimmed;
    std::future<void> trimming = trimmed.get_future();
    std::thread provider;
    bool trimmedDuringCopy = false;
    s_texSubImage2D = KVR::gl.TexSubImage2D;
    KVR::gl.TexSubImage2D = texSubImage2DAfterTask;
    s_beforeCopy = [&] {
        provider = std::thread([&] {
            // Frees every cached frame up to the one in the copy, and reads the buffering state.
            m_decoder->discardFrame(times[0]);
            m_decoder->isBuffering();
            trimmed.set_value();
        });
        trimmedDuringCopy
            = trimming.wait_for(std::chrono::milliseconds(testtime::ms(10000))) == std::future_status::ready;
    };
    const bool uploaded = uploadDue(times[0], shown);
    KVR::gl.TexSubImage2D = s_texSubImage2D;
    s_beforeCopy = nullptr;
    if (provider.joinable())
        provider.join();
    ASSERT_TRUE(uploaded);
    EXPECT_TRUE(trimmedDuringCopy);
    EXPECT_EQ(shown, times[0]);
    EXPECT_EQ(texturesMd5(), reference[0]);
    // The frames after it, through buffers recycled meanwhile, arrive intact.
    for (size_t i = 1; i < 8; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        m_decoder->updateFrameCache(times[i - 1]);
        ASSERT_TRUE(uploadDue(times[i], shown));
        EXPECT_EQ(shown, times[i]);
        EXPECT_EQ(texturesMd5(), reference[i]);
    }
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

TEST_F(DecoderOnGL, BuffersComeAFewARenderStep)
{
    // A driver clears every new buffer, slowly where memory is slow to touch first: the first
    // step makes as many as a decoder on 8 threads takes before its first picture, and each later
    // step a few more, fewer before the first picture than after it, whether or not a frame is
    // due.
    ASSERT_NE(open("video_only.mp4"), nullptr);
    constexpr size_t count = KVR::DecoderTextures::BufferCount;
    int64_t shown = -1;
    uint64_t duration = 0;
    const auto taken = [this] {
        size_t n = 0;
        while (KVR::VMFMediaPacket* packet = m_manager->getNextFrame(m_stream)) {
            if (!m_decoder->addMediaPacket(packet))
                break;
            m_stream->popFirstFilledPacket();
            m_stream->returnEmptyPacket(packet);
            ++n;
        }
        return n;
    };
    EXPECT_FALSE(m_decoder->uploadTextures(0, shown, duration));
    size_t made = taken();
    EXPECT_EQ(made, 12u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testtime::ms(10000));
    for (;;) {
        EXPECT_TRUE(m_decoder->makeBuffers());
        const bool uploaded = m_decoder->uploadTextures(0, shown, duration);
        const size_t more = taken();
        EXPECT_EQ(more, std::min<size_t>(4, count - made)) << "before the first picture, " << made << " made";
        made += more;
        if (uploaded)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no first picture with " << made << " buffers";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Buffering goes on until every buffer is made and holds a sample.
    EXPECT_TRUE(made == count || m_decoder->isBuffering());
    // Render steps with no frame due make the rest: a clock that waits for sound read behind
    // pictures not yet taken makes no frame due until they are.
    while (made < count) {
        EXPECT_TRUE(m_decoder->makeBuffers());
        const size_t more = taken();
        ASSERT_EQ(more, std::min<size_t>(8, count - made));
        made += more;
    }
    EXPECT_TRUE(m_decoder->makeBuffers());
    EXPECT_EQ(taken(), 0u);
    EXPECT_FALSE(m_decoder->isBuffering());
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

TEST_F(DecoderOnGL, PicturesGoToTwoTextureSetsInTurn)
{
    // The set a picture goes into is not the one the last frames were drawn from, so a driver
    // need not finish those draws first; a decoder ended elsewhere leaves both sets to the render
    // thread.
    ASSERT_NE(open("video_only.mp4"), nullptr);
    const std::vector<int64_t> times = frameTimes("video_only.mp4");
    int64_t shown = -1;
    uint64_t duration = 0;
    EXPECT_FALSE(m_decoder->uploadTextures(0, shown, duration));
    std::vector<GLuint> luma, chroma;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(uploadDue(times[i], shown));
        m_decoder->updateFrameCache(times[i]);
        luma.push_back(nameOf(m_decoder->getSourceTexture().planes[1]));
        chroma.push_back(nameOf(m_decoder->getSourceTexture().planes[2]));
    }
    EXPECT_NE(luma[0], luma[1]);
    EXPECT_NE(chroma[0], chroma[1]);
    EXPECT_EQ(luma[0], luma[2]);
    EXPECT_EQ(chroma[0], chroma[2]);

    std::thread([this] { m_movie.close(); }).join();
    KVR::DecoderTextures::deleteOrphans();
    for (GLuint name : { luma[0], luma[1], chroma[0], chroma[1] })
        EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

TEST_F(DecoderOnGL, ADecoderEndedOffTheRenderThreadLeavesItsTexturesToIt)
{
    ASSERT_NE(open("video_only.mp4"), nullptr);
    int64_t shown = -1;
    uint64_t duration = 0;
    EXPECT_FALSE(m_decoder->uploadTextures(0, shown, duration));
    const GLuint luma = nameOf(m_decoder->getSourceTexture().planes[1]);
    ASSERT_TRUE(glIsTexture(luma));

    // The provider ends on the thread that stopped it.
    std::thread([this] { m_movie.close(); }).join();
    EXPECT_TRUE(glIsTexture(luma));
    // The render thread's next call deletes them.
    KVR::DecoderTextures::deleteOrphans();
    EXPECT_FALSE(glIsTexture(luma));
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

} // namespace
