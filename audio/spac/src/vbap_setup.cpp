// Triplet selection of the published VBAP method: candidate triplets with enough volume, the
// crossing connections removed shortest pair first, and triplets holding another loudspeaker
// dropped.
#include "vbap_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace vbap_internal {

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 vectorOf(const Speaker& s)
{
    return { s.x, s.y, s.z };
}

double dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double length(const Vec3& a)
{
    return std::sqrt(dot(a, a));
}

// Normalised cross product (zero for parallel vectors).
Vec3 unitCross(const Vec3& a, const Vec3& b)
{
    Vec3 c { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
    const double l = length(c);
    if (l > 0.0) {
        c.x /= l;
        c.y /= l;
        c.z /= l;
    }
    return c;
}

double angleBetween(const Vec3& a, const Vec3& b)
{
    const double la = length(a), lb = length(b);
    if (la == 0.0 || lb == 0.0)
        return 0.0;
    return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0, 1.0));
}

// Rows of the result map a direction to the gains of the loudspeakers a, b, c. False when the
// three are coplanar with the origin.
bool gainMatrix(const Speaker& a, const Speaker& b, const Speaker& c, float* m)
{
    // Determinant of the matrix whose rows are a, b and c. The rows written below are (b×c)/det,
    // (c×a)/det and (a×b)/det, so row r dotted with a direction p gives the weight of loudspeaker
    // r in p = g0·a + g1·b + g2·c. Example: with a, b, c along x, y, z, det is 1, m is the
    // identity, and the gains of p are its own components.
    const double det
        = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    // A non-finite determinant comes from NaN or infinite positions. Returning false here keeps
    // the inverse from being written from such values.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double inv = 1.0 / det;
    m[0] = float((b.y * c.z - b.z * c.y) * inv);
    m[1] = float(-(b.x * c.z - b.z * c.x) * inv);
    m[2] = float((b.x * c.y - b.y * c.x) * inv);
    m[3] = float(-(a.y * c.z - a.z * c.y) * inv);
    m[4] = float((a.x * c.z - a.z * c.x) * inv);
    m[5] = float(-(a.x * c.y - a.y * c.x) * inv);
    m[6] = float((a.y * b.z - a.z * b.y) * inv);
    m[7] = float(-(a.x * b.z - a.z * b.x) * inv);
    m[8] = float((a.x * b.y - a.y * b.x) * inv);
    return true;
}

// Elevations of opposite sign; 0 goes with either side.
bool oppositeSides(float a, float b)
{
    return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f);
}

// A linked loudspeaker pair and the angle between them in radians, used to order the removal of
// crossing connections.
struct Pair {
    int i, j;
    double angle;
};

} // namespace

// Example: for three mutually perpendicular unit vectors the volume is 1 and the sides sum to
// 3·π/2 ≈ 4.712, giving ≈ 0.212. Coplanar vectors give 0.
float vol_p_side_lgth(int i, int j, int k, const Speaker* speakers)
{
    const Vec3 a = vectorOf(speakers[i]), b = vectorOf(speakers[j]), c = vectorOf(speakers[k]);
    const double volume = std::fabs(dot(unitCross(a, b), c));
    const double sides = angleBetween(a, b) + angleBetween(a, c) + angleBetween(b, c);
    // Only three near-identical directions sum this small. Returning 0 avoids dividing by almost
    // nothing.
    if (sides <= 0.00001)
        return 0.0f;
    return float(volume / sides);
}

int lines_intersect(int i, int j, int k, int l, const Speaker* speakers)
{
    // Parallel endpoints or a shared great circle make v the zero vector. Every angle to it is
    // then 0, so the end-point test below returns 0 for such arcs.
    const Vec3 a = vectorOf(speakers[i]), b = vectorOf(speakers[j]);
    const Vec3 c = vectorOf(speakers[k]), d = vectorOf(speakers[l]);
    // The two great circles meet at ±v.
    const Vec3 v = unitCross(unitCross(a, b), unitCross(c, d));
    const Vec3 nv { -v.x, -v.y, -v.z };
    const double ab = angleBetween(a, b), cd = angleBetween(c, d);
    const double av = angleBetween(a, v), bv = angleBetween(v, b), anv = angleBetween(a, nv),
                 bnv = angleBetween(nv, b);
    const double cv = angleBetween(c, v), dv = angleBetween(v, d), cnv = angleBetween(c, nv),
                 dnv = angleBetween(nv, d);
    const double tolerance = 0.01;
    // A crossing at an end point is no crossing.
    if (av <= tolerance || bv <= tolerance || cv <= tolerance || dv <= tolerance || anv <= tolerance
        || bnv <= tolerance || cnv <= tolerance || dnv <= tolerance)
        return 0;
    // v lies on arc a-b when the a-v and v-b angles add up to the a-b angle. Both arcs must hold
    // the same point, either v or -v.
    const bool onBothAtV = std::fabs(ab - (av + bv)) <= tolerance && std::fabs(cd - (cv + dv)) <= tolerance;
    const bool onBothAtMinusV
        = std::fabs(ab - (anv + bnv)) <= tolerance && std::fabs(cd - (cnv + dnv)) <= tolerance;
    return onBothAtV || onBothAtMinusV ? 1 : 0;
}

// Another loudspeaker is inside when all three of its gains are at least -0.001, which counts
// points on an edge as inside. A degenerate triplet reports nobody inside.
int any_ls_inside_triplet(int a, int b, int c, const Speaker* speakers, int count)
{
    float m[9];
    if (!gainMatrix(speakers[a], speakers[b], speakers[c], m))
        return 0;
    for (int i = 0; i < count; ++i) {
        if (i == a || i == b || i == c)
            continue;
        const Speaker& s = speakers[i];
        bool inside = true;
        for (int r = 0; r < 3; ++r)
            if (m[3 * r] * s.x + m[3 * r + 1] * s.y + m[3 * r + 2] * s.z < -0.001f)
                inside = false;
        if (inside)
            return 1;
    }
    return 0;
}

Triplet* choose_ls_triplets(const Speaker* speakers, int count, int micSelectMode)
{
    // Sized for every loudspeaker given, virtual ones included.
    const size_t n = size_t(count);
    // Symmetric n×n link table. link() always writes both entries, so isLinked can read either
    // order.
    std::vector<unsigned char> connected(n * n, 0);
    auto link = [&](int p, int q, unsigned char value) {
        connected[size_t(p) * n + size_t(q)] = value;
        connected[size_t(q) * n + size_t(p)] = value;
    };
    auto isLinked = [&](int p, int q) { return connected[size_t(p) * n + size_t(q)] != 0; };

    Triplet* head = nullptr;
    // Appending through the tail pointer keeps the list in i < j < k generation order, so each ls
    // array is ascending.
    Triplet** tail = &head;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            for (int k = j + 1; k < count; ++k) {
                // Outside mic-select mode, a triplet may not mix positive and negative elevations.
                // A loudspeaker at elevation 0 may join either side.
                if (!micSelectMode
                    && (oppositeSides(speakers[i].elevation, speakers[j].elevation)
                        || oppositeSides(speakers[i].elevation, speakers[k].elevation)
                        || oppositeSides(speakers[j].elevation, speakers[k].elevation)))
                    continue;
                if (!(vol_p_side_lgth(i, j, k, speakers) > 0.01f)) // NaN positions never qualify
                    continue;
                // On allocation failure the partial list is freed, so the caller gets null and no
                // leak.
                auto* t = new (std::nothrow) Triplet { { i, j, k }, {}, nullptr };
                if (!t) {
                    freeTriplets(head);
                    return nullptr;
                }
                *tail = t;
                tail = &t->next;
                link(i, j, 1);
                link(i, k, 1);
                link(j, k, 1);
            }

    // Shortest connections first; each removes the longer ones that cross it.
    std::vector<Pair> pairs;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (isLinked(i, j))
                pairs.push_back(
                    { i, j, std::fabs(angleBetween(vectorOf(speakers[i]), vectorOf(speakers[j]))) });
    // stable_sort keeps equal-angle pairs in (i, j) order, so the removals come out the same on
    // every run.
    std::stable_sort(
        pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.angle < b.angle; });
    for (const Pair& p : pairs) {
        // A pair already unlinked by an earlier, shorter crossing removes nothing itself.
        if (!isLinked(p.i, p.j))
            continue;
        for (int j = 0; j < count; ++j)
            for (int k = j + 1; k < count; ++k)
                if (j != p.i && k != p.j && k != p.i && j != p.j && lines_intersect(p.i, p.j, j, k, speakers))
                    link(j, k, 0);
    }

    // Keep the triplets whose sides all survived and that hold no other loudspeaker.
    Triplet** at = &head;
    // Walking a pointer-to-pointer lets the head be unlinked like any other node, with no special
    // case.
    while (*at) {
        Triplet* t = *at;
        const int i = t->ls[0], j = t->ls[1], k = t->ls[2];
        if (isLinked(i, j) && isLinked(i, k) && isLinked(j, k)
            && !any_ls_inside_triplet(i, j, k, speakers, count)) {
            at = &t->next;
        } else {
            *at = t->next;
            delete t;
        }
    }
    return head;
}

// A coplanar triplet gets an all-zero matrix, so every direction yields zero gains from it.
void calculate_3x3_matrixes(Triplet* triplets, const Speaker* speakers)
{
    for (Triplet* t = triplets; t; t = t->next)
        if (!gainMatrix(speakers[t->ls[0]], speakers[t->ls[1]], speakers[t->ls[2]], t->inverse))
            std::fill(t->inverse, t->inverse + 9, 0.0f);
}

void freeTriplets(Triplet* triplets)
{
    while (triplets) {
        Triplet* next = triplets->next;
        delete triplets;
        triplets = next;
    }
}

} // namespace vbap_internal
