// The Edit menu's clipboard commands and the basic selection commands on real pictures and the
// window system's clipboard: where a paste lands, the white picture made for pasting, and the
// paths where that picture cannot be made, its window cannot open or the clipboard gives nothing.
#include "tests/app/MainFormTestSupport.h"

#include <cstring>

#include "document/Clipboard.h"
#include "document/Object.h"
#include "document/PictureRegistry.h"
#include "document/Selection.h"
#include "libs/GCL/MemSrv.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"

namespace {

using MainFormEditTest = MainFormTest;

// A main window whose picture windows cannot be opened; it remembers the pictures offered.
class WindowlessMainForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    // Keeps the id and not the pointer, because the picture is expected to be deleted after the
    // null return. An id can still be looked up then; the pointer could not be used.
    TPicFrame* AddPictureWindow(LW::Picture* picture) override
    {
        offered.push_back(picture->GetId());
        return nullptr;
    }
    std::vector<std::uint32_t> offered;
};

// Replaces the clipboard's contents with one block in the given format. The block must be movable
// memory, and after a successful SetClipboardData it belongs to the system, so it is not freed
// here. A failing ASSERT leaves this helper but not the test that called it.
void PutOnClipboard(UINT format, const std::vector<std::uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(format, block), nullptr);
    CloseClipboard();
}

// Copies the bytes instead of writing through a cast pointer, so the offset needs no alignment.
// The caller must leave at least four bytes from that offset on.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

// Another program's bitmap: a bottom-up 24-bit DIB of one colour (B, G, R).
void PutColourDib(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    // Bitmap rows are padded to a multiple of four bytes. For a width of 30 that is 90 bytes of
    // colour, and (90 + 3) & ~3 gives 92.
    const int row = (width * 3 + 3) & ~3;
    // A 40-byte header followed by the rows: for 30 by 20 pixels, 40 + 92 * 20 = 1880 bytes. The
    // zero fill leaves the remaining header fields at 0, which means uncompressed.
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(row) * height, 0);
    Put32(dib, 0, 40);
    Put32(dib, 4, width);
    Put32(dib, 8, height);
    // Planes and bits per pixel are 16-bit fields at offsets 12 and 14. Both values fit in the low
    // byte, and the high byte is already zero.
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &dib[40 + static_cast<std::size_t>(y) * row + x * 3];
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    PutOnClipboard(CF_DIB, dib);
}

// A 1-bit DIB of one colour (white), 1/32 of its 32-bit picture's size.
void PutMonochromeDib(std::int32_t width, std::int32_t height)
{
    // One bit per pixel, with rows rounded up to 32 bits. A width of 2048 gives 64 groups of four
    // bytes, so 256 bytes a row and 512 KB for 2048 rows.
    const std::size_t row = static_cast<std::size_t>((width + 31) / 32) * 4;
    std::vector<std::uint8_t> dib(40 + 8 + row * height, 0);
    Put32(dib, 0, 40);
    Put32(dib, 4, width);
    Put32(dib, 8, height);
    dib[12] = 1;
    dib[14] = 1;
    std::memset(&dib[44], 0xFF, 4);
    PutOnClipboard(CF_DIB, dib);
}

// A layer record whose header announces a deformed source the block does not hold: the size reads
// fine, the object cannot be made.
void PutUnreadableLayerRecord(int width, int height)
{
    std::vector<std::uint8_t> record(LW::Clipboard::kHeaderSize + static_cast<std::size_t>(width) * height * 4, 0);
    Put32(record, 0, width);
    Put32(record, 4, height);
    // The announced source of 500 by 500 pixels would need 1,000,000 bytes at four bytes a pixel.
    // With the 12 by 8 size used below, the block holds 384 bytes after its header.
    Put32(record, 80, 1);
    Put32(record, 84, 500);
    Put32(record, 88, 500);
    PutOnClipboard(RegisterClipboardFormatA(LW::LayerClipboardFormatName), record);
}

int FramePanelCount(TMainForm& f)
{
    return f.FramePanel->GetFrameCount();
}

// Deletes the picture windows the commands opened.
void DeletePastedWindows(TMainForm& f)
{
    // Walks a copy of the frame list, since deleting a frame changes the panel's own list. The
    // messages are pumped afterwards so that whatever the closing windows posted is handled before
    // the test goes on.
    for (TPicFrame* frame : std::vector<TPicFrame*>(f.FramePanel->GetFrames()))
        delete frame;
    PumpMessages();
}

// Pixels lie row by row from the top left, each as one ARGB number. Coordinates are not checked,
// so they must lie inside the layer.
std::uint32_t PixelOf(const LW::Layer* layer, int x, int y)
{
    const PixMapARGB32* map = layer->GetPixMap();
    return map->GetBits()[static_cast<std::size_t>(y) * map->GetWidth() + x];
}

using PasteCommand = void (TMainForm::*)();
// The three paste commands with their counters. Tests call them through the member pointer, so
// each rule is checked on all three in the same way.
const struct {
    const char* name;
    PasteCommand command;
    const char* counter;
} kPasteCommands[] = {
    {"as object", &TMainForm::EditPaste1Execute, "EditPasteAsObject"},
    {"as picture", &TMainForm::PastePicItemClick, "EditPasteAsPic"},
    {"as object in a new picture", &TMainForm::PastePicObjItemClick, "EditPasteAsObjectInNewPicture"},
};

TEST_F(MainFormEditTest, APasteLandsAtTheSelectionsCornerKeptInsideAndMakesTheMoverCurrent)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(0, 0, 400, 300));
    LW::Picture* picture = frame->GetPicture();
    auto* object = new LW::Object(GPoint(0, 0), GSize(40, 30), picture);
    object->GetPixMap()->Fill(GColor(10, 200, 10, 255));
    ASSERT_TRUE(picture->AddLayer(object, true, 0, 0, -1));
    f.EditCopy1Execute();
    EXPECT_EQ(Counted("EditCopy"), 1);
    ASSERT_FALSE(f.LayerClipboard->IsEmpty());

    // The third case shows the paste being moved inward. At (180, 140) the 40 by 30 object would
    // reach 220 by 170 in a picture of 200 by 150, so it goes to 200 - 40 = 160 and 150 - 30 =
    // 120.
    const struct {
        const char* name;
        GRect selection; // empty: none
        GPoint at;
    } cases[] = {
        {"no selection", GRect(), GPoint(0, 0)},
        {"selection", GRect(50, 60, 90, 100), GPoint(50, 60)},
        {"selection near the corner", GRect(180, 140, 200, 150), GPoint(160, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selection.IsEmpty())
            ASSERT_TRUE(picture->ClearSelection());
        else
            ASSERT_TRUE(picture->SelectRectangle(0, c.selection, 0));
        // The paste before this one left the mover current. Setting another tool first makes the
        // check at the end of the pass meaningful.
        tools->SetCurrent(ToolRectSelection);
        // The count before the paste is also the index of the pasted layer, which goes on top of
        // those already there.
        const int layers = picture->GetLayerCount();
        f.EditPaste1Execute();
        ASSERT_EQ(picture->GetLayerCount(), layers + 1);
        const LW::Layer* pasted = picture->GetLayer(layers);
        EXPECT_EQ(pasted->GetPosition(), c.at);
        EXPECT_EQ(pasted->GetSize(), GSize(40, 30));
        EXPECT_EQ(PixelOf(pasted, 5, 5), 0xFF0AC80Au);
        EXPECT_EQ(tools->current->GetID(), ToolObjectMover);
    }
    EXPECT_EQ(Counted("EditPasteAsObject"), 3);
    EXPECT_EQ(FramePanelCount(f), 1) << "pasted into the open picture";

    f.CutItemClick();
    EXPECT_EQ(Counted("EditCut"), 1);
}

TEST_F(MainFormEditTest, PastingIntoNewPicturesGivesWhiteUntitledPicturesOfTheClipboardsSize)
{
    TMainForm& f = BuildShown();
    // The bytes are given as blue, green, red, so the expected pixel reads the other way round:
    // 0xFFC08040.
    PutColourDib(30, 20, 0x40, 0x80, 0xC0);
    for (std::size_t i = 0; i < std::size(kPasteCommands); ++i) {
        const auto& c = kPasteCommands[i];
        SCOPED_TRACE(c.name);
        // "As object" makes a new picture only while none is open.
        if (c.command == &TMainForm::EditPaste1Execute)
            DeletePastedWindows(f);
        // Also gives the expected number in the name. The windows stay open between passes, so the
        // three pictures are numbered 1, 2 and 3.
        const int windows = FramePanelCount(f);
        (f.*c.command)();
        ASSERT_EQ(FramePanelCount(f), windows + 1);
        LW::Picture* picture = f.GetActivePicture();
        ASSERT_NE(picture, nullptr);
        GString name = LoadGStr(50105);
        name += GString(windows + 1);
        EXPECT_EQ(picture->GetName(), name);
        EXPECT_EQ(picture->GetSize(), GSize(30, 20));
        const bool asObject = c.command != &TMainForm::PastePicItemClick;
        ASSERT_EQ(picture->GetLayerCount(), asObject ? 2 : 1);
        // Takes the top layer: layer 1 for the two object commands, and the background itself when
        // the image was pasted as a picture.
        EXPECT_EQ(PixelOf(picture->GetLayer(picture->GetLayerCount() - 1), 3, 3), 0xFFC08040u);
        EXPECT_TRUE(picture->IsModified()) << "closing asks about the pasted picture";
        if (asObject) {
            EXPECT_EQ(PixelOf(picture->GetBackground(), 3, 3), 0xFFFFFFFFu) << "white under the object";
            EXPECT_EQ(picture->GetLayer(1)->GetPosition(), GPoint(0, 0));
        }
        EXPECT_EQ(Counted(c.counter), 1);
    }
    DeletePastedWindows(f);
}

TEST_F(MainFormEditTest, AnEmptyClipboardMakesEveryPasteDoNothing)
{
    TMainForm& f = BuildShown();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    for (const auto& c : kPasteCommands) {
        SCOPED_TRACE(c.name);
        (f.*c.command)();
        EXPECT_EQ(FramePanelCount(f), 0);
        EXPECT_EQ(Counted(c.counter), 0);
    }
    // Nothing to paste is not treated as an error, so no box appears either.
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormEditTest, AClipboardImageTooLargeToHoldIsReportedAndEndsThePaste)
{
    TMainForm& f = BuildShown();
    // 512 KB on the clipboard for a 16 MB picture, while the memory service may give 8 MB more than
    // it has out: the picture cannot be held.
    PutMonochromeDib(2048, 2048);
    // The size can be read without making the picture. The commands therefore get as far as
    // creating it, and the failure comes from the memory and not from an unreadable clipboard.
    ASSERT_EQ(f.LayerClipboard->GetImageSize(), GSize(2048, 2048));
    MemSrv& memory = MemSrv::Get();
    // Lifts the limit even when an ASSERT ends the test early; otherwise it would stay on the
    // shared memory service for later tests.
    struct LimitLifted {
        ~LimitLifted() { MemSrv::Get().SetLimit(0); }
    } lifted;
    for (const auto& c : kPasteCommands) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        // Worked out again in each pass, because the memory in use may have changed. The picture
        // needs 2048 * 2048 * 4 bytes, which is 16 MB and twice the 8 MB still allowed.
        memory.SetLimit(memory.GetCurrentBytes() + (8u << 20));
        (f.*c.command)();
        // Lifted before the checks, so that they are not held to the limit themselves.
        memory.SetLimit(0);
        EXPECT_EQ(FramePanelCount(f), 0);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], LoadGStr(50381).c_str());
        EXPECT_EQ(Counted(c.counter), 0);
    }
    // Without the limit the same paste opens its window.
    f.PastePicItemClick();
    EXPECT_EQ(FramePanelCount(f), 1);
}

TEST_F(MainFormEditTest, APictureWhoseWindowCannotOpenIsDeleted)
{
    WriteSettings("[Form]\nInitMax=0\n");
    auto windowless = std::make_unique<WindowlessMainForm>(nullptr);
    // The reference is taken before the pointer moves into form. It keeps the derived type, which
    // is needed to read offered.
    WindowlessMainForm& f = *windowless;
    form = std::move(windowless);
    f.SetBounds(0, 0, 1280, 800);
    ASSERT_TRUE(f.AfterCreate());
    f.Show();
    PutColourDib(30, 20, 1, 2, 3);
    for (const auto& c : kPasteCommands) {
        SCOPED_TRACE(c.name);
        f.offered.clear();
        (f.*c.command)();
        ASSERT_EQ(f.offered.size(), 1u);
        // The registry no longer knows the id that was offered, so the command removed the picture
        // after its window failed to open.
        EXPECT_EQ(LW::PictureRegistry::Find(f.offered[0]), nullptr) << "deleted";
        EXPECT_EQ(Counted(c.counter), 0);
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormEditTest, AClipboardThatGivesNoObjectLeavesTheNewWindowWhite)
{
    TMainForm& f = BuildShown();
    PutUnreadableLayerRecord(12, 8);
    ASSERT_FALSE(f.LayerClipboard->IsEmpty());
    for (const auto& c : kPasteCommands) {
        SCOPED_TRACE(c.name);
        // Each command starts without a window. For the first one this matters most: with a
        // picture open it would paste there and make no new window.
        DeletePastedWindows(f);
        (f.*c.command)();
        ASSERT_EQ(FramePanelCount(f), 1);
        LW::Picture* picture = f.GetActivePicture();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetSize(), GSize(12, 8));
        // Just the white background, even for the two commands that should have added an object.
        // The counters stay at 0 too: opening the window is not enough to count as a paste.
        EXPECT_EQ(picture->GetLayerCount(), 1);
        EXPECT_EQ(PixelOf(picture->GetBackground(), 4, 4), 0xFFFFFFFFu);
        EXPECT_EQ(Counted(c.counter), 0);
    }
    DeletePastedWindows(f);
}

TEST_F(MainFormEditTest, SelectionCommandsChangeTheSelectionAndCount)
{
    TMainForm& f = BuildShown();
    f.SelectAllMIClick();
    EXPECT_EQ(Counted("SelAll"), 0) << "no picture window";

    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(50, 40)), GRect(0, 0, 300, 250));
    LW::Picture* picture = frame->GetPicture();
    // Selects the left ten columns. The commands then build on one another: inverting leaves
    // columns 10 to 50, clearing leaves empty bounds, and selecting all covers the full 50 by 40.
    ASSERT_TRUE(picture->SelectRectangle(0, GRect(0, 0, 10, 40), 0));
    const struct {
        const char* name;
        void (TMainForm::*command)();
        const char* counter;
        GRect bounds;
    } cases[] = {
        {"invert", &TMainForm::InvertMaskMIClick, "SelInvert", GRect(10, 0, 50, 40)},
        {"clear", &TMainForm::DelMaskMIClick, "SelClear", GRect(0, 0, 0, 0)},
        {"all", &TMainForm::SelectAllMIClick, "SelAll", GRect(0, 0, 50, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each command must add exactly one step to the picture's history, so the count is taken
        // again before each call.
        const int steps = picture->GetStepCount();
        (f.*c.command)();
        EXPECT_EQ(picture->GetStepCount(), steps + 1);
        EXPECT_EQ(GRect(picture->GetSelection()->GetSelectionBounds()), c.bounds);
        EXPECT_EQ(Counted(c.counter), 1);
    }
}

} // namespace
