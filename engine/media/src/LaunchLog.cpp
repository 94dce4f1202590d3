// Launch log and registration record: an idle thread and storage operations nothing calls.
#include "LaunchLog.h"

#include <kvr/DeviceInfo.h>
#include <kvr/MemorySystem.h>
#include <kvr/SecureStorage.h>

#include <new>

namespace KVR {

RegistrationData::RegistrationData()
    : m_user("")
{
}

RegistrationData::~RegistrationData() = default;

bool RegistrationData::exists(const char* key)
{
    // With no record, the user text is left untouched. Otherwise it is cleared before the read.
    if (!SecureStorage::RecordExists(key))
        return false;
    m_user.clear();
    return SecureStorage::Read(key, m_user);
}

JsonObject* RegistrationData::create(const char* key)
{
    // The identifier replaces any stored record under key. The write result is not checked, and
    // the JSON object is built afterwards.
    m_user = DeviceInfo::getUniqueId().getData();
    SecureStorage::Write(key, m_user);
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    void* block = allocator ? allocator->Allocate(sizeof(JsonObject), 8) : nullptr;
    if (!block)
        return nullptr;
    // Placement-built in default heap memory, so the caller must destroy the object and free its
    // block with that allocator.
    JsonObject* json = new (block) JsonObject(100);
    json->append("DeviceType", DeviceInfo::getDeviceModel().getData());
    json->append("OperatingSystem", DeviceInfo::getOSName().getData());
    json->append("ApplicationID", DeviceInfo::getAppId().getData());
    return json;
}

bool RegistrationData::remove(const char* key)
{
    // Only an existing record is removed. A missing one gives false without a storage call.
    return SecureStorage::RecordExists(key) ? SecureStorage::Remove(key) : false;
}

const char* RegistrationData::getUser() const
{
    // Null only when the text is empty.
    return m_user.getSize() == 0 ? nullptr : m_user.getData();
}

LaunchLog::LaunchLog(const char* version)
    : m_thread(this)
    , m_version(version)
{
    // The thread is created before the application id is read and started after it. Its run does
    // nothing, so the thread ends at once.
    m_thread.create();
    const DeviceInfo::Text appId = DeviceInfo::getAppId();
    if (!appId.isEmpty())
        m_applicationId = appId.getData();
    m_thread.start();
}

LaunchLog::~LaunchLog()
{
    // Stops and joins the thread before the members it could reach are cleared. The thread's own
    // destructor calls stopJoin again.
    m_thread.stopJoin();
    m_applicationId.clear();
}

} // namespace KVR
