#include "tools/ToolModeSrv.h"

#include "tools/ToolHost.h"

ToolModeSrv::ToolModeSrv(const ToolCreationTable& table)
{
    for (const auto& make : table) {
        ToolMode* tool = make ? make() : nullptr;
        if (!tool)
            continue;
        if (!tools.emplace(tool->GetID(), tool).second)
            delete tool;
    }
}

ToolModeSrv::~ToolModeSrv()
{
    // The map is ordered by id: ascending deletion.
    for (auto& [id, tool] : tools)
        delete tool;
    tools.clear();
}

ToolMode* ToolModeSrv::GetToolMode(ToolModeID id) const
{
    const auto it = tools.lower_bound(id);
    return it != tools.end() && it->first == id ? it->second : nullptr;
}

void ToolModeSrv::SetCurrent(ToolModeID id)
{
    ToolMode* next = GetToolMode(id);
    if (!next)
        return;
    ToolMode* previous = current;
    current = next;
    ToolHost* host = GetToolHost();
    ToolFrame* frame = host ? host->GetActiveFrame() : nullptr;
    if (!frame)
        return;
    if (previous)
        previous->Deactivate(frame);
    current->Activate(frame);
}

bool ToolModeSrv::IsSelectionTool(ToolModeID id) const
{
    const ToolMode* tool = GetToolMode(id);
    return tool && tool->GetGroup() == ToolGroupSelection;
}

void ToolModeSrv::SetTemporary(ToolModeID id)
{
    if (ToolMode* tool = GetToolMode(id))
        temporary = tool;
}
