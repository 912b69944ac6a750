// libcups keeps state per thread whose destructor runs when a thread that
// read a description through it ends, and the spooler's threads outlive
// the core's load for a printer event: were libcups unloaded with the core,
// such a thread would end in code no longer mapped. The core keeps the
// library it was loaded with for the life of the process.
#include <dlfcn.h>

namespace {

[[gnu::constructor]] void KeepCupsResident()
{
    dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}
