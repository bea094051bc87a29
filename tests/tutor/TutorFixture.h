// The tutor tests' fixture: the kit's test set-up with the program's resources and skins, a fake
// tutor host that records every call, and the debug messages recorded.
#pragma once

#include "libs/GCL/GFileName.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "tutor/TutorHost.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// One call the panel or a page made, as text: "start 12", "end 1", "close", "command 6",
// "param 18 0".
struct RecordingTutorHost : TutorHost {
    std::vector<std::string> calls;
    GString folder;
    bool StartTutorPage(int page) override
    {
        calls.push_back("start " + std::to_string(page));
        return true;
    }
    bool EndTutorPageSession(bool accept) override
    {
        calls.push_back(std::string("end ") + (accept ? "1" : "0"));
        return true;
    }
    bool EndTutorMenuSession() override
    {
        calls.push_back("close");
        return true;
    }
    void TutorPageControlCommand(int command) override { calls.push_back("command " + std::to_string(command)); }
    void TutorSetEffectParam(int number, int value) override
    {
        calls.push_back("param " + std::to_string(number) + " " + std::to_string(value));
    }
    GString ProgramFolder() const override { return folder; }
    GColor DialogColor() const override { return GColor(235, 236, 238, 255); }
    // The page session's calls: "maximize", "tool 3", "effect 4 47 -1", "lasso polygon",
    // "count Tutor007", "view all". The answers are settable.
    bool frameActive = true;
    bool toolResult = true;
    bool effectResult = true;
    std::function<bool(int, int, int)> onStartEffect;
    GColor foreground{255, 0, 0, 255};
    bool MaximizeActiveFrame() override
    {
        calls.push_back("maximize");
        return frameActive;
    }
    bool SetToolMode(int tool) override
    {
        calls.push_back("tool " + std::to_string(tool));
        return toolResult;
    }
    bool StartEffect(int tool, int effect, int preset) override
    {
        calls.push_back("effect " + std::to_string(tool) + " " + std::to_string(effect) + " " +
                        std::to_string(preset));
        if (onStartEffect)
            return onStartEffect(tool, effect, preset);
        return effectResult;
    }
    void SetLassoPolygon() override { calls.push_back("lasso polygon"); }
    void CountUsage(const GString& name) override { calls.push_back(std::string("count ") + name.c_str()); }
    void ViewAll() override { calls.push_back("view all"); }
    GColor ForegroundColor() const override { return foreground; }
    // The effect pages' view: the current effect and the painterly panel's presets.
    LW::Effect* effect = nullptr;
    bool hasPresets = false;
    GString presetItems;
    int presetSelected = -1;
    std::function<void(int)> onChoosePreset;
    LW::Effect* CurrentEffect() override { return effect; }
    bool PainterlyPresets(GString& items, int& selected) override
    {
        items = presetItems;
        selected = presetSelected;
        return hasPresets;
    }
    // The title page's text panel and the parking panel (null unless a test gives them).
    TutorTextPanel* textPanel = nullptr;
    TWinControl* parking = nullptr;
    TutorTextPanel* TextPanel() override { return textPanel; }
    bool warpResult = true;
    bool EmbedWarpForm(LW::Picture&, LW::Layer&) override
    {
        calls.push_back("embed warp");
        return warpResult;
    }
    void EndWarpForm(bool apply) override { calls.push_back(std::string("end warp ") + (apply ? "1" : "0")); }
    bool mergeResult = true;
    bool EmbedMergeForm() override
    {
        calls.push_back("embed merge");
        return mergeResult;
    }
    void EndMergeForm(bool accept) override { calls.push_back(std::string("end merge ") + (accept ? "1" : "0")); }
    TWinControl* ParkingPanel() override { return parking; }
    void ChoosePainterlyPreset(int index) override
    {
        calls.push_back("preset " + std::to_string(index));
        presetSelected = index;
        if (onChoosePreset)
            onChoosePreset(index);
    }
};

// The messages recorded, as their message part (after the source line).
[[maybe_unused]] std::vector<std::string> TutorMessages(const MessageRecorder& recorder)
{
    std::vector<std::string> out;
    for (const std::string& text : recorder.texts) {
        const std::size_t at = text.find("\n\n");
        out.push_back(at == std::string::npos ? text : text.substr(at + 2));
    }
    return out;
}

class TutorTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
        // The tests' folder holds "media\Tutor" as the program folder does.
        host.folder = GString((lwplatform::FromHostPath(lwplatform::ProgramFolderHost()) + "\\").c_str());
        SetTutorHost(&host);
    }
    void TearDown() override
    {
        SetTutorHost(nullptr);
        KitTest::TearDown();
    }
    RecordingTutorHost host;
};

} // namespace
