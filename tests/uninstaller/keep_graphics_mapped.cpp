// Linked into test programs only: when the event loop ends, takes one more reference on Mesa's
// driver and its LLVM, so they stay mapped after Qt unloads its plugins. The blocks LLVM keeps
// to the end are then reported under its name, which the leak suppressions know, instead of
// an unknown module.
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
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { dl_iterate_phdr(&pin, nullptr); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(pinOnQuit)
