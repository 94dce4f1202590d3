// The headset's window: frameless, on top, covering the screen whose index in Qt's screen list is
// the headset's display id. Made and closed on the GUI thread by queued calls, so the render thread
// never waits for it; the render context is moved onto it for the runtime's drawing only once it is
// shown.
#pragma once

struct VexoHmdWindow;

// Render thread, with the context that will draw into the window current. Null when there is no
// GUI application, no current context or no screen for displayId. The window appears later.
VexoHmdWindow* VexoGLWindowCreate(int displayId);
// Makes the window's context current on the window. False, changing nothing, while the window is
// missing or not yet shown: the runtime must not draw then.
bool VexoGLWindowActivate(VexoHmdWindow* window);
// Makes the context current on the surface it had before activation and resets Qt Quick's OpenGL
// state when that surface is a Qt Quick window. Nothing unless activated.
void VexoGLWindowDeactivate(VexoHmdWindow* window);
// Closes the window and frees the record (null allowed).
void VexoGLWindowClose(VexoHmdWindow* window);
