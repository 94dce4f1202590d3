// An OpenGL 3.2 core-profile context on Mesa's surfaceless EGL platform: no X server,
// no window. Tests render into their own framebuffer objects and read pixels back.
#pragma once

#include <string>

namespace vexotest {

class EglContext {
public:
    EglContext();
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // False when no context could be made; error() says why.
    bool isValid() const { return m_context != nullptr; }
    const std::string& error() const { return m_error; }

    bool makeCurrent();
    void doneCurrent();

private:
    void* m_display = nullptr;
    void* m_context = nullptr;
    std::string m_error;
};

} // namespace vexotest
