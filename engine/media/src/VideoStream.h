// The stream of a video track: its decoder from the pool, the image sources its frames carry and
// the hooks an alternate-track group overrides (a plain stream never switches tracks).
#pragma once

#include <kvr/FixedArray.h>

#include "MediaStream.h"
#include "VideoDecoder.h"

namespace KVR {

class VideoStream : public MediaStream {
public:
    using SourceIds = FixedArray<unsigned char, 8>;

    explicit VideoStream(MediaFormat* format);
    ~VideoStream() override;

    // Gets a decoder for the format when it has none; UNKNOWN_ERROR, inactive, when none is made.
    Error activate() override;
    // Gives the decoder back to the pool.
    Error deactivate() override;
    // The decoder has shown its last frame; false without a decoder.
    bool isEoF() override;

    virtual VideoDecoder* getDecoder() const;
    // False, nothing changed, when the stream holds 8 sources already.
    virtual bool addSource(uint8_t sourceId);
    virtual const SourceIds& getSources() const;
    // Any of ids is among the stream's sources (false for none).
    virtual bool contains(const SourceIds& ids) const;
    virtual void setSelected(bool selected);
    virtual bool getSelected() const;
    // Takes stream as metadata stream (ownership) when this stream's track id is among trackIds.
    virtual bool matchAndAssignMetadataStream(MediaStream* stream, VMF::DynArray<unsigned int> trackIds);
    // Gives the metadata stream the re-read track when it is that stream's track.
    virtual bool updateMetadataStream(VMF::TrackInformation* track, VMF::VMFFileReaderInterface* reader);
    // Null unbinds the track (true); a re-read track is taken when it has this stream's track id.
    virtual bool updateTrack(VMF::TrackInformation* track);
    virtual bool setYaw(float degrees);
    virtual bool hasAlternates() const;
    virtual bool isMetadataUpdated(int64_t timeUs);
    virtual void setLastDecodedFramePTSUs(int64_t timeUs);
    // -1 until a frame was decoded.
    virtual int64_t getLastDecodedFramePTSUs() const;

protected:
    VideoDecoder* m_decoder = nullptr;
    bool m_selected = true;
    SourceIds m_sources;
    int64_t m_lastDecodedPtsUs = -1;
};

} // namespace KVR
