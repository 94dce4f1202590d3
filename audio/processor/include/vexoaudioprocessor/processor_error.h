// Result codes of the spatial-processor API: every operation that can fail returns one of these
// as an int (0 success). 9 and 17 are not used.
#pragma once

namespace vexoaudioprocessor {

enum ProcessorError {
    Ok = 0,
    ErrorInit = 1, // the processor types could not be registered
    ErrorFrameSize = 2, // frame size not 512 (headphones: 512 or 1024)
    ErrorSampleRate = 3, // not 48000 Hz
    ErrorChannelCount = 4, // above 32, or not the count the device, input type or bypass needs
    ErrorOutputCount = 5, // not 2 (headphones), above 22 (loudspeakers), not 4 (spherical harmonics)
    ErrorSampleFormat = 6, // sample format not 1
    ErrorReserved = 7, // reserved not 0
    ErrorDeviceName = 8, // device name missing where needed, or not an accepted one
    ErrorInputType = 10, // input type the playback mode does not take
    ErrorCountMismatch = 11, // a layout's count differs from the count it describes; count outside 0..32
    ErrorLayoutNotAllowed = 12, // a layout where none is taken, or an output layout not accepted
    ErrorLayoutUnknown = 13, // unknown layout name; loudspeaker input on loudspeakers without "bypass"
    ErrorLayoutNotCustom = 14, // position write on a layout other than "custom"
    ErrorIndex = 15, // loudspeaker index outside the layout
    ErrorAngle = 16, // azimuth outside -180..180 or elevation outside -90..90 degrees (or NaN)
    ErrorForeignStream = 18, // DestroyStream with a stream that is not this processor's
    // A "custom" output layout failed the loudspeaker layout check (18 + the check's code 1..7).
    ErrorVbapTooFew = 19,
    ErrorVbapTooMany = 20,
    ErrorVbapHorizontal = 21,
    ErrorVbapLowElevation = 22,
    ErrorVbapNegativeElevation = 23,
    ErrorVbapPair = 24,
    ErrorVbapTooClose = 25,
    // No processor could be created or initialised for the stream, a stream came before Init,
    // or Process could not run the processor.
    ErrorProcessor = 26,
};

} // namespace vexoaudioprocessor
