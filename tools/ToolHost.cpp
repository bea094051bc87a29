/*
 * Keeps one process-wide pointer to a host it doesn't own, and supplies default bodies for the
 * host calls that take over an object: whatever finds no taker is deleted there.
 */
#include "tools/ToolHost.h"

#include <atomic>

#include "document/BrushStroke.h"
#include "tools/Gradients.h"
#include "tools/ToolModeSrv.h"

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

GString ToolUserFolder()
{
    ToolHost* host = GetToolHost();
    return host ? host->UserFolder() : GString();
}

void ToolHost::SetCurrentToolBrush(LW::BrushBase* brush)
{
    ToolModeSrv* tools = GetToolModeSrv();
    // A service without a current tool ends in the same branch as no service.
    if (ToolMode* current = tools ? tools->GetCurrent() : nullptr)
        current->SetBrush(brush);
    else
        delete brush;
}

void ToolHost::ReplaceGradients(Gradients* library, int /*currentIndex*/)
{
    delete library;
}
