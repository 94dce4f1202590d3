// Helpers of the tests that decode AAC (see aac_test_util.h).
#include "aac_test_util.h"

#include "run_command.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavformat/avformat.h>
}

#include "aac/aac_decoder.h"

extern char** environ;

namespace aactest {

// Any count other than 1, 2, 4 or 6 falls to "7.1", so 3, 5 or 8 channels all get the 7.1 name.
const char* defaultLayout(int channels)
{
    switch (channels) {
        case 1: return "mono";
        case 2: return "stereo";
        case 4: return "4.0";
        case 6: return "5.1";
        default: return "7.1";
    }
}

// Builds one aevalsrc expression per channel, joined by '|', so each channel carries its own
// signal; the base tone is 220 + 110*ch Hz, so channel 0 gets 220 Hz and channel 2 gets 440 Hz.
std::string signalSource(Signal signal, int channels, int rate, const char* layout)
{
    std::string expr;
    for (int ch = 0; ch < channels; ++ch) {
        const int f = 220 + 110 * ch;
        std::string e;
        switch (signal) {
        case Signal::Tones:
        case Signal::Noise: {
            // Tones and Noise share one formula and differ only in the noise amplitude, 0.25
            // against 0.02. The second term wobbles around 3000 + 500*ch Hz (3500 Hz on channel
            // 1). random() takes the channel number, so each channel draws its own noise sequence.
            const double noise = signal == Signal::Noise ? 0.25 : 0.02;
            e = "0.3*sin(2*PI*" + std::to_string(f) + "*t)+0.08*sin(2*PI*(" + std::to_string(3000 + 500 * ch) +
                "+300*sin(2*PI*t))*t)+" + std::to_string(noise) + "*(2*random(" + std::to_string(ch) + ")-1)";
            break;
        }
        case Signal::Clicks:
            // The commas are escaped as \, because a bare comma would end the filter in the lavfi
            // source string. Each channel clicks for 4 ms every 0.15 + 0.02*ch seconds (0.17 s on
            // channel 1) at 1500 + 200*ch Hz, with a quiet base tone in between.
            e = "if(lt(mod(t\\," + std::to_string(0.15 + 0.02 * ch) + ")\\,0.004)\\,0.9*sin(2*PI*" +
                std::to_string(1500 + 200 * ch) + "*t)\\,0.02*sin(2*PI*" + std::to_string(f) + "*t))";
            break;
        case Signal::Silence:
            e = "0";
            break;
        case Signal::FullScaleSine:
            // Amplitude 1.0 at twice the channel's base tone, so channel 0 gets 440 Hz.
            e = "sin(2*PI*" + std::to_string(f * 2) + "*t)";
            break;
        }
        expr += (ch ? "|" : "") + e;
    }
    // Example: Silence with 2 channels, rate 48000 and "stereo" gives
    // aevalsrc=0|0:s=48000:c=stereo.
    return "aevalsrc=" + expr + ":s=" + std::to_string(rate) + ":c=" + layout;
}

bool encode(const std::string& source, double seconds, const char* bitrate, const std::vector<std::string>& options,
            const std::string& out)
{
    // -y overwrites an existing out, and -nostdin keeps ffmpeg off the test's standard input. The
    // caller's options land after the fixed encoder settings and before out, where ffmpeg still
    // applies them to that output.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "lavfi", "-i", source, "-t", std::to_string(seconds), "-c:a", "aac",
                                     "-b:a", bitrate};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(out);
    return run(argv);
}

std::vector<int16_t> ffmpegDecode(const std::string& in, const std::string& out)
{
    // Raw s16le output is forced whatever out's extension is, so readPcm can read the file back as
    // bare samples with no header.
    if (!run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", in, "-f", "s16le", "-c:a",
              "pcm_s16le", out})) {
        return {};
    }
    return readPcm(out);
}

bool run(const std::vector<std::string>& argv)
{
    return vexotest::runCommand(argv);
}

std::vector<uint8_t> readFile(const std::string& path)
{
    // A path that can't be opened yields an empty vector, because the two stream iterators then
    // compare equal at once.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int16_t> readPcm(const std::string& path)
{
    const std::vector<uint8_t> bytes = readFile(path);
    // Integer division drops an odd trailing byte. The memcpy is skipped when fewer than two bytes
    // were read.
    std::vector<int16_t> pcm(bytes.size() / 2);
    if (!pcm.empty()) {
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    }
    return pcm;
}

TempDir::TempDir()
{
    // mkdtemp rewrites the XXXXXX in place, which is why the template is a mutable string. On
    // failure path stays empty, and the destructor then removes nothing.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vexo_aac_XXXXXX").string();
    path = mkdtemp(tmpl.data()) ? tmpl : std::string();
}

TempDir::~TempDir()
{
    if (!path.empty()) {
        // The error_code overload keeps remove_all from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
}

std::vector<uint8_t> adtsHeader(int sfIndex, int channelConfig, size_t payloadBytes, int blocks)
{
    // Writes 56 bits, 7 bytes, in ADTS field order. frame_length counts the 7 header bytes too, so
    // a 100-byte payload stores 107.
    BitWriter w;
    w.put(0xFFF, 12);
    w.put(0, 1);  // ID: MPEG-4
    w.put(0, 2);  // layer
    w.put(1, 1);  // protection_absent
    w.put(1, 2);  // profile LC
    w.put(static_cast<uint32_t>(sfIndex), 4);
    w.put(0, 1);
    w.put(static_cast<uint32_t>(channelConfig), 3);
    w.put(0, 4);
    w.put(static_cast<uint32_t>(payloadBytes + 7), 13);
    // 0x7FF marks variable-rate buffer fullness. The block count is stored minus one in two bits,
    // so blocks must lie between 1 and 4.
    w.put(0x7FF, 11);
    w.put(static_cast<uint32_t>(blocks - 1), 2);
    return w.bytes;
}

std::vector<std::vector<uint8_t>> splitAdts(const std::vector<uint8_t>& s)
{
    std::vector<std::vector<uint8_t>> frames;
    size_t pos = 0;
    // Walks frame by frame while a syncword starts at pos. It stops quietly at the first non-sync
    // byte, at a length that runs past the end, or at a truncated header, so trailing bytes and a
    // cut last frame are dropped.
    while (pos + 7 <= s.size() && s[pos] == 0xFF && (s[pos + 1] & 0xF0) == 0xF0) {
        // The 13-bit frame_length spans the low two bits of byte 3, all of byte 4 and the top
        // three bits of byte 5. For example, bytes 0x00, 0x0D, 0x60 give (13<<3)|3 = 107. The len
        // < 7 test below also keeps a zero length from looping forever.
        const size_t len = ((s[pos + 3] & 3u) << 11) | (s[pos + 4] << 3) | (s[pos + 5] >> 5);
        if (len < 7 || pos + len > s.size()) {
            break;
        }
        frames.emplace_back(s.begin() + static_cast<long>(pos), s.begin() + static_cast<long>(pos + len));
        pos += len;
    }
    return frames;
}

bool readMp4Audio(const std::string& path, std::vector<std::vector<uint8_t>>* units, std::vector<uint8_t>* asc)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
        return false;
    }
    // If stream info fails, stream stays -1 and control goes straight to closing the input,
    // returning false.
    bool ok = avformat_find_stream_info(fmt, nullptr) >= 0;
    const int stream = ok ? av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    if (stream >= 0) {
        const AVCodecParameters* par = fmt->streams[stream]->codecpar;
        // The chosen audio stream's extradata is taken as the AudioSpecificConfig. Units are
        // appended to whatever the caller's vector already holds, in file order, and only from
        // that stream.
        asc->assign(par->extradata, par->extradata + par->extradata_size);
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == stream) {
                units->emplace_back(pkt->data, pkt->data + pkt->size);
            }
            // Unreferencing after each copy lets the single packet be reused by the next read.
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&fmt);
    return stream >= 0 && !units->empty();
}

namespace {

void append(Decoded* d, const aac_decoder_frame_info& info, int32_t rc)
{
    // A failed frame is counted, but any PCM the decoder still reported is kept. Channels and rate
    // change only on frames that report channels, so the last such frame wins.
    if (rc != AAC_DECODER_OK) {
        ++d->failedFrames;
    }
    if (info.pcm != nullptr && info.samples > 0) {
        d->pcm.insert(d->pcm.end(), info.pcm, info.pcm + info.samples);
    }
    if (info.channels != 0) {
        d->channels = info.channels;
        d->sampleRate = info.sampleRate;
    }
}

}  // namespace

Decoded decodeAdts(const std::vector<std::vector<uint8_t>>& frames)
{
    Decoded d;
    aac_decoder_config config{0, 0};
    aac_decoder_handle* h = nullptr;
    // If create fails, the result has no PCM and zero failed frames. Init reads its configuration
    // from the first frame's own header, and that frame is then decoded again in the loop.
    if (frames.empty() || aac_decoder_create(&h, &config) != AAC_DECODER_OK) {
        return d;
    }
    aac_decoder_frame_info info{};
    if (aac_decoder_init(h, frames[0].data(), static_cast<int32_t>(frames[0].size()), AAC_DECODER_MODE_STREAM,
                         &info) == AAC_DECODER_OK) {
        for (const auto& f : frames) {
            const int32_t rc = aac_decoder_decode_stream(h, f.data(), static_cast<int32_t>(f.size()), &info);
            append(&d, info, rc);
        }
    } else {
        // When init fails, every frame counts as failed.
        d.failedFrames = static_cast<int>(frames.size());
    }
    aac_decoder_close(h);
    return d;
}

Decoded decodeRaw(const std::vector<std::vector<uint8_t>>& units, const std::vector<uint8_t>& asc)
{
    Decoded d;
    aac_decoder_config config{0, 0};
    aac_decoder_handle* h = nullptr;
    if (aac_decoder_create(&h, &config) != AAC_DECODER_OK) {
        return d;
    }
    aac_decoder_frame_info info{};
    // Unlike decodeAdts, channels and rate come from the config-mode init before any unit is
    // decoded, so they are set even when no unit decodes.
    if (aac_decoder_init(h, asc.data(), static_cast<int32_t>(asc.size()), AAC_DECODER_MODE_CONFIG, &info) ==
        AAC_DECODER_OK) {
        d.channels = info.channels;
        d.sampleRate = info.sampleRate;
        for (const auto& u : units) {
            const int32_t rc = aac_decoder_decode_stream(h, u.data(), static_cast<int32_t>(u.size()), &info);
            append(&d, info, rc);
        }
    } else {
        d.failedFrames = static_cast<int>(units.size());
    }
    aac_decoder_close(h);
    return d;
}

namespace {

// In-place radix-2 FFT whose size must be a power of two; bandEnergies always passes 2048. The
// first loop reorders the input into bit-reversed positions by running j as a reversed counter.
// The second merges butterflies of size 2, 4 and so on up to n, with twiddle e^(-2πi/len).
void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn = 1;
            for (size_t j = 0; j < len / 2; ++j) {
                const auto u = a[i + j];
                const auto v = a[i + j + len / 2] * wn;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

// Energies of one channel in third-octave bands from 100 Hz up, summed over Hann frames.
std::vector<double> bandEnergies(const std::vector<int16_t>& pcm, int channels, int channel, size_t first,
                                 size_t count, int rate)
{
    // Edges grow by 2^(1/3) from 100 Hz while they stay below 45% of the rate. Hann frames of 2048
    // samples overlap by half. A tail shorter than 2048 is not analysed, and a count below 2048
    // yields all-zero energies.
    const size_t n = 2048;
    std::vector<double> edges;
    for (double f = 100; f < rate * 0.45; f *= std::pow(2.0, 1.0 / 3)) {
        edges.push_back(f);
    }
    std::vector<double> energy(edges.size() - 1, 0.0);
    std::vector<std::complex<double>> buf(n);
    for (size_t start = 0; start + n <= count; start += n / 2) {
        for (size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / n);
            buf[i] = w * pcm[(first + start + i) * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        }
        fft(buf);
        // Bins 1 to n/2-1 skip DC and Nyquist. Each bin adds to the band whose [low, high) range
        // holds its frequency, and bins above the last edge are dropped. Example: at 48000 Hz, bin
        // 5 is 117.2 Hz and falls in the 100 to 126 Hz band.
        for (size_t k = 1; k < n / 2; ++k) {
            const double f = static_cast<double>(k) * rate / n;
            for (size_t b = 0; b + 1 < edges.size(); ++b) {
                if (f >= edges[b] && f < edges[b + 1]) {
                    energy[b] += std::norm(buf[k]);
                    break;
                }
            }
        }
    }
    return energy;
}

}  // namespace

Comparison compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& peer, int channels, int rate)
{
    Comparison c;
    const size_t ch = static_cast<size_t>(channels);
    const size_t nOurs = ours.size() / ch;
    const size_t nPeer = peer.size() / ch;
    // Alignment on the channel sums of an excerpt of ours (skipping the first frames).
    const auto sum = [ch](const std::vector<int16_t>& v, size_t i) {
        long s = 0;
        for (size_t k = 0; k < ch; ++k) {
            s += v[i * ch + k];
        }
        return s;
    };
    const size_t probe = 4096;
    const size_t from = 4096;
    // ours needs at least 12288 frames (4096 skipped, 4096 probed, 4096 spare), and peer needs at
    // least 4096.
    if (nOurs < from + probe + 4096 || nPeer < probe) {
        return c;
    }
    double best = -1;
    // Every lag from -4096 to +4096 is tried on every second frame of the probe, and lags whose
    // probe leaves peer are skipped. Only a strictly smaller error replaces the best, so a tie
    // keeps the most negative lag.
    for (int d = -4096; d <= 4096; ++d) {
        double err = 0;
        bool inside = true;
        for (size_t i = from; i < from + probe; i += 2) {
            const long j = static_cast<long>(i) + d;
            if (j < 0 || static_cast<size_t>(j) >= nPeer) {
                inside = false;
                break;
            }
            err += std::fabs(static_cast<double>(sum(ours, i) - sum(peer, static_cast<size_t>(j))));
        }
        if (inside && (best < 0 || err < best)) {
            best = err;
            c.offset = d;
        }
    }
    if (best < 0) {
        return c;
    }
    // Gives the overlap in our indices, from max(0, -offset) up to min(nOurs, nPeer - offset). For
    // example, offset 1024 with 20000 and 15000 frames gives 0 to 13976. max(lo, hi) keeps the
    // count from going negative.
    const long lo = std::max(0L, static_cast<long>(-c.offset));
    const long hi = std::min(static_cast<long>(nOurs), static_cast<long>(nPeer) - c.offset);
    const size_t start = static_cast<size_t>(lo);
    const size_t endOurs = static_cast<size_t>(std::max(lo, hi));
    c.frames = endOurs - start;
    // Channel map: each of our channels to the free peer channel it differs from least.
    std::vector<bool> used(ch, false);
    // Greedy matching: each of our channels in turn takes the unused peer channel with the least
    // summed difference over every 7th frame. An earlier channel can therefore claim a later
    // channel's best match.
    for (size_t a = 0; a < ch; ++a) {
        double bestErr = -1;
        int bestP = -1;
        for (size_t p = 0; p < ch; ++p) {
            if (used[p]) {
                continue;
            }
            double err = 0;
            for (size_t i = start; i < endOurs; i += 7) {
                err += std::fabs(static_cast<double>(ours[i * ch + a]) -
                                 peer[static_cast<size_t>(static_cast<long>(i) + c.offset) * ch + p]);
            }
            if (bestErr < 0 || err < bestErr) {
                bestErr = err;
                bestP = static_cast<int>(p);
            }
        }
        used[static_cast<size_t>(bestP)] = true;
        c.map.push_back(bestP);
    }
    double sig = 0, noise = 0;
    for (size_t i = start; i < endOurs; ++i) {
        for (size_t a = 0; a < ch; ++a) {
            const int r = peer[static_cast<size_t>(static_cast<long>(i) + c.offset) * ch + static_cast<size_t>(c.map[a])];
            const int o = ours[i * ch + a];
            c.maxDiff = std::max(c.maxDiff, std::abs(o - r));
            sig += static_cast<double>(r) * r;
            noise += static_cast<double>(o - r) * (o - r);
        }
    }
    // Signal power is the peer's, and noise is our difference from it. Identical inputs give 999.
    c.snrDb = noise == 0 ? 999.0 : 10 * std::log10(sig / noise);
    for (size_t a = 0; a < ch; ++a) {
        std::vector<int16_t> peerCh(c.frames);
        std::vector<int16_t> oursCh(c.frames);
        for (size_t i = 0; i < c.frames; ++i) {
            oursCh[i] = ours[(start + i) * ch + a];
            peerCh[i] = peer[static_cast<size_t>(static_cast<long>(start + i) + c.offset) * ch +
                             static_cast<size_t>(c.map[a])];
        }
        const auto eo = bandEnergies(oursCh, 1, 0, 0, c.frames, rate);
        const auto ep = bandEnergies(peerCh, 1, 0, 0, c.frames, rate);
        // With fewer than 2048 overlapping frames every peer band is 0, so all bands are skipped
        // and worstBandDb stays 0. The 1e-9 below keeps the logarithm finite when our band is
        // empty.
        const double top = *std::max_element(ep.begin(), ep.end());
        for (size_t b = 0; b < ep.size(); ++b) {
            if (ep[b] < top * 1e-5 || ep[b] <= 0) {
                continue;  // bands 50 dB below the strongest are not judged
            }
            c.worstBandDb = std::max(c.worstBandDb, std::fabs(10 * std::log10((eo[b] + 1e-9) / ep[b])));
        }
    }
    c.ok = true;
    return c;
}

}  // namespace aactest
