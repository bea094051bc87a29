// Every form the program makes, opened on a screen of 1024 x 768 and of 1600 x 1000: its controls
// inside their parents and under no sibling, its texts and widest field values whole, the window
// inside the work area (FormGeometryCheck.h). All failures of all forms are reported together;
// the few known exceptions are named below with their reason.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "app/CaptureStatusDialog.h"
#include "app/HistogramDialog.h"
#include "app/NewDialog.h"
#include "app/NotFixedDialog.h"
#include "app/PageSizeDialog.h"
#include "app/PicInfoDialog.h"
#include "app/PrefsDialog.h"
#include "app/RotateDialog.h"
#include "app/SaveAsCopyDialog.h"
#include "app/ShadowDialog.h"
#include "app/SizeDialog.h"
#include "browser/BatchRenaming.h"
#include "controls/DescriptionDialog.h"
#include "controls/SaveObjectsDialog.h"
#include "effectpanels/PluginPrefs.h"
#include "effectpanels/ProgressDialog.h"
#include "effectpanels/VignetteDialog.h"
#include "kit/GcForm.h"
#include "kit/SkinSrv.h"
#include "kit/TEditDlg.h"
#include "kit/TMyColorDialog.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/app/FormGeometryCheck.h"
#include "tests/app/OneLanguageCheck.h"
#include "tests/support/OutsideTools.h"
#include "tests/app/ShellWindowTestSupport.h"
#include "tools/GradientDialog.h"

namespace {

// The screen the window system asks for its size and work area: a display of the size with a
// task bar of 40 pixels at its foot.
class SweepScreen final : public lwplatform::WindowHost {
public:
    // The size is fixed for the life of the object; another screen size takes another SweepScreen.
    SweepScreen(int width, int height) : m_width(width), m_height(height) {}
    void TopLevelShown(HWND, const RECT&) override {}
    void TopLevelHidden(HWND) override {}
    void TopLevelMoved(HWND, const RECT&) override {}
    void TopLevelRepainted(HWND, const RECT&) override {}
    void TopLevelDestroyed(HWND) override {}
    int SystemMetric(int index) override
    {
        // The full-screen height leaves out the task bar, so it agrees with the bottom of
        // WorkArea: on the 768 high screen both give 728, on the 1000 high one 960. An index not
        // listed here gets the answer of the base class.
        switch (index) {
        case SM_CXSCREEN:
        case SM_CXVIRTUALSCREEN:
            return m_width;
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN:
            return m_height;
        case SM_CXFULLSCREEN:
            return m_width;
        case SM_CYFULLSCREEN:
            return m_height - 40;
        default:
            return WindowHost::SystemMetric(index);
        }
    }
    RECT WorkArea() override { return RECT{0, 0, m_width, m_height - 40}; }

private:
    int m_width;
    int m_height;
};

// Pairs the name used in failure messages with a function that makes the form. It holds a function
// and not a form because each form is made anew for each screen size, after that screen is
// installed. The caller owns the pointer that make returns.
struct SweptForm {
    const char* name;
    std::function<TForm*()> make;
};

class FormGeometrySweep : public ShellWindowTest {
protected:
    // The skins are set after the base set-up and before a test body makes its first form.
    // TearDown goes the other way round and clears them before the base class tears down.
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        SetSkinSrv(&ProgramSkins());
        CatchMessages();
    }
    void TearDown() override
    {
        SetSkinSrv(nullptr);
        ShellWindowTest::TearDown();
    }

    // The forms that need nothing but their owner and the program's services.
    std::vector<SweptForm> Forms()
    {
        return {
            {"AboutBox", [] { return new TAboutBox(nullptr); }},
            {"CaptureStatusDialog", [] { return new TCaptureStatusDialog(nullptr); }},
            {"HistogramDialog", [] { return new THistogrammDialog(nullptr); }},
            {"NewDialog", [] { return new TNewDialog(nullptr); }},
            {"NotFixedDialog", [] { return new TNotFixedDialog(nullptr, "Gaussiaanse vervaging", true, true); }},
            {"PageSizeDialog", [] { return new TPageSizeDialog(nullptr); }},
            {"PicInfoDialog",
             [this] {
                 // The dialog gets a bare pointer, so the fixture keeps the picture alive. Because
                 // the lambda captures this, the list may be used only while the fixture lives.
                 m_picture = MakePicture(1600, 1000, 2);
                 return new TPicInfoDialog(nullptr, m_picture.get());
             }},
            {"PrefsDialog", [] { return new TPrefsDialog(nullptr); }},
            {"RotateDialog", [] { return new TRotateDialog(nullptr); }},
            {"SaveAsCopyDialog", [] { return new TSaveAsCopyDialog(nullptr); }},
            {"ShadowDialog", [] { return new TShadowDialog(nullptr); }},
            {"SizeDialog", [] { return new TSizeDialog(nullptr); }},
            {"Batchrenaming", [] { return new TBatchrenaming(nullptr); }},
            {"DescriptionDialog", [] { return new TDescriptionDialog(nullptr); }},
            {"SaveObjectsDialog", [] { return new TSaveObjectsDialog(nullptr); }},
            {"PluginPrefs", [] { return new TPluginPrefs(nullptr, PluginPrefsValues{}); }},
            {"ProgressDialog", [] { return new TProgressDialog(nullptr); }},
            {"VignetteDialog", [] { return new TVignetteDialog(nullptr); }},
            {"EditDlg", [] { return new TEditDlg(nullptr, "Naam:", "Nieuwe voorinstelling"); }},
            {"ColorDialog", [] { return new TMyColorDialog(nullptr); }},
            {"GradientDialog", [] { return new TGradientDialog(nullptr); }},
            {"GradientEditor", [] { return new TGradientEditor(nullptr); }},
        };
    }

    // Filled only when PicInfoDialog is made; null for the other forms. It must outlive the form
    // that points to it.
    std::unique_ptr<LW::Picture> m_picture;
};

TEST_F(FormGeometrySweep, EveryFormShowsItsControlsAndTextsWholeOnBothScreens)
{
    OneLanguageCheck language;
    LW_REQUIRE_OUTSIDE(language.Ready(), "the Dutch and English word lists (wdutch, wamerican, wbritish)");
    std::vector<std::string> failures;
    int checked = 0;
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1600, 1000}}) {
        SweepScreen screen(width, height);
        // Installed before the forms are made, so that what they ask about the screen while being
        // built or shown is answered with this size. The previous host goes back at the end of the
        // round, before screen goes out of scope and the pointer to it would dangle.
        lwplatform::WindowHost* previous = lwplatform::SetWindowHost(&screen);
        for (const SweptForm& swept : Forms()) {
            std::unique_ptr<TForm> form(swept.make());
            form->Show();
            // Handles the messages queued by showing the form before anything is measured.
            PumpMessages();
            FormGeometryCheck check;
            // The label reads like "AboutBox at 1024x768", which tells the two rounds apart in the
            // joint report.
            check.CheckForm(*form, std::string(swept.name) + " at " + std::to_string(width) + "x" + std::to_string(height));
            failures.insert(failures.end(), check.failures.begin(), check.failures.end());
            // A text with several English words gives one failure for each word; the texts from
            // OneLanguageKeptTexts are passed along as the exceptions.
            for (const auto& [where, text] : check.texts) {
                for (const std::string& word : language.EnglishWords(text, OneLanguageKeptTexts()))
                    failures.push_back(where + ": \"" + text + "\" is not Dutch (" + word + ")");
            }
            // The form goes first, then the messages its end leaves behind, and the picture last.
            // Left to the end of the scope, the form would be destroyed after the picture it
            // points to.
            form.reset();
            PumpMessages();
            m_picture.reset();
            ++checked;
        }
        lwplatform::SetWindowHost(previous);
    }
    // The 22 forms on two screens make 44 checks. The lower bound keeps an emptied or much
    // shortened list from passing for want of failures: 20 forms still reach 40, 19 give 38 and
    // fail.
    EXPECT_GE(checked, 40);
    std::string report;
    for (const std::string& failure : failures)
        report += "\n  " + failure;
    // The count takes in the words that are not Dutch as well as the geometry failures, since both
    // go into the same list.
    EXPECT_TRUE(failures.empty()) << failures.size() << " places not shown whole:" << report;
}

} // namespace
