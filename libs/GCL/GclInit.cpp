#include "libs/GCL/GclInit.h"

#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpFileStream.h"
#include "platform/com/Ole.h"
#include "resources/ProgramResources.h"

#include <atomic>

namespace {

std::atomic<HINSTANCE> g_resourceModule{nullptr};

// OLE (drag and drop) is started for the thread that starts the foundation, and ended with it.
thread_local bool t_oleStarted = false;

void InitializeOleForThread()
{
    if (!t_oleStarted)
        t_oleStarted = SUCCEEDED(OleInitialize(nullptr));
}

void UninitializeOleForThread()
{
    if (t_oleStarted) {
        OleUninitialize();
        t_oleStarted = false;
    }
}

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
    GTmpFileStream::DeleteOwn();
}

HINSTANCE GetResourceModule()
{
    return g_resourceModule;
}
