// Perceptual noise substitution and its process-wide seed generator.
#include <atomic>
#include <cmath>
#include <ctime>

#include "spectral_tools.h"

namespace aac {

namespace {

// The generator value is shared by every decoder of the process; updates are atomic so that
// decoders on several threads stay race-free.
std::atomic<uint32_t> g_generator{0};
// Set by PNS_SetNumberGenerator: decoders opened afterwards start from it, not the clock.
std::atomic<bool> g_fixed{false};
// Stored already reduced mod 10^8. PNS_InitNumberGenerator restarts from this value for as long as
// g_fixed is set.
std::atomic<uint32_t> g_fixedValue{0};

constexpr uint32_t kModulus = 100000000u;
constexpr uint32_t kMultiplier = 31415821u;

// x := (x M + 1) mod 10^8, from the 4-digit halves so that nothing overflows 32 bits.
uint32_t step(uint32_t x)
{
    // The low half of the product is (p1·10^4 + p0)(q1·10^4 + q0) mod 10^8 = ((p0 q1 + p1 q0) mod
    // 10^4)·10^4 + p0 q0. Example: x = 1 gives p1 = 0, p0 = 1; with q1 = 3141 and q0 = 5821 the
    // cross term is 3141, so the result is 31415821 + 1 = 31415822. No partial sum goes above
    // 2·10^8.
    const uint32_t p1 = x / 10000u;
    const uint32_t p0 = x % 10000u;
    const uint32_t q1 = kMultiplier / 10000u;
    const uint32_t q0 = kMultiplier % 10000u;
    const uint32_t cross = (p0 * q1 + p1 * q0) % 10000u;
    return ((cross * 10000u + p0 * q0) % kModulus + 1u) % kModulus;
}

uint32_t nextValue()
{
    // If another thread moved the generator, compare_exchange_weak reloads cur and step is
    // recomputed. Each caller therefore receives a distinct successor, and no step is lost or
    // repeated.
    uint32_t cur = g_generator.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = step(cur);
    } while (!g_generator.compare_exchange_weak(cur, next, std::memory_order_relaxed));
    return next;
}

int64_t freshSeed()
{
    const uint32_t a = nextValue();
    const uint32_t b = nextValue();
    // The first factor lies in [-1, 1) and the second in [0, 32768). The seed therefore falls
    // strictly between -32768 and 32768, truncated toward zero.
    const float v = (2.0f * static_cast<float>(b) / 1e8f - 1.0f) * (static_cast<float>(a) / 1e8f * 32768.0f);
    return static_cast<int64_t>(v);
}

// Fills n lines from the linear congruential sequence s and scales them to energy 2^(e/2).
void generateBand(float* out, int n, uint64_t* s, int energy, const SpectralTables& t)
{
    // norm only keeps the products in a comfortable float range. The rescale at the end divides it
    // out again, so the band's shape depends on the sequence alone.
    const double norm = 1.0 / std::sqrt(n * 1.537228e18);
    double sum = 0.0;
    uint64_t x = *s;
    for (int i = 0; i < n; ++i) {
        // The step wraps modulo 2^64. Reading x as signed centres the values on zero.
        x = x * 1664525u + 1013904223u;
        const float v = static_cast<float>(static_cast<double>(static_cast<int64_t>(x)) * norm);
        out[i] = v;
        sum += static_cast<double>(v) * v;
    }
    *s = x;
    // An empty band (n = 0) has sum 0 and returns here, which avoids a division by zero.
    if (sum <= 0.0) {
        return;
    }
    // After this multiply the band's sum of squares equals the square of scalefactorGain(t, energy
    // + 100).
    const float scale = static_cast<float>(scalefactorGain(t, energy + 100) / std::sqrt(sum));
    for (int i = 0; i < n; ++i) {
        out[i] *= scale;
    }
}

}  // namespace

void PNS_InitNumberGenerator()
{
    // A value fixed through PNS_SetNumberGenerator takes precedence over the clock. Either way the
    // result is reduced below 10^8.
    const uint32_t start = g_fixed.load(std::memory_order_relaxed) ? g_fixedValue.load(std::memory_order_relaxed)
                                                                    : static_cast<uint32_t>(std::time(nullptr));
    g_generator.store(start % kModulus, std::memory_order_relaxed);
}

void PNS_SetNumberGenerator(uint32_t value)
{
    g_fixedValue.store(value % kModulus, std::memory_order_relaxed);
    g_fixed.store(true, std::memory_order_relaxed);
    g_generator.store(value % kModulus, std::memory_order_relaxed);
}

void PNS_Init(int64_t* noiseSeed)
{
    *noiseSeed = freshSeed();
}

void kel_pns_decode(INDIVIDUALCHANNELSTREAM* ics, float* spec, int64_t* noiseSeed, int64_t* bandStates,
                    const SpectralTables& t)
{
    int window = 0;
    for (int g = 0; g < ics->numWindowGroups; ++g) {
        for (int w = 0; w < ics->windowGroupLength[g]; ++w, ++window) {
            // Noise is written in window order: 128 lines per window, with bands at swbOffset
            // rather than at the group-interleaved sectSfbOffset.
            float* sw = spec + window * 128;
            for (int b = 0; b < ics->maxSfb; ++b) {
                const int cb = ics->sfbCb[g][b];
                if (cb != NOISE_HCB && cb != NOISE_HCB_CORRELATED) {
                    continue;
                }
                const int start = ics->swbOffset[b];
                const int n = ics->swbOffset[b + 1] - start;
                if (cb == NOISE_HCB) {
                    // Records the state this band starts from. A correlated band at the same index
                    // in the other channel can then regenerate identical noise from it.
                    bandStates[b] = *noiseSeed;
                    auto s = static_cast<uint64_t>(*noiseSeed);
                    generateBand(sw + start, n, &s, ics->scaleFactors[g][b], t);
                    *noiseSeed = static_cast<int64_t>(s);
                } else {
                    // NOISE_HCB_CORRELATED, which map_mask sets, replays from bandStates[b] and
                    // leaves the channel's running seed untouched.
                    auto s = static_cast<uint64_t>(bandStates[b]);
                    generateBand(sw + start, n, &s, ics->scaleFactors[g][b], t);
                    bandStates[b] = static_cast<int64_t>(s);
                }
            }
        }
    }
    *noiseSeed = freshSeed();
}

}  // namespace aac
