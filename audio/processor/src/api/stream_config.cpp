// Stream configuration: the device name is the one field kept behind methods.
#include <vexoaudioprocessor/stream_config.h>

namespace vexoaudioprocessor {

void StreamConfig::SetDeviceName(const char* name)
{
    m_deviceName = name ? name : "";
}

bool StreamConfig::DeviceNameMatches(const char* name) const
{
    return m_deviceName == (name ? name : "");
}

} // namespace vexoaudioprocessor
