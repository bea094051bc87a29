// Every effect's panel shows its texts whole in the effect window's width: no check box caption or
// label runs past its parent's edge or under the field beside it, and no control stands past the
// panel's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "document/Effect.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "effectpanels/ColorEffectPanels.h"
#include "effectpanels/FilterPanels.h"
#include "effects/EffectSrv.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"

namespace {

// The width of `text` in `control`'s font.
int PanelTextsWholeWidth(TControl& control, const AnsiString& text)
{
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*control.Font());
    return measure.Canvas()->TextWidth(text);
}

// The height `text` takes broken into lines within `width`, in `control`'s font.
int PanelTextsWholeWrappedHeight(TControl& control, const AnsiString& text, int width)
{
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*control.Font());
    RECT lines{0, 0, width, 0};
    DrawTextA(measure.Canvas()->Handle(), text.c_str(), text.Length(), &lines, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return lines.bottom;
}

// What of the controls inside `parent` does not show whole, one line each.
void PanelTextsWholeCut(TWinControl& parent, std::string& cut)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* control = parent.Controls(i);
        if (!control->Visible())
            continue;
        const std::string name = control->Name().IsEmpty() ? std::string(control->Caption().c_str())
                                                            : std::string(control->Name().c_str());
        const int right = control->Left() + control->Width();
        // (A bevel is a line, drawn as far as it reaches.)
        if (right > parent.ClientWidth() && control->ClassName() != "TBevel")
            cut += "\n  " + std::string(control->ClassName().c_str()) + " " + name + " at " +
                   std::to_string(control->Left()) + " ends at " + std::to_string(right) + " of " +
                   std::to_string(parent.ClientWidth());
        if (auto* box = dynamic_cast<TCheckBox*>(control); box && !box->Caption().IsEmpty()) {
            const int room = box->Width() - TCheckBox::CaptionLeft;
            const bool whole = box->WordWrap()
                                   ? PanelTextsWholeWrappedHeight(*box, box->Caption(), room) <= box->Height()
                                   : PanelTextsWholeWidth(*box, box->Caption()) <= room;
            if (!whole)
                cut += "\n  check box \"" + std::string(box->Caption().c_str()) + "\" " +
                       std::to_string(box->Width()) + " x " + std::to_string(box->Height());
        }
        if (auto* label = dynamic_cast<TLabel*>(control); label && !label->Caption().IsEmpty() && !label->WordWrap()) {
            const int text = PanelTextsWholeWidth(*label, label->Caption());
            // Where the text stands: from the left, or ending at the right edge.
            const int from = label->Alignment() == taRightJustify ? right - text : label->Left();
            if (text > label->Width())
                cut += "\n  label \"" + std::string(label->Caption().c_str()) + "\" " + std::to_string(text) +
                       " wide in " + std::to_string(label->Width());
            for (int j = 0; j < parent.ControlCount(); ++j) {
                TControl* other = parent.Controls(j);
                // A field right of the label's start on its line must start after the text (a bar the
                // label stands over, from its left, is laid out so).
                const int overlap = std::min(label->Top() + label->Height(), other->Top() + other->Height()) -
                                    std::max(label->Top(), other->Top());
                if (other == label || !other->Visible() || dynamic_cast<TLabel*>(other) || other->Left() <= from ||
                    overlap * 2 < label->Height())
                    continue;
                if (other->Left() < from + text && other->Left() + other->Width() > from)
                    cut += "\n  label \"" + std::string(label->Caption().c_str()) + "\" (" + std::to_string(from) +
                           " to " + std::to_string(from + text) + ") under " + other->ClassName().c_str() + " " +
                           std::string(other->Name().c_str()) + " at " + std::to_string(other->Left());
            }
        }
        if (auto* inner = dynamic_cast<TWinControl*>(control))
            PanelTextsWholeCut(*inner, cut);
    }
}

class PanelTextsWholeTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        RegisterEffectPanels();
        RegisterColorEffectPanels();
        RegisterFilterPanels();
        m_folder = std::filesystem::temp_directory_path() / "panel_texts_whole_test";
        std::filesystem::create_directories(m_folder);
        srv = std::make_unique<EffectSrv>(GFileName(("Z:" + m_folder.string() + "/").c_str()));
    }
    void TearDown() override
    {
        effect.reset();
        srv.reset();
        UnregisterFilterPanels();
        UnregisterColorEffectPanels();
        UnregisterEffectPanels();
        GclUninitialize();
        GclInitialize(m_previousModule);
        std::filesystem::remove_all(m_folder);
        KitTest::TearDown();
    }

    std::unique_ptr<EffectSrv> srv;
    std::unique_ptr<LW::Effect> effect;

private:
    HINSTANCE m_previousModule = nullptr;
    std::filesystem::path m_folder;
};

TEST_F(PanelTextsWholeTest, EveryPanelShowsItsTextsWhole)
{
    std::string cut;
    int panels = 0;
    for (int id = 0; id < 256; ++id) {
        effect.reset();
        effect.reset(srv->CreateEffect(static_cast<EffectId>(id), -1));
        auto* panel = effect ? dynamic_cast<TWinControl*>(effect->GetPanel()) : nullptr;
        if (!panel)
            continue;
        ++panels;
        panel->SetParent(Form(260, 600));
        panel->Show();
        effect->UpdatePanel();
        PumpMessages();
        std::string inPanel;
        PanelTextsWholeCut(*panel, inPanel);
        if (!inPanel.empty())
            cut += "\neffect " + std::to_string(id) + " (" + effect->GetName().c_str() + "):" + inPanel;
    }
    EXPECT_GT(panels, 40);
    EXPECT_TRUE(cut.empty()) << "texts not shown whole:" << cut;
}

} // namespace
