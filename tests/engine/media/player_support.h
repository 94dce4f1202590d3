// Helpers of the player tests: a playback observer that records what it hears and on which thread,
// and a scratch folder of movie files.
#pragma once

#include <vexo/IPlaybackControls.h>

#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mediatest {

class PlaybackRecorder : public VEXO::VideoPlaybackObserver {
public:
    struct Event {
        VEXO::VideoPlaybackState state;
        std::thread::id thread;
    };

    void onVideoPlaybackStateChanged(VEXO::VideoPlaybackState state) override
    {
        std::function<void(VEXO::VideoPlaybackState)> then;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({ state, std::this_thread::get_id() });
            then = m_onState;
        }
        m_changed.notify_all();
        if (then)
            then(state);
    }
    void onErrorOccurred(VEXO::Result error) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.push_back(error);
    }

    // Waits up to 5 s for the state; its event, or a state of UNKNOWN when it never came.
    Event waitFor(VEXO::VideoPlaybackState state)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Event found { VEXO::VideoPlaybackState::UNKNOWN, {} };
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const Event& e : m_events) {
                if (e.state == state) {
                    found = e;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<VEXO::Result> errors()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
        m_errors.clear();
    }

    // Called after each later recorded state, on the reporting thread.
    void setOnState(std::function<void(VEXO::VideoPlaybackState)> then)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onState = std::move(then);
    }

private:
    std::function<void(VEXO::VideoPlaybackState)> m_onState;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::vector<VEXO::Result> m_errors;
};

// A fresh folder under /tmp, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char name[] = "/tmp/vexo_media_XXXXXX";
        m_path = mkdtemp(name) ? name : "";
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    // Makes an empty file and answers its "file://" URL.
    std::string file(const std::string& name) const
    {
        const std::string full = m_path + "/" + name;
        if (FILE* f = std::fopen(full.c_str(), "wb"))
            std::fclose(f);
        return "file://" + full;
    }
    // Names of the entries, "." and ".." left out.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(m_path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(dir);
        }
        return names;
    }

private:
    std::string m_path;
};

} // namespace mediatest
