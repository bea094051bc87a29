// Panels (preferred size from the layout, tool panels, the main tool bar panel's news placement),
// the embedded form and the folder browser answered by the folder-dialog hook.
#include "kit/GcFolderBrowser.h"
#include "kit/GcForm.h"
#include "kit/GcPanel.h"

#include "kit/FlowLayout.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// Checks how panels size and place their children, how a form lives inside a panel component, and
// how the folder browser treats the dialog's answer. Panel tests add boxes of known preferred size
// and compare sums, gaps and positions. Embedded forms are followed through layout, closing and
// destruction, with a log that shows each form being deleted once, whichever side goes first. The
// folder tests replace the system dialog with a hook that records requests and returns a prepared
// answer.
class PanelTest : public KitTest {
protected:
    // A plain component of a given preferred size, owned (and deleted) by the panel.
    static GcComponent* AddBox(GcContainer& panel, int width, int height)
    {
        auto* box = new GcComponent(&panel);
        box->SetPreferredSize(GSize(width, height));
        panel.AddChild(box);
        return box;
    }
};

TEST_F(PanelTest, PanelSizeFollowsItsLayout)
{
    GcPanel panel(nullptr, new FlowLayout(FlowLayout::Horizontal, 0, 0, 4, 2));
    EXPECT_FALSE(panel.IsSizeFixed());
    GcComponent* hidden = AddBox(panel, 30, 10);
    hidden->Hide();
    // No visible child: no gaps either.
    EXPECT_EQ(panel.GetPreferredSize(), GSize(0, 0));
    AddBox(panel, 30, 10);
    AddBox(panel, 20, 14);
    // Gaps also run along the outer edges, so two visible boxes have three horizontal gaps: 30 +
    // 20 + 12 = 62 wide. The height is the tallest box plus a gap above and below, 14 + 4 = 18.
    // The hidden box adds nothing.
    EXPECT_EQ(panel.GetPreferredSize(), GSize(30 + 20 + 3 * 4, 14 + 2 * 2));
}

TEST_F(PanelTest, ToolPanelsAreGaplessRowsAndColumns)
{
    GcToolBarPanel bar(nullptr);
    AddBox(bar, 30, 10);
    AddBox(bar, 20, 14);
    // A row adds the widths and takes the greatest height; the column below does the reverse,
    // giving 30 x 24.
    EXPECT_EQ(bar.GetPreferredSize(), GSize(50, 14));
    auto* row = dynamic_cast<FlowLayout*>(bar.GetLayoutManager());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetOrientation(), FlowLayout::Horizontal);

    GcToolWinPanel column(nullptr);
    AddBox(column, 30, 10);
    AddBox(column, 20, 14);
    EXPECT_EQ(column.GetPreferredSize(), GSize(30, 24));
}

TEST_F(PanelTest, MainToolBarPanelPlacesTheNewsComponent)
{
    struct Case {
        std::vector<int> buttons;
        int newsX;
    };
    // The news box goes to the larger of 600 - 91 = 509 and the total width of the buttons. The
    // last two rows test the border: 509 still fits exactly, 510 pushes it one pixel on.
    const Case cases[] = {
        {{100, 200}, 509},  // room enough: 91 pixels from the right edge
        {{280, 280}, 560},  // the buttons need the room: right after them
        {{}, 509},
        {{509}, 509},
        {{510}, 510},
    };
    for (const Case& c : cases) {
        GcMainToolBarPanel panel(nullptr);
        panel.SetBounds(0, 0, 600, 40);
        for (int width : c.buttons)
            AddBox(panel, width, 30);
        // Added after the buttons, and only then named as the news component, so that it is not
        // one of them.
        GcComponent* news = AddBox(panel, 80, 24);
        panel.SetNewsComponent(news);
        EXPECT_EQ(news->GetLeft(), c.newsX) << c.buttons.size();
        // Centred vertically: (40 - 24) / 2 = 8.
        EXPECT_EQ(news->GetTop(), 8);
        EXPECT_EQ(news->GetWidth(), 80);
        // Another layout pass keeps it there.
        panel.DoLayout();
        EXPECT_EQ(news->GetLeft(), c.newsX);
        EXPECT_EQ(news->GetTop(), 8);
    }
}

// A form that reports its destruction.
class LoggedForm : public TForm {
public:
    // The log is held by reference and written in the destructor, so it must be declared before
    // anything that can delete the form.
    LoggedForm(std::vector<std::string>& log) : TForm(nullptr), m_log(log) {}
    ~LoggedForm() override { m_log.push_back("form deleted"); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(PanelTest, EmbeddedFormFillsTheComponentAndDiesWithIt)
{
    std::vector<std::string> log;
    auto* form = new LoggedForm(log);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 240, 130);
    TForm window(nullptr);
    window.SetBorderStyle(bsNone);
    window.SetBounds(0, 0, 400, 300);
    window.Show();
    {
        // The component takes over the form: leaving this block deletes it, and the test never
        // does so itself.
        GcForm embedded(nullptr, form);
        embedded.SetParentWindow(&window);
        EXPECT_EQ(embedded.GetForm(), form);
        // The preferred size is the form's own size from before it was embedded.
        EXPECT_EQ(embedded.GetPreferredSize(), GSize(240, 130));
        EXPECT_TRUE(embedded.IsSizeFixed());
        EXPECT_EQ(form->Align(), alClient);
        EXPECT_EQ(form->Parent(), static_cast<TWinControl*>(embedded.GetHost()));

        embedded.SetBounds(0, 0, 300, 200);
        embedded.DoLayout();
        EXPECT_TRUE(form->Visible());
        EXPECT_EQ(form->Left(), 0);
        EXPECT_EQ(form->Top(), 0);
        EXPECT_EQ(form->Width(), 300);
        EXPECT_EQ(form->Height(), 200);

        embedded.SetBounds(0, 0, 320, 210);
        // ShowForm alone fits the form to the new bounds, with no DoLayout call in between.
        embedded.ShowForm();
        EXPECT_EQ(form->Width(), 320);
        EXPECT_EQ(form->Height(), 210);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, std::vector<std::string>{"form deleted"});
}

// An embedded form that closes itself (its close box) takes its host with it, so the panel gives
// the room back; a close the form's own handler refuses leaves both standing.
TEST_F(PanelTest, EmbeddedFormClosedByItselfHidesItsHost)
{
    TForm window(nullptr);
    window.SetBorderStyle(bsNone);
    window.SetBounds(0, 0, 400, 300);
    window.Show();
    GcPanel panel(nullptr, new FlowLayout(1, 0, 0, 0, 0));
    panel.SetParentWindow(&window);
    GcComponent* above = AddBox(panel, 200, 50);
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 80);
    auto* host = new GcForm(&panel, form);
    panel.AddChild(host);
    int told = 0;
    host->SetOnFormClosed([&] { ++told; });
    panel.DoLayout();
    const int withForm = panel.GetPreferredSize().cy;
    ASSERT_TRUE(host->IsVisible());

    bool refuse = true;
    // Wraps the handler found on the form once the host exists. The capture copies it before the
    // assignment replaces it, and passing the close on to it is what lets the host hide itself.
    // Installing this before creating the host would miss that handler.
    form->OnClose = [&, previous = form->OnClose](TObject* sender, TCloseAction& action) {
        if (refuse)
            action = caNone;
        else if (previous)
            previous(sender, action);
    };
    // With caNone the form refuses to close, so the host stays visible and the callback is not
    // called.
    form->Close();
    EXPECT_TRUE(host->IsVisible());
    EXPECT_EQ(told, 0);

    refuse = false;
    form->Close();
    EXPECT_FALSE(host->IsVisible());
    EXPECT_EQ(told, 1);
    EXPECT_LT(panel.GetPreferredSize().cy, withForm);
    // Only the 50-pixel box counts now, because a hidden host takes no room.
    EXPECT_EQ(panel.GetPreferredSize().cy, above->GetPreferredSize().cy);
}

TEST_F(PanelTest, EmbeddedFormDiesOnceWhenTheWindowTakesTheHost)
{
    std::vector<std::string> log;
    auto* form = new LoggedForm(log);
    // Declared outside the window's block so that the component outlives the window that destroys
    // its host.
    auto embedded = std::make_unique<GcForm>(nullptr, form);
    {
        TForm window(nullptr);
        embedded->SetParentWindow(&window);
    }
    // The window destroyed the host and, as its VCL child, the form.
    EXPECT_EQ(log, std::vector<std::string>{"form deleted"});
    EXPECT_EQ(embedded->GetForm(), nullptr);
    // With the form gone, both calls must do nothing. The reset that follows must not delete the
    // form a second time, so the log still has one entry.
    embedded->DoLayout();
    embedded->ShowForm();
    embedded.reset();
    EXPECT_EQ(log.size(), 1u);
}

class FolderBrowserTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The hook captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        m_previous = SetFolderDialogHook([this](const FolderDialogRequest& request) {
            m_requests.push_back(request);
            return m_answer;
        });
    }
    void TearDown() override
    {
        SetFolderDialogHook(m_previous);
        PanelTest::TearDown();
    }

    FolderDialogHandler m_previous;
    std::vector<FolderDialogRequest> m_requests;
    // No value stands for a cancelled dialog.
    std::optional<std::string> m_answer;
};

TEST_F(FolderBrowserTest, ChosenFolderEndsWithOneBackslash)
{
    struct Case {
        const char* chosen;
        const char* result;
    };
    // A drive root already ends with a backslash and gets no second one; the other paths gain one.
    const Case cases[] = {
        {"Z:\\home\\user\\Pictures", "Z:\\home\\user\\Pictures\\"},
        {"Z:\\", "Z:\\"},
        {"C:\\Photos\\2026", "C:\\Photos\\2026\\"},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the size check proves exactly one dialog request per
        // Execute.
        m_requests.clear();
        m_answer = c.chosen;
        GcFolderBrowser browser(nullptr, "Choose the output folder");
        GFileName folder("unchanged");
        EXPECT_TRUE(browser.Execute(folder)) << c.chosen;
        EXPECT_EQ(folder, c.result);
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].title, "Choose the output folder");
        EXPECT_EQ(m_requests[0].flags, 0x41u);
        // The folder's old content is not passed on as the root.
        EXPECT_EQ(m_requests[0].root, "");
    }
}

TEST_F(FolderBrowserTest, CancelLeavesTheFolderAlone)
{
    m_answer = std::nullopt;
    GcFolderBrowser browser(nullptr, "Folder");
    GFileName folder("Z:\\tmp\\");
    EXPECT_FALSE(browser.Execute(folder));
    EXPECT_EQ(folder, "Z:\\tmp\\");
    // The dialog was really asked, so the false result comes from the cancel.
    EXPECT_EQ(m_requests.size(), 1u);
}

} // namespace
