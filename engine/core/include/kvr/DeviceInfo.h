// Facts about the machine and the application for the launch record.
#pragma once

#include <kvr/FixedString.h>

namespace KVR {

class DeviceInfo {
public:
    using Text = FixedString<256>;

    // "Linux".
    static Text getOSName();
    // "PC".
    static Text getDeviceModel();
    // A new random identifier at every call: the Base64 encoding of "PC" followed by four
    // numbers of the C random generator, which it reseeds. Empty when memory runs out.
    static Text getUniqueId();
    // The application identifier set with setAppId; a text of length 0 when none was set.
    static Text getAppId();
    // Sets the application identifier (engine start-up, before other threads ask). False, with
    // no identifier kept, for a text that does not fit in 255 bytes.
    static bool setAppId(const char* appId);

    DeviceInfo() = delete;
};

} // namespace KVR
