// Decides, for the current head direction, which image sources each eye sees and in which order.
// Panorama sources follow their eye marks; for a rig of fisheye cameras it picks the pair that
// best serves as a stereo pair for the view, else the single camera nearest the view, and adds a
// pair of opposite cameras as background. Each list ends with the eye's preferred source.
#pragma once

#include <kvr/FixedArray.h>
#include <kvr/HashMap.h>
#include <kvr/Vector3.h>
#include <kvr/VideoMetadataContainer.h>

#include <cstdint>

namespace KVR {

class SourcePicker {
public:
    using MetadataMap = HashMap<unsigned char, VideoMetadataContainer*>;
    using SourceList = FixedArray<uint8_t, 8>;

    struct PickedSources {
        SourceList leftSources; // eye 0
        SourceList rightSources; // eye 1
    };

    SourcePicker() = default;

    // Keeps map (not owned; null allowed) and finds its pairs of opposite cameras (more than 170
    // degrees apart); a map of one source gets the pair (0, 0).
    void setImageSources(const MetadataMap* map);
    // front: the head's viewing direction; left and right: the head's reference directions turned
    // 15 degrees to either side.
    PickedSources pick(const Vector3& front, const Vector3& left, const Vector3& right) const;

    const SourceList& getOppositePairs() const { return m_oppositePairs; }

private:
    bool pickPanoramas(PickedSources& picked) const;
    void pickCameras(
        PickedSources& picked, const Vector3& front, const Vector3& left, const Vector3& right) const;

    const MetadataMap* m_imageSources = nullptr;
    SourceList m_oppositePairs;
};

} // namespace KVR
