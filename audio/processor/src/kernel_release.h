// Releasing a processor's kernel states: each free accepts null and the pointer is cleared, so a
// failed or repeated release is harmless.
#pragma once

namespace vrprocessor {

template <typename T> void release(T*& state, void (*free)(T*))
{
    free(state);
    state = nullptr;
}

} // namespace vrprocessor
