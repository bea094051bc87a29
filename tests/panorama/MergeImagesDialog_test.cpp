// The panorama dialog: the merge list built from the list of open pictures, the pair controls and
// their ranges, removal, OK with an empty list, a picture that closes while the dialog lives; and
// its preview: zoom steps, dragging, drops from the list, white after the display gamma, and rows
// equal to the merged picture's.
#include "tests/controls/ControlsTestSupport.h"

#include "browser/FileListView.h"
#include "controls/PreviewBoxEx3.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinModal.h"
#include "imageio/FileDesc.h"
#include "imageio/LoaderSrv.h"
#include "kit/GBitmap.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinPath.h"
#include "print/LayoutPrintHost.h"
#include "panorama/MergeImagesDialog.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/FormScreenshot.h"
#include "tests/support/MessagePump.h"

#include <filesystem>
#include <fstream>

#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

class MergeImagesDialogTest : public ControlsTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        pictures.clear();
        lwplatform::test::SetModalIdleHook({});
        ControlsTest::TearDown();
    }
    // A picture of one colour.
    LW::Picture* Pic(int w, int h, GColor colour = GColor(255, 255, 255, 255))
    {
        pictures.push_back(std::make_unique<LW::Picture>(GSize(w, h)));
        pictures.back()->GetBackground()->Fill(colour);
        return pictures.back().get();
    }
    // The dialog offering the pictures made so far, shown (list filled, preview started).
    TMergeImagesDialog& Open(int previewWidth = 200, int previewHeight = 50)
    {
        std::vector<LW::Picture*> offered;
        for (auto& p : pictures)
            offered.push_back(p.get());
        dialog.reset();
        dialog = std::make_unique<TMergeImagesDialog>(nullptr, [offered] { return offered; });
        dialog->CallbackPreview->SetBounds(0, 0, previewWidth, previewHeight);
        dialog->FormShow();
        return *dialog;
    }
    // Selects the list's item at index alone (none for -1).
    void SelectOnly(int index)
    {
        for (int i = 0; i < dialog->ThumbView->Items()->Count(); ++i)
            dialog->ThumbView->Items()->Item(i)->SetSelected(i == index);
    }
    // Adds the list's item as a double click does.
    void AddEntry(int index)
    {
        SelectOnly(index);
        dialog->ThumbViewDblClick();
    }
    const LW::MergeElemVector& List() const { return dialog->GetMergeList(); }
    std::vector<std::string> LinkLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < dialog->LinkBox->Items()->Count(); ++i)
            lines.push_back(dialog->LinkBox->Items()->Strings(i).c_str());
        return lines;
    }
    std::uint32_t PreviewPixel(int x, int y) const
    {
        return BitmapRgb(dialog->CallbackPreview->Picture()->Bitmap(), x, y);
    }

    std::vector<std::unique_ptr<LW::Picture>> pictures;
    std::unique_ptr<TMergeImagesDialog> dialog;
};

TEST_F(MergeImagesDialogTest, OnePictureLeavesThePairControlsOffAndTwoFillTheFirstPair)
{
    Pic(100, 50);
    Pic(80, 40);
    TMergeImagesDialog& d = Open();
    ASSERT_EQ(d.ThumbView->Items()->Count(), 2);
    EXPECT_FALSE(d.AddButton->IsEnabled());
    // The Add button follows the list's selection.
    SelectOnly(0);
    EXPECT_TRUE(d.AddButton->IsEnabled());
    SelectOnly(-1);
    EXPECT_FALSE(d.AddButton->IsEnabled());
    d.ThumbViewDblClick(); // nothing selected: nothing added
    EXPECT_TRUE(List().empty());

    AddEntry(0);
    ASSERT_EQ(List().size(), 1u);
    EXPECT_TRUE(List()[0]->isPicture);
    EXPECT_FALSE(d.LinkBox->Enabled());
    EXPECT_FALSE(d.HorzBar->Enabled());
    EXPECT_FALSE(d.GradientWBar->Enabled());
    EXPECT_TRUE(d.RemoveButton->IsEnabled());

    AddEntry(1);
    EXPECT_EQ(LinkLines(), std::vector<std::string>{"[1]<->[2]"});
    EXPECT_EQ(d.LinkBox->ItemIndex(), 0);
    EXPECT_EQ(TMergeImagesDialog::CurrentLink(), 1);
    EXPECT_TRUE(d.HorzBar->Enabled());
    // Ranges of the pair: overlap up to the narrower width, offset from minus the right height
    // to the left height.
    EXPECT_EQ(d.HorzBar->Max(), 80);
    EXPECT_EQ(d.VertBar->Min(), -40);
    EXPECT_EQ(d.VertBar->Max(), 50);
    // With the band at 100 % the band position cannot be set.
    EXPECT_EQ(d.GradientWBar->Position(), 100);
    EXPECT_FALSE(d.GradientPosBar->Enabled());
    d.GradientWBar->SetPosition(60);
    EXPECT_EQ(List()[1]->blendWidth, 60);
    EXPECT_TRUE(d.GradientPosBar->Enabled());
    d.HorzBar->SetPosition(30);
    d.VertBar->SetPosition(-5);
    EXPECT_EQ(List()[1]->overlap, 30);
    EXPECT_EQ(List()[1]->offsetY, -5);
    EXPECT_EQ(d.HorzEdit->Position(), 30);
}

// Three pictures with the second pair chosen: removing the third keeps one pair, chosen; adding a
// fourth instead chooses the first pair again; removing the first resets the new first's values.
TEST_F(MergeImagesDialogTest, RemovingAndAddingReselectAPairAndRemovalResetsTheFollowingElement)
{
    for (int i = 0; i < 4; ++i)
        Pic(100 + i, 50);
    const struct {
        const char* name;
        int action; // 0: remove the third, 1: add a fourth, 2: remove the first
        std::vector<std::string> lines;
        int link;
    } cases[] = {
        {"remove the third", 0, {"[1]<->[2]"}, 1},
        {"add a fourth", 1, {"[1]<->[2]", "[2]<->[3]", "[3]<->[4]"}, 1},
        {"remove the first", 2, {"[1]<->[2]"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMergeImagesDialog& d = Open();
        for (int i = 0; i < 3; ++i)
            AddEntry(i);
        d.LinkBox->SetItemIndex(1);
        d.LinkBoxChange();
        ASSERT_EQ(TMergeImagesDialog::CurrentLink(), 2);
        d.HorzBar->SetPosition(20);
        d.VertBar->SetPosition(7);
        d.GradientWBar->SetPosition(40);
        d.GradientPosBar->SetPosition(30);
        ASSERT_EQ(List()[2]->overlap, 20);
        LW::Picture* second = List()[1]->picture;
        if (c.action == 0)
            d.RemoveMenuItemClick(2);
        else if (c.action == 1)
            AddEntry(3);
        else {
            d.RemoveMenuItemClick(0);
            ASSERT_EQ(List()[0]->picture, second);
            EXPECT_EQ(List()[0]->overlap, 0);
            EXPECT_EQ(List()[0]->offsetY, 0);
            EXPECT_EQ(List()[0]->blendWidth, 100);
            EXPECT_EQ(List()[0]->blendPos, 0);
            // The element after the new first keeps what was set for it.
            EXPECT_EQ(List()[1]->overlap, 20);
        }
        EXPECT_EQ(LinkLines(), c.lines);
        EXPECT_EQ(d.LinkBox->ItemIndex(), c.link - 1);
        EXPECT_EQ(TMergeImagesDialog::CurrentLink(), c.link);
        EXPECT_EQ(d.RemoveMenu->Items()->Count(), static_cast<int>(List().size()));
        d.RemoveMenuItemClick(99); // beyond the list: nothing
        EXPECT_EQ(d.RemoveMenu->Items()->Count(), static_cast<int>(List().size()));
    }
}

TEST_F(MergeImagesDialogTest, TickFrequencyFollowsTheRangeAndAnOverlapBeyondTheNarrowerIsClamped)
{
    const struct {
        int width;
        int frequency;
    } cases[] = {{29, 1}, {30, 10}, {100, 10}, {101, 20}, {1000, 20}, {1001, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        pictures.clear();
        Pic(c.width, 10);
        Pic(c.width + 5, 10);
        TMergeImagesDialog& d = Open();
        AddEntry(0);
        AddEntry(1);
        EXPECT_EQ(d.HorzBar->Frequency(), c.frequency);
        // The vertical range is -10 to 10: ticks every one.
        EXPECT_EQ(d.VertBar->Frequency(), 1);
    }
    // A right element whose overlap passes the narrower picture ends at that width.
    pictures.clear();
    Pic(100, 10);
    Pic(60, 10);
    Pic(200, 10);
    TMergeImagesDialog& d = Open();
    for (int i = 0; i < 3; ++i)
        AddEntry(i);
    const_cast<LW::MergeElem*>(List()[2])->overlap = 150;
    d.LinkBox->SetItemIndex(1);
    d.LinkBoxChange();
    EXPECT_EQ(List()[2]->overlap, 60);
    EXPECT_EQ(d.HorzBar->Position(), 60);
}

TEST_F(MergeImagesDialogTest, OkAndCancelEndTheRunAlsoWithAnEmptyList)
{
    for (const int wanted : {1, 2}) {
        TMergeImagesDialog& d = Open();
        int calls = 0;
        lwplatform::test::SetModalIdleHook([&] {
            if (calls++ > 0)
                return false;
            ClickLeft(wanted == 1 ? *d.OkButton : *d.CancelButton, GPoint(5, 5));
            return true;
        });
        EXPECT_EQ(d.ShowModal(), wanted);
        lwplatform::test::SetModalIdleHook({});
        EXPECT_TRUE(d.GetMergeList().empty());
        EXPECT_TRUE(d.IsCropChecked());
    }
}

// A picture that closes while the dialog lives takes its elements and its list entry with it, and
// the element after it starts afresh.
TEST_F(MergeImagesDialogTest, AClosingPictureLeavesTheListAndTheMergeList)
{
    LW::Picture* a = Pic(100, 20);
    LW::Picture* b = Pic(90, 20);
    Pic(80, 20);
    TMergeImagesDialog& d = Open();
    AddEntry(0);
    AddEntry(1);
    AddEntry(0);
    AddEntry(2);
    d.LinkBox->SetItemIndex(2);
    d.LinkBoxChange();
    d.HorzBar->SetPosition(10);
    d.PictureClosing(a);
    ASSERT_EQ(List().size(), 2u);
    EXPECT_EQ(List()[0]->picture, b);
    EXPECT_EQ(List()[1]->overlap, 0);
    EXPECT_EQ(d.ThumbView->Items()->Count(), 2);
    for (const LW::MergeElem* element : List())
        EXPECT_NE(element->picture, a);
    AddEntry(0);
    EXPECT_EQ(List().back()->picture, b);
}

// ---- preview ----------------------------------------------------------------------------------

TEST_F(MergeImagesDialogTest, ZoomStepsRunFromMinusEightToEightFromMinusFour)
{
    Pic(100, 20);
    TMergeImagesDialog& d = Open();
    EXPECT_EQ(TMergeImagesDialog::ZoomStep(), -4);
    for (int i = 0; i < 4; ++i)
        d.ZoomInButtonClick();
    EXPECT_EQ(TMergeImagesDialog::ZoomStep(), 0);
    for (int i = 0; i < 10; ++i)
        d.ZoomInButtonClick();
    EXPECT_EQ(TMergeImagesDialog::ZoomStep(), 8);
    for (int i = 0; i < 20; ++i)
        d.ZoomOutButtonClick();
    EXPECT_EQ(TMergeImagesDialog::ZoomStep(), -8);
}

// At 1:1 a 400 x 100 panorama in a 200 x 50 preview: a drag right moves the view left, never
// below 0 nor past the right edge; a panorama smaller than the preview never scrolls.
TEST_F(MergeImagesDialogTest, DraggingMovesTheViewAgainstTheMouseInsideThePanorama)
{
    Pic(200, 100);
    Pic(200, 100);
    TMergeImagesDialog& d = Open(200, 50);
    AddEntry(0);
    AddEntry(1);
    for (int i = 0; i < 4; ++i)
        d.ZoomInButtonClick();
    TMergeImagesDialog::SetScroll(50, 30);
    d.CallbackPreviewMouseMove(ssLeft, 100, 20);
    d.CallbackPreviewMouseMove(ssLeft, 110, 20);
    EXPECT_EQ(TMergeImagesDialog::ScrollX(), 40);
    EXPECT_EQ(TMergeImagesDialog::ScrollY(), 30);
    d.CallbackPreviewMouseMove(ssLeft, 200, 100);
    EXPECT_EQ(TMergeImagesDialog::ScrollX(), 0);
    EXPECT_EQ(TMergeImagesDialog::ScrollY(), 0);
    d.CallbackPreviewMouseMove(ssLeft, -500, -500);
    EXPECT_EQ(TMergeImagesDialog::ScrollX(), 200);
    EXPECT_EQ(TMergeImagesDialog::ScrollY(), 50);
    // Without the button, or after the release, a move does not drag.
    d.CallbackPreviewMouseUp();
    d.CallbackPreviewMouseMove(ssLeft, 0, 0);
    d.CallbackPreviewMouseMove(0, 100, 100);
    EXPECT_EQ(TMergeImagesDialog::ScrollX(), 200);
    // Zoomed out to an eighth the panorama is 50 x 12: the offsets stay 0.
    for (int i = 0; i < 4; ++i)
        d.ZoomOutButtonClick();
    d.CallbackPreviewMouseMove(ssLeft, 0, 0);
    d.CallbackPreviewMouseMove(ssLeft, -30, -30);
    EXPECT_EQ(TMergeImagesDialog::ScrollX(), 0);
    EXPECT_EQ(TMergeImagesDialog::ScrollY(), 0);
}

TEST_F(MergeImagesDialogTest, OnlyADropFromThePictureListAdds)
{
    Pic(100, 20);
    TMergeImagesDialog& d = Open();
    SelectOnly(0);
    EXPECT_FALSE(d.CallbackPreviewDragOver(d.LinkBox));
    d.CallbackPreviewDragDrop(d.LinkBox);
    EXPECT_TRUE(List().empty());
    EXPECT_TRUE(d.CallbackPreviewDragOver(d.ThumbView));
    d.CallbackPreviewDragDrop(d.ThumbView);
    EXPECT_EQ(List().size(), 1u);
}

// With the mouse: a thumbnail dragged from the list onto the preview joins the merge list, as does
// one double-clicked in the list; each is added under the wait cursor, which goes afterwards.
TEST_F(MergeImagesDialogTest, ThumbnailsDraggedOntoThePreviewOrDoubleClickedJoinTheList)
{
    LW::Picture* a = Pic(100, 20);
    LW::Picture* b = Pic(80, 20);
    std::vector<LW::Picture*> offered{a, b};
    dialog = std::make_unique<TMergeImagesDialog>(nullptr, [offered] { return offered; });
    dialog->Show();
    lwtest::Pump();
    TFileListView* list = dialog->ThumbView;
    ASSERT_EQ(list->Items()->Count(), 2);
    // The cursor while an addition redraws the preview.
    HCURSOR whileAdding = nullptr;
    dialog->CallbackPreview->rowFunction = [&whileAdding](int row, std::uint32_t* pixels) {
        if (row == 0)
            whileAdding = GetCursor();
        PanoramaPreviewRow(row, pixels);
    };
    const auto middleOf = [&](int index) {
        const TRect r = list->Items()->Item(index)->DisplayRect(drIcon);
        return list->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    };
    const TPoint from = middleOf(1);
    const TPoint to = dialog->CallbackPreview->ClientToScreen(TPoint(60, 40));
    lwplatform::InjectMouseMove(from.x, from.y);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, from.x, from.y);
    lwtest::Pump();
    for (int step = 1; step <= 4; ++step) {
        lwplatform::InjectMouseMove(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        lwtest::Pump();
    }
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, to.x, to.y);
    lwtest::Pump();
    ASSERT_EQ(List().size(), 1u) << "the dragged thumbnail was not added";
    EXPECT_EQ(List()[0]->picture, b);
    EXPECT_EQ(dialog->RemoveMenu->Items()->Count(), 1);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    EXPECT_EQ(whileAdding, wait);
    whileAdding = nullptr;

    lwplatform::test::AdvanceClock(1000);
    const TPoint first = middleOf(0);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, first.x, first.y);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, first.x, first.y);
    lwtest::Pump();
    ASSERT_EQ(List().size(), 2u) << "the double click added nothing";
    EXPECT_EQ(List()[1]->picture, a);
    EXPECT_EQ(dialog->RemoveMenu->Items()->Count(), 2);
    EXPECT_EQ(whileAdding, wait);
    EXPECT_NE(GetCursor(), wait);
    dialog->Hide();
}

// The controls stand where the dialog's layout puts them, framed by the program's skins or not
// (the anchored ones measure from the client area inside the frame); the edits are in their tab
// order, the track bars without a selection band; the buttons carry their pictures from the icons
// skin and the zoom buttons their glyphs; shown, the dialog stands centred on its owner.
TEST_F(MergeImagesDialogTest, ControlsStandInTheirPlacesWithTheirPictures)
{
    SkinSrv* previousSkins = GetSkinSrv();
    SkinSrv skins(TestProgramFolder());
    for (SkinSrv* installed : {static_cast<SkinSrv*>(nullptr), &skins}) {
        SCOPED_TRACE(installed ? "skinned" : "plain");
        SetSkinSrv(installed);
        dialog = std::make_unique<TMergeImagesDialog>(nullptr);
        TMergeImagesDialog& d = *dialog;
        ASSERT_EQ(d.GetClientWidth(), 656);
        ASSERT_EQ(d.GetClientHeight(), 522);
        const struct {
            const char* name;
            TControl* control;
            RECT place;
        } places[] = {
            {"Preview", d.Preview, {4, 3, 656, 181}},
            {"preview control", d.CallbackPreview, {10, 15, 642, 171}},
            {"Panel1", d.Panel1, {4, 176, 658, 506}},
            {"ZoomInButton", d.ZoomInButton, {40, 28, 61, 49}},
            {"ZoomOutButton", d.ZoomOutButton, {72, 28, 93, 49}},
            {"OverlappingBox", d.OverlappingBox, {174, 13, 641, 150}},
            {"HorzBar", d.HorzBar, {196, 16, 399, 41}},
            {"HorzEdit", d.HorzEdit, {402, 16, 443, 37}},
            {"VertBar", d.VertBar, {196, 44, 399, 69}},
            {"GradientWEdit", d.GradientWEdit, {402, 80, 435, 101}},
            {"GradientPosBar", d.GradientPosBar, {196, 108, 399, 133}},
            {"ImgBox", d.ImgBox, {4, 165, 641, 298}},
            {"thumbnail list", d.ThumbView, {8, 14, 497, 127}},
            {"CropBox", d.CropBox, {30, 305, 215, 322}},
        };
        for (const auto& p : places) {
            SCOPED_TRACE(p.name);
            const RECT r = p.control->BoundsRect();
            EXPECT_EQ(r.left, p.place.left);
            EXPECT_EQ(r.top, p.place.top);
            EXPECT_EQ(r.right, p.place.right);
            EXPECT_EQ(r.bottom, p.place.bottom);
        }
    }
    TMergeImagesDialog& d = *dialog;
    EXPECT_EQ(d.ThumbView->TabOrder(), 0);
    EXPECT_EQ(d.HorzEdit->TabOrder(), 2);
    EXPECT_EQ(d.VertEdit->TabOrder(), 5);
    EXPECT_EQ(d.GradientWEdit->TabOrder(), 8);
    EXPECT_EQ(d.GradientPosEdit->TabOrder(), 10);
    for (TTrackBar* bar : {d.HorzBar, d.VertBar, d.GradientWBar, d.GradientPosBar})
        EXPECT_EQ(GetWindowLongA(bar->Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);
    EXPECT_EQ(d.ThumbView->ThumbWidth(), 84);
    EXPECT_EQ(d.ThumbView->ThumbHeight(), 68);
    EXPECT_EQ(d.ThumbView->DragMode(), dmAutomatic);
    for (TSpeedButton* zoom : {d.ZoomInButton, d.ZoomOutButton}) {
        EXPECT_EQ(zoom->Caption(), AnsiString(""));
        ASSERT_NE(zoom->Glyph(), nullptr);
        EXPECT_EQ(zoom->Glyph()->Width(), 16);
    }
    GSkin* icons = skins.GetIconsSkin();
    ASSERT_NE(icons, nullptr);
    const struct {
        const char* icon;
        GcButton* button;
    } glyphs[] = {{"Picture", d.BrowseButton.get()}, {"ArrowsUp", d.AddButton.get()}, {"TrashCan", d.RemoveButton.get()}};
    for (const auto& g : glyphs) {
        SCOPED_TRACE(g.icon);
        GBitmap* snippet = icons->GetSnippet(g.icon);
        ASSERT_NE(snippet, nullptr);
        EXPECT_EQ(g.button->GetGlyph(), snippet);
        // Drawn, not blank: the pictogram differs from its corner.
        const std::uint32_t* pixels = snippet->GetPixels();
        ASSERT_NE(pixels, nullptr);
        const int count = snippet->GetWidth() * snippet->GetHeight();
        int differing = 0;
        for (int i = 0; i < count; ++i)
            differing += (pixels[i] & 0xFFFFFFu) != (pixels[0] & 0xFFFFFFu);
        EXPECT_GT(differing, 20);
    }
    dialog.reset();

    {
        TForm owner(nullptr);
        owner.SetBounds(100, 80, 900, 700);
        owner.Show();
        TMergeImagesDialog owned(&owner);
        owned.Show();
        lwtest::Pump();
        EXPECT_NEAR(owned.Left() + owned.Width() / 2, 100 + 450, 1);
        EXPECT_NEAR(owned.Top() + owned.Height() / 2, 80 + 350, 1);
        owned.Hide();
        owner.Hide();
    }
    SetSkinSrv(previousSkins);
}

// Every caption of the overlap box's labels and of the two list buttons is shown whole: each label
// is as wide as its text, each button as its picture and its text side by side.
TEST_F(MergeImagesDialogTest, EveryCaptionIsShownWhole)
{
    SkinSrv* previousSkins = GetSkinSrv();
    SkinSrv skins(TestProgramFolder());
    SetSkinSrv(&skins);
    dialog = std::make_unique<TMergeImagesDialog>(nullptr);
    TMergeImagesDialog& d = *dialog;
    HDC dc = GetDC(d.Handle());
    const auto textWidth = [dc](TFont* font, const AnsiString& text) {
        SelectObject(dc, font->Handle());
        SIZE extent{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.Length()), &extent);
        return static_cast<int>(extent.cx);
    };
    std::vector<std::string> labels;
    for (int i = 0; i < d.OverlappingBox->ControlCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(d.OverlappingBox->Controls(i))) {
            labels.push_back(label->Caption().c_str());
            EXPECT_LE(textWidth(label->Font(), label->Caption()), label->Width()) << label->Caption().c_str();
        }
    EXPECT_EQ(labels, (std::vector<std::string>{"Overlapping actief:", "Horizontaal:", "Verticaal:",
                                                "Crossfading breedte (%):", "Crossfading plaats:"}));
    for (GcButton* button : {d.AddButton.get(), d.RemoveButton.get()}) {
        SCOPED_TRACE(button->GetButtonCaption().c_str());
        ASSERT_NE(button->GetGlyph(), nullptr);
        // The picture 7 pixels in, the text beside it with a margin of 4 on either side.
        const int needed =
            7 + button->GetGlyph()->Width() + 4 + textWidth(d.Font(), AnsiString(button->GetButtonCaption().c_str())) + 4;
        EXPECT_LE(needed, button->GetWidth());
    }
    ReleaseDC(d.Handle(), dc);
    dialog.reset();
    SetSkinSrv(previousSkins);
}

// The preview at 1:1 shows the rows of the merged picture (without crop), through the display
// gamma; white where no element covers, after the gamma of white.
TEST_F(MergeImagesDialogTest, PreviewRowsAreTheMergedPicturesThroughTheGamma)
{
    Pic(60, 30, GColor(200, 40, 10, 255));
    Pic(50, 20, GColor(10, 90, 220, 255));
    TMergeImagesDialog& d = Open(140, 40);
    AddEntry(0);
    AddEntry(1);
    d.HorzBar->SetPosition(15);
    d.VertBar->SetPosition(5);
    d.GradientWBar->SetPosition(50);
    for (int i = 0; i < 4; ++i)
        d.ZoomInButtonClick();
    std::unique_ptr<LW::Picture> merged(LW::Picture::CreatePanorama(List(), false));
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->GetWidth(), 95);
    const std::uint32_t* bits = merged->GetBackground()->GetPixMap()->GetBits();
    for (int y = 0; y < merged->GetHeight(); ++y)
        for (int x = 0; x < merged->GetWidth(); ++x)
            ASSERT_EQ(PreviewPixel(x, y), bits[y * merged->GetWidth() + x] & 0xFFFFFFu) << x << "," << y;
    // Beyond the panorama: white after the gamma.
    EXPECT_EQ(PreviewPixel(120, 35), 0xFFFFFFu);

    // Through tables that change the channels differently.
    SetDisplayGammaSettingsProvider([] {
        DisplayGammaSettings s;
        s.on = true;
        s.red = 0.5;
        s.green = 2.0;
        s.blue = 1.0;
        return s;
    });
    InitDisplayGamma();
    d.ZoomOutButtonClick();
    d.ZoomInButtonClick();
    const std::uint8_t* g = GetDisplayGammaTables();
    const std::uint32_t white = (std::uint32_t(g[255]) << 16) | (std::uint32_t(g[256 + 255]) << 8) | g[512 + 255];
    EXPECT_EQ(PreviewPixel(120, 35), white);
    const std::uint32_t c = bits[2 * merged->GetWidth() + 2];
    const std::uint32_t expected = (std::uint32_t(g[(c >> 16) & 255]) << 16) |
                                   (std::uint32_t(g[256 + ((c >> 8) & 255)]) << 8) | g[512 + (c & 255)];
    EXPECT_EQ(PreviewPixel(2, 2), expected);
    SetDisplayGammaSettingsProvider({});
    InitDisplayGamma();
}

// A preview wider than the usual scratch row is drawn whole, up to its last column.
TEST_F(MergeImagesDialogTest, APreviewWiderThanTenThousandPixelsIsDrawnWhole)
{
    Pic(6000, 4, GColor(0, 0, 255, 255));
    Pic(6000, 4, GColor(255, 0, 0, 255));
    TMergeImagesDialog& d = Open(12001, 4);
    AddEntry(0);
    AddEntry(1);
    for (int i = 0; i < 4; ++i)
        d.ZoomInButtonClick();
    const std::uint32_t first = PreviewPixel(0, 0);
    const std::uint32_t second = PreviewPixel(11999, 3);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first == 0xFF0000u || first == 0x0000FFu) << first;
    EXPECT_TRUE(second == 0xFF0000u || second == 0x0000FFu) << second;
    EXPECT_EQ(PreviewPixel(12000, 3), 0xFFFFFFu);
}

// For review: three pictures at the first zoom step with the second pair chosen.
TEST_F(MergeImagesDialogTest, ScreenshotOfThreePicturesWithTheSecondPairChosen)
{
    Pic(400, 300, GColor(40, 60, 200, 255));
    Pic(360, 260, GColor(60, 200, 40, 255));
    Pic(420, 320, GColor(200, 60, 40, 255));
    // Framed by the program's skins, with the buttons' icons.
    SkinSrv* previousSkins = GetSkinSrv();
    SkinSrv skins(TestProgramFolder());
    SetSkinSrv(&skins);
    std::vector<LW::Picture*> offered;
    for (auto& p : pictures)
        offered.push_back(p.get());
    dialog = std::make_unique<TMergeImagesDialog>(nullptr, [offered] { return offered; });
    const QImage first = lwtest::ShowAndShoot(*dialog);
    ASSERT_FALSE(first.isNull());
    for (int i = 0; i < 3; ++i)
        AddEntry(i);
    dialog->LinkBox->SetItemIndex(1);
    dialog->LinkBoxChange();
    dialog->HorzBar->SetPosition(80);
    EXPECT_EQ(TMergeImagesDialog::ZoomStep(), -4);
    const QImage shot = lwtest::ShowAndShoot(*dialog);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "panorama_dialog_three_pictures.png"));

    // Every control drawn with its text; the preview shows the three pictures side by side, each in
    // its colour as the picture holds it. (The list's thumbnails are drawn by the program's host,
    // which this test does not install: the end-to-end panorama test sees them.)
    const QPoint origin = lwtest::ScreenOriginOf(dialog->Handle());
    EXPECT_GE(lwtest::ExpectControlsDrawn(shot, origin, dialog->Handle()), 15);
    const TPoint previewAt = dialog->CallbackPreview->ClientToScreen(TPoint(0, 0));
    const QRect preview(previewAt.x - origin.x(), previewAt.y - origin.y(), dialog->CallbackPreview->Width(),
                        dialog->CallbackPreview->Height());
    for (const auto& picture : pictures) {
        const QRgb colour = picture->GetBackground()->GetPixMap()->GetBits()[0] & 0xFFFFFFu;
        SCOPED_TRACE(colour);
        EXPECT_GT(lwtest::CountColour(shot, preview, colour, 2), 30 * 30) << "the picture in the preview";
    }
    dialog->Hide();
    dialog.reset();
    SetSkinSrv(previousSkins);
}

// ---- picture files ----------------------------------------------------------------------------

class MergeFileHostMergeTest : public LayoutPrintHost {
public:
    GFileName iniFile;
    bool jpx = false;
    GFileName SettingsIniFile() const override { return iniFile; }
    GString FormatWithTitle(int) const override { return "Lumidarwell"; }
    void Count(const GString&) override {}
    bool JpxEnabled() const override { return jpx; }
    COLORREF WorkspaceColor() const override { return 0x777777; }
    RECT MainWindowBounds() const override { return RECT{}; }
    bool MainWindowMinimized() const override { return false; }
    bool MainWindowMaximized() const override { return false; }
};

// A 24-bit BMP of one colour whose header may claim another size than its rows hold.
void WriteBmpMergeTest(const std::filesystem::path& path, int width, int height, int claimedWidth,
                       int claimedHeight)
{
    const int stride = (width * 3 + 3) & ~3;
    const int size = 54 + stride * height;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const auto put = [&](int at, int v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 255);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, claimedWidth, 4);
    put(22, claimedHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int i = 54; i < size; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(0x80);
    std::ofstream(path, std::ios::binary) << bytes;
}

class MergeImagesFileTest : public MergeImagesDialogTest {
protected:
    void SetUp() override
    {
        MergeImagesDialogTest::SetUp();
        m_previousService = SetCurrentLoaderSrv(&m_service);
        // A folder of this process's own: ctest runs the tests of this program side by side.
        dir = std::filesystem::temp_directory_path() / ("lw_merge_dialog_test_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        host.iniFile = GFileName(lwplatform::FromHostPath((dir / "settings.ini").string()).c_str());
        SetLayoutPrintHost(&host);
    }
    void TearDown() override
    {
        MergeImagesDialogTest::TearDown();
        SetLayoutPrintHost(nullptr);
        SetCurrentLoaderSrv(m_previousService);
        std::filesystem::remove_all(dir);
    }
    std::string Win(const std::string& name) const { return lwplatform::FromHostPath((dir / name).string()); }

    std::filesystem::path dir;
    MergeFileHostMergeTest host;
    LoaderSrv m_service;
    LoaderSrv* m_previousService = nullptr;
};

// A file element holds the file's pixels at its size; one its edit sidecar turns by 30 degrees
// holds the new block of the turned size (the old one is freed); an unreadable, missing or lying file gives no element.
TEST_F(MergeImagesFileTest, FilesBecomeElementsOfTheirSizeOrNoneAtAll)
{
    WriteBmpMergeTest(dir / "plain.bmp", 40, 30, 40, 30);
    WriteBmpMergeTest(dir / "turned.bmp", 40, 30, 40, 30);
    std::ofstream(dir / "turned.jpx") << "[Detail]\nRotation=30\n";
    WriteBmpMergeTest(dir / "huge.bmp", 4, 4, 200000, 200000);
    WriteBmpMergeTest(dir / "zero.bmp", 4, 4, 0, 4);
    host.jpx = true;
    TMergeImagesDialog& d = Open();
    EXPECT_TRUE(d.AddFile(Win("plain.bmp")));
    ASSERT_EQ(List().size(), 1u);
    EXPECT_FALSE(List()[0]->isPicture);
    EXPECT_EQ(List()[0]->width, 40);
    EXPECT_EQ(List()[0]->height, 30);
    EXPECT_EQ(List()[0]->pixels[40 * 30 - 1] & 0xFFFFFFu, 0x808080u);

    EXPECT_TRUE(d.AddFile(Win("turned.bmp")));
    ASSERT_EQ(List().size(), 2u);
    // The turned size (the part inside the turned picture) and its own block.
    EXPECT_EQ(List()[1]->width, 26);
    EXPECT_EQ(List()[1]->height, 19);
    EXPECT_EQ(List()[1]->pixels[26 * 19 - 1] & 0xFFFFFFu, 0x808080u);
    // The whole block is read through the preview at 1:1.
    for (int i = 0; i < 4; ++i)
        d.ZoomInButtonClick();
    EXPECT_EQ(PreviewPixel(5, 5), 0x808080u);

    for (const char* name : {"huge.bmp", "zero.bmp", "missing.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(d.AddFile(Win(name)));
    }
    EXPECT_EQ(List().size(), 2u);
    // A file listed twice stays one line.
    d.AddListFile(Win("plain.bmp"));
    d.AddListFile(Win("plain.bmp"));
    EXPECT_EQ(d.ThumbView->Items()->Count(), 1);
}

// The list describes the open pictures as the editor's (name, size, a thumbnail fitted into the
// 84 x 68 cell) and added files as the browser does; showing again lists the pictures once; a
// double click on a file adds it as a file element.
TEST_F(MergeImagesFileTest, TheListDescribesOpenPicturesAndFiles)
{
    LW::Picture* wide = Pic(200, 100);
    LW::Picture* small = Pic(40, 30);
    WriteBmpMergeTest(dir / "plain.bmp", 40, 30, 40, 30);
    TMergeImagesDialog& d = Open();
    d.AddListFile(Win("plain.bmp"));
    d.FormShow();
    ASSERT_EQ(d.ThumbView->Items()->Count(), 3);
    const struct {
        LW::Picture* picture;
        int previewWidth, previewHeight;
    } expected[] = {{wide, 84, 42}, {small, 40, 30}};
    int files = 0;
    for (int i = 0; i < 3; ++i) {
        FileDescBase* desc = TFileListView::DescOf(d.ThumbView->Items()->Item(i));
        if (dynamic_cast<FileDesc*>(desc)) {
            ++files;
            continue;
        }
        auto* editor = dynamic_cast<EditorFileDesc*>(desc);
        ASSERT_NE(editor, nullptr) << i;
        const auto& e = editor->GetPicture() == wide ? expected[0] : expected[1];
        ASSERT_EQ(editor->GetPicture(), e.picture);
        EXPECT_EQ(editor->GetThumbnailRecord().width, e.picture->GetWidth());
        EXPECT_EQ(editor->GetThumbnailRecord().previewWidth, e.previewWidth);
        EXPECT_EQ(editor->GetThumbnailRecord().previewHeight, e.previewHeight);
    }
    ASSERT_EQ(files, 1);
    for (int i = 0; i < 3; ++i)
        if (dynamic_cast<FileDesc*>(TFileListView::DescOf(d.ThumbView->Items()->Item(i))))
            AddEntry(i);
    ASSERT_EQ(List().size(), 1u);
    EXPECT_FALSE(List()[0]->isPicture);
    EXPECT_EQ(List()[0]->width, 40);
    EXPECT_EQ(List()[0]->height, 30);
}

// The dialog's size is read from the settings and written back when it goes.
TEST_F(MergeImagesFileTest, TheDialogSizeComesFromAndGoesBackToTheSettings)
{
    {
        GIniFile ini(host.iniFile);
        ini.WriteString("DialogSizes", "MergeDlgWidth", "700");
        ini.WriteString("DialogSizes", "MergeDlgHeight", "560");
    }
    TMergeImagesDialog& d = Open();
    EXPECT_EQ(d.GetClientWidth(), 700);
    EXPECT_EQ(d.GetClientHeight(), 560);
    d.SetBounds(d.Left(), d.Top(), d.Width() + 20, d.Height());
    dialog.reset();
    GIniFile ini(host.iniFile);
    EXPECT_STREQ(ini.ReadString("DialogSizes", "MergeDlgWidth", "").c_str(), "720");
    EXPECT_STREQ(ini.ReadString("DialogSizes", "MergeDlgHeight", "").c_str(), "560");
}

} // namespace
