// Picking image sources for the view direction.
#include "SourcePicker.h"

#include <kvr/Array.h>
#include <kvr/MemorySystem.h>

#include <cmath>

namespace KVR {

namespace {

constexpr float kDegreesPerRadian = 57.2957764f;

float angleDegrees(const Vector3& a, const Vector3& b)
{
    float d = Dot(a, b);
    // Clamped because acos is undefined outside [-1, 1]: a dot of 1.0000001 from rounding would
    // give NaN instead of 0 degrees.
    d = d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d);
    return std::acos(d) * kDegreesPerRadian;
}

// Null when id is absent; a present key can also map to a null container, which callers check for
// separately.
const VideoMetadataContainer* findSource(const SourcePicker::MetadataMap& map, uint8_t id)
{
    const auto it = map.find(id);
    return it != SourcePicker::MetadataMap::ConstIterator(SourcePicker::MetadataMap::InvalidIterator)
        ? it.getValue()
        : nullptr;
}

bool contains(const SourcePicker::SourceList& list, uint8_t id)
{
    // Linear scan, cheap because a SourceList holds at most 8 ids.
    for (uint8_t item : list) {
        if (item == id)
            return true;
    }
    return false;
}

// Inserts id at the front; a full list takes nothing more.
void pushFront(SourcePicker::SourceList& list, uint8_t id)
{
    // A full list drops the new id silently, so later pushes cannot evict earlier ones.
    if (list.isFull())
        return;
    list.add(id);
    // add made the size at least 1, so size - 1 cannot wrap; ids shift right by one. Example: [3,
    // 5] plus 7 becomes [3, 5, 7], then [3, 3, 5] after the shift, then [7, 3, 5].
    for (size_t i = list.getSize() - 1; i > 0; --i)
        list[i] = list[i - 1];
    list[0] = id;
}

// Sources drawn as panoramas: every kind with a whole-sphere or flat renderer. The eye comes from
// the image-source record, or for cube maps given as VR video records from that record.
bool isPanorama(const VideoMetadataContainer& c, uint8_t& eye)
{
    if (c.getType() == 0) {
        const ImageSourceMetadata0& p = c.getVexoPrwMetadata();
        // eye is written before the lens check, so it can change even when false is returned;
        // callers ignore it then.
        eye = p.eye;
        return p.lensKind >= LensType::Equirectangular && p.lensKind <= LensType::Flat
            && p.lensKind != LensType::None;
    }
    if (c.getType() == 1 && c.getMetadata().projectionType == 6) {
        eye = uint8_t(c.getMetadata().eye);
        return true;
    }
    return false;
}

} // namespace

void SourcePicker::setImageSources(const MetadataMap* map)
{
    m_imageSources = map;
    // Cleared first so that pairs from a previous map never survive a new map or a null one.
    m_oppositePairs.clear();
    if (!map)
        return;
    // Keys are copied out so that each unordered pair (i < j) is visited exactly once by index.
    Array<uint8_t> ids(MemorySystem::DefaultHeapAllocator());
    for (auto it = map->begin(); it != map->end(); ++it)
        ids.add(it.getKey());
    for (size_t i = 0; i < ids.getSize(); ++i) {
        for (size_t j = i + 1; j < ids.getSize(); ++j) {
            const VideoMetadataContainer* a = findSource(*map, ids[i]);
            const VideoMetadataContainer* b = findSource(*map, ids[j]);
            if (!a || !b)
                continue;
            // For unit directions the chord is 2 sin(angle / 2), so the angle is 2 asin(chord /
            // 2). Example: chord 1.99 gives asin(0.995), about 84.3 degrees, so 168.5 degrees in
            // all, which is not paired; chord 1.998 gives about 174.9 degrees, which is paired.
            const float chord = Length(a->getExtrinsicDirection() - b->getExtrinsicDirection());
            // Capped at 1 because asin is undefined above 1, which directions that are not unit
            // length could otherwise produce.
            const float halfChord = std::fmin(0.5f * chord, 1.0f);
            // Pairs are stored flat as consecutive ids in an 8-slot list, so at most four pairs
            // are kept and any later ones are dropped.
            if (2.0f * std::asin(halfChord) * kDegreesPerRadian > 170.0f
                && m_oppositePairs.getSize() + 2 <= 8) {
                m_oppositePairs.add(ids[i]);
                m_oppositePairs.add(ids[j]);
            }
        }
    }
    // With one key the pair loop found nothing, so the list is empty before these two adds.
    if (map->getSize() == 1) {
        m_oppositePairs.add(0);
        m_oppositePairs.add(0);
    }
}

// Assumes m_imageSources is non-null; pick checks this before calling.
bool SourcePicker::pickPanoramas(PickedSources& picked) const
{
    bool any = false;
    uint8_t first = 0;
    // Map iteration order decides which panorama counts as first. Eye 2 goes right, eye 1 goes
    // left, and any other eye counts as a panorama but joins neither list.
    for (auto it = m_imageSources->begin(); it != m_imageSources->end(); ++it) {
        const VideoMetadataContainer* c = it.getValue();
        uint8_t eye = 0;
        if (!c || !isPanorama(*c, eye))
            continue;
        if (!any)
            first = c->getSourceId();
        any = true;
        if (eye == 2)
            picked.rightSources.add(c->getSourceId());
        else if (eye == 1)
            picked.leftSources.add(c->getSourceId());
    }
    if (!any)
        return false;
    if (picked.leftSources.isEmpty() && picked.rightSources.isEmpty()) {
        // No eye marks at all: the first panorama serves both eyes.
        picked.leftSources.add(first);
        picked.rightSources.add(first);
    } else if (picked.leftSources.isEmpty()) {
        // Only right-marked panoramas exist: the left eye reuses the last one added on the right.
        picked.leftSources.add(picked.rightSources[picked.rightSources.getSize() - 1]);
    } else if (picked.rightSources.isEmpty()) {
        picked.rightSources.add(picked.leftSources[picked.leftSources.getSize() - 1]);
    }
    // True tells pick that panoramas were found, so no camera picking happens.
    return true;
}

void SourcePicker::pickCameras(
    PickedSources& picked, const Vector3& front, const Vector3& left, const Vector3& right) const
{
    // up is perpendicular to both the right axis and front; dividing by upLength below turns v
    // into a component along the unit up axis. front must not be parallel to right - left,
    // otherwise upLength is zero.
    const Vector3 rightAxis = Normalize(right - left);
    const Vector3 up = Cross(rightAxis, front);
    const float upLength = Length(up);
    // 999 is a sentinel that any real score beats; bestLeft and bestRight are read only when
    // anyGood was set.
    float best = 999.0f;
    uint8_t bestLeft = 0, bestRight = 0;
    bool anyGood = false;
    for (auto a = m_imageSources->begin(); a != m_imageSources->end(); ++a) {
        if (!a.getValue())
            continue;
        const Vector3 da = a.getValue()->getExtrinsicDirection();
        const float angleA = angleDegrees(left, da);
        // Ordered pairs, including a with itself; that case has a zero baseline, so h is 0 and the
        // pair is rejected below.
        for (auto b = m_imageSources->begin(); b != m_imageSources->end(); ++b) {
            if (!b.getValue())
                continue;
            const Vector3 db = b.getValue()->getExtrinsicDirection();
            const Vector3 baseline = db - da;
            const float h = std::fabs(Dot(baseline, rightAxis));
            // Keeps pairs separated by 0.3 to 1.5 along the right axis and by at most 0.45 along
            // up.
            if (h < 0.3f || h > 1.5f)
                continue;
            const float v = std::fabs(Dot(baseline, up)) / upLength;
            if (v > 0.45f)
                continue;
            const float angleB = angleDegrees(right, db);
            const float hi = std::fmax(angleA, angleB);
            const float lo = std::fmin(angleA, angleB);
            // Set by any candidate, not only the best-scoring one.
            if (hi < 55.0f)
                anyGood = true;
            // The angles dominate and the other factor stays near 10. Example: hi 20, lo 10, v
            // 0.1, h 0.744186 gives 21 * 10.1 = 212.1; moving h to 1.244186 gives 21 * 10.35 =
            // 217.35.
            const float score = (hi + 0.1f * lo) * (v + 10.0f + 0.5f * std::fabs(h - 0.744186f));
            if (score < best) {
                best = score;
                bestLeft = a.getValue()->getSourceId();
                bestRight = b.getValue()->getSourceId();
            }
        }
    }

    if (anyGood) {
        // Lists arrive here empty, so after these pushes left is [bestRight, bestLeft] and right
        // is [bestLeft, bestRight], each ending with its own eye's camera.
        pushFront(picked.leftSources, bestLeft);
        pushFront(picked.rightSources, bestRight);
        if (bestLeft != bestRight) {
            pushFront(picked.leftSources, bestRight);
            pushFront(picked.rightSources, bestLeft);
        }
    } else {
        // With no good stereo pair, the single source nearest front within 40 degrees serves both
        // eyes.
        float nearest = 999.0f;
        uint8_t nearestId = 0;
        for (auto it = m_imageSources->begin(); it != m_imageSources->end(); ++it) {
            if (!it.getValue())
                continue;
            const float angle = angleDegrees(front, it.getValue()->getExtrinsicDirection());
            if (angle < nearest) {
                nearest = angle;
                nearestId = it.getValue()->getSourceId();
            }
        }
        if (nearest < 40.0f) {
            pushFront(picked.leftSources, nearestId);
            pushFront(picked.rightSources, nearestId);
        } else if (!m_oppositePairs.isEmpty()) {
            // Only the first stored pair is used, and both its ids go to each eye.
            for (size_t i = 0; i < 2 && i < m_oppositePairs.getSize(); ++i) {
                pushFront(picked.leftSources, m_oppositePairs[i]);
                pushFront(picked.rightSources, m_oppositePairs[i]);
            }
        }
    }

    // Background: the first opposite pair, behind whatever was picked.
    if (!m_oppositePairs.isEmpty()) {
        // contains stops duplicates, for example ids that the fallback above already pushed, or
        // the second 0 of a single-source (0, 0) pair. Pushing pair[0] and then pair[1] makes each
        // list start with pair[1].
        for (SourceList* list : { &picked.leftSources, &picked.rightSources }) {
            for (size_t i = 0; i < 2 && i < m_oppositePairs.getSize(); ++i) {
                if (!contains(*list, m_oppositePairs[i]))
                    pushFront(*list, m_oppositePairs[i]);
            }
        }
    }
}

SourcePicker::PickedSources SourcePicker::pick(
    const Vector3& front, const Vector3& left, const Vector3& right) const
{
    PickedSources picked;
    // An empty result when there is no map or it has no sources. Panoramas take precedence, and
    // cameras are tried only when none are found.
    if (!m_imageSources || m_imageSources->isEmpty())
        return picked;
    if (!pickPanoramas(picked))
        pickCameras(picked, front, left, right);
    return picked;
}

} // namespace KVR
