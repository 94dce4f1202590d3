// libswresample behind the conversion layer: packed 16-bit in and out, the same channels on both
// sides (nothing remixed), filtering in single precision.
#include <audioresample/AudioResample.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <new>

namespace audioresample {

// A converter whose context is null is refused by every entry point through validCount.
struct Converter {
    SwrContext* context = nullptr;
    int channels = 0;
};

namespace {

// drain and reset pass 0, so for them only the converter itself is tested.
bool validCount(const Converter* converter, int frames)
{
    return converter && converter->context && frames >= 0;
}

} // namespace

Status createConverter(int channels, int inputRate, int outputRate, Converter** converter)
{
    if (!converter)
        return BadParameter;
    *converter = nullptr;
    // Example: 44100 to 48000 passes, while 500 Hz fails before anything is allocated.
    if (channels < 1 || channels > MaxChannels || inputRate < MinRate || inputRate > MaxRate
        || outputRate < MinRate || outputRate > MaxRate)
        return BadParameter;
    // nothrow turns an allocation failure into OutOfMemory instead of an exception crossing this
    // C-style interface.
    Converter* made = new (std::nothrow) Converter;
    if (!made)
        return OutOfMemory;
    made->channels = channels;
    // The same layout on both sides: the channels pass through unmixed, whatever they are.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    // The output rate and format come first, then the input's; both are packed S16, so one frame
    // is channels consecutive samples.
    int result = swr_alloc_set_opts2(&made->context, &layout, AV_SAMPLE_FMT_S16, outputRate, &layout,
        AV_SAMPLE_FMT_S16, inputRate, 0, nullptr);
    // Released on every path, whether the allocation succeeded or not.
    av_channel_layout_uninit(&layout);
    if (result >= 0)
        result = av_opt_set_sample_fmt(made->context, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    if (result >= 0)
        result = swr_init(made->context);
    if (result < 0) {
        // destroyConverter also frees a partly set-up context; ENOMEM maps to OutOfMemory and any
        // other error to Failed.
        destroyConverter(made);
        return result == AVERROR(ENOMEM) ? OutOfMemory : Failed;
    }
    *converter = made;
    return Ok;
}

void destroyConverter(Converter* converter)
{
    if (!converter)
        return;
    // swr_free accepts a null context and sets the pointer to null.
    swr_free(&converter->context);
    delete converter;
}

int maxOutputFrames(const Converter* converter, int inputFrames)
{
    if (!validCount(converter, inputFrames))
        return BadParameter;
    // swresample's bound is in samples per channel, that is frames, and includes what it already
    // holds, so an output buffer this large takes a whole convert.
    const int frames = swr_get_out_samples(converter->context, inputFrames);
    return frames < 0 ? Failed : frames;
}

int convert(Converter* converter, const int16_t* in, int inputFrames, int16_t* out, int outputCapacity)
{
    if (!validCount(converter, inputFrames) || outputCapacity < 0 || (inputFrames > 0 && !in)
        || (outputCapacity > 0 && !out))
        return BadParameter;
    // With no input swresample would drain: a call without frames gives only what is held back.
    const uint8_t* input = reinterpret_cast<const uint8_t*>(in);
    uint8_t* output = reinterpret_cast<uint8_t*>(out);
    int frames;
    if (inputFrames == 0) {
        static const int16_t none[MaxChannels] = {};
        const uint8_t* empty = reinterpret_cast<const uint8_t*>(none);
        frames = swr_convert(converter->context, &output, outputCapacity, &empty, 0);
    } else {
        frames = swr_convert(converter->context, &output, outputCapacity, &input, inputFrames);
    }
    return frames < 0 ? Failed : frames;
}

int drain(Converter* converter, int16_t* out, int outputCapacity)
{
    if (!validCount(converter, 0) || outputCapacity < 0 || (outputCapacity > 0 && !out))
        return BadParameter;
    uint8_t* output = reinterpret_cast<uint8_t*>(out);
    // A null input makes swresample flush its remaining output; reset then gives the next convert
    // a fresh stream with an empty history.
    const int frames = swr_convert(converter->context, &output, outputCapacity, nullptr, 0);
    reset(converter);
    return frames < 0 ? Failed : frames;
}

void reset(Converter* converter)
{
    if (!validCount(converter, 0))
        return;
    // Closing and initialising again clears the history and buffered output while keeping the
    // options set at creation.
    swr_close(converter->context);
    swr_init(converter->context);
}

} // namespace audioresample
