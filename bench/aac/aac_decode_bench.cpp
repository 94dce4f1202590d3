// Decoding speed of our AAC decoder against libavcodec's AAC decoder on the same access
// units (made here by libavcodec's AAC encoder), one thread each, stereo and 5.1.
// Prints x real time for both and the ratio (ours / libavcodec; >= 1 means we are faster).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "aac/aac_decoder.h"

namespace {

// One encoded stream: the access units in encoder order and the encoder's extradata (the
// AudioSpecificConfig) that both decoders are initialised with.
struct Stream {
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t> asc;
    int channels = 0;
    int rate = 48000;
    double seconds = 0;
};

// Returns false when no AAC encoder is found, it fails to open, or it produced no units.
bool encode(int channels, int bitrate, double seconds, Stream* out)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx == nullptr) {
        return false;
    }
    ctx->sample_rate = out->rate;
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ctx->bit_rate = bitrate;
    // The default layout for 2 channels is stereo and for 6 it is 5.1.
    av_channel_layout_default(&ctx->ch_layout, channels);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    // The extradata is copied because the context that owns it is freed at the end.
    out->asc.assign(ctx->extradata, ctx->extradata + ctx->extradata_size);
    out->channels = channels;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    frame->nb_samples = ctx->frame_size;
    frame->format = ctx->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    av_frame_get_buffer(frame, 0);
    const long total = static_cast<long>(seconds * out->rate);
    uint32_t noise = 1;
    // Feeds frames of frame_size samples until pos reaches total, then one null frame. Example: 60
    // s at 48 kHz is 2,880,000 samples. Frames start at 0 … 2812·1024, which is 2813 frames, and
    // the pass at pos 2,880,512 flushes.
    for (long pos = 0;; pos += ctx->frame_size) {
        const bool last = pos >= total;
        if (!last) {
            // The encoder may still reference the previous buffer. Making it writable avoids
            // overwriting samples it has not read.
            av_frame_make_writable(frame);
            for (int c = 0; c < channels; ++c) {
                auto* d = reinterpret_cast<float*>(frame->data[c]);
                for (int i = 0; i < ctx->frame_size; ++i) {
                    const double t = static_cast<double>(pos + i) / out->rate;
                    // 32-bit linear congruential noise. Read as signed and divided by 2^31 it lies
                    // in [-1, 1).
                    noise = noise * 1664525u + 1013904223u;
                    // Each channel gets its own tone pair, 220+110c Hz and a slowly wobbling
                    // 3000+400c Hz. The peak is at most 0.43, so nothing clips.
                    d[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * (220 + 110 * c) * t) +
                                              0.1 * std::sin(2 * M_PI * (3000 + 400 * c) * t * (1 + 0.01 * std::sin(t))) +
                                              0.03 * (static_cast<int32_t>(noise) / 2147483648.0));
                }
            }
            frame->pts = pos;
        }
        // The null frame puts the encoder in draining mode, and the receive loop then collects its
        // remaining packets.
        avcodec_send_frame(ctx, last ? nullptr : frame);
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            out->units.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
        if (last) {
            break;
        }
    }
    // Duration is taken from the units actually produced, 1024 samples each, flushed ones
    // included.
    out->seconds = static_cast<double>(out->units.size()) * 1024 / out->rate;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return !out->units.empty();
}

double timeOurs(const Stream& s)
{
    aac_decoder_config config{0, 0};
    aac_decoder_handle* h = nullptr;
    aac_decoder_create(&h, &config);
    aac_decoder_frame_info info{};
    aac_decoder_init(h, s.asc.data(), static_cast<int32_t>(s.asc.size()), AAC_DECODER_MODE_CONFIG, &info);
    long samples = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& u : s.units) {
        // A failed unit adds no samples, which the count check after the clock stops detects.
        if (aac_decoder_decode_stream(h, u.data(), static_cast<int32_t>(u.size()), &info) == AAC_DECODER_OK) {
            samples += info.samples;
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    aac_decoder_close(h);
    // info.samples is compared against 1024 per channel per unit. A mismatch only warns; the time
    // is still returned.
    if (samples != static_cast<long>(s.units.size()) * 1024 * s.channels) {
        std::fprintf(stderr, "our decoder failed frames\n");
    }
    return elapsed;
}

// libavcodec's decoder, optionally followed by libswresample's conversion of its planar
// float output to interleaved 16-bit samples (the form our decoder returns).
double timeLibav(const Stream& s, bool toS16)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    // libavcodec reads past the end of extradata up to the padding size, so the buffer is
    // zero-padded. The context frees it in avcodec_free_context.
    ctx->extradata = static_cast<uint8_t*>(av_mallocz(s.asc.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(s.asc.begin(), s.asc.end(), ctx->extradata);
    ctx->extradata_size = static_cast<int>(s.asc.size());
    avcodec_open2(ctx, codec, nullptr);
    // Packets are made before the clock starts, as ours get their units ready-made.
    std::vector<AVPacket*> packets;
    for (const auto& u : s.units) {
        AVPacket* p = av_packet_alloc();
        av_new_packet(p, static_cast<int>(u.size()));
        std::copy(u.begin(), u.end(), p->data);
        packets.push_back(p);
    }
    AVFrame* frame = av_frame_alloc();
    SwrContext* swr = nullptr;
    if (toS16) {
        swr_alloc_set_opts2(&swr, &ctx->ch_layout, AV_SAMPLE_FMT_S16, s.rate, &ctx->ch_layout, AV_SAMPLE_FMT_FLTP,
                            s.rate, 0, nullptr);
        swr_init(swr);
    }
    // Room for 2048 interleaved samples per channel, which swr_convert is told it may fill. Each
    // frame overwrites the last, since only the conversion cost is wanted.
    std::vector<int16_t> pcm(static_cast<size_t>(s.channels) * 2048);
    const auto start = std::chrono::steady_clock::now();
    for (AVPacket* p : packets) {
        avcodec_send_packet(ctx, p);
        // One packet may yield zero or more frames, and all of them are drained before the next
        // send.
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (swr != nullptr) {
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
                swr_convert(swr, out, 2048, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            }
            av_frame_unref(frame);
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    swr_free(&swr);
    for (AVPacket* p : packets) {
        av_packet_free(&p);
    }
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return elapsed;
}

}  // namespace

// --ours-only skips the peer (for profiling our decoder alone).
int main(int argc, char** argv)
{
    // Only the first argument is looked at.
    const bool oursOnly = argc > 1 && std::string(argv[1]) == "--ours-only";
    struct Case {
        const char* name;
        int channels;
        int bitrate;
    } cases[] = {{"stereo 128 kbit/s", 2, 128000}, {"5.1 384 kbit/s", 6, 384000}};
    for (const Case& c : cases) {
        Stream s;
        if (!encode(c.channels, c.bitrate, 60.0, &s)) {
            std::fprintf(stderr, "could not encode %s\n", c.name);
            return 1;
        }
        // Each time is the best of five rounds, which cuts scheduling noise. With --ours-only the
        // libavcodec figures stay at 1e30 and print as near-zero rates.
        double ours = 1e30, lav = 1e30, lavS16 = 1e30;
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, timeOurs(s));
            if (!oursOnly) {
                lav = std::min(lav, timeLibav(s, false));
                lavS16 = std::min(lavS16, timeLibav(s, true));
            }
        }
        // Times real time is seconds of sound over decode seconds. A ratio of lav over ours above
        // 1 means ours decoded faster.
        std::printf("%-18s %5.1f s of sound: ours %6.0f x real time, libavcodec %6.0f x real time, ratio %.2f"
                    " (libavcodec + s16 interleaving %6.0f x, ratio %.2f)\n",
                    c.name, s.seconds, s.seconds / ours, s.seconds / lav, lav / ours, s.seconds / lavS16,
                    lavS16 / ours);
    }
    return 0;
}
