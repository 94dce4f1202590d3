// The launch log every facade owns: it keeps the application identifier and the facade version and
// runs a registration thread whose work is empty. Nothing calls the registration record, so the
// launch log stores, reads and sends nothing.
#pragma once

#include <kvr/FixedString.h>
#include <kvr/JsonObject.h>
#include <kvr/Thread.h>

namespace KVR {

// A device registration in the engine's secure storage, described as a small JSON object.
class RegistrationData {
public:
    using UserText = FixedString<2048>;

    RegistrationData();
    virtual ~RegistrationData();

    // Reads the record of key into the user text; false when there is none or it cannot be read.
    virtual bool exists(const char* key);
    // Makes a new user identifier, stores it under key and describes the device (caller owns the
    // object; null when memory runs out).
    virtual JsonObject* create(const char* key);
    // Removes the record of key; false when there is none.
    virtual bool remove(const char* key);
    // The user text (empty, not null, on a fresh record); null only when it holds no text at all.
    virtual const char* getUser() const;

private:
    UserText m_user;
};

class LaunchLog {
public:
    // version: the facade's process-wide version text, kept by pointer.
    explicit LaunchLog(const char* version);
    virtual ~LaunchLog();

    LaunchLog(const LaunchLog&) = delete;
    LaunchLog& operator=(const LaunchLog&) = delete;

    const char* getVersion() const { return m_version; }
    const char* getApplicationId() const { return m_applicationId.getData(); }

private:
    class RegistrationThread : public Thread {
    public:
        explicit RegistrationThread(LaunchLog* log)
            : Thread("RegistrationThread")
            , m_log(log)
        {
        }
        ~RegistrationThread() override { stopJoin(); }
        LaunchLog* getLog() const { return m_log; }

    protected:
        void run() override { }

    private:
        LaunchLog* m_log;
    };

    RegistrationThread m_thread;
    RegistrationData m_registration;
    FixedString<1024> m_applicationId;
    const char* m_version;
};

} // namespace KVR
