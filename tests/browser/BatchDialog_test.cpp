/*
 * Drives the batch dialog, its parameters dialog and its script handling against a fake host,
 * without a user. Most steps set a control and then call the matching handler directly; system
 * dialogs and message boxes are answered by hooks that also record what was asked. The checks
 * follow an action from the tree into the dialog's list of records, through editing or a script
 * file and back, and compare the visible lines, the records and the enabled buttons. Files and
 * settings live in the test's own folder, so a later dialog in the same test can find what an
 * earlier one left there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>

#include "browser/BatchDialog.h"
#include "browser/BatchParamsDialog.h"
#include "browser/BatchStatusDialog.h"
#include "controls/PlaceControl.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinPath.h"
#include "tests/browser/BatchDialogTestSupport.h"

using namespace batchtest;

TEST_F(BatchDialogTest, TheActionTreeHoldsThePictureActionsAndTheEffectsWithARecord)
{
    TBatchDialog d(nullptr, host);
    std::vector<std::string> top;
    // Walks siblings only, so just the top level is collected. The captions come out without their
    // menu ampersands, and the doubled one in "&Vormen && lijnen" becomes a single sign.
    for (TTreeNode* n = d.ActionTree->Items()->GetFirstNode(); n; n = n->GetNextSibling())
        top.emplace_back(n->Text().c_str());
    // "Leeg" has no effect with a record; the plug-ins lie after the third separator.
    EXPECT_EQ(top, (std::vector<std::string>{"Afbeelding", "Kleur", "Vormen & lijnen", "Plat"}));
    TTreeNode* pictures = d.ActionTree->Items()->GetFirstNode();
    std::vector<std::string> children;
    for (TTreeNode* n = pictures->GetFirstChild(); n; n = n->GetNextSibling())
        children.emplace_back(n->Text().c_str());
    // This group is not in the fake Effects menu: the dialog adds it itself, ahead of the groups
    // taken from the menu.
    EXPECT_EQ(children, (std::vector<std::string>{"Schalen", "Roteren", "Paginaformaat wijzigen",
                                                  "Horizontaal spiegelen", "Verticaal spiegelen"}));
    ASSERT_NE(NodeOf(d, "Tint"), nullptr);
    EXPECT_EQ(NodeOf(d, "Zonder record"), nullptr);
    ASSERT_NE(NodeOf(d, "Twee getallen"), nullptr) << "deeper sub-menus are flattened into the group";
    // In the menu this item sits two groups deep, under "Vormen" and "Dieper". Level 1 means it
    // hangs directly below the top group in the tree.
    EXPECT_EQ(NodeOf(d, "Twee getallen")->Level(), 1);
    EXPECT_EQ(NodeOf(d, "Nooit"), nullptr);
    // A new dialog starts on the first real action, not on its group.
    EXPECT_EQ(d.ActionTree->Selected(), pictures->GetFirstChild());
    EXPECT_TRUE(d.ActionTree->HotTrack());
    EXPECT_EQ(d.ActionTree->Indent(), 19);
    EXPECT_EQ(d.TypeCombo->ItemIndex(), 0);

    // A group node adds nothing and disables "-->".
    d.ActionTree->SetSelected(NodeOf(d, "Kleur"));
    // The selection is set from code, so the test calls the change handler itself before looking
    // at the button.
    d.ActionTreeChange();
    EXPECT_FALSE(d.GetButton(TBatchDialog::AddActionButton)->IsEnabled());
    // A double click is a second way to add, so it must refuse a group by itself and cannot rely
    // on the disabled button.
    d.ActionTreeDblClick();
    EXPECT_TRUE(d.GetActions().empty());
    d.ActionTree->SetSelected(NodeOf(d, "Tint"));
    d.ActionTreeChange();
    EXPECT_TRUE(d.GetButton(TBatchDialog::AddActionButton)->IsEnabled());
    d.AddActionClick();
    ASSERT_EQ(d.GetActions().size(), 1u);
    EXPECT_EQ(d.GetActions()[0].EffectId(), kTint);
    EXPECT_EQ(Lines(d.ActionListBox->Items()), (std::vector<std::string>{"Tint"}));
}

TEST_F(BatchDialogTest, ActionListButtonsAndTheStartCondition)
{
    TBatchDialog d(nullptr, host);
    auto enabled = [&](TBatchDialog::Button b) { return d.GetButton(b)->IsEnabled(); };
    EXPECT_FALSE(enabled(TBatchDialog::StartButton));
    EXPECT_FALSE(enabled(TBatchDialog::SaveScriptButton));

    // The same action twice: two records edited separately.
    d.ActionTree->SetSelected(NodeOf(d, "Schalen"));
    // Adding does not move the tree's selection, so a second click adds "Schalen" again.
    d.AddActionClick();
    d.AddActionClick();
    d.ActionTree->SetSelected(NodeOf(d, "Verticaal spiegelen"));
    d.AddActionClick();
    ASSERT_EQ(d.GetActions().size(), 3u);
    d.GetActions()[0].SetField(BatchField::WidthPixels, 640);
    // Each line owns its record. If both lines shared one, the 640 written to the first would show
    // here.
    EXPECT_EQ(d.GetActions()[1].I32(BatchField::WidthPixels), 0);
    EXPECT_TRUE(enabled(TBatchDialog::SaveScriptButton));
    // The last line (a flip) is selected: no parameters, up but not down.
    EXPECT_FALSE(enabled(TBatchDialog::ParametersButton));
    EXPECT_TRUE(d.UpButton->Enabled());
    EXPECT_FALSE(d.DownButton->Enabled());

    // Up exchanges the lines and the records.
    d.UpButtonClick();
    EXPECT_EQ(Lines(d.ActionListBox->Items()), (std::vector<std::string>{"Schalen", "Verticaal spiegelen", "Schalen"}));
    // The order was Schalen with 640, Schalen with 0, flip. Moving the last line up gives 640,
    // flip, 0, so index 1 is now the flip and index 2 the untouched resize.
    EXPECT_EQ(d.GetActions()[1].Type(), kBatchFlipVertical);
    EXPECT_EQ(d.GetActions()[2].I32(BatchField::WidthPixels), 0);
    d.ActionListBox->SetItemIndex(0);
    d.ActionListBoxClick();
    EXPECT_TRUE(enabled(TBatchDialog::ParametersButton));
    EXPECT_FALSE(d.UpButton->Enabled());
    d.DownButtonClick();
    // Down exchanges indexes 0 and 1, which puts the flip first and takes the record with 640
    // along with its line.
    EXPECT_EQ(d.GetActions()[1].I32(BatchField::WidthPixels), 640);

    // Start needs a destination, an input and an action.
    EXPECT_FALSE(enabled(TBatchDialog::StartButton));
    d.InputList->Items()->Add("C:\\a.png");
    // The line was added straight to the list box, past the dialog's own handlers, so the button
    // state has to be refreshed by hand.
    d.UpdateStartButton();
    EXPECT_FALSE(enabled(TBatchDialog::StartButton));
    d.DestDirBox->SetText("C:\\Out");
    d.onDstDirChange();
    EXPECT_TRUE(enabled(TBatchDialog::StartButton));
    d.ClearInputsClick();
    EXPECT_FALSE(enabled(TBatchDialog::StartButton));
    // An input is put back so that at the end the missing actions are the one thing that can keep
    // Start disabled.
    d.InputList->Items()->Add("C:\\a.png");

    // Removing every action disables Script opslaan, Parameters, up, down and Start.
    for (int i = 0; i < 3; ++i) {
        // The list shrinks with each removal, so index 0 always names the next line to go.
        d.ActionListBox->SetItemIndex(0);
        d.RemoveActionClick();
    }
    EXPECT_TRUE(d.GetActions().empty());
    EXPECT_FALSE(enabled(TBatchDialog::SaveScriptButton));
    EXPECT_FALSE(enabled(TBatchDialog::ParametersButton));
    EXPECT_FALSE(d.UpButton->Enabled());
    EXPECT_FALSE(d.DownButton->Enabled());
    EXPECT_FALSE(enabled(TBatchDialog::StartButton));
}

TEST_F(BatchDialogTest, InputsFromAFolderAndSeveralLinesRemoved)
{
    // The sub-folder must not appear among the inputs: the folder is listed one level deep and
    // only its files count.
    std::filesystem::create_directories(m_host / "pics" / "sub");
    // The names include one without an extension and one that starts with a dot, because adding a
    // folder filters on neither.
    for (const char* name : {"a.png", "b.jpg", "noext", ".profile"})
        std::ofstream(m_host / "pics" / name) << "x";
    TBatchDialog d(nullptr, host);
    std::vector<lwplatform::FolderDialogRequest> asked;
    lwplatform::SetFolderDialogHook([&](const lwplatform::FolderDialogRequest& r) -> std::optional<std::string> {
        asked.push_back(r);
        return std::string(Win("pics").c_str());
    });
    d.AddFolderClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Map toevoegen...");
    EXPECT_EQ(asked[0].flags, 0x41u);
    std::vector<std::string> lines = Lines(d.InputList->Items());
    // A folder listing has no fixed order, so the lines are sorted before they are compared.
    std::sort(lines.begin(), lines.end());
    // Listed as the user's own system names them; the run takes them in the Windows form.
    const std::string pics = lwplatform::DisplayPath(m_folder + "\\pics\\");
    EXPECT_EQ(lines, (std::vector<std::string>{pics + ".profile", pics + "a.png", pics + "b.jpg", pics + "noext"}));
    // The list shows display paths, while the run needs Windows paths. RunSettings makes that
    // change, so the same file is looked up here under its Windows name.
    const BatchRunSettings run = d.RunSettings();
    ASSERT_EQ(run.inputs.size(), 4u);
    EXPECT_EQ(std::count(run.inputs.begin(), run.inputs.end(), GString((m_folder + "\\pics\\a.png").c_str())), 1);

    // Several selected lines go; a cancelled folder choice changes nothing.
    d.InputList->SetSelected(0, true);
    d.InputList->SetSelected(2, true);
    // The survivors are read from the list beforehand, as its order is not known and removal
    // shifts the indexes. With 0 and 2 selected out of four, the old 1 and 3 must remain in that
    // order.
    const std::string kept1 = d.InputList->Items()->Strings(1).c_str();
    const std::string kept3 = d.InputList->Items()->Strings(3).c_str();
    d.RemoveInputsClick();
    EXPECT_EQ(Lines(d.InputList->Items()), (std::vector<std::string>{kept1, kept3}));
    // An empty optional stands for Cancel. Both choosers are tried, since one fills the input list
    // and the other the destination box.
    lwplatform::SetFolderDialogHook([](const lwplatform::FolderDialogRequest&) { return std::nullopt; });
    d.AddFolderClick();
    d.DestFolderClick();
    EXPECT_EQ(d.InputList->Items()->Count(), 2);
    EXPECT_TRUE(d.DestDirBox->Text().IsEmpty());
}

TEST_F(BatchDialogTest, ScriptsLoadedAndSavedThroughTheDialog)
{
    TBatchDialog d(nullptr, host);
    std::vector<std::string> errors;
    lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
        errors.push_back(r.text);
        return IDOK;
    });
    d.ActionTree->SetSelected(NodeOf(d, "Tint"));
    d.AddActionClick();
    d.ActionTree->SetSelected(NodeOf(d, "Roteren"));
    d.AddActionClick();
    // The name is given with .txt on purpose: the script must be written as list.vms.
    d.SaveScript(GFileName(Win("list.txt").c_str()));
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(std::filesystem::exists(m_host / "list.vms"));

    // The list is emptied first, so the lines seen after loading can only come from the file.
    d.ResetActionsClick();
    d.LoadScript(GFileName(Win("list.vms").c_str()));
    EXPECT_EQ(Lines(d.ActionListBox->Items()), (std::vector<std::string>{"Tint", "Roteren"}));
    // After loading, the last line is selected. It is a rotate, which has parameters, hence the
    // enabled button below.
    EXPECT_EQ(d.ActionListBox->ItemIndex(), 1);
    EXPECT_TRUE(d.GetButton(TBatchDialog::ParametersButton)->IsEnabled());

    // Not a script: the list stays. A damaged one: the records before the damage.
    std::ofstream(m_host / "other.vms") << "GIF89a....";
    d.LoadScript(GFileName(Win("other.vms").c_str()));
    // The two actions loaded before are still there, because a file that is no script is rejected
    // before the list is replaced.
    EXPECT_EQ(d.GetActions().size(), 2u);
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(m_host / "list.vms", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Three bytes less cut into the last record, the rotate, and leave the tint before it whole.
    // That is why a single line survives the load.
    bytes.resize(bytes.size() - 3);
    {
        std::ofstream out(m_host / "cut.vms", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    d.LoadScript(GFileName(Win("cut.vms").c_str()));
    EXPECT_EQ(Lines(d.ActionListBox->Items()), (std::vector<std::string>{"Tint"}));
    // The script read in part is told once, by its name and the name it will be kept under, and
    // saving under its name keeps it whole beside the new one.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find((m_host / "cut.vms.damaged").string()), std::string::npos) << errors[1];
    // Saving over a script that was read in part must not destroy the part that could not be read.
    // The old file moves to the .damaged name and the new one holds the single action.
    d.SaveScript(GFileName(Win("cut.vms").c_str()));
    EXPECT_EQ(ReadScript(GFileName(Win("cut.vms").c_str())).actions.size(), 1u);
    // The kept file has the size of the cut script, so it was set aside as a whole and not
    // rewritten from the record that could be read.
    EXPECT_EQ(std::filesystem::file_size(m_host / "cut.vms.damaged"), bytes.size());
    // The damage message holds a path and was checked above. Without it the list compares as two
    // fixed texts: the rejected file's and the missing file's.
    errors.pop_back();
    d.LoadScript(GFileName(Win("missing.vms").c_str()));
    EXPECT_EQ(errors, (std::vector<std::string>{"Geen Testprogramma script", "Fout bij lezen"}));

    // A save that cannot be written.
    std::filesystem::create_directories(m_host / "dir.vms");
    // A folder already has this name, so the file cannot be opened for writing and the save has to
    // report it.
    d.SaveScript(GFileName(Win("dir.vms").c_str()));
    EXPECT_EQ(errors.back(), "Fout tijdens schrijven");
    // The script dialogs start in the user's "Scripts", beside the settings.
    EXPECT_EQ(std::string(d.BSOpenDialog->InitialDir.c_str()), m_folder + "\\user\\Scripts");
    EXPECT_EQ(std::string(d.BSSaveDialog->InitialDir.c_str()), m_folder + "\\user\\Scripts");
    EXPECT_EQ(std::string(d.BSSaveDialog->Filter.c_str()), "Testprogramma script (*.vms)|*.vms");
}

TEST_F(BatchDialogTest, ParametersDialogForEachRecordType)
{
    // Resize: all-zero record opens with empty edits and stays zero; typed values are clamped.
    {
        BatchAction r = BatchAction::Resize();
        TBatchParamsDialog p(nullptr);
        // The dialog works on the caller's record through this pointer, so the record must outlive
        // it. FormShow copies the record into the controls and FormClose writes the controls back;
        // the test calls both itself and edits in between.
        p.SetRecord(&r);
        p.FormShow();
        EXPECT_TRUE(p.ScaleBox->Visible());
        EXPECT_FALSE(p.FxBox->Visible());
        EXPECT_TRUE(p.SWPixEdit->Text().IsEmpty());
        EXPECT_TRUE(p.SPixelRadio->Checked());
        EXPECT_FALSE(p.SWPercEdit->Enabled());
        p.FormClose();
        // Zero is shown as an empty edit, and an empty edit must be read back as zero. Otherwise
        // opening and closing the dialog would change a record nobody edited.
        EXPECT_TRUE(r == BatchAction::Resize());

        p.SWPixEdit->SetText("99999");
        // Choosing percent disables the pixel edit but does not clear it: the typed 99999 is still
        // written back, cut to 32000.
        p.SPercRadio->SetChecked(true);
        EXPECT_TRUE(p.SWPercEdit->Enabled());
        EXPECT_FALSE(p.SWPixEdit->Enabled());
        EXPECT_FALSE(p.SPixelRadio->Checked());
        p.SWPercEdit->SetText("9000");
        p.SSizeUBox->SetChecked(true);
        p.SSizeDBox->SetChecked(true);
        EXPECT_FALSE(p.SSizeUBox->Checked()) << "the two size checks exclude each other";
        p.SSizeUBox->SetChecked(true);
        EXPECT_FALSE(p.SSizeDBox->Checked());
        p.SInterpBox->SetItemIndex(2);
        p.FormClose();
        EXPECT_EQ(r.I32(BatchField::WidthPixels), 32000);
        // The percent edit has its own upper limit: 9000 becomes 8000.
        EXPECT_EQ(r.I32(BatchField::WidthPercent), 8000);
        EXPECT_EQ(r.U32(BatchField::PercentMode), 1u);
        EXPECT_EQ(r.U32(BatchField::Interpolation), 2u);
        EXPECT_EQ(r.U32(BatchField::NoEnlarge), 1u);
        EXPECT_EQ(r.U32(BatchField::NoShrink), 0u);
    }
    // Page size and rotate.
    {
        BatchAction page = BatchAction::PageSize();
        page.SetField(BatchField::Placement, 4);
        page.SetField(BatchField::WidthPercent, 150);
        page.SetField(BatchField::PercentMode, 1);
        TBatchParamsDialog p(nullptr);
        p.SetRecord(&page);
        p.FormShow();
        EXPECT_TRUE(p.PageBox->Visible());
        EXPECT_EQ(p.PPlacemBox->ItemIndex(), 4);
        EXPECT_EQ(std::string(p.PWPercEdit->Text().c_str()), "150");
        EXPECT_TRUE(p.PPercRadio->Checked());
        // The record's paper colour was not set here, so this is its default: all three channels
        // full, which is white.
        EXPECT_EQ(p.GetPaperColor(), 0x00FFFFFFu);
        EXPECT_EQ(p.PPlacemBox->Items()->Count(), 9);
        p.PPlacemBox->SetItemIndex(8);
        p.FormClose();
        EXPECT_EQ(page.U32(BatchField::Placement), 8u);
        EXPECT_EQ(page.U32(BatchField::PaperColor), 0x00FFFFFFu);

        BatchAction rot = BatchAction::Rotate();
        TBatchParamsDialog q(nullptr);
        q.SetRecord(&rot);
        q.FormShow();
        EXPECT_TRUE(q.RotateBox->Visible());
        q.RotBar->SetPosition(270);
        // The bar and the number beside it are separate controls. This handler copies the position
        // across, and the record gets the angle only at FormClose.
        q.RotBarChange();
        EXPECT_EQ(q.RotEdit->Position(), 270);
        q.FormClose();
        EXPECT_EQ(rot.I32(BatchField::Angle), 270);
    }
    // Effects: the rows, the tick step, more than eight entries, text.
    {
        BatchAction fx = EffectAction(kThreeAndSwitch);
        TBatchParamsDialog p(nullptr);
        p.SetRecord(&fx);
        p.FormShow();
        EXPECT_TRUE(p.FxBox->Visible());
        EXPECT_TRUE(p.FBar[1]->Visible());
        EXPECT_EQ(p.FBar[1]->Frequency(), 9) << "-100..100: a tick every 9";
        EXPECT_EQ(std::string(p.FLabel[0]->Caption().c_str()), "Rood:");
        // Rows are parallel arrays with the entry's number as index. Entry 3 is a switch, so its
        // check box shows and its bar does not; there is no entry 4, so that row stays hidden.
        EXPECT_TRUE(p.FBox[3]->Visible());
        EXPECT_FALSE(p.FBar[3]->Visible());
        EXPECT_FALSE(p.FBar[4]->Visible());
        EXPECT_EQ(p.FModeBox->Items()->Count(), 19);
        p.FModeBox->SetItemIndex(5);
        p.FTransBar->SetPosition(40);
        p.FTransBarChange();
        EXPECT_EQ(p.FTransEdit->Position(), 40);
        // No handler is called for these two changes. FormClose reads the controls themselves, so
        // it must still pick up -30 and the cleared switch, which is stored as 0.
        p.FBar[1]->SetPosition(-30);
        p.FBox[3]->SetChecked(false);
        p.FormClose();
        EXPECT_EQ(fx.Byte(BatchField::MixOp), 5);
        EXPECT_EQ(fx.Byte(BatchField::MixTransp), 40);
        const auto e = fx.Entries();
        EXPECT_EQ(fx.EntryValue(e[1]), -30);
        EXPECT_EQ(fx.EntryValue(e[3]), 0);

        BatchAction text = EffectAction(kText);
        TBatchParamsDialog t(nullptr);
        t.SetRecord(&text);
        t.FormShow();
        EXPECT_TRUE(t.FEdit[0]->Visible());
        EXPECT_EQ(std::string(t.FEdit[0]->Text().c_str()), "Hallo");
        t.FEdit[0]->SetText("Dag");
        t.FormClose();
        EXPECT_EQ(text.EntryText(text.Entries()[0]), GString("Dag"));

        // Nine entries: the first eight are shown and edited, the ninth keeps its value.
        EffectParamRecord big;
        big.Reset(kTwoNumbers);
        for (int i = 0; i < 8; ++i)
            big.AddInt("N", 0, 10, 1);
        // The ninth entry is appended by hand to the record's bytes, after the eight that AddInt
        // made.
        std::vector<std::uint8_t> bytes(big.Bytes(), big.Bytes() + big.GetSize());
        std::vector<std::uint8_t> ninth(80, 0);
        PutLE32(ninth, 8, 10);
        // This is the entry's value, the 7 that must still be there at the end.
        PutLE32(ninth, 12, 7);
        ninth[16] = 'Z';
        bytes.insert(bytes.end(), ninth.begin(), ninth.end());
        // The header has to agree with the longer data: the total length is at offset 0 and the
        // number of entries at offset 12. FromBytes is dereferenced unchecked below, so it must
        // accept the result.
        PutLE32(bytes, 0, static_cast<std::uint32_t>(bytes.size()));
        PutLE32(bytes, 12, 9);
        BatchAction nine = *BatchAction::FromBytes(bytes.data(), bytes.size());
        TBatchParamsDialog n(nullptr);
        n.SetRecord(&nine);
        n.FormShow();
        // There is a bar for each of the first eight entries only. Moving all of them to 3 shows
        // that writing back stops before the ninth.
        for (int k = 0; k < 8; ++k)
            n.FBar[k]->SetPosition(3);
        n.FormClose();
        const auto ne = nine.Entries();
        ASSERT_EQ(ne.size(), 9u);
        EXPECT_EQ(nine.EntryValue(ne[7]), 3);
        EXPECT_EQ(nine.EntryValue(ne[8]), 7);
    }
}

TEST_F(BatchDialogTest, CancelLeavesTheRecordAndOkWritesIt)
{
    TBatchDialog d(nullptr, host);
    d.ActionTree->SetSelected(NodeOf(d, "Roteren"));
    d.AddActionClick();
    // Cancel goes first because the angle is still 0 then. After OK has stored 90, a cancelled
    // change to 90 could no longer be seen.
    for (bool ok : {false, true}) {
        TBatchParamsDialog* shown = nullptr;
        // EditAction does not return until the dialog closes, so the dialog must be operated from
        // inside its modal loop. The idle hook finds it among the components of d, moves the bar
        // and clicks, once; after that shown is set and the hook returns false.
        lwplatform::test::SetModalIdleHook([&] {
            if (shown)
                return false;
            for (int i = 0; i < d.ComponentCount(); ++i)
                if ((shown = dynamic_cast<TBatchParamsDialog*>(d.Components(i))))
                    break;
            if (!shown)
                return false;
            EXPECT_EQ(std::string(shown->GetCaption().c_str()), "Roteren");
            shown->RotBar->SetPosition(90);
            // Lets the messages from the bar's change be handled before the mouse click arrives.
            PumpMessages();
            ClickLeft(ok ? *shown->GetOkButton() : *shown->GetCancelButton(), GPoint(10, 10));
            return true;
        });
        d.EditAction(0);
        // The hook refers to shown, which ends with this pass of the loop, so it is removed first.
        // From here shown is compared with null only, as the window may be gone.
        lwplatform::test::SetModalIdleHook({});
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(d.GetActions()[0].I32(BatchField::Angle), ok ? 90 : 0) << ok;
    }
}

TEST_F(BatchDialogTest, PicturesFromTheOpenDialogAndItsFolderRemembered)
{
    std::filesystem::create_directories(m_host / "pics");
    auto p = NumberedPicture(2, 2);
    SavePicture(*p, "pics\\a.png", ImageFormatPNG);
    SavePicture(*p, "pics\\b.png", ImageFormatPNG);
    TBatchDialog d(nullptr, host);
    // Without settings the picture dialog starts in the user's home folder.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(std::string(d.BOpenDialog->InitialDir.c_str()), lwplatform::FromHostPath(home));

    std::vector<lwplatform::FileDialogRequest> asked;
    lwplatform::SetFileDialogHook([&](const lwplatform::FileDialogRequest& r, const lwplatform::FileDialogDriver&) {
        asked.push_back(r);
        lwplatform::FileDialogAnswer answer;
        answer.names = {Win("pics\\a.png").c_str(), Win("pics\\b.png").c_str()};
        return answer;
    });
    d.AddPicturesClick();
    d.AddPicturesClick(); // duplicates are not checked
    // The hook holds a reference to the local asked, and TearDown of BatchDialogTest does not
    // reset this one as it does the message box and folder hooks.
    lwplatform::SetFileDialogHook({});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Afbeelding(en) selecteren");
    EXPECT_NE(asked[0].flags & OFN_ALLOWMULTISELECT, 0u);
    EXPECT_NE(asked[0].flags & OFN_FILEMUSTEXIST, 0u);
    // The second request starts in the folder of the files picked the first time, where the first
    // one had the home folder.
    EXPECT_EQ(asked[1].folder, m_folder + "\\pics");
    EXPECT_EQ(d.InputList->Items()->Count(), 4);
    EXPECT_EQ(std::string(d.InputList->Items()->Strings(1).c_str()), lwplatform::DisplayPath(m_folder + "\\pics\\b.png"));
}

namespace {

// Runs the dialog over three starting states of the two Scripts folders. Loading starts in the
// program folder only if it has a script and the user has none; saving starts in the user's folder
// in all three.
TEST_F(BatchDialogTest, ScriptsOfTheProgramFolderAreLoadedWhileTheUserHasNoneAndNeverWritten)
{
    const struct {
        const char* what;
        std::vector<const char*> files;
        const char* openIn;
    } cases[] = {
        {"no scripts anywhere", {}, "user"},
        {"only an older version's in the program folder", {"prog/Scripts/old.vms"}, "prog"},
        {"the user's own", {"prog/Scripts/old.vms", "user/Scripts/mine.vms"}, "user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Building the dialog creates user/Scripts, and the cases leave script files behind, so
        // both trees are cleared before the next case.
        std::filesystem::remove_all(m_host / "prog");
        std::filesystem::remove_all(m_host / "user");
        std::filesystem::create_directories(m_host / "prog" / "Scripts");
        std::filesystem::create_directories(m_host / "user");
        for (const char* file : c.files) {
            std::filesystem::create_directories((m_host / file).parent_path());
            std::ofstream(m_host / file) << "x";
        }
        // The folders are looked at while the dialog is built, so the files must be in place
        // before this line.
        TBatchDialog d(nullptr, host);
        EXPECT_EQ(std::string(d.BSOpenDialog->InitialDir.c_str()), m_folder + "\\" + c.openIn + "\\Scripts");
        EXPECT_EQ(std::string(d.BSSaveDialog->InitialDir.c_str()), m_folder + "\\user\\Scripts");
        EXPECT_TRUE(std::filesystem::is_directory(m_host / "user" / "Scripts")) << "made for the saves";
        std::size_t inProgram = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_host / "prog" / "Scripts"))
            ++inProgram;
        // Both cases with files put a single script in the program folder, so the count there is 1
        // even where the user has one too.
        EXPECT_EQ(inProgram, c.files.empty() ? 0u : 1u) << "nothing copied into or out of the program folder";
    }
}

} // namespace

namespace {

// Records where every folder chooser starts, in call order, and checks the whole list at the end.
// An empty answer cancels the chooser, so a call can ask for the start folder without changing
// what is remembered.
TEST_F(BatchDialogTest, FolderChoosersStartInTheFolderUsedLastElseThePictureInFrontsNeverTheProgramFolder)
{
    for (const char* folder : {"pics", "front", "prog", "out"})
        std::filesystem::create_directories(m_host / folder);
    std::vector<std::string> starts;
    std::optional<std::string> answer;
    lwplatform::SetFolderDialogHook([&](const lwplatform::FolderDialogRequest& r) -> std::optional<std::string> {
        starts.push_back(r.start);
        return answer;
    });
    {
        TBatchDialog d(nullptr, host);
        // Nothing used before and the program folder in front: where the program started.
        host.frontPictureFolder = GFileName(Win("prog\\").c_str());
        d.AddFolderClick();
        // The picture in front's folder for both choosers.
        host.frontPictureFolder = GFileName(Win("front\\").c_str());
        d.AddFolderClick();
        // Calls 1 and 2 are cancelled, so nothing is remembered yet. That is why calls 3 and 4,
        // the first to be answered, still start in front.
        d.DestFolderClick();
        // A folder chosen for each purpose is where each starts next.
        answer = std::string(Win("pics").c_str());
        d.AddFolderClick();
        answer = std::string(Win("out").c_str());
        d.DestFolderClick();
        // Back to cancelling: calls 5 and 6 only show that adding now starts in pics and the
        // destination in out, each with its own memory.
        answer.reset();
        d.AddFolderClick();
        d.DestFolderClick();
    }
    // The folder added last is kept in the settings for the next converter.
    TBatchDialog again(nullptr, host);
    // Call 7 comes from a new dialog, built after the first has been destroyed. The pictures
    // folder can reach it only through the settings file.
    again.AddFolderClick();
    ASSERT_EQ(starts.size(), 8u);
    // The program folder was the picture's folder in call 0 and must be passed over, but the
    // chooser still needs some start, so the text may not be empty.
    EXPECT_NE(starts[0], m_folder + "\\prog");
    EXPECT_FALSE(starts[0].empty());
    for (int i : {1, 2, 3, 4})
        EXPECT_EQ(starts[static_cast<std::size_t>(i)], m_folder + "\\front") << i;
    EXPECT_EQ(starts[5], m_folder + "\\pics");
    EXPECT_EQ(starts[6], m_folder + "\\out");
    EXPECT_EQ(starts[7], m_folder + "\\pics");
}

} // namespace
