#include "tools/ToolHost.h"

#include <atomic>

namespace {
std::atomic<ToolHost*> g_toolHost{nullptr};
} // namespace

void SetToolHost(ToolHost* host)
{
    g_toolHost.store(host);
}

ToolHost* GetToolHost()
{
    return g_toolHost.load();
}

GString ToolProgramFolder()
{
    ToolHost* host = GetToolHost();
    return host ? host->ProgramFolder() : GString();
}
