// The drop shadow, picture information, about and histogram dialogs, driven from the modal loop's
// idle hook, with screenshots for review.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "app/HistogramDialog.h"
#include "app/PicInfoDialog.h"
#include "app/PictureWindowLink.h"
#include "app/ShadowDialog.h"
#include "app/ShellDialogParts.h"
#include "controls/DirectionControl.h"
#include "controls/Histogram.h"
#include "document/EffectHost.h"
#include "document/Layer.h"
#include "imageio/ExifTags.h"
#include "imageio/LibraryVersions.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GMemStream.h"
#include "platform/vcl/ExtCtrls.h"
#include "kit/GSkin.h"
#include "kit/GSkinDescriptor.h"
#include "kit/GcImage.h"
#include "kit/TIntEdit.h"
#include "kit/TWebLink.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMemory.h"
#include "tests/app/ShellWindowTestSupport.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ScreenshotChecks.h"

namespace {

// Runs four dialogs against small test pictures. A test builds the picture and the dialog, puts
// its clicks, previews or screenshots into a callback that has to exist before Run or RunModal
// starts, and compares controls and picture once that call has returned. Two fakes stand in for
// the surroundings: one hands a dialog its picture and counts repaints, the other installs itself
// as the effect host and answers the colour question. Layout checks need no modal run; they
// measure text on a spare canvas or look at the painted window. Tests that replace figures, hooks
// or hosts put them back, because these outlive a single dialog.
class FakeWindow : public PictureWindowLink {
public:
    explicit FakeWindow(LW::Picture* picture) : m_picture(picture) {}
    LW::Picture* GetPicture() const override { return m_picture; }
    void RepaintWindow() override { ++repaints; }
    int repaints = 0;

private:
    // Not owned. The tests declare the picture before this window, so it is still there when the
    // window goes.
    LW::Picture* m_picture;
};

// Answers the colour dialog with a fixed colour reference.
class FakeColorHost : public LW::EffectHost {
public:
    // SetEffectHost returns the host it replaces, and the destructor puts that one back. Two such
    // objects therefore have to end in the reverse order of their creation, or the wrong host
    // stays installed.
    explicit FakeColorHost(std::uint32_t answer) : m_answer(answer) { m_previous = LW::SetEffectHost(this); }
    ~FakeColorHost() { LW::SetEffectHost(m_previous); }
    GColor GetForegroundColor() const override { return GColor(0, 0, 0, 255); }
    void SetForegroundColor(const GColor&) override {}
    bool IsEffectSessionActive() const override { return false; }
    // Logs the colour the dialog opens on before answering; returning true reports that a colour
    // was chosen.
    bool PickColor(std::uint32_t colorRef, std::uint32_t& chosen) override
    {
        asked.push_back(colorRef);
        chosen = m_answer;
        return true;
    }
    std::vector<std::uint32_t> asked;

private:
    std::uint32_t m_answer;
    LW::EffectHost* m_previous = nullptr;
};

// What "exactly as before" compares.
struct PictureState {
    // Addresses, in layer order from the background at index 0. A layer replaced by an equal copy
    // counts as a change, but pixels altered inside the same layer do not show here.
    std::vector<const LW::Layer*> layers;
    int active = 0;
    int steps = 0;
    bool canUndo = false;
    bool canRedo = false;
    bool modified = false;
    // Compares member by member, so a field added to this struct joins the comparison without
    // further work, provided StateOf fills it.
    bool operator==(const PictureState&) const = default;
};

PictureState StateOf(const LW::Picture& picture)
{
    PictureState s;
    for (int i = 0; i < picture.GetLayerCount(); ++i)
        s.layers.push_back(picture.GetLayer(i));
    s.active = picture.GetActiveIndex();
    s.steps = picture.GetStepCount();
    s.canUndo = picture.CanUndo();
    s.canRedo = picture.CanRedo();
    s.modified = picture.IsModified();
    return s;
}

// Returns a std::string so that the checks compare characters; two plain char pointers would be
// compared by address.
std::string Text(const TControl* control)
{
    return control->Caption().c_str();
}

class PictureDialogTest : public ShellWindowTest {};

// ---- Drop shadow ----------------------------------------------------------------------------------

TEST_F(PictureDialogTest, TheShadowDialogStartsFromItsFixedValues)
{
    auto picture = MakePicture(60, 40, 1);
    picture->SetActiveIndex(1);
    FakeWindow window(picture.get());
    for (int use = 0; use < 2; ++use) {
        TShadowDialog dialog(nullptr);
        dialog.SetWindow(&window);
        // The control counts in hundredths of the edit's unit: 13500 / 100 = 135, the value
        // expected on the next line.
        EXPECT_EQ(dialog.Direction->GetDirection(), 13500);
        EXPECT_EQ(dialog.DirEdit->Position(), 135);
        EXPECT_EQ(dialog.DistanceEdit->Position(), 15);
        EXPECT_EQ(dialog.TransparencyEdit->Position(), 25);
        EXPECT_EQ(dialog.SmoothEdit->Position(), 12);
        EXPECT_EQ(dialog.GetColor(), 0u);
        EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Schaduw toepassen...");
        // Values changed in one use are not remembered for the next.
        dialog.DistanceEdit->SetPosition(40);
        // The empty callback sets no modal result, so this use ends without OK or Cancel.
        FormModalStep step([&](HWND) {});
        dialog.Run();
    }
}

// Every caption of the drop shadow dialog shows whole: its text, in the label's own font, runs
// into no other control of its row and ends inside its box's frame, and no control of a box runs
// past the box.
TEST_F(PictureDialogTest, TheShadowDialogShowsItsCaptionsWhole)
{
    TShadowDialog dialog(nullptr);
    // Nothing is drawn on this one-pixel bitmap; it only lends a canvas on which text can be
    // measured.
    TBitmap measure(1, 1);
    int captions = 0;
    for (TGroupBox* box : {dialog.GroupBox1, dialog.GroupBox2}) {
        SCOPED_TRACE(box->Caption().c_str());
        EXPECT_LE(box->Left() + box->Width(), dialog.GetClientWidth());
        for (int i = 0; i < box->ControlCount(); ++i) {
            TControl* control = box->Controls(i);
            EXPECT_LE(control->Left() + control->Width(), box->Width() - 2) << "a control runs past its box";
            auto* label = dynamic_cast<TLabel*>(control);
            if (!label)
                continue;
            ++captions;
            measure.Canvas()->Font()->Assign(*label->Font());
            // The text itself is measured because the label's own width may differ from it, and a
            // label that is too narrow would hide the fault being looked for.
            const int text = measure.Canvas()->TextWidth(label->Caption());
            EXPECT_LE(label->Left() + text, box->Width() - 4)
                << "\"" << label->Caption().c_str() << "\" is " << text << " wide from " << label->Left();
            for (int j = 0; j < box->ControlCount(); ++j) {
                const TControl* other = box->Controls(j);
                // Two vertical ranges overlap only if each starts above the other's end. A label
                // at top 10 with height 13 ends at 23, so a control starting at 23 is on another
                // row.
                const bool sameRow = other->Top() < label->Top() + label->Height() && label->Top() < other->Top() + other->Height();
                // The same test across, with two pixels of air after the text: a label at 8 with
                // 60 pixels of text needs its right-hand neighbour to start at 70 or later.
                const bool across = other->Left() + other->Width() > label->Left() && other->Left() < label->Left() + text + 2;
                // The inner loop also meets the label itself, which overlaps its own text and has
                // to be left out.
                EXPECT_FALSE(other != label && sameRow && across)
                    << "\"" << label->Caption().c_str() << "\", " << text << " wide from " << label->Left()
                    << ", runs into the control from " << other->Left() << " to " << other->Left() + other->Width();
            }
        }
    }
    // Guards the loops above: if the cast found no labels, every caption check would be skipped
    // and the test would still pass.
    EXPECT_EQ(captions, 9);
    EXPECT_GE(dialog.GetClientWidth(), 388) << "never below the designed size";
    // The third button stands on the row of OK and Cancel, whole inside the client area.
    const GRect preview = dialog.PreviewButton->GetBounds();
    const GRect cancel = dialog.CancelButton->GetBounds();
    EXPECT_EQ(preview.top, cancel.top);
    EXPECT_EQ(preview.bottom, cancel.bottom);
    EXPECT_GT(preview.left, cancel.right);
    EXPECT_LE(preview.right, dialog.GetClientWidth());
}

TEST_F(PictureDialogTest, TheTrialShadowNeverEntersTheHistoryAndOkKeepsItAsShown)
{
    // Each row is one way of using the dialog. A result of 0 means that the callback sets no modal
    // result, as when the window is closed without a button.
    const struct {
        const char* name;
        int previews;
        bool changeAfterPreview;
        int result;
    } cases[] = {
        {"cancel after a preview", 1, false, kModalCancel},
        {"closed without a button after two previews", 2, false, 0},
        {"OK without preview", 0, false, kModalOk},
        {"OK after two previews", 2, false, kModalOk},
        {"OK after a preview and a changed distance", 1, true, kModalOk},
    };
    for (const auto& c : cases) {
        auto picture = MakePicture(60, 40, 2);
        picture->SetActiveIndex(2);
        // Cleared before the snapshot. Were the flag already set, a cancelled trial that marks the
        // picture as modified would go unnoticed.
        picture->SetModified(false);
        const PictureState before = StateOf(*picture);
        FakeWindow window(picture.get());
        TShadowDialog dialog(nullptr);
        dialog.SetWindow(&window);
        // Filled in by the callback and read after the run, so it lives outside both. It stays
        // null when the row has no previews, and the comparison with the trial is then skipped.
        const LW::Object* trial = nullptr;
        GPoint trialPosition;
        FormModalStep step([&](HWND) {
            for (int i = 0; i < c.previews; ++i)
                dialog.ShowPreview();
            if (c.previews) {
                trial = dialog.GetTrialShadow();
                // A failed ASSERT in here leaves only the callback, not the whole test.
                ASSERT_NE(trial, nullptr);
                trialPosition = trial->GetPosition();
                // Exactly one trial shadow, directly below the object, outside the history.
                EXPECT_EQ(picture->GetLayerCount(), 4) << c.name;
                EXPECT_EQ(picture->GetLayer(2), trial) << c.name;
                EXPECT_EQ(picture->GetStepCount(), 0) << c.name;
                // One repaint for each preview, while the layer count stays at 4 even after the
                // second: three layers and a single trial.
                EXPECT_EQ(window.repaints, c.previews) << c.name;
            }
            // The edit changes after the trial's position was noted. OK has to keep the shadow as
            // last shown, so the 90 must not move it.
            if (c.changeAfterPreview)
                dialog.DistanceEdit->SetPosition(90);
            if (c.previews == 2)
                SaveScreenshot(dialog.Handle(), "shadow_dialog.png");
            if (c.result)
                dialog.SetModalResult(c.result);
        });
        dialog.Run();
        // Without this check a callback that was never called would take its expectations with it
        // unnoticed.
        ASSERT_TRUE(step.Ran());
        // These rows must leave no trace: same layer addresses, active index, step count and
        // flags. There is no step to undo, so the rest of the loop is skipped.
        if (c.result != kModalOk) {
            EXPECT_EQ(StateOf(*picture), before) << c.name;
            continue;
        }
        // One undoable step that adds the shadow below the object.
        EXPECT_EQ(picture->GetLayerCount(), 4) << c.name;
        EXPECT_EQ(picture->GetStepCount(), 1) << c.name;
        // The object was at index 2 of three layers; the shadow takes that index and pushes it up
        // to 3.
        EXPECT_EQ(picture->GetLayer(3), before.layers[2]) << c.name << ": the object stays on top";
        const LW::Layer* shadow = picture->GetLayer(2);
        if (trial) {
            // OK must take over the trial layer itself. A second shadow made at this point would
            // have another address.
            EXPECT_EQ(shadow, trial) << c.name;
            EXPECT_EQ(shadow->GetPosition(), trialPosition) << c.name;
        }
        ASSERT_TRUE(picture->Undo()) << c.name;
        EXPECT_EQ(picture->GetLayerCount(), 3) << c.name;
    }
}

TEST_F(PictureDialogTest, APickedRedGivesARedShadowAndARedGlyph)
{
    // The colour dialog answers pure red as a colour reference (0x00BBGGRR).
    FakeColorHost host(0x000000FFu);
    auto picture = MakePicture(60, 40, 1);
    picture->SetActiveIndex(1);
    FakeWindow window(picture.get());
    TShadowDialog dialog(nullptr);
    dialog.SetWindow(&window);
    FormModalStep step([&](HWND) {
        ClickControl(*dialog.ColorButton, 10, 10);
        dialog.SetModalResult(kModalOk);
    });
    dialog.Run();
    // An ASSERT, because the next line reads the first entry and the list may be empty if the
    // click missed the button.
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], 0u) << "opened on black";
    // A colour reference keeps red in its lowest byte, the pixel form in its highest of three, so
    // 0x0000FF has to come back as 0xFF0000.
    EXPECT_EQ(dialog.GetColor(), 0xFF0000u) << "kept in the pixel form";
    const TRect glyph = TShadowDialog::GlyphColorRect();
    EXPECT_EQ(dialog.ColorButton->Glyph()->Canvas()->Pixel(glyph.left + 5, glyph.top + 5), clRed);
    ASSERT_EQ(picture->GetLayerCount(), 3);
    // The background is 0 and the object was 1, so the new shadow stands at 1 and the object at 2.
    const LW::Layer* shadow = picture->GetLayer(1);
    const PixMapARGB32* map = shadow->GetPixMap();
    const GColor centre = map->GetPixelColor(GPoint(map->GetWidth() / 2, map->GetHeight() / 2));
    // The shift drops the low eight bits of the channel, so only the high byte is compared: 0xFFFF
    // >> 8 is 255.
    EXPECT_EQ(centre.red >> 8, 255);
    EXPECT_EQ(centre.green >> 8, 0);
    EXPECT_EQ(centre.blue >> 8, 0);
}

TEST_F(PictureDialogTest, WithoutAnActiveObjectTheShadowDialogChangesNothing)
{
    auto picture = MakePicture(60, 40, 1);
    // Index 0 is the background, which cannot have a shadow; preview and OK are both tried on it
    // in one run.
    picture->SetActiveIndex(0);
    const PictureState before = StateOf(*picture);
    FakeWindow window(picture.get());
    TShadowDialog dialog(nullptr);
    dialog.SetWindow(&window);
    FormModalStep step([&](HWND) {
        dialog.ShowPreview();
        dialog.SetModalResult(kModalOk);
    });
    dialog.Run();
    EXPECT_EQ(StateOf(*picture), before);
}

// ---- Picture information ------------------------------------------------------------------------

TEST(ShortenPath, KeepsShortPathsAndCutsLongNamesAndFolders)
{
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        // 28 characters: whole.
        {"C:\\Fotos\\Vakantie\\strand.jpg", "C:\\Fotos\\Vakantie\\strand.jpg"},
        // 47 characters, a name of 10: the first 3, "..." and the last 36.
        {"C:\\Mijn documenten\\Fotos 2004\\Zomers\\strand.jpg", "C:\\...umenten\\Fotos 2004\\Zomers\\strand.jpg"},
        // 31, 37 and 39 characters: the first 3 and the last 36 cover them, so they stay whole (never
        // a folder shown twice); 40 characters are cut.
        {"C:\\home\\user\\fotos\\strand01.jpg", "C:\\home\\user\\fotos\\strand01.jpg"},
        {"/home/user/fotos/vakantie/b.jpg", "/home/user/fotos/vakantie/b.jpg"},
        {"/home/user/fotos/vakantie/big_one.jpg", "/home/user/fotos/vakantie/big_one.jpg"},
        {"/home/user/fotos/vakantie/big_one_2.jpg", "/home/user/fotos/vakantie/big_one_2.jpg"},
        {"/home/user/fotos/vakantie/big_one_23.jpg", "/ho...e/user/fotos/vakantie/big_one_23.jpg"},
        // A name of 40 characters: "..." and its last 33, whatever the folder.
        {"C:\\a\\vakantiefoto_strand_zonsondergang_01.jpg", "...efoto_strand_zonsondergang_01.jpg"},
        {"D:\\x\\y\\z\\vakantiefoto_strand_zonsondergang_01.jpg", "...efoto_strand_zonsondergang_01.jpg"},
        // Characters, not bytes: 28 characters of which several take two bytes.
        {"C:\\Foto's\\\xC3\xA9\xC3\xA9n\\caf\xC3\xA9-terras.jpg", "C:\\Foto's\\\xC3\xA9\xC3\xA9n\\caf\xC3\xA9-terras.jpg"},
        {"", ""},
    };
    // The limit of 30 does not bound the result. The 40-character path comes back as 3 + 3 + 36 =
    // 42 characters, longer than it went in.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ShortenPath(c.path, 30).c_str()), c.shown) << c.path;
    // A long name of multi-byte characters is cut between characters.
    std::string name;
    // Forty characters in 80 bytes. A cut that kept the last 33 bytes would start at an odd
    // offset, in the middle of a character.
    for (int i = 0; i < 40; ++i)
        name += "\xC3\xA9";
    std::string expected = "...";
    for (int i = 0; i < 33; ++i)
        expected += "\xC3\xA9";
    EXPECT_EQ(std::string(ShortenPath(("C:\\" + name).c_str(), 30).c_str()), expected);
}

TEST_F(PictureDialogTest, ANewPictureShowsItsFactsAndNoExifPage)
{
    auto picture = MakePicture(640, 480, 2);
    picture->SetModified(true);
    LoaderSrv loader;
    TPicInfoDialog dialog(nullptr, picture.get(), &loader);
    FormModalStep step([&](HWND) { SaveScreenshot(dialog.Handle(), "picture_information.png"); });
    dialog.RunModal();
    ASSERT_TRUE(step.Ran());
    EXPECT_EQ(Text(dialog.Size), "640 x 480");
    EXPECT_EQ(Text(dialog.Resolution), "72.00 dpi horizontaal\n72.00 dpi verticaal");
    EXPECT_EQ(Text(dialog.DataType), "onbekend");
    EXPECT_EQ(Text(dialog.FileName), "");
    EXPECT_EQ(Text(dialog.Saved), "nee");
    EXPECT_EQ(Text(dialog.Mask), "nee");
    // MakePicture was asked for two objects and the picture has three layers; the background is
    // not counted.
    EXPECT_EQ(Text(dialog.Objects), "2");
    EXPECT_FALSE(dialog.TabSheet2->TabVisible());

    picture->SetModified(false);
    // The fraction shows that two decimals are printed and that the two directions are kept apart:
    // 150.5 becomes 150.50.
    picture->SetResolution(300, 150.5);
    ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(1, 1, 20, 20), 0));
    // A new dialog is built for the changed picture, so the first one's labels play no part in
    // these checks.
    TPicInfoDialog again(nullptr, picture.get(), &loader);
    FormModalStep next([&](HWND) {});
    again.RunModal();
    EXPECT_EQ(Text(again.Saved), "ja");
    EXPECT_EQ(Text(again.Mask), "ja");
    EXPECT_EQ(Text(again.Resolution), "300.00 dpi horizontaal\n150.50 dpi verticaal");
}

TEST_F(PictureDialogTest, TheExifPageListsTheMainTableInTagOrder)
{
    const char* exiftool = "/usr/bin/exiftool";
    LW_REQUIRE_OUTSIDE(std::filesystem::exists(exiftool), exiftool);
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 150));
    ASSERT_TRUE(image.save(QString::fromStdString(HostFile("tagged.jpg")), "JPEG"));
    // The number sign after Orientation makes exiftool take the raw value 1 rather than its
    // description, and the empty ThumbnailImage removes that entry. The path is quoted for the
    // shell, and all output is discarded, leaving the exit status as the only report.
    const std::string command = std::string(exiftool) +
                                " -q -overwrite_original -Make=Oskiv -Model='Zoom 3000 met een lange naam' "
                                "-Orientation#=1 -DateTimeOriginal='2004:07:01 12:30:00' -ExposureTime=0.004 "
                                "-FNumber=5.6 -ISO=200 -ThumbnailImage= '" +
                                HostFile("tagged.jpg") + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    LoaderSrv loader;
    std::unique_ptr<LW::Picture> picture;
    ASSERT_EQ(loader.Load(m_folder + "tagged.jpg", picture, 0, true, false, nullptr), LoaderSrv::Loaded);
    const ExifTags* tags = picture->GetExifTags();
    ASSERT_NE(tags, nullptr);
    const ExifTagMap& table = tags->GetMainTable();
    // Seven tags were written. Asking for at least six keeps the loop below from passing on an
    // almost empty table.
    ASSERT_GE(table.size(), 6u);

    TPicInfoDialog dialog(nullptr, picture.get(), &loader);
    FormModalStep step([&](HWND) {
        // The page has to be in front before the screenshot, or the picture would show another
        // page.
        dialog.PageControl->SetActivePage(dialog.TabSheet2);
        SaveScreenshot(dialog.Handle(), "picture_information_exif.png");
    });
    dialog.RunModal();
    EXPECT_TRUE(dialog.TabSheet2->TabVisible());
    EXPECT_EQ(Text(dialog.DataType), loader.GetFormatName(picture->GetFormat()).c_str());
    // Has to hold before the loop, which uses the row number as an index into the grid.
    ASSERT_EQ(dialog.ExifGrid->RowCount(), static_cast<int>(table.size()));
    int row = 0;
    // Lies below tag 0, so the first entry passes. The comparison is strict: an equal tag fails as
    // well as a smaller one.
    int previousTag = -1;
    // The expected width has a floor of 10, so even a table of very short values expects a column
    // of 10 + 16 = 26 pixels.
    int widest = 10;
    for (const auto& entry : table) {
        EXPECT_GT(entry.first, previousTag);
        previousTag = entry.first;
        EXPECT_EQ(std::string(dialog.ExifGrid->Cells(0, row).c_str()), entry.second->GetName().c_str());
        EXPECT_EQ(std::string(dialog.ExifGrid->Cells(1, row).c_str()), entry.second->GetValue().c_str());
        widest = std::max(widest, dialog.ExifGrid->Canvas()->TextWidth(entry.second->GetValue().c_str()));
        ++row;
    }
    EXPECT_EQ(dialog.ExifGrid->ColWidths(0), 136);
    EXPECT_EQ(dialog.ExifGrid->ColWidths(1), widest + 16);
    // Looks for the value with spaces, which shows that it came through the shell, the file and
    // the reader in one piece.
    const bool hasModel = std::any_of(table.begin(), table.end(), [](const auto& e) {
        return std::string(e.second->GetValue().c_str()) == "Zoom 3000 met een lange naam";
    });
    EXPECT_TRUE(hasModel);
}

TEST_F(PictureDialogTest, WithoutAPictureTheInformationDialogClosesAtOnce)
{
    TPicInfoDialog dialog(nullptr, nullptr);
    bool idled = false;
    // This step only detects whether the modal loop ever became idle. Without a picture RunModal
    // has to return before that.
    FormModalStep step([&](HWND) { idled = true; });
    EXPECT_EQ(dialog.RunModal(), kModalCancel);
    EXPECT_FALSE(idled);
}

// ---- About box ----------------------------------------------------------------------------------

TEST_F(PictureDialogTest, TheAboutBoxShowsTitleVersionCreditsAndMemory)
{
    // In bytes, and the expected texts are in kB: 512 MB is 524288 kB and 200 MB is 204800 kB. The
    // swap line shows sums: 512 + 256 = 768 MB is 786432 kB, and 200 + 100 = 300 MB is 307200 kB.
    const lwplatform::test::MemoryFigures figures{512ull << 20, 200ull << 20, 256ull << 20, 100ull << 20};
    lwplatform::test::SetMemoryFigures(&figures);
    TAboutBox box(nullptr);
    // The figures are needed only while the box is constructed. They are withdrawn before the
    // checks, so the texts must already be made by then.
    lwplatform::test::SetMemoryFigures(nullptr);
    EXPECT_EQ(Text(box.PhysicalMemory), "Fysiek geheugen: 524288 kB, 204800 kB vrij");
    EXPECT_EQ(Text(box.SwapMemory), "Geheugen verwisselen: 786432 kB, 307200 kB vrij");
    EXPECT_EQ(Text(box.Version), "Versie 6.0.10.0");
    EXPECT_EQ(Text(box.Title), Core::GetProgramTitle(true, false).c_str());
    const std::string credits = Text(box.Credits);
    for (const GString& version : {JpegLibraryVersion(), PngLibraryVersion(), TiffLibraryVersion()}) {
        EXPECT_FALSE(version.IsEmpty());
        EXPECT_NE(credits.find(version.c_str()), std::string::npos) << version.c_str();
    }
    // A placeholder left in the text would mean that a version was not filled in.
    EXPECT_EQ(credits.find("%s"), std::string::npos);
    // Every link is an address the shell may open.
    for (GcWebLink* link : {box.WebLink, box.UsLink, box.EuropeLink})
        EXPECT_TRUE(TWebLink::IsOpenableAddress(link->GetLink()->Caption().c_str())) << link->GetLink()->Caption().c_str();
    FormModalStep step([&](HWND) {
        SaveScreenshot(box.Handle(), "about_box.png");
        ClickLeft(*box.OkButton, GPoint(10, 10));
    });
    EXPECT_EQ(box.RunModal(), kModalOk);
}

// Enter presses OK in the information dialogs (a dialog that ignored it is closed with Cancel at
// the next idle time).
TEST_F(PictureDialogTest, EnterPressesOkInTheInformationDialogs)
{
    auto picture = MakePicture(64, 48, 1);
    LoaderSrv loader;
    TPicInfoDialog info(nullptr, picture.get(), &loader);
    TAboutBox about(nullptr);
    // The casts give both addresses one type, which the braced list needs.
    for (SkinForm* dialog : {static_cast<SkinForm*>(&info), static_cast<SkinForm*>(&about)}) {
        SCOPED_TRACE(dialog->ClassName().c_str());
        int idles = 0;
        const auto previous = lwplatform::test::SetModalIdleHook([&] {
            if (++idles == 1)
                lwplatform::InjectKeyPress(VK_RETURN);
            else
                dialog->SetModalResult(kModalCancel);
            return true;
        });
        EXPECT_EQ(dialog->RunModal(), kModalOk);
        // The hook refers to local variables of this round, so it must be gone before the round
        // ends. The check above is an EXPECT and does not return early, which keeps this line
        // reached.
        lwplatform::test::SetModalIdleHook(previous);
        EXPECT_GE(idles, 1);
    }
}

// The About box's links show their whole addresses: each is as wide as its text in its font, ends
// before the right-hand column, and its last characters are drawn on the screen.
TEST_F(PictureDialogTest, TheAboutBoxLinksShowTheirWholeAddresses)
{
    TAboutBox box(nullptr);
    box.Show();
    PaintNow();
    lwplatform::PaintPendingWindows();
    const QImage image = lwplatform::PresentedTopLevelImage(box.Handle());
    ASSERT_FALSE(image.isNull());
    RECT window{};
    GetWindowRect(box.Handle(), &window);
    // Taken in screen coordinates, like the links below, so that subtracting the two gives a
    // position within the panel.
    const TPoint panel = box.Panel->ClientToScreen(TPoint(0, 0));
    for (GcWebLink* link : {box.WebLink, box.UsLink, box.EuropeLink}) {
        TWebLink* label = link->GetLink();
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->Caption().c_str());
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*label->Font());
        const int text = measure.Canvas()->TextWidth(label->Caption());
        EXPECT_LE(text, link->GetWidth());
        EXPECT_LE(text, label->Width());
        const GPoint at = link->ClientToScreen(GPoint(0, 0));
        EXPECT_LE(at.x - panel.x + link->GetWidth(), 248) << "the link ends before the right-hand column";
        // Blue ink in the text's last six columns.
        const QRect tail(at.x - window.left + text - 6, at.y - window.top, 6, link->GetHeight());
        // Only pixels clearly bluer than red count, so white, grey and black ones, whose channels
        // are equal, add nothing.
        const int ink = lwtest::CountPixels(image, tail, [](QRgb p) { return qBlue(p) > qRed(p) + 60; });
        EXPECT_GT(ink, 0) << "the address is drawn to its end";
    }
}

TEST_F(PictureDialogTest, ASkinWithoutALogoGivesAnEmptyPictureComponent)
{
    const std::string text = "<?xml version=\"1.0\" ?>\n<Snippets><MenuBarGradient>(0,0,1,1)</MenuBarGradient></Snippets>";
    GSkinDescriptor descriptor(text.c_str());
    // A null pointer with length 0 makes an empty stream, so the skin gets its description but no
    // image data.
    GMemStream empty(static_cast<const void*>(nullptr), 0);
    GSkin skin(descriptor, empty);
    TAboutBox box(nullptr, &skin);
    EXPECT_EQ(box.Logo->GetBitmap(), nullptr);
}

// ---- Histogram ----------------------------------------------------------------------------------

TEST_F(PictureDialogTest, TheHistogramCountsTheWholeLayerAndRemembersTheCurves)
{
    FakeMainForm main;
    // 100 pixels of 100 different levels, a part of them selected.
    auto picture = MakePicture(10, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Runs from 0 to 198 in steps of 2. Green gets 0 to 99 and blue 255 down to 57, so
            // each channel has 100 different levels.
            const auto v = static_cast<std::uint8_t>((y * 10 + x) * 2);
            picture->GetBackground()->GetPixMap()->FillRect(GRect(x, y, x + 1, y + 1), GColor(v, v / 2, 255 - v, 255));
        }
    // Nine pixels are selected. A histogram limited to the selection would add up to 9 instead of
    // the 100 expected below.
    ASSERT_TRUE(picture->SelectRectangleDirect(0, GRect(0, 0, 3, 3), 0));
    main.picture = picture.get();
    {
        // The block ends this dialog before the next is built, so what the second one shows cannot
        // come from a dialog still open.
        THistogrammDialog dialog(nullptr);
        FormModalStep step([&](HWND) {
            // One click on each box turns its curve off; the grey box is left alone.
            for (TCheckBox* box : {dialog.RedBox, dialog.GreenBox, dialog.BlueBox})
                ClickControl(*box, 5, 10);
            SaveScreenshot(dialog.Handle(), "histogram_dialog.png");
        });
        dialog.RunModal();
        for (int channel = 0; channel < 3; ++channel) {
            long long sum = 0;
            // The counts lie in blocks of 256: red from 0, green from 256 and blue from 512.
            for (int level = 0; level < 256; ++level)
                sum += dialog.Histogram->Counts()[channel * 256 + level];
            EXPECT_EQ(sum, 100) << channel;
        }
        // The last pixel has level 99 * 2 = 198. The first has level 0, so its blue is 255, at
        // index 512 + 255 = 767.
        EXPECT_EQ(dialog.Histogram->Counts()[198], 1) << "red of the last pixel";
        EXPECT_EQ(dialog.Histogram->Counts()[512 + 255], 1) << "blue of the first pixel";
    }
    // Reopened: only the grey curve, boxes and control alike.
    THistogrammDialog again(nullptr);
    FormModalStep step([&](HWND) {});
    again.RunModal();
    EXPECT_FALSE(again.Histogram->Red());
    EXPECT_FALSE(again.Histogram->Green());
    EXPECT_FALSE(again.Histogram->Blue());
    EXPECT_TRUE(again.Histogram->Gray());
    EXPECT_FALSE(again.RedBox->Checked());
    EXPECT_TRUE(again.GrayBox->Checked());
    // The program's reset brings them back.
    ResetProgramSettings();
    EXPECT_TRUE(GetHistogramSwitches().red);
}

TEST_F(PictureDialogTest, WithoutAPictureTheHistogramIsEmpty)
{
    FakeMainForm main;
    THistogrammDialog dialog(nullptr);
    FormModalStep step([&](HWND) {});
    dialog.RunModal();
    // Three colour channels of 256 levels make 768 entries.
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(dialog.Histogram->Counts()[i], 0) << i;
    EXPECT_TRUE(dialog.RedBox->Checked());
    EXPECT_TRUE(dialog.GrayBox->Checked());
}

} // namespace
