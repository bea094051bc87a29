// A tool service of plain tools for the shell tests: every tool id exists, 4 to 7 are the
// selection tools, and each switch is recorded.
#pragma once

#include <memory>
#include <vector>

#include "tools/ToolModeSrv.h"

namespace {

struct FakeTool : ToolMode {
    explicit FakeTool(ToolModeID id) : id(id) {}
    ToolModeID GetID() const override { return id; }
    std::uint8_t GetGroup() const override { return id >= 4 && id <= 7 ? ToolGroupSelection : ToolGroupView; }
    GString GetName() const override { return GString(); }
    ToolParamsDlg* GetParamsDlg() const override { return nullptr; }
    void Activate(ToolFrame* frame) override { activated.push_back(frame); }
    void PictureChanged(ToolFrame* frame) override { refreshed.push_back(frame); }
    ToolModeID id;
    // The windows the tool was activated on and refreshed for.
    std::vector<ToolFrame*> activated;
    std::vector<ToolFrame*> refreshed;
};

struct FakeToolModeSrv : ToolModeSrv {
    FakeToolModeSrv()
    {
        for (int i = 0; i < 256; ++i)
            tools.push_back(std::make_unique<FakeTool>(static_cast<ToolModeID>(i)));
    }
    ToolMode* GetCurrent() const override { return current; }
    void SetCurrent(ToolModeID id) override
    {
        current = tools[id].get();
        switches.push_back(id);
    }
    bool IsSelectionTool(ToolModeID id) const override { return id >= 4 && id <= 7; }
    ToolMode* GetToolMode(ToolModeID id) const override { return tools[id].get(); }
    std::vector<std::unique_ptr<FakeTool>> tools;
    ToolMode* current = nullptr;
    std::vector<ToolModeID> switches;
};
} // namespace
