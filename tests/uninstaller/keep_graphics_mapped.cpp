// Linked into test programs only; the test copy of the program pins the graphics modules when
// its event loop ends, or when its application object goes.
#include "keep_graphics_mapped.h"

#include <QCoreApplication>

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

int pin(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "libLLVM") || std::strstr(name, "_dri.so")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void pinOnQuit()
{
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { keepGraphicsMapped(); });
    // Also when the program ends without running its loop (a main window that cannot load): under
    // ThreadSanitizer the driver must not go either, as its calls are ignored by name.
    qAddPostRoutine(&keepGraphicsMapped);
}

} // namespace

void keepGraphicsMapped()
{
    dl_iterate_phdr(&pin, nullptr);
}

Q_COREAPP_STARTUP_FUNCTION(pinOnQuit)
