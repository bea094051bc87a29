// Dragging an object out of a picture window with the object tool: a real OLE drag, driven by
// injected input, from one window to drop targets in another that accept the layer record or
// only the bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>

#include "document/Clipboard.h"
#include "document/Layer.h"
#include "libs/GCL/GDropTarget.h"
#include "platform/com/Ole.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"
#include "tests/tools/ObjectToolTestSupport.h"
#include "tools/DeformationToolMode.h"
#include "tools/DropSourceHandlers.h"

namespace {

// Runs whole drags synchronously in one thread: the fixture makes a source and a target window, a
// test presses in the object tool and calls its MouseLeaveClient, and the drag is finished when
// that call returns. Since nobody can act meanwhile, the pointer moves and the release are queued
// beforehand as steps that an idle hook plays one by one. Receivers on the target keep the
// delivered bytes, which are compared with what the clipboard writer produces for the same object.
// The last tests count global memory blocks to pin down who frees them.
LRESULT CALLBACK DragOutPlainProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return DefWindowProcA(window, message, w, l);
}

// Keeps what a drop of its format delivered.
class DragOutReceiver final : public GDropTargetTypeHandler {
public:
    explicit DragOutReceiver(GClipboardFormat format) : format(format) {}
    GClipboardFormat GetFormat() override { return format; }
    // Copies the bytes, so the test can compare them after the drag has ended. A receiver whose
    // list is still empty was not given the drop.
    void Drop(const void* data, SIZE_T size, const POINTL&) override
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        received.assign(bytes, bytes + size);
    }
    GClipboardFormat format;
    std::vector<unsigned char> received;
};

// Takes ownership of the block: it is copied, then freed, so a caller must not use the handle
// again and block counts return to their earlier value. A null block gives an empty list.
std::vector<unsigned char> DragOutBytes(HGLOBAL block)
{
    std::vector<unsigned char> bytes;
    if (!block)
        return bytes;
    const auto* p = static_cast<const unsigned char*>(GlobalLock(block));
    bytes.assign(p, p + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

// Two windows of 200 x 200 stand at x = 0 and x = 300, so x = 120 is over the source, 350 and 360
// are over the target, and 200 to 299 belongs to neither.
class LayerDragOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DragOutPlainProc;
        wc.lpszClassName = "DragOutTestWindow";
        RegisterClassA(&wc);
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        source = MakeWindow(0, 0);
        target = MakeWindow(300, 0);
        // The frame needs its picture before the tool is activated on it.
        frame.picture = picture.get();
        host.frame = &frame;
        tool.Activate(&frame);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it goes first. The drop target follows while its
        // window and OLE still exist.
        lwplatform::test::SetModalIdleHook({});
        dropTarget.reset();
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseRealClock();
        OleUninitialize();
    }
    static HWND MakeWindow(int x, int y)
    {
        return CreateWindowExA(0, "DragOutTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
    }
    // The user presses in the source window at (70, 55) and, once the drag runs, moves over the
    // target window and lets go there.
    void ScriptDropOnTarget()
    {
        // The button has to be down in the input state as well as in the tool, because the drag
        // ends on the injected release. Pumping clears the press message out of the queue before
        // the drag starts.
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 70, 55);
        lwtest::Pump();
        steps = {
            [] { lwplatform::InjectMouseMove(120, 60); },
            [] { lwplatform::InjectMouseMove(350, 60); },
            [] { lwplatform::InjectMouseMove(360, 70); },
            [] { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 360, 70); },
        };
        // Each idle call plays one step and answers true; with no steps left it answers false. The
        // step is taken off the queue before it runs, so a nested idle call would get the next one
        // and not repeat it.
        lwplatform::test::SetModalIdleHook([this] {
            if (steps.empty())
                return false;
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
            return true;
        });
    }
    // Call this before the drag starts. The receivers remain the test's own objects and are passed
    // by address, in the order listed.
    void RegisterTarget(std::initializer_list<DragOutReceiver*> handlers)
    {
        dropTarget = std::make_unique<GDropTarget>();
        for (DragOutReceiver* h : handlers)
            dropTarget->AddHandler(h);
        ASSERT_TRUE(dropTarget->Register(target));
    }

    // Must stay declared before picture: PictureWithObject fills it while picture is being
    // initialized, and a later declaration would set it back to null.
    LW::Object* object = nullptr;
    std::unique_ptr<LW::Picture> picture = PictureWithObject(&object);
    ObjToolFrame frame;
    ObjToolHost host;
    DeformationToolMode tool;
    HWND source = nullptr;
    HWND target = nullptr;
    std::unique_ptr<GDropTarget> dropTarget;
    std::deque<std::function<void()>> steps;
};

} // namespace

TEST_F(LayerDragOutTest, AnotherWindowTakesTheLayerWithItsDeformationAndTheObjectGoesBack)
{
    DragOutReceiver layer(GCF_LAYER);
    DragOutReceiver dib(GCF_DIB);
    RegisterTarget({&layer, &dib});
    // A turned object, so the record carries a deformation.
    tool.Rotate90Right();
    // Taken after the rotation, so the comparisons at the end measure the drag alone.
    const DeformQuad turned = object->GetDeformation();
    const GPoint position = object->GetPosition();
    const int steps0 = picture->GetStepCount();

    std::vector<unsigned char> expectedLayer;
    std::vector<unsigned char> expectedDib;
    std::vector<GClipboardFormat> offered;
    // The expected bytes are written at the moment the drag begins, from the object as it is then.
    // The handlers are also listed here, since the frame's list is empty again afterwards.
    frame.onDrag = [&](ObjToolFrame& f) {
        for (GDropSourceTypeHandler* h : f.source.Handlers())
            offered.push_back(h->GetFormat());
        expectedLayer = DragOutBytes(LW::Clipboard::WriteLayer(picture.get()));
        expectedDib = DragOutBytes(LW::Clipboard::WriteDib(*object));
    };
    ScriptDropOnTarget();
    const GPoint inside(70, 55);
    tool.MouseDown(&frame, inside, inside, 8, ToolButtonLeft);
    // Shifts the pointer by (10, 5) before it leaves, so the position check at the end covers a
    // press that had already moved.
    tool.MouseMove(&frame, GPoint(80, 60), GPoint(80, 60), 8);
    tool.MouseLeaveClient(&frame);

    EXPECT_EQ(frame.drags, 1);
    EXPECT_EQ(offered, (std::vector<GClipboardFormat>{GCF_LAYER, GCF_DIB}));
    // The first handler that matches takes the drop: the layer record, as the clipboard writes it.
    ASSERT_FALSE(layer.received.empty());
    EXPECT_TRUE(dib.received.empty());
    EXPECT_EQ(layer.received, expectedLayer);
    LW::Picture other(GSize(300, 300));
    std::unique_ptr<LW::Object> taken(LW::Clipboard::ReadLayer(&other, layer.received.data(), layer.received.size()));
    ASSERT_TRUE(taken);
    // Corners are compared relative to corner 0, so only the shape counts and not where the object
    // lands in the other picture.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(taken->GetDeformation().GetCorner(i).x - taken->GetDeformation().GetCorner(0).x,
                    turned.GetCorner(i).x - turned.GetCorner(0).x, 1e-9);
        EXPECT_NEAR(taken->GetDeformation().GetCorner(i).y - taken->GetDeformation().GetCorner(0).y,
                    turned.GetCorner(i).y - turned.GetCorner(0).y, 1e-9);
    }
    // Back where it was before the press; the press ended, nothing recorded.
    EXPECT_EQ(object->GetPosition(), position);
    EXPECT_FALSE(tool.IsPressed());
    EXPECT_EQ(picture->GetStepCount(), steps0);
    EXPECT_TRUE(tool.GetDeformationFrame()->IsVisible());
    EXPECT_EQ(host.calls.back(), "picture name");
    EXPECT_TRUE(frame.source.Handlers().empty());
    (void)expectedDib;
}

TEST_F(LayerDragOutTest, ATargetKnowingOnlyBitmapsTakesTheDib)
{
    DragOutReceiver dib(GCF_DIB);
    RegisterTarget({&dib});
    std::vector<unsigned char> expectedDib;
    frame.onDrag = [&](ObjToolFrame&) { expectedDib = DragOutBytes(LW::Clipboard::WriteDib(*object)); };
    ScriptDropOnTarget();
    tool.MouseDown(&frame, GPoint(70, 55), GPoint(70, 55), 8, ToolButtonLeft);
    // The pointer leaves straight after the press, with no move between.
    tool.MouseLeaveClient(&frame);
    ASSERT_FALSE(dib.received.empty());
    EXPECT_EQ(dib.received, expectedDib);
    // The picture window's bitmap handler names the format by its byte read unsigned.
    EXPECT_EQ(static_cast<unsigned char>(GCF_DIB), 253);
}

TEST_F(LayerDragOutTest, LeavingWithoutADragAllocatesNothing)
{
    // Counted before the first press, so a copy made and kept in any of the three cases would
    // show.
    const int blocks = lwplatform::GlobalBlockCount();
    // A corner press (a deform drag), the pointer not pressed, and no object: no drag, no copy.
    tool.MouseDown(&frame, GPoint(90, 70), GPoint(90, 70), 8, ToolButtonLeft);
    tool.MouseLeaveClient(&frame);
    tool.MouseUp(&frame, GPoint(90, 70), GPoint(90, 70), 0, ToolButtonLeft);
    tool.MouseLeaveClient(&frame);
    // The active index is changed directly on the picture, so the tool is told through
    // PictureChanged before the next press.
    picture->SetActiveIndex(0);
    tool.PictureChanged(&frame);
    tool.MouseDown(&frame, GPoint(5, 5), GPoint(5, 5), 8, ToolButtonLeft);
    tool.MouseLeaveClient(&frame);
    EXPECT_EQ(frame.drags, 0);
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks);
}

TEST(DropSourceHandlers, BlocksAreTheClipboardsAndAnUnfetchedBlockIsFreed)
{
    auto picture = PictureWithObject();
    const int blocks = lwplatform::GlobalBlockCount();
    {
        // Each flag starts at the opposite of the expected result, so the constructor has to set
        // it.
        bool ok = false;
        DropSourceLWLayer1Handler layer(picture.get(), ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(layer.GetFormat(), GCF_LAYER);
        bool dibOk = false;
        DropSourceDIBHandler dib(picture->GetActiveObject(), dibOk);
        EXPECT_TRUE(dibOk);
        EXPECT_EQ(dib.GetFormat(), GCF_DIB);
        // Each constructor has already made its block, before anyone asks for the data.
        EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks + 2);
        // Fetched, the block is the caller's.
        EXPECT_EQ(DragOutBytes(dib.GetData()), DragOutBytes(LW::Clipboard::WriteDib(*picture->GetActiveObject())));
    }
    // Of the two blocks, DragOutBytes freed the fetched one and the layer handler's destructor
    // freed the other.
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks);
    bool ok = true;
    DropSourceDIBHandler none(nullptr, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(none.GetData(), nullptr);
}
