#include "libs/GCL/GclInit.h"

#include "libs/GCL/GResource.h"
#include "resources/ProgramResources.h"

#include <atomic>

namespace {

std::atomic<HINSTANCE> g_resourceModule{nullptr};

// OLE (drag and drop, clipboard formats) arrives with the window system; its per-thread start and
// end belong at these two points and do nothing until then.
void InitializeOleForThread() {}
void UninitializeOleForThread() {}

} // namespace

void GclInitialize(HINSTANCE resourceModule)
{
    // The program's compiled-in table and version block belong to its module; registering them
    // here also keeps them linked into every program that starts the foundation.
    lwres::RegisterProgramResources();
    InitializeOleForThread();
    g_resourceModule = resourceModule;
}

void GclUninitialize()
{
    UninitializeOleForThread();
}

HINSTANCE GetResourceModule()
{
    return g_resourceModule;
}
