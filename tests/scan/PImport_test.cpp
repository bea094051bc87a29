// The scanner client against a scripted manager: the protocol's states after each call sequence,
// and the transfer of images into new pictures, with sources that lie about their images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinMessageBox.h"
#include "tests/scan/ScanTestSupport.h"

using namespace twain;
using scantest::PixelRgb;
using scantest::ScriptedImage;
using scantest::ScriptedManager;
using scantest::TestHost;

namespace {

// The three levels of a session in the order they open. A brace list reads the same way: {true,
// true, true} is a scan waiting on an enabled source, {false, false, false} a client at rest.
struct Flags {
    bool manager;
    bool source;
    bool enabled;
};

void ExpectFlags(const PImport& client, Flags want)
{
    EXPECT_EQ(client.ManagerOpen(), want.manager);
    EXPECT_EQ(client.SourceOpen(), want.source);
    EXPECT_EQ(client.SourceEnabled(), want.enabled);
}

// Joins a client to a scripted manager through its entry, and to a host window that hands image
// messages back to that client. Tests that need several managers build local ones and point the
// host at them for the time being.
class ScanClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(host.window, nullptr);
        client = std::make_unique<PImport>();
        client->SetEntryForTesting(manager.MakeEntry());
        host.client = client.get();
        // Records the text and answers OK at once, so that no test waits for a user at a message
        // box.
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The client goes first, while the manager and the hook are still in place, because
        // deleting it closes whatever is still open through the manager's entry.
        client.reset();
        lwplatform::SetMessageBoxHook({});
    }
    // The mouse message is only a carrier: the client offers it to the source, and the scripted
    // manager answers with the event set here. While no source is open the manager is not asked,
    // and the event stays undelivered.
    void SendEvent(TW_UINT16 event)
    {
        manager.nextEvent = event;
        TMessage message{WM_MOUSEMOVE, 0, 0, 0};
        client->ProcessEvent(message);
    }

    TestHost host;
    // Declared before the client, so that it outlives the client even without TearDown.
    ScriptedManager manager;
    std::unique_ptr<PImport> client;
    std::vector<std::string> boxes;
};

// An image of width x length whose byte i of each row is (row * 16 + i) & 0xff.
ScriptedImage PatternImage(int width, int length, int bits, std::int16_t type, std::uint32_t preferred)
{
    ScriptedImage image;
    image.width = width;
    image.length = length;
    image.bitsPerPixel = static_cast<std::int16_t>(bits);
    image.pixelType = type;
    image.preferred = preferred;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 gives 4 whole
    // words, so a row takes 16 bytes, of which the last is padding.
    const std::size_t rowBytes = (static_cast<std::size_t>(bits) * width + 31) / 32 * 4;
    image.rows.resize(rowBytes * length);
    for (int y = 0; y < length; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            image.rows[y * rowBytes + i] = static_cast<std::uint8_t>(y * 16 + i);
    return image;
}

} // namespace

TEST_F(ScanClientTest, ApplicationIdentityIsThisProgram)
{
    const TW_IDENTITY& id = client->ApplicationIdentity();
    EXPECT_EQ(id.Version.MinorNum, 7);
    EXPECT_EQ(id.Version.Language, TWLG_USA);
    EXPECT_EQ(id.ProtocolMajor, 1);
    EXPECT_EQ(id.ProtocolMinor, 7);
    const TW_UINT32 groups = id.SupportedGroups; // a copy: the record is packed
    EXPECT_EQ(groups, DG_CONTROL | DG_IMAGE);
    EXPECT_STREQ(id.Manufacturer.text, "Oskiv");
    ExpectFlags(*client, {false, false, false});
}

TEST_F(ScanClientTest, SelectionLeavesTheManagerClosedAndTheNextScanOpensTheDefault)
{
    client->SelectSource();
    ExpectFlags(*client, {false, false, false});
    EXPECT_FALSE(manager.managerOpen);
    // The user's choice is remembered in the identity although the manager has been closed again.
    EXPECT_STREQ(client->SourceIdentity().ProductName.text, "test:1");

    // The scan asks the manager for its default: the product name is cleared before opening.
    EXPECT_TRUE(client->AcquireScan());
    ExpectFlags(*client, {true, true, true});
    EXPECT_EQ(manager.openedSource, "test:0");
    // Mode 1 means that a transfer is expected; only then does a ready event lead to one.
    EXPECT_EQ(client->AcquireMode(), 1);
}

// Cancelling takes the same way out as choosing: the manager, opened for the dialog, is closed
// afterwards.
TEST_F(ScanClientTest, CancelledSelectionKeepsTheSource)
{
    manager.userChoice = "";
    client->SelectSource();
    EXPECT_STREQ(client->SourceIdentity().ProductName.text, "");
    ExpectFlags(*client, {false, false, false});
}

// Each way a scan can fail to start: the flags fall back, the scan commands come back.
TEST_F(ScanClientTest, FailedStartsCloseEverythingAndGiveTheCommandsBack)
{
    struct Case {
        const char* name;
        void (*arrange)(ScriptedManager&);
    };
    // Each case fails one step later than the one before, so there is more to undo each time:
    // nothing is open in the first, while in the last both the manager and the source are.
    const Case cases[] = {
        {"manager will not open", [](ScriptedManager& m) { m.openDsmFails = true; }},
        {"source will not open", [](ScriptedManager& m) { m.openDsFails = true; }},
        {"memory transfer refused", [](ScriptedManager& m) { m.setCapFails = true; }},
        {"source will not enable", [](ScriptedManager& m) { m.enableFails = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager m;
        c.arrange(m);
        PImport local;
        local.SetEntryForTesting(m.MakeEntry());
        // Cleared for each case because the host is shared between them; the manager and the
        // client are new.
        host.closedCalls = 0;
        EXPECT_FALSE(local.AcquireScan());
        ExpectFlags(local, {false, false, false});
        EXPECT_FALSE(m.managerOpen);
        EXPECT_FALSE(m.sourceOpen);
        // At least one notice is asked for, not exactly one, since the scan commands only need to
        // come back.
        EXPECT_GE(host.closedCalls, 1);
        EXPECT_EQ(local.AcquireMode(), 0);
    }
}

TEST_F(ScanClientTest, MissingManagerShowsTheBoxLoadsNothingAndGivesTheCommandsBack)
{
    // No scripted entry, and the manager beside the tests switched absent.
    lwplatform::SetSystemLibraryAbsent("TWAIN_32.DLL", true);
    // Without SetEntryForTesting this client has to load the library itself, which is the path
    // under test.
    PImport real;
    real.SelectSource();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error in Open, LoadLibrary, or GetProcAddress.\nTwain DLL may not exist.");
    EXPECT_FALSE(real.ManagerLoaded());
    ExpectFlags(real, {false, false, false});

    host.closedCalls = 0;
    // A failed load is not remembered as final: the scan tries again and shows a second box. It
    // also gives the commands back once.
    EXPECT_FALSE(real.AcquireScan());
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(host.closedCalls, 1);
    ExpectFlags(real, {false, false, false});
    lwplatform::SetSystemLibraryAbsent("TWAIN_32.DLL", false);
}

// The image is queued so that the empty message list at the end proves that the event was ignored,
// not that there was nothing to transfer. The source stays enabled as well, since an ignored event
// must not end the session.
TEST_F(ScanClientTest, TransferReadyWithoutAnAcquisitionIsIgnored)
{
    manager.images.push_back(PatternImage(4, 2, 24, TWPT_RGB, 64));
    ASSERT_TRUE(client->AcquireScan());
    EXPECT_EQ(client->AcquireMode(), 1);
    // A second scan command on the enabled source leaves the mode at 0.
    ASSERT_TRUE(client->AcquireScan());
    EXPECT_EQ(client->AcquireMode(), 0);
    SendEvent(MSG_XFERREADY);
    EXPECT_TRUE(host.imageMessages.empty());
    ExpectFlags(*client, {true, true, true});
}

TEST_F(ScanClientTest, CloseRequestDisablesClosesAndGivesTheCommandsBack)
{
    ASSERT_TRUE(client->AcquireScan());
    // AcquireScan may have notified the host already; from here on only the close request is
    // counted.
    host.closedCalls = 0;
    SendEvent(MSG_CLOSEDSREQ);
    ExpectFlags(*client, {false, false, false});
    EXPECT_FALSE(manager.managerOpen);
    EXPECT_EQ(host.closedCalls, 1);
    // The last user interface record seen by the manager belongs to the disable call, which passes
    // the don't-care value where enabling passes a show flag.
    EXPECT_EQ(manager.showUiSeen.back(), TWON_DONTCARE8);
}

TEST_F(ScanClientTest, DeletingWithAnEnabledSourceClosesEverything)
{
    ASSERT_TRUE(client->AcquireScan());
    // The destructor has to walk back through all three levels: disable, close the source, close
    // the manager. The scripted manager keeps its own state, so it can be asked after the client
    // is gone.
    client.reset();
    EXPECT_FALSE(manager.enabled);
    EXPECT_FALSE(manager.sourceOpen);
    EXPECT_FALSE(manager.managerOpen);
}

TEST_F(ScanClientTest, MessagesGoToTheSourceOnlyWhileOpen)
{
    // Even an event that would start a transfer has no effect here, because the client makes no
    // call at all before a source is open.
    SendEvent(MSG_XFERREADY);
    EXPECT_TRUE(manager.calls.empty());
    ASSERT_TRUE(client->AcquireScan());
    SendEvent(MSG_NULL);
    // An event of MSG_NULL changes nothing in the client, so the last call recorded is still the
    // one that offered the window message to the source.
    EXPECT_EQ(manager.calls.back(), "1/2/1537");
}

// ---- The transfer ----

TEST_F(ScanClientTest, ThreePendingScansOpenThreeNumberedPicturesAndCloseTheSource)
{
    for (int i = 0; i < 3; ++i)
        manager.images.push_back(PatternImage(5, 3, 24, TWPT_RGB, 16));
    ASSERT_TRUE(client->AcquireScan());
    host.closedCalls = 0;
    // One ready event is enough for all three images: the client keeps transferring while the
    // source reports more pending, and closes the session after the last.
    SendEvent(MSG_XFERREADY);
    ASSERT_EQ(host.pictures.size(), 3u);
    EXPECT_EQ(std::string(host.pictures[0]->GetFileName().c_str()), "Naamloos4");
    EXPECT_EQ(std::string(host.pictures[1]->GetFileName().c_str()), "Naamloos5");
    EXPECT_EQ(std::string(host.pictures[2]->GetFileName().c_str()), "Naamloos6");
    EXPECT_EQ(host.counted, (std::vector<std::string>{"ScannedImages", "ScannedImages", "ScannedImages"}));
    // A picture fresh from the scanner counts as unmodified, although its pixels were just filled
    // in.
    EXPECT_FALSE(host.pictures[0]->IsModified());
    ExpectFlags(*client, {false, false, false});
    EXPECT_FALSE(manager.managerOpen);
    EXPECT_EQ(host.closedCalls, 1);
    EXPECT_EQ(client->AcquireMode(), 0);
}

// The colour of each kind of scan: upright, in true colours.
TEST_F(ScanClientTest, PicturesShowTheScanUprightInTrueColours)
{
    struct Case {
        const char* name;
        ScriptedImage image;
        std::uint32_t topLeft;
        std::uint32_t topRight;
        std::uint32_t bottomRight;
    };
    ScriptedImage rgb = PatternImage(2, 2, 24, TWPT_RGB, 64);
    // Each row is two pixels of red, green and blue followed by two bytes of padding. A DIB stores
    // blue first and its bottom row first, so both orders must be turned round: the first three
    // bytes have to show as 0x102030 at the top left, not as 0x302010 or on the lower row.
    rgb.rows = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0, 0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0, 0, 0};
    // A source that says it is done after the first row: the rows no strip wrote are black (rows
    // long enough that the second lies beyond the header and table allowance of the block).
    ScriptedImage rgbEndedEarly = PatternImage(400, 2, 24, TWPT_RGB, 4096);
    // 400 pixels of 3 bytes make exactly one row of 1200 bytes, with no padding. The pattern
    // starts 0, 1, 2, so the top left pixel is 0x000102, and the second row never arrives.
    rgbEndedEarly.rows.resize(1200);
    ScriptedImage grey = PatternImage(2, 2, 8, TWPT_GRAY, 64);
    grey.rows = {0x11, 0x22, 0, 0, 0x33, 0x44, 0, 0};
    ScriptedImage bwChocolate = PatternImage(2, 2, 1, TWPT_BW, 64);
    // The leftmost pixel is the highest bit: 0x40 is 0 then 1, and 0x80 is 1 then 0. With
    // chocolate a 0 is black, so the top row is black, white and the bottom right pixel is black;
    // vanilla turns all of them round.
    bwChocolate.rows = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
    bwChocolate.flavor = TWPF_CHOCOLATE;
    ScriptedImage bwVanilla = bwChocolate;
    bwVanilla.flavor = TWPF_VANILLA;
    ScriptedImage bwNoFlavor = bwChocolate;
    // Makes the flavour query fail; the client then falls back to the chocolate reading, as the
    // expected colours show.
    bwNoFlavor.flavor = -1;
    ScriptedImage palette = PatternImage(2, 2, 8, TWPT_PALETTE, 64);
    // Indices into the two colours below, 0 for red and 1 for blue: the top row is red, blue and
    // the bottom row blue, red.
    palette.rows = {0, 1, 0, 0, 1, 0, 0, 0};
    palette.paletteRgb = {0xff, 0x00, 0x00, 0x00, 0x00, 0xff};
    palette.paletteCount = 2;
    ScriptedImage palette300 = palette;
    // The indices stay 0 and 1, so with the grey ramp they show as 0x000000 and 0x010101 in place
    // of red and blue.
    palette300.paletteCount = 300;
    ScriptedImage palette0 = palette;
    palette0.paletteCount = 0;
    const Case cases[] = {
        {"rgb", rgb, 0x102030, 0x405060, 0xa0b0c0},
        {"rgb ended after its first row", rgbEndedEarly, 0x000102, 0x030405, 0x000000},
        {"grey", grey, 0x111111, 0x222222, 0x444444},
        {"bw chocolate", bwChocolate, 0x000000, 0xffffff, 0x000000},
        {"bw vanilla", bwVanilla, 0xffffff, 0x000000, 0xffffff},
        {"bw failed flavour", bwNoFlavor, 0x000000, 0xffffff, 0x000000},
        {"colour palette", palette, 0xff0000, 0x0000ff, 0xff0000},
        // A count outside 1..256 gives the grey ramp.
        {"palette of 300", palette300, 0x000000, 0x010101, 0x000000},
        {"palette of 0", palette0, 0x000000, 0x010101, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager m;
        m.images.push_back(c.image);
        PImport local;
        local.SetEntryForTesting(m.MakeEntry());
        // The finished image comes back through the host's window, so the host must point at this
        // case's client before the event is sent. It is pointed back at the fixture's client
        // before the local one goes out of scope.
        host.client = &local;
        host.pictures.clear();
        ASSERT_TRUE(local.AcquireScan());
        m.nextEvent = MSG_XFERREADY;
        TMessage message{WM_MOUSEMOVE, 0, 0, 0};
        local.ProcessEvent(message);
        ASSERT_EQ(host.pictures.size(), 1u);
        EXPECT_EQ(PixelRgb(*host.pictures[0], 0, 0), c.topLeft);
        EXPECT_EQ(PixelRgb(*host.pictures[0], 1, 0), c.topRight);
        EXPECT_EQ(PixelRgb(*host.pictures[0], 1, 1), c.bottomRight);
        host.client = client.get();
    }
}

// Images the client refuses or that fail on the way: the window gets 0, no picture opens, the
// source's transfer ends and the scan commands come back.
TEST_F(ScanClientTest, FailedImagesOpenNothingAndEndTheSession)
{
    struct Case {
        const char* name;
        ScriptedImage image;
        bool messageSent;
    };
    // 40 rows of 12 bytes are 480 bytes, far more than one strip of 16, and the source reports a
    // cancel where a finished image would report done.
    ScriptedImage cancelled = PatternImage(4, 40, 24, TWPT_RGB, 16);
    cancelled.endCode = TWRC_CANCEL;
    ScriptedImage oversized = PatternImage(4, 4, 24, TWPT_RGB, 16);
    // The source claims more bytes than the strip it was given can hold, so the client has to
    // check the reported count before it relies on it.
    oversized.overReport = 1000;
    ScriptedImage wideStrips = PatternImage(4, 4, 24, TWPT_RGB, 16);
    // Offered 16 bytes, the source writes all 48 at once (the block has room for them; the
    // client must still refuse the strip, since a larger image would not).
    wideStrips.stripBytes = 48;
    ScriptedImage unknownLength = PatternImage(4, 4, 24, TWPT_RGB, 16);
    // The bad sizes here and below are set after PatternImage has built a sound 4 by 4 image.
    // Passed in as arguments, they would size the rows buffer: a length of -1 becomes an enormous
    // unsigned count.
    unknownLength.length = -1;
    ScriptedImage zeroWidth = PatternImage(4, 4, 24, TWPT_RGB, 16);
    zeroWidth.width = 0;
    ScriptedImage huge = PatternImage(4, 4, 24, TWPT_RGB, 16);
    // A row would take about 6.4e9 bytes and the whole image about 1.4e19, more than a signed
    // 64-bit number holds. The refusal must therefore not depend on a narrow product that has
    // already wrapped.
    huge.width = 0x7fffffff;
    huge.length = 0x7fffffff;
    ScriptedImage oddBits = PatternImage(4, 4, 24, TWPT_RGB, 16);
    oddBits.bitsPerPixel = -8;
    ScriptedImage secondSetup = PatternImage(4, 4, 24, TWPT_RGB, 16);
    secondSetup.secondSetupFails = true;
    ScriptedImage endless = PatternImage(4, 4, 24, TWPT_RGB, 16);
    // The source never reports the end, so the client has to stop by its own count of what the
    // image can hold; otherwise ProcessEvent would not return.
    endless.neverDone = true;
    const Case cases[] = {
        {"cancel", cancelled, true},           {"bytes beyond the strip", oversized, true},
        {"strips wider than offered", wideStrips, true}, {"unknown length", unknownLength, true},
        {"zero width", zeroWidth, true},       {"over the pixel cap", huge, true},
        {"negative bit count", oddBits, true}, {"second buffer query fails", secondSetup, true},
        {"never done", endless, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager m;
        m.images.push_back(c.image);
        PImport local;
        local.SetEntryForTesting(m.MakeEntry());
        host.client = &local;
        host.pictures.clear();
        host.imageMessages.clear();
        host.counted.clear();
        // Starting must succeed in every case: the faults lie in the images and show only once the
        // transfer begins.
        ASSERT_TRUE(local.AcquireScan());
        host.closedCalls = 0;
        m.nextEvent = MSG_XFERREADY;
        TMessage message{WM_MOUSEMOVE, 0, 0, 0};
        local.ProcessEvent(message);
        EXPECT_TRUE(host.pictures.empty());
        EXPECT_TRUE(host.counted.empty());
        // Exactly one message with a zero handle: the window learns that the image failed, and
        // there is no block for it to free.
        ASSERT_EQ(host.imageMessages.size(), 1u);
        EXPECT_EQ(host.imageMessages[0], 0u);
        ExpectFlags(local, {false, false, false});
        EXPECT_EQ(host.closedCalls, 1);
        host.client = client.get();
    }
}

// Here the failure comes before there is an image to speak of. Unlike the failures above, the
// window gets no message at all, and the client resets the pending transfers once instead of
// ending one.
TEST_F(ScanClientTest, FailedImageInformationResetsTheTransfersAndEndsTheSession)
{
    ScriptedImage image = PatternImage(4, 4, 24, TWPT_RGB, 16);
    image.imageInfoFails = true;
    manager.images.push_back(image);
    ASSERT_TRUE(client->AcquireScan());
    host.closedCalls = 0;
    SendEvent(MSG_XFERREADY);
    EXPECT_EQ(manager.resets, 1);
    EXPECT_TRUE(host.imageMessages.empty());
    ExpectFlags(*client, {false, false, false});
    EXPECT_EQ(host.closedCalls, 1);
}

// With a preferred size of 0 the strips would carry nothing. One row is used instead: 3 pixels of
// 24 bits pad to 12 bytes, so the five rows can still arrive.
TEST_F(ScanClientTest, PreferredSizeOfZeroCountsAsOneRow)
{
    manager.images.push_back(PatternImage(3, 5, 24, TWPT_RGB, 0));
    ASSERT_TRUE(client->AcquireScan());
    SendEvent(MSG_XFERREADY);
    ASSERT_EQ(host.pictures.size(), 1u);
    EXPECT_EQ(host.pictures[0]->GetBackground()->GetPixMap()->GetSize(), GSize(3, 5));
}

TEST_F(ScanClientTest, NoWindowDeletesThePictureAndCountsNothing)
{
    // The host refuses to show the picture. The transfer itself succeeds, hence the one image
    // message, but the picture is not kept and the scan is not counted.
    host.acceptWindows = false;
    manager.images.push_back(PatternImage(3, 5, 24, TWPT_RGB, 16));
    ASSERT_TRUE(client->AcquireScan());
    SendEvent(MSG_XFERREADY);
    EXPECT_TRUE(host.pictures.empty());
    EXPECT_TRUE(host.counted.empty());
    EXPECT_EQ(host.imageMessages.size(), 1u);
}

TEST(ScanDibLayout, SizesKeepOneSpareBufferAndRefuseWhatCannotBeShown)
{
    struct Case {
        std::int64_t width;
        std::int64_t length;
        int bits;
        std::uint32_t preferred;
        std::uint64_t rowBytes;
        std::uint64_t bitsSize;
    };
    // The expected size is (total / preferred + 1) * preferred, with whole division. For 4 x 4 at
    // 24 bits the total is 4 * 12 = 48, and 48 / 16 + 1 = 4 buffers give 64. For 9 x 2 at 1 bit a
    // row is 4 bytes, the total 8 and the buffer one row, so 3 * 4 = 12. A refused image gives 0
    // for both sizes.
    const Case cases[] = {
        {4, 4, 24, 16, 12, 64},      // 48 bytes: an exact multiple still gets one spare buffer
        {5, 3, 24, 16, 16, 64},      // 48 bytes
        {5, 3, 24, 100, 16, 100},    // 48 bytes in one buffer and its spare room
        {9, 2, 1, 0, 4, 12},         // preferred 0 counts as one row
        {3, 1, 8, 7, 4, 7},          // 4 bytes: one preferred buffer
        {0, 4, 24, 16, 0, 0},        // refused
        {4, -1, 24, 16, 0, 0},       // unknown length refused
        {4, 4, 16, 16, 0, 0},        // a bit count the receiver does not show
        {1 << 30, 1 << 30, 24, 16, 0, 0},
    };
    for (const Case& c : cases) {
        // Needs no client or manager: the layout follows from the four numbers alone.
        const PImport::DibLayout layout = PImport::ComputeDibLayout(c.width, c.length, c.bits, c.preferred);
        EXPECT_EQ(layout.rowBytes, c.rowBytes) << c.width << "x" << c.length;
        EXPECT_EQ(layout.bitsSize, c.bitsSize) << c.width << "x" << c.length;
    }
}

// A block handed to the receiver that does not hold what its header claims opens nothing and is
// freed; a sound block opens a picture.
TEST_F(ScanClientTest, ReceiverChecksTheBlockAgainstItsSize)
{
    auto makeBlock = [](std::int32_t width, std::int32_t height, WORD bits, DWORD colors, std::size_t size) {
        // GHND zeroes the block, so the header fields not set below, and all the pixels, are 0.
        HGLOBAL block = GlobalAlloc(GHND, size);
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
        // The short block has no room for the header fields, and writing them would run past its
        // end.
        if (size >= sizeof(BITMAPINFOHEADER)) {
            header->biSize = 40;
            header->biWidth = width;
            header->biHeight = height;
            header->biPlanes = 1;
            header->biBitCount = bits;
            header->biClrUsed = colors;
        }
        GlobalUnlock(block);
        return block;
    };
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        WORD bits;
        DWORD colors;
        std::size_t size;
        bool opens;
    };
    // The sizes are header + colour table + rows. Three pixels pad to 12 bytes a row at 24 bits
    // and to 4 at 8 bits, and 256 colours take 1024 bytes. The sound grey block is thus 40 + 1024
    // + 8 = 1072. A block one byte short must already be refused, while the one with 257 colours
    // has all its bytes and fails on the count alone.
    const Case cases[] = {
        {"sound rgb", 3, 2, 24, 0, 40 + 12 * 2, true},
        {"sound grey", 3, 2, 8, 256, 40 + 1024 + 8, true},
        {"short header", 3, 2, 24, 0, 20, false},
        {"bits cut short", 3, 2, 24, 0, 40 + 12 * 2 - 1, false},
        {"table cut short", 3, 2, 8, 256, 40 + 1000, false},
        {"too many colours", 3, 2, 8, 257, 40 + 4 * 257 + 8, false},
        {"negative height", 3, -2, 24, 0, 40 + 24, false},
        {"zero width", 0, 2, 24, 0, 40 + 24, false},
        {"16 bits", 3, 2, 16, 0, 40 + 16, false},
        {"huge", 0x7fffffff, 0x7fffffff, 24, 0, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.pictures.clear();
        TMessage message{LW::kScannerImageMessage,
                         reinterpret_cast<WPARAM>(makeBlock(c.width, c.height, c.bits, c.colors, c.size)), 0, 0};
        // The receiver takes the block over whatever it finds in it, so the test does not free it.
        client->OnImageReceived(message);
        EXPECT_EQ(host.pictures.size(), c.opens ? 1u : 0u);
    }
    // A zero handle is what a failed transfer sends, so the receiver has to take it without a
    // block to look at.
    TMessage none{LW::kScannerImageMessage, 0, 0, 0};
    client->OnImageReceived(none);
    EXPECT_TRUE(host.pictures.size() <= 1u);
}

TEST_F(ScanClientTest, ClosingASourceThatIsNotOpenIsASequenceError)
{
    // A close out of order is reported by the return value and a line on the console, without a
    // message box.
    EXPECT_FALSE(client->CloseSource());
    EXPECT_EQ(host.console, (std::vector<std::string>{"Cannot Close Source, Source Not Open, Sequence Error"}));

    // A source that will not disable stays open on a close request; the next one closes it.
    manager.disableFails = true;
    ASSERT_TRUE(client->AcquireScan());
    // The client must not go on to close the source or the manager when the disable is refused, or
    // its flags would no longer match the source. All three stay up, which is what lets the second
    // request start again from the disable.
    SendEvent(MSG_CLOSEDSREQ);
    ExpectFlags(*client, {true, true, true});
    manager.disableFails = false;
    SendEvent(MSG_CLOSEDSREQ);
    ExpectFlags(*client, {false, false, false});
}
