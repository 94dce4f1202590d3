// Greedy matching of microphones to target directions, and the stable integer sorter.
#include <spac/ambient_channels.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Margin by which a similarity must beat the current best to replace it, so near-ties keep the
// earlier candidate.
constexpr float kTolerance = 0.0001f;
// Marks taken entries. It lies below any real similarity, because dot products are at least -1
// before a bonus of at most 0.01, so the greater-than tests never choose it.
constexpr float kUsed = -2.0f;

struct Direction {
    int index; // into the caller's arrays
    float azimuth, elevation; // degrees
    // Unit vector of the direction, used for the dot-product similarities.
    double x, y, z;
};

// Returns an angle in (-180, 180]: 270 becomes -90, and -180 becomes 180.
float wrapDegrees(float a)
{
    a = std::fmod(a, 360.0f);
    if (a <= -180.0f)
        a += 360.0f;
    else if (a > 180.0f)
        a -= 360.0f;
    return a;
}

// The set wrapped in place and ordered by azimuth (equal azimuths in index order).
std::vector<Direction> orderedSet(float* azimuths, const float* elevations, int n)
{
    // A negative count gives an empty set.
    std::vector<Direction> set(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // The wrapped azimuth is written back, so matchMicLs changes the caller's azimuth arrays.
        azimuths[i] = wrapDegrees(azimuths[i]);
        const double a = double(azimuths[i]) / 180.0 * M_PI, e = double(elevations[i]) / 180.0 * M_PI;
        set[size_t(i)] = { i, azimuths[i], elevations[i], std::cos(a) * std::cos(e),
            std::sin(a) * std::cos(e), std::sin(e) };
    }
    std::stable_sort(
        set.begin(), set.end(), [](const Direction& l, const Direction& r) { return l.azimuth < r.azimuth; });
    return set;
}

struct Pair {
    int mic, target; // positions in the ordered sets
};

// More microphones than targets: each pass takes the target whose best microphone is the most
// similar.
std::vector<Pair> pairByTargets(std::vector<std::vector<float>>& s, int mics, int targets)
{
    // At most one pair per target. After each win the microphone's column and the target's row are
    // set to kUsed, so neither is picked again. Among equal scores the lower target and microphone
    // positions win, since a replacement needs a strict margin.
    std::vector<Pair> pairs;
    for (int pass = 0; pass < targets; ++pass) {
        float overall = kUsed;
        Pair win { -1, -1 };
        for (int t = 0; t < targets; ++t) {
            float best = kUsed;
            int bestMic = -1;
            for (int m = 0; m < mics; ++m)
                if (s[size_t(t)][size_t(m)] > best + kTolerance) {
                    best = s[size_t(t)][size_t(m)];
                    bestMic = m;
                }
            if (bestMic >= 0 && best > overall + kTolerance) {
                overall = best;
                win = { bestMic, t };
            }
        }
        if (win.mic < 0)
            break; // only unusable (NaN) similarities remain
        pairs.push_back(win);
        for (auto& row : s)
            row[size_t(win.mic)] = kUsed;
        std::fill(s[size_t(win.target)].begin(), s[size_t(win.target)].end(), kUsed);
    }
    return pairs;
}

// Fewer microphones than targets: each pass takes the microphone whose best target is the most
// similar; nearly equal targets give way to the one of closer elevation.
std::vector<Pair> pairByMics(
    std::vector<std::vector<float>>& s, const std::vector<std::vector<float>>& e, int mics, int targets)
{
    // e holds the cosine of each elevation difference and is only read; s is consumed as in
    // pairByTargets, giving at most one pair per microphone.
    std::vector<Pair> pairs;
    for (int pass = 0; pass < mics; ++pass) {
        float overall = kUsed;
        Pair win { -1, -1 };
        for (int m = 0; m < mics; ++m) {
            float best = kUsed, bestElevation = kUsed;
            int bestTarget = -1;
            for (int t = 0; t < targets; ++t) {
                const float v = s[size_t(t)][size_t(m)], ev = e[size_t(t)][size_t(m)];
                // Used targets are skipped explicitly. With best still at kUsed their difference
                // from it is zero, so the elevation rule alone would otherwise select them.
                if (v == kUsed)
                    continue;
                if (v > best + kTolerance
                    || (std::fabs(v - best) <= kTolerance && ev > bestElevation + kTolerance)) {
                    best = v;
                    bestElevation = ev;
                    bestTarget = t;
                }
            }
            if (bestTarget >= 0 && best > overall + kTolerance) {
                overall = best;
                win = { m, bestTarget };
            }
        }
        if (win.mic < 0)
            break;
        pairs.push_back(win);
        for (auto& row : s)
            row[size_t(win.mic)] = kUsed;
        std::fill(s[size_t(win.target)].begin(), s[size_t(win.target)].end(), kUsed);
    }
    return pairs;
}

bool mirrors(const Direction& a, const Direction& b)
{
    // Exact float comparison: only the same elevation and an exactly negated azimuth count as
    // mirrors.
    return a.elevation == b.elevation && a.azimuth == -b.azimuth;
}

// Mirror-image targets should get mirror-image microphones: where they do not, an unused
// microphone mirroring one of the pair replaces the other's.
void mirrorCorrection(std::vector<Pair>& pairs, const std::vector<Direction>& mics,
    const std::vector<Direction>& targets, const std::vector<bool>& used)
{
    // Checks every pair of pairs whose targets mirror each other but whose microphones' azimuths
    // are not negatives of each other. Unused microphones are then scanned in ordered-set
    // position. The first one mirroring p's microphone replaces q's, or the first one mirroring
    // q's microphone replaces p's.
    for (size_t p = 0; p < pairs.size(); ++p)
        for (size_t q = p + 1; q < pairs.size(); ++q) {
            const Direction &tp = targets[size_t(pairs[p].target)], &tq = targets[size_t(pairs[q].target)];
            const Direction &mp = mics[size_t(pairs[p].mic)], &mq = mics[size_t(pairs[q].mic)];
            if (!mirrors(tp, tq) || mp.azimuth == -mq.azimuth)
                continue;
            for (size_t m = 0; m < mics.size(); ++m) {
                if (used[m])
                    continue;
                if (mirrors(mics[m], mp)) {
                    pairs[q].mic = int(m);
                    break;
                }
                if (mirrors(mics[m], mq)) {
                    pairs[p].mic = int(m);
                    break;
                }
            }
        }
}

} // namespace

// order receives 0..n-1 sorted by key, with equal keys kept in index order: keys {5, 2, 5} give
// {1, 0, 2}. Nothing is written for n <= 0.
void getIntSorter(const int32_t* keys, int32_t* order, int n)
{
    if (n <= 0)
        return;
    std::iota(order, order + n, 0);
    std::stable_sort(order, order + n, [keys](int32_t a, int32_t b) { return keys[a] < keys[b]; });
}

// Both sets are wrapped and sorted, and s[target][mic] holds their similarities. Pairs are written
// in the order they were won, translated back to the callers' original indices. Returns the number
// written.
int matchMicLs(float* micAzimuths, const float* micElevations, int numMics, float* targetAzimuths,
    const float* targetElevations, int numTargets, int32_t* micOut, int32_t* targetOut, int numPairs)
{
    const std::vector<Direction> mics = orderedSet(micAzimuths, micElevations, numMics);
    const std::vector<Direction> targets = orderedSet(targetAzimuths, targetElevations, numTargets);
    const int m = int(mics.size()), t = int(targets.size());
    // Equal counts take the target-driven path.
    const bool byTargets = m >= t;
    const std::vector<float> row(static_cast<size_t>(m));
    std::vector<std::vector<float>> s(static_cast<size_t>(t), row), e(static_cast<size_t>(t), row);
    for (int ti = 0; ti < t; ++ti)
        for (int mi = 0; mi < m; ++mi) {
            const Direction &a = targets[size_t(ti)], &b = mics[size_t(mi)];
            // Cosine of the angle between the two directions, in [-1, 1].
            float v = float(a.x * b.x + a.y * b.y + a.z * b.z);
            // Ties go to microphones above the horizon (below it when targets outnumber them).
            if (byTargets ? b.elevation > 0.0f : b.elevation < 0.0f)
                v += 0.01f;
            s[size_t(ti)][size_t(mi)] = v;
            // 1 for equal elevations and smaller as they part; only pairByMics reads it.
            e[size_t(ti)][size_t(mi)] = float(std::cos(double(a.elevation - b.elevation) / 180.0 * M_PI));
        }
    std::vector<Pair> pairs = byTargets ? pairByTargets(s, m, t) : pairByMics(s, e, m, t);
    // Mirror correction runs only when there are at least as many microphones as targets.
    if (byTargets) {
        std::vector<bool> used(static_cast<size_t>(m), false);
        for (const Pair& p : pairs)
            used[size_t(p.mic)] = true;
        mirrorCorrection(pairs, mics, targets, used);
    }
    // A negative numPairs writes nothing, and 0 is returned.
    const int written = std::min(numPairs, int(pairs.size()));
    for (int p = 0; p < written; ++p) {
        micOut[p] = mics[size_t(pairs[size_t(p)].mic)].index;
        targetOut[p] = targets[size_t(pairs[size_t(p)].target)].index;
    }
    return std::max(written, 0);
}
