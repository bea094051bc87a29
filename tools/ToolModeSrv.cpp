/*
 * Owns the tools and makes most of them late. The constructor sorts the table into tools made at
 * once and functions kept in pending; GetToolMode moves an id from pending to tools on its first
 * look-up, and the other methods find tools through it. Current and temporary only point into the
 * owned tools.
 */
#include "tools/ToolModeSrv.h"

#include "tools/ToolHost.h"

ToolModeSrv::ToolModeSrv(const ToolCreationTable& table)
{
    for (const ToolCreation& entry : table) {
        if (entry.IsIdKnown()) {
            // The lambda captures a copy of the entry, so the table may go away after
            // construction. emplace leaves an id already in pending as it is.
            if (entry && !tools.count(entry.GetID()))
                pending.emplace(entry.GetID(), [entry] { return entry(); });
            continue;
        }
        ToolMode* tool = entry();
        if (!tool)
            continue;
        // An id an earlier entry announced stays that entry's.
        if (pending.count(tool->GetID()) || !tools.emplace(tool->GetID(), tool).second)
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
    const auto it = tools.find(id);
    if (it != tools.end())
        return it->second;
    const auto waiting = pending.find(id);
    if (waiting == pending.end())
        return nullptr;
    // Taken out first: a tool whose making asks for itself finds none instead of being made twice.
    const std::function<ToolMode*()> make = std::move(waiting->second);
    pending.erase(waiting);
    ToolMode* tool = make();
    // The entry has already left pending, so a failed making is final: later look-ups of this id
    // don't call the function again.
    if (!tool)
        return nullptr;
    if (tool->GetID() != id || tools.count(id)) {
        delete tool;
        return tools.count(id) ? tools[id] : nullptr;
    }
    tools.emplace(id, tool);
    return tool;
}

void ToolModeSrv::SetCurrent(ToolModeID id)
{
    ToolMode* next = GetToolMode(id);
    if (!next)
        return;
    ToolMode* previous = current;
    // The switch happens before Deactivate runs, so the old tool already sees the new one as
    // current. Without an active frame the switch still holds, but neither tool is told.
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
    // Only the tool itself knows its group, so this question can make a tool that was still
    // waiting.
    const ToolMode* tool = GetToolMode(id);
    return tool && tool->GetGroup() == ToolGroupSelection;
}

void ToolModeSrv::SetTemporary(ToolModeID id)
{
    if (ToolMode* tool = GetToolMode(id))
        temporary = tool;
}
