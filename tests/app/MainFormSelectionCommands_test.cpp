// The selection and object commands that ask first: the one-value dialog through a fake, the drop
// shadow dialog, and the mask files through the file dialogs' test hook with a real load service.
#include "tests/app/MainFormTestSupport.h"

#include <filesystem>

#include "app/ShadowDialog.h"
#include "document/Object.h"
#include "document/Selection.h"
#include "effects/ValueDialog.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GSystem.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinModal.h"

namespace {

// What the commands asked of the one-value dialog, and its answer.
struct ValueDialogScript {
    // What Run returns: 1 confirms the dialog, and 2 cancels it, after which a command neither
    // changes the picture nor counts.
    int result = 1;
    // The amount the user is taken to have entered. It is kept apart from the value below, which
    // is the one the command preset.
    int answer = 10;
    // Stays 0 as long as no command has got as far as running the dialog.
    int runs = 0;
    // Starts at -1, which differs from the 10 the tests expect, so a command that forgets to
    // preset a value is noticed.
    int value = -1;
    int maxValue = -1;
    std::string caption;
    std::string label;
};

// Stands in for the one-value dialog without showing a window. Each setter writes what the command
// passed into the shared script, and Run and GetValue answer from it. The records sit outside the
// dialog because the command receives it as a unique_ptr and the tests read them after the command
// has returned.
class ScriptedValueDialog : public ValueDialog {
public:
    explicit ScriptedValueDialog(ValueDialogScript& script) : m_script(script) {}
    void SetValue(int value) override { m_script.value = value; }
    void SetMaxValue(int value) override { m_script.maxValue = value; }
    void SetGroupCaption(const GString& caption) override { m_script.caption = caption.c_str(); }
    void SetLabel(const GString& text) override { m_script.label = text.c_str(); }
    // Gives the scripted answer and not the value set before. With a preset of 10 and an answer of
    // 5, a test can tell the two apart.
    int GetValue() const override { return m_script.answer; }
    int Run() override
    {
        // Counted before the result is given, so a cancelled run counts too.
        ++m_script.runs;
        return m_script.result;
    }

private:
    ValueDialogScript& m_script;
};

class MainFormSelectionCommandsTest : public MainFormTest {
protected:
    // Shows the main window with the fake in place of the real value dialog. Every dialog the
    // factory makes shares the one script, so the script holds what the latest command asked.
    TMainForm& BuildWithValueDialog()
    {
        MainFormFactories factories;
        // The fake refers to the fixture's script and does not copy it. A test can therefore
        // change result and answer between two commands without building the window again.
        factories.valueDialog = [this](TComponent*) { return std::make_unique<ScriptedValueDialog>(script); };
        return BuildShown(factories);
    }
    // Opens an 80 x 60 picture that meets the needs of both groups of commands: a selection from
    // (20, 20) to (50, 40), and an object of 20 x 10 at (5, 5). The two do not overlap, so bounds
    // read later show which of them a command used.
    TPicFrame* OpenWithSelectionAndObject(TMainForm& f)
    {
        TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(80, 60)), GRect(0, 0, 300, 250));
        LW::Picture* picture = frame->GetPicture();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return the window.
        EXPECT_TRUE(picture->SelectRectangle(0, GRect(20, 20, 50, 40), 0));
        auto* object = new LW::Object(GPoint(0, 0), GSize(20, 10), picture);
        // Filled completely, so that the object's shape is its whole 20 x 10 rectangle.
        object->GetPixMap()->Fill(GColor(0, 0, 255, 255));
        EXPECT_TRUE(picture->AddLayer(object, true, 5, 5, -1));
        return frame;
    }
    ValueDialogScript script;
};

// The picture must have a selection, since the pointer is used without a check.
GRect SelectionBounds(LW::Picture* picture)
{
    return picture->GetSelection()->GetSelectionBounds();
}

TEST_F(MainFormSelectionCommandsTest, GrowAndShrinkAskForAnAmountUpTo99AndPassItSigned)
{
    TMainForm& f = BuildWithValueDialog();
    LW::Picture* picture = OpenWithSelectionAndObject(f)->GetPicture();
    f.MaskMaxItemClick();
    EXPECT_EQ(script.value, 10);
    EXPECT_EQ(script.maxValue, 99);
    EXPECT_EQ(script.caption, LoadGStr(49263).c_str());
    EXPECT_EQ(script.label, LoadGStr(49722).c_str());
    // Ten pixels on each side: (20, 20, 50, 40) becomes (10, 10, 60, 50). That still fits in the
    // 80 x 60 picture, so no edge is cut off and the shrink below can restore the old bounds
    // exactly.
    EXPECT_EQ(SelectionBounds(picture), GRect(10, 10, 60, 50));
    EXPECT_EQ(Counted("SelGrow"), 1);

    f.MaskMinItemClick();
    EXPECT_EQ(script.caption, LoadGStr(49264).c_str());
    EXPECT_EQ(SelectionBounds(picture), GRect(20, 20, 50, 40)) << "shrunk by 10: the grow operation with -10";
    EXPECT_EQ(Counted("SelShrink"), 1);

    // Cancel, and a grow by nothing, leave the picture and the counters alone.
    const int steps = picture->GetStepCount();
    // Cancel comes with the answer still at 10, so only the result can hold the command back.
    // After that the result is OK again and the answer 0, so only the amount can.
    script.result = 2;
    f.MaskMaxItemClick();
    script.result = 1;
    script.answer = 0;
    f.MaskMinItemClick();
    EXPECT_EQ(picture->GetStepCount(), steps);
    EXPECT_EQ(Counted("SelGrow"), 1);
    EXPECT_EQ(Counted("SelShrink"), 1);
}

TEST_F(MainFormSelectionCommandsTest, VignettesAskWithTheirCaptionsAndAreCountedOnOk)
{
    TMainForm& f = BuildWithValueDialog();
    LW::Picture* picture = OpenWithSelectionAndObject(f)->GetPicture();
    // Both vignette commands go through the same steps and differ only in the method, the
    // caption's string number and the counter.
    const struct {
        const char* name;
        void (TMainForm::*command)();
        int caption;
        const char* counter;
    } cases[] = {
        {"selection", &TMainForm::MaskVignetteItemClick, 50102, "SelVignette"},
        {"object", &TMainForm::ObjVignetteItemClick, 50103, "ObjVignette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because the case before has added a step to the same picture.
        const int steps = picture->GetStepCount();
        // The cancelled run comes first, while the counter is still 0. The confirmed run after it
        // must then bring the counter to exactly 1.
        script.result = 2;
        (f.*c.command)();
        EXPECT_EQ(Counted(c.counter), 0) << "cancelled";
        script.result = 1;
        script.answer = 5;
        (f.*c.command)();
        // The preset the command passed, not the 5 that was answered.
        EXPECT_EQ(script.value, 10);
        EXPECT_EQ(script.caption, LoadGStr(c.caption).c_str());
        EXPECT_EQ(picture->GetStepCount(), steps + 1);
        EXPECT_EQ(Counted(c.counter), 1);
    }
}

TEST_F(MainFormSelectionCommandsTest, CommandsWhoseNeedIsNotMetDoNothing)
{
    TMainForm& f = BuildWithValueDialog();
    // A picture without a selection or an object, so each of the commands below lacks what it
    // works on.
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(80, 60)), GRect(0, 0, 300, 250));
    for (auto command : {&TMainForm::MaskVignetteItemClick, &TMainForm::ObjVignetteItemClick,
                         &TMainForm::MaskMaxItemClick, &TMainForm::MaskMinItemClick,
                         &TMainForm::MaskOfObjItemClick, &TMainForm::ObjShadowItemClick})
        (f.*command)();
    // The commands stop before they ask, not merely before they change the picture.
    EXPECT_EQ(script.runs, 0);
    EXPECT_EQ(frame->GetPicture()->GetStepCount(), 0);
    // The shadow command counts even when its dialog is cancelled, so a 0 here means that it
    // stopped before that point.
    EXPECT_EQ(Counted("ObjShadow"), 0);
}

TEST_F(MainFormSelectionCommandsTest, TheMaskOfAnObjectIsItsShape)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenWithSelectionAndObject(f)->GetPicture();
    f.MaskOfObjItemClick();
    // The object at (5, 5) with size 20 x 10 ends at (25, 15). The earlier selection is replaced:
    // joined with it, the bounds would reach to (50, 40).
    EXPECT_EQ(SelectionBounds(picture), GRect(5, 5, 25, 15));
    EXPECT_EQ(Counted("SelFromObject"), 1);
}

TEST_F(MainFormSelectionCommandsTest, TheShadowIsCountedAfterTheDialogEvenWhenCancelled)
{
    TMainForm& f = BuildShown();
    LW::Picture* picture = OpenWithSelectionAndObject(f)->GetPicture();
    // Cancel first, then OK, on the same picture; the layer count at the end tells them apart.
    for (const int result : {2, 1}) {
        SCOPED_TRACE(result);
        // The command does not return until its dialog closes, so the dialog has to be answered
        // from within the modal loop, by this hook.
        auto previous = lwplatform::test::SetModalIdleHook([&] {
            auto* dialog = dynamic_cast<TShadowDialog*>(TWinControl::FindControl(GetActiveWindow()));
            // Until the shadow dialog is the active window there is nothing to answer, and the
            // hook reports that it did nothing.
            if (!dialog)
                return false;
            dialog->SetModalResult(result);
            return true;
        });
        f.ObjShadowItemClick();
        // The hook refers to this round's result, so it has to be taken away before the round
        // ends.
        lwplatform::test::SetModalIdleHook(previous);
    }
    EXPECT_EQ(Counted("ObjShadow"), 2);
    // The ground layer, the object and one shadow make 3. A shadow added by the cancelled round as
    // well would make 4.
    EXPECT_EQ(picture->GetLayerCount(), 3) << "the confirmed shadow under the object";
}

// The mask files need the load service, so these tests run on a Core that has one.
class MainFormMaskFileTest : public MainFormTest {
protected:
    // Puts a second Core with a LoaderSrv in the place of the fixture's own. The base SetUp runs
    // first, since the Core it leaves in TheCore is the one kept here for TearDown.
    void SetUp() override
    {
        MainFormTest::SetUp();
        CoreFactories factories;
        factories.userLogSrv = [](const GFileName& folder) { return new UserLogSrv(folder); };
        factories.sessionSrv = [] { return new LW::SessionSrv(); };
        factories.toolModeSrv = [] { return new FakeToolModeSrv(); };
        factories.loaderSrv = [] { return new LoaderSrv(); };
        m_loaderCore = std::make_unique<Core>(factories);
        ASSERT_TRUE(m_loaderCore->Init());
        m_fixtureCore = std::exchange(TheCore, m_loaderCore.get());
        // The current folder belongs to the whole process and a test here changes it, so it is
        // noted for TearDown.
        m_savedFolder = GetCurrentDir();
        // Three separate folders, so that a listed folder shows where it came from: the remembered
        // open folder, the remembered save folder or the current one.
        for (const char* folder : {"load", "save", "here"})
            std::filesystem::create_directories(HostFile(folder));
    }
    // Undoes SetUp in an order that matters. The hook goes first because it points at this
    // fixture. The picture windows and the form go while their own Core is still in force. TheCore
    // is set back before that Core is destroyed, so it never points at a deleted one, and the base
    // TearDown finds its own Core again.
    void TearDown() override
    {
        lwplatform::SetFileDialogHook(nullptr);
        m_savedFolder.SetCurrentDir();
        CloseFrames();
        form.reset();
        TheCore = m_fixtureCore;
        m_loaderCore.reset();
        MainFormTest::TearDown();
    }
    // Reads the log of the Core that is in force during these tests, which is where the commands
    // count.
    int Used(const char* name) const { return m_loaderCore->GetUserLogSrv()->Get(name); }
    // The test folder in Windows notation. It ends in a separator, so a file name can be added
    // directly and it compares equal to the entries in listed.
    GFileName WindowsFolder(const char* name) const
    {
        GFileName folder(lwplatform::FromHostPath(HostFile(name)).c_str());
        folder.AddSeparator();
        return folder;
    }
    // Answers every file dialog with the name, recording the folder each one listed first; an
    // empty name cancels.
    void Answer(const GString& name)
    {
        // The name is captured by value because the hook runs long after Answer has returned. It
        // stays in force until the next Answer, so one call can serve several dialogs.
        lwplatform::SetFileDialogHook([this, name](const lwplatform::FileDialogRequest& request,
                                                   const lwplatform::FileDialogDriver&) {
            listed.push_back(GFileName(request.folder.c_str()).WithSeparator());
            presetNames.push_back(request.fileName);
            lwplatform::FileDialogAnswer answer;
            if (name.IsEmpty())
                answer.kind = lwplatform::FileDialogAnswer::Kind::Cancel;
            else
                answer.names = {name.c_str()};
            return answer;
        });
    }
    // Grows through the whole test, one entry for each dialog, including cancelled ones; an index
    // is the dialog's place in that order.
    std::vector<GFileName> listed;
    std::vector<std::string> presetNames;

private:
    std::unique_ptr<Core> m_loaderCore;
    // Not owned: the fixture's Core, only kept to be put back.
    Core* m_fixtureCore = nullptr;
    GFileName m_savedFolder;
};

TEST_F(MainFormMaskFileTest, ASavedMaskLoadsBackAndTheDialogsRememberTheirFolders)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(80, 60)), GRect(0, 0, 300, 250));
    LW::Picture* picture = frame->GetPicture();
    ASSERT_TRUE(picture->SelectRectangle(0, GRect(10, 15, 30, 45), 0));
    ASSERT_TRUE(WindowsFolder("here").SetCurrentDir());

    // No remembered save folder: the dialog lists the current one; the file gets "vmm".
    Config.maskSaveFolder = GFileName("");
    // The name has the wrong extension on purpose: "edge.png" must end up as "edge.vmm".
    Answer(WindowsFolder("save") + "edge.png");
    f.MaskSaveItemClick();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], WindowsFolder("here"));
    EXPECT_EQ(presetNames[0], "*.vmm");
    EXPECT_TRUE(std::filesystem::exists(HostFile("save/edge.vmm")));
    EXPECT_EQ(Config.maskSaveFolder, WindowsFolder("save"));
    EXPECT_EQ(Used("SelSave"), 1);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(GetCurrentDir().WithSeparator(), WindowsFolder("here")) << "the folder comes back";

    // The next save lists the remembered folder.
    Answer(WindowsFolder("save") + "again.vmm");
    f.MaskSaveItemClick();
    EXPECT_EQ(listed[1], WindowsFolder("save"));

    // Without a selection in the picture, the bounds checked after loading can only come from the
    // file.
    ASSERT_TRUE(picture->ClearSelection());
    // Opening and saving each remember their own folder. The load dialog must therefore list
    // "load", although the last save went to "save".
    Config.maskOpenFolder = WindowsFolder("load");
    Answer(WindowsFolder("save") + "edge.vmm");
    f.MaskLoadItemClick();
    EXPECT_EQ(listed[2], WindowsFolder("load"));
    EXPECT_EQ(SelectionBounds(picture), GRect(10, 15, 30, 45));
    EXPECT_EQ(Config.maskOpenFolder, WindowsFolder("save"));
    EXPECT_EQ(Used("SelLoad"), 1);

    // Cancel ends both quietly.
    Answer("");
    f.MaskLoadItemClick();
    f.MaskSaveItemClick();
    EXPECT_EQ(Used("SelLoad"), 1);
    // The two saves that went through, "edge" and "again"; the cancelled one adds nothing.
    EXPECT_EQ(Used("SelSave"), 2);
}

TEST_F(MainFormMaskFileTest, SavingWithoutASelectionReportsTheFailureAndStillCounts)
{
    TMainForm& f = BuildShown();
    OpenFrame(f, new LW::Picture(GSize(80, 60)), GRect(0, 0, 300, 250));
    Answer(WindowsFolder("save") + "nothing.vmm");
    f.MaskSaveItemClick();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], LoadGStr(49494).c_str());
    EXPECT_FALSE(std::filesystem::exists(HostFile("save/nothing.vmm")));
    // Counted once the dialog is confirmed, whether or not the file could be written.
    EXPECT_EQ(Used("SelSave"), 1);
}

TEST_F(MainFormMaskFileTest, AClickQueuedWhileTheMaskDialogWasOpenNeverReachesThePicture)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(80, 60)), GRect(0, 0, 300, 250));
    ASSERT_TRUE(frame->GetPicture()->SelectRectangle(0, GRect(10, 15, 30, 45), 0));
    const auto clickWhileOpen = [&](const GString& name) {
        lwplatform::SetFileDialogHook(
            [&, name](const lwplatform::FileDialogRequest&, const lwplatform::FileDialogDriver&) {
                // Posted, not sent: the click waits in the queue and is still there when the
                // dialog returns.
                PostMessageA(frame->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
                PostMessageA(frame->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
                lwplatform::FileDialogAnswer answer;
                answer.names = {name.c_str()};
                return answer;
            });
    };
    MSG message;
    // The dialog alone leaves the click queued for the picture window.
    clickWhileOpen(WindowsFolder("save") + "plain.vmm");
    // Runs the dialog without the command around it, to show that the click really does stay
    // behind. Otherwise the checks below could pass simply because no click had arrived.
    ASSERT_TRUE(f.MaskSaveDlg->Execute());
    EXPECT_TRUE(PeekMessageA(&message, frame->Handle(), WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    // Empties the queue for all windows of the thread, so the next check does not find this click
    // again.
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }

    clickWhileOpen(WindowsFolder("save") + "dropped.vmm");
    f.MaskSaveItemClick();
    EXPECT_FALSE(PeekMessageA(&message, frame->Handle(), WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
    // Loads the file the save above has just written, so the load command also runs past its
    // dialog.
    clickWhileOpen(WindowsFolder("save") + "dropped.vmm");
    f.MaskLoadItemClick();
    EXPECT_FALSE(PeekMessageA(&message, frame->Handle(), WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
}

} // namespace
