// The picture window's context menu (object entries, enabling by session, the commands), the
// rename dialog, the view menu, the foreground switch, drops of layer records and bitmaps through
// the window system's drag and drop, and screenshots of picture windows.
#include "tests/app/PicFrameTestSupport.h"

#include "document/DVDLayoutPicture.h"
#include "document/Object.h"
#include "libs/GCL/GClipboardFormat.h"
#include "kit/GcButton.h"
#include "kit/TEditDlg.h"
#include "platform/com/Ole.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinModal.h"

#include <QImage>

#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>

namespace {

// Puts an opaque green object on top of the picture's layers: the index -1 appends it, so an
// object added later lies above an earlier one. The returned pointer is for looking at the object;
// the tests leave deleting it to the picture.
LW::Object* AddObject(LW::Picture& picture, const GRect& r, const char* name)
{
    auto* obj = new LW::Object(GPoint(r.left, r.top), r.Size(), &picture);
    PixMapARGB32& map = *obj->GetPixMap();
    std::fill(map.GetBits(), map.GetBits() + static_cast<std::size_t>(map.GetWidth()) * map.GetHeight(), 0xFF20A040u);
    obj->SetName(GString(name));
    EXPECT_TRUE(picture.InsertLayer(obj, -1));
    return obj;
}

// Answers every popup with a choice made from its entries and keeps what it was shown.
class PopupAnswer {
public:
    explicit PopupAnswer(std::function<UINT(const lwplatform::PopupMenuRequest&)> choose = {})
        : m_previous(lwplatform::SetPopupMenuHook([this, choose](const lwplatform::PopupMenuRequest& r) {
              // The hook captures this, so the object has to stay where it was built while the
              // hook is installed. The request is stored before the choice is made, which lets a
              // test inspect a popup that was answered with nothing.
              shown.push_back(r);
              // Without a chooser the answer is 0, the value for a menu closed without a choice.
              return choose ? choose(r) : 0u;
          }))
    {
    }
    // Puts the earlier hook back, so a PopupAnswer in an inner block stops answering where the
    // block ends. Nested ones must go in reverse order of creation.
    ~PopupAnswer() { lwplatform::SetPopupMenuHook(m_previous); }
    // The texts of the n-th popup, counted from 0, with "-" for a separator. Asking for a popup
    // that was not shown throws from at() and fails the test.
    std::vector<std::string> Texts(std::size_t n = 0) const
    {
        std::vector<std::string> texts;
        for (const auto& e : shown.at(n).entries)
            texts.push_back((e.type & MFT_SEPARATOR) ? std::string("-") : e.text);
        return texts;
    }
    // Declared before m_previous, so it is already constructed when the initialiser of m_previous
    // installs the hook that writes to it.
    std::vector<lwplatform::PopupMenuRequest> shown;

private:
    lwplatform::PopupMenuHandler m_previous;
};

// Searches depth first: an entry comes before its own submenu, and that submenu before the next
// entry. The result points into the given vector and is valid as long as that is unchanged. It is
// null when the text is absent, so a chooser that takes the id directly relies on the entry being
// in the menu.
const lwplatform::PopupMenuEntry* Find(const std::vector<lwplatform::PopupMenuEntry>& entries, const std::string& text)
{
    for (const auto& e : entries) {
        if (e.text == text)
            return &e;
        if (const auto* sub = Find(e.subEntries, text))
            return sub;
    }
    return nullptr;
}

class PicFrameMenuTest : public PicFrameTest {};

TEST_F(PicFrameMenuTest, ObjectsUnderThePointerAreListedUpperFirstAndGoneAtTheNextPopup)
{
    LW::Picture* picture = SolidPicture(300, 300, 0xFF808080);
    AddObject(*picture, GRect(10, 10, 100, 100), "Onder");
    LW::Object* upper = AddObject(*picture, GRect(50, 50, 150, 150), "Boven");
    TPicFrame* frame = NewFrame(picture, GRect(0, 0, 400, 400));
    // At zoom 1 a client distance from the picture's corner equals a picture distance, so corner +
    // 60 is picture point 60,60. That point lies in both objects, 120,120 in the upper one alone
    // and 250,250 in neither.
    frame->SetZoom(1.0, GPoint(0, 0), false);
    const GPoint corner = frame->PictureToClient(GPoint(0, 0));

    PopupAnswer answer;
    frame->ShowContextMenu(GPoint(corner.x + 60, corner.y + 60), false);
    ASSERT_EQ(answer.shown.size(), 1u);
    const std::vector<std::string> texts = answer.Texts(0);
    ASSERT_GE(texts.size(), 5u);
    // Only the front of the menu is compared here; the length of the fixed part is checked at the
    // last popup.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
              (std::vector<std::string>{"Boven", "Onder", "-", "Object van masker", "-"}));
    const GPoint screen = frame->ClientToScreen(GPoint(corner.x + 60, corner.y + 60));
    // The popup was asked for at a client point, but the request must carry screen coordinates.
    EXPECT_EQ(answer.shown[0].point.x, screen.x);

    // With true the point is given in screen coordinates, with false, as above, in client
    // coordinates.
    frame->ShowContextMenu(frame->ClientToScreen(GPoint(corner.x + 120, corner.y + 120)), true);
    const std::vector<std::string> second = answer.Texts(1);
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 3),
              (std::vector<std::string>{"Boven", "-", "Object van masker"}));
    // Nothing lies under this point, so the object entries and their separator from the popups
    // before must have been taken out again.
    frame->ShowContextMenu(GPoint(corner.x + 250, corner.y + 250), false);
    EXPECT_EQ(answer.Texts(2).front(), "Object van masker");
    const std::size_t plain = answer.Texts(2).size();
    EXPECT_EQ(plain, 11u); // mask, -, cut, copy, paste, -, rename, arrange, delete, merge, merge all
    (void)upper;
}

TEST_F(PicFrameMenuTest, ChoosingAnObjectEntryActivatesItAndArrangeMovesTheActiveObject)
{
    LW::Picture* picture = SolidPicture(300, 300, 0xFF808080);
    LW::Object* lower = AddObject(*picture, GRect(10, 10, 100, 100), "Onder");
    AddObject(*picture, GRect(50, 50, 150, 150), "Boven");
    ASSERT_TRUE(picture->PushDefaultModalSession());
    TPicFrame* frame = NewFrame(picture, GRect(0, 0, 400, 400));
    frame->SetZoom(1.0, GPoint(0, 0), false);
    const GPoint corner = frame->PictureToClient(GPoint(0, 0));
    {
        // The choice is made by text instead of a fixed id, because the object entries differ from
        // popup to popup.
        PopupAnswer answer([](const lwplatform::PopupMenuRequest& r) { return Find(r.entries, "Onder")->id; });
        frame->ShowContextMenu(GPoint(corner.x + 60, corner.y + 60), false);
        // Lets a command that the popup posted run before the result is checked.
        PumpMessages();
    }
    EXPECT_EQ(picture->GetActiveObject(), lower);
    {
        // "Naar voren" is not among the top entries of the menu; Find reaches it through the
        // submenus.
        PopupAnswer answer([](const lwplatform::PopupMenuRequest& r) { return Find(r.entries, "Naar voren")->id; });
        frame->ShowContextMenu(GPoint(corner.x + 60, corner.y + 60), false);
        PumpMessages();
    }
    // The background has index 0, "Onder" started at 1 and "Boven" at 2. One step forward swaps
    // the two objects.
    EXPECT_EQ(lower->GetIndex(), 2);
}

TEST_F(PicFrameMenuTest, ASessionDisablingCutCopyPasteGraysThemWhileRenameStaysEnabled)
{
    RecordingMainForm main;
    TPicFrame* frame = NewFrame(SolidPicture(300, 300, 0xFF808080), GRect(0, 0, 400, 400));
    // Tells whether an entry is grayed. A missing entry counts as grayed too, so an EXPECT_FALSE
    // on the result proves both that the entry exists and that it is enabled.
    const auto state = [](const lwplatform::PopupMenuRequest& r, const char* text) {
        const auto* e = Find(r.entries, text);
        return e ? (e->state & MFS_GRAYED) != 0 : true;
    };
    {
        PopupAnswer answer([](const lwplatform::PopupMenuRequest& r) { return Find(r.entries, "Knippen")->id; });
        frame->ShowContextMenu(GPoint(5, 5), false);
        PumpMessages();
        EXPECT_FALSE(state(answer.shown[0], "Knippen"));
    }
    // First the ordinary state: with no disabling session the entry is enabled and its choice
    // reaches the main window as one command.
    EXPECT_EQ(main.commands, (std::vector<std::string>{"cut"}));
    // The session names the controls it disables. Rename and delete are not among them and must
    // stay enabled, which shows that the menu asks per entry and is not grayed as a whole.
    ASSERT_TRUE(sessions->Push(new DisablingSession({LW::Ctl::CutItem, LW::Ctl::CopyItem, LW::Ctl::PasteMenu,
                                                     LW::Ctl::ObjOrderItem}, LW::SessionKind::Tool)));
    PopupAnswer answer;
    frame->ShowContextMenu(GPoint(5, 5), false);
    const auto& r = answer.shown.at(0);
    EXPECT_TRUE(state(r, "Knippen"));
    EXPECT_TRUE(state(r, "Kopiëren"));
    EXPECT_TRUE(state(r, "Plakken"));
    EXPECT_TRUE(state(r, "Arrangeren"));
    EXPECT_FALSE(state(r, "Hernoemen"));
    EXPECT_FALSE(state(r, "Verwijderen"));
}

TEST_F(PicFrameMenuTest, RenameAsksForTheNameAndKeepsItOnlyOnOk)
{
    LW::Picture* picture = SolidPicture(100, 100, 0xFF808080);
    LW::Object* obj = AddObject(*picture, GRect(10, 10, 50, 50), "Oud");
    // Renaming works on the active object, so the new object has to be made active first.
    ASSERT_TRUE(picture->SetActiveIndex(obj->GetIndex()));
    TPicFrame* frame = NewFrame(picture, GRect(0, 0, 300, 300));
    int refreshed = 0;
    // The callback holds a reference to the local counter and therefore has to be removed before
    // the test returns.
    TPicFrame::SetObjectManagerRefresh([&](TObjectManager*) { ++refreshed; });
    // The callback ignores its argument, so the pointer is not followed here. It is set back to
    // null below, before anything else could take it for an object manager.
    core->objectManager = reinterpret_cast<TObjectManager*>(frame); // any non-null pointer
    // Cancel comes first on purpose: it must leave the name "Oud", which the dialog of the second
    // round is then expected to offer again.
    for (bool ok : {false, true}) {
        std::string caption;
        // RenameObjectClick does not return while its dialog is open, so the dialog is operated
        // from the modal loop's idle hook.
        lwplatform::test::SetModalIdleHook([&] {
            auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(GetActiveWindow()));
            // Until the dialog is the active window there is nothing to do; false reports that to
            // the loop.
            if (!dialog)
                return false;
            caption = dialog->GetCaption().c_str();
            EXPECT_EQ(std::string(dialog->GetText().c_str()), "Oud");
            dialog->SetText(GString("Nieuw"));
            if (ok)
                dialog->OKClick(nullptr);
            else
                dialog->CancelClick(nullptr);
            return true;
        });
        frame->RenameObjectClick(nullptr);
        // The hook refers to locals of this round, so it must not outlive them.
        lwplatform::test::SetModalIdleHook({});
        EXPECT_EQ(caption, "Object hernoemen");
        EXPECT_EQ(std::string(obj->GetName().c_str()), ok ? "Nieuw" : "Oud");
    }
    // One cancelled and one confirmed round give a total of two refreshes.
    EXPECT_EQ(refreshed, 2);
    core->objectManager = nullptr;
    TPicFrame::SetObjectManagerRefresh({});
}

TEST_F(PicFrameMenuTest, TheViewMenuRunsTheZoomCommands)
{
    RecordingMainForm main;
    TPicFrame* frame = NewFrame(SolidPicture(100, 100, 0xFF808080), GRect(0, 0, 300, 300));
    // The chooser picks the zoom command by its text, and the main form records what arrives. This
    // covers the way from menu entry to command, not the zooming itself.
    PopupAnswer answer([](const lwplatform::PopupMenuRequest& r) { return Find(r.entries, "Inzoomen")->id; });
    frame->ShowViewMenu(GPoint(10, 10));
    PumpMessages();
    // The whole list is compared, so an added, missing or moved entry fails here.
    EXPECT_EQ(answer.Texts(0), (std::vector<std::string>{"Volledige afbeelding", "Daadwerkelijke pixels", "Inzoomen", "Uitzoomen"}));
    EXPECT_EQ(main.commands, (std::vector<std::string>{"zoomin"}));
}

// A data object offering one block of one clipboard format.
class BlockData final : public IDataObject {
public:
    // The object starts with one reference, which belongs to its creator. It deletes itself when
    // the count reaches zero, so it must be made with new and let go with Release.
    BlockData(unsigned format, std::string bytes) : m_format(format), m_bytes(std::move(bytes)) {}
    // No interface is handed out, not even IUnknown. The out pointer is still cleared, as COM
    // requires of a failing QueryInterface.
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    // Hands out a new copy of the bytes at each call, so one receiver can free its block without
    // touching what the next one gets.
    HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override
    {
        if (QueryGetData(f) != S_OK)
            return DV_E_FORMATETC;
        // A movable block has no fixed address, so it must be locked for the copy and unlocked
        // before it is handed over.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, m_bytes.size());
        std::memcpy(GlobalLock(block), m_bytes.data(), m_bytes.size());
        GlobalUnlock(block);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = block;
        // Null here means that the receiver owns the block and frees it through ReleaseStgMedium.
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* f) override
    {
        // The medium is a bit mask: a request that allows global memory among other media is
        // accepted. The format must match exactly, and a null request is refused.
        return f && f->cfFormat == m_format && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // The formats cannot be listed, so a drop target has to ask for the ones it knows by
    // QueryGetData or GetData.
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    unsigned m_format;
    std::string m_bytes;
    ULONG m_refs = 1;
};

// Lets the left button alone steer the drag. Like BlockData it starts with its creator's reference
// and deletes itself at zero.
class DropSource final : public IDropSource {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Escape is looked at first, so it cancels even if the button is released at the same
        // moment. Otherwise the drag goes on while the left button is held and drops when it is
        // up.
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    // Leaves the cursor to the window system.
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    ULONG m_refs = 1;
};

class PicFrameDropTest : public PicFrameTest {
protected:
    void SetUp() override
    {
        PicFrameTest::SetUp();
        // Drop targets and DoDragDrop need OLE on this thread. It comes after the base SetUp, and
        // TearDown takes both down in reverse.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    void TearDown() override
    {
        lwplatform::test::SetModalIdleHook({});
        // The loop runs over a FrameVector of its own, because deleting a frame may change the
        // panel's list. The frames go before OleUninitialize, so that windows registered as drop
        // targets are gone while OLE still works.
        for (TPicFrame* frame : FrameVector(panel->GetFrames()))
            delete frame;
        OleUninitialize();
        PicFrameTest::TearDown();
    }
    // Drags the block from outside the frames onto a client point of the frame.
    void DragOnto(TPicFrame& frame, unsigned format, const std::string& bytes, const GPoint& client)
    {
        const GPoint to = frame.ClientToScreen(client);
        // The button must be down before the drag starts: the first QueryContinueDrag without it
        // would answer with a drop at once. The spot lies outside the frames, so that the drag
        // enters its target from elsewhere.
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 990, 690);
        PumpMessages();
        // The mouse's path in four steps: leave the start, arrive beside the goal, reach it,
        // release. The target is thus entered and moved over before the drop. The lambdas copy the
        // point and depend on no other local.
        std::deque<std::function<void()>> steps{
            [] { lwplatform::InjectMouseMove(980, 680); },
            [to] { lwplatform::InjectMouseMove(to.x - 2, to.y); },
            [to] { lwplatform::InjectMouseMove(to.x, to.y); },
            [to] { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, to.x, to.y); },
        };
        // DoDragDrop does not return until the drag is over, so the mouse is moved from its idle
        // hook. One step per call gives the drag loop time to handle each movement before the
        // next.
        lwplatform::test::SetModalIdleHook([&steps] {
            if (steps.empty())
                return false;
            // The step leaves the queue before it runs, so an idle call from within it would go on
            // to the next step instead of repeating this one.
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
            return true;
        });
        auto* data = new BlockData(format, bytes);
        auto* source = new DropSource;
        DWORD effect = 0;
        DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
        // The hook refers to the local queue and must be gone before this function returns.
        lwplatform::test::SetModalIdleHook({});
        // Gives up the creator's references; the objects delete themselves once no one else holds
        // them.
        data->Release();
        source->Release();
        PumpMessages();
    }
};

TEST_F(PicFrameDropTest, LayerRecordsAndBitmapsReachTheMainWindowWithThePicturePointAndSize)
{
    RecordingMainForm main;
    TPicFrame* first = NewFrame(SolidPicture(400, 400, 0xFF808080), GRect(0, 0, 450, 450));
    TPicFrame* second = NewFrame(SolidPicture(400, 400, 0xFF808080), GRect(500, 0, 950, 450));
    for (TPicFrame* f : {first, second}) {
        // At zoom 2 client and picture points differ, so a drop passed on with the unconverted
        // client point would fail the checks below.
        f->SetZoom(2.0, GPoint(0, 0), false);
        f->RegisterDropTargets();
    }
    // The window made last is the active one. The test relies on this: the first is the inactive
    // target, the second the active one.
    ASSERT_TRUE(second->IsActive());
    // The length is given because the record contains a zero byte: 5 + 1 + 5 = 11. Any step that
    // treated it as a C string would cut it to 5 bytes.
    const std::string record("LAYER\0bytes", 11);
    DragOnto(*first, MakeFormatEtc(GCF_LAYER).cfFormat, record, GPoint(60, 80));
    ASSERT_EQ(main.drops.size(), 1u);
    EXPECT_EQ(main.drops[0].frame, first);
    EXPECT_EQ(main.drops[0].format, GCF_LAYER);
    EXPECT_EQ(main.drops[0].size, record.size());
    EXPECT_EQ(main.drops[0].bytes, record);
    EXPECT_EQ(main.drops[0].point, first->ClientToPicture(GPoint(60, 80)));

    // A layer record dropped on the active window is ignored; a bitmap is taken.
    DragOnto(*second, MakeFormatEtc(GCF_LAYER).cfFormat, record, GPoint(30, 30));
    // The count is still 1: the second drag added nothing.
    EXPECT_EQ(main.drops.size(), 1u);
    // Sixty filler bytes, enough to follow size and format; nothing here reads them as a picture.
    const std::string dib(60, '\x11');
    DragOnto(*second, MakeFormatEtc(GCF_DIB).cfFormat, dib, GPoint(30, 40));
    ASSERT_EQ(main.drops.size(), 2u);
    EXPECT_EQ(main.drops[1].frame, second);
    EXPECT_EQ(main.drops[1].format, GCF_DIB);
    // The cast makes the comparison independent of whether the format's type is signed.
    EXPECT_EQ(static_cast<unsigned char>(main.drops[1].format), 253u);
    EXPECT_EQ(main.drops[1].size, 60u);
    EXPECT_EQ(main.drops[1].point, second->ClientToPicture(GPoint(30, 40)));
}

TEST_F(PicFrameDropTest, DroppedFilesGoToTheEnclosingWindowThatTakesFilesAsItsOwnDrop)
{
    RecordingMainForm main;
    TPicFrame* frame = NewFrame(SolidPicture(100, 100, 0xFF808080), GRect(20, 30, 220, 230));
    PicFrameDropFilesHandler handler(frame);
    EXPECT_EQ(handler.GetFormat(), GCF_FILES);
    const std::vector<std::string> names{"Z:\\tmp\\a.jpg", "Z:\\tmp\\b c.png"};
    // Copies a block's bytes and frees it, so a handle passed in here must not be used again.
    const auto blockBytes = [](HGLOBAL block) {
        const std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        return bytes;
    };
    const std::string good = blockBytes(lwplatform::MakeFileDrop(names));
    std::string lying = good;
    // The header begins with the offset of the names, lowest byte first. 0xF0 moves it to 240,
    // while two names of 12 and 14 characters with their header take fewer than 100 bytes, even in
    // wide characters.
    lying[0] = static_cast<char>(0xF0); // the names start past the end of the block
    const std::string empty = blockBytes(lwplatform::MakeFileDrop({}));
    const GPoint screen = frame->ClientToScreen(GPoint(40, 50));
    const struct {
        const char* name;
        // A reference: the three byte strings above have to outlive the table.
        const std::string& bytes;
        bool hostTakesFiles;
        bool posted;
    } cases[] = {
        {"a list", good, true, true},
        {"a header that lies", lying, true, false},
        {"an empty list", empty, true, false},
        {"no window takes files", good, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns the host's willingness to take files on or off for this case; the handler has to
        // find the enclosing window that has it.
        DragAcceptFiles(host->Handle(), c.hostTakesFiles ? TRUE : FALSE);
        handler.Drop(c.bytes.data(), c.bytes.size(), POINTL{screen.x, screen.y});
        MSG msg{};
        // Takes a waiting WM_DROPFILES from the queue without blocking and without touching other
        // messages. The drop is thus seen before a window procedure can handle and free it.
        const bool posted = PeekMessageA(&msg, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE) != FALSE;
        ASSERT_EQ(posted, c.posted);
        if (!posted)
            continue;
        EXPECT_EQ(msg.hwnd, host->Handle());
        const auto drop = reinterpret_cast<HDROP>(msg.wParam);
        std::vector<std::string> got;
        POINT at{};
        // The receiver of the message owns the block, and here the test is the receiver: copying
        // the bytes also frees it.
        const std::string copy = blockBytes(drop);
        ASSERT_TRUE(lwplatform::ParseFileDrop(copy.data(), copy.size(), &got, &at));
        EXPECT_EQ(got, names);
        // The drop was given in screen coordinates, but the message must carry the point in the
        // client coordinates of the window that receives it, here the host and not the frame.
        POINT expected{screen.x, screen.y};
        ScreenToClient(host->Handle(), &expected);
        EXPECT_EQ(at.x, expected.x);
        EXPECT_EQ(at.y, expected.y);
    }
    DragAcceptFiles(host->Handle(), FALSE);
    // File drops travel as window messages and must not also reach the main form as a layer or
    // bitmap drop.
    EXPECT_TRUE(main.drops.empty());
}

// ---- Screenshots ----

void SaveScreenshotPicFrameMenus(HWND window, const char* name)
{
    // Outstanding painting has to be finished first, or the image would show the state before the
    // last change.
    lwplatform::PaintPendingWindows();
    QImage image = lwplatform::PresentedTopLevelImage(window);
    // In a helper this leaves only the helper; the calling test goes on.
    ASSERT_FALSE(image.isNull());
    // The renderer's words carry alpha 0; a viewer would show them transparent.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Sets the alpha byte of each pixel to opaque and leaves the colour as it is.
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save(QString::fromStdString((std::filesystem::path("screenshots") / name).string()), "PNG"));
}

LW::Picture* TwoLayerPicture()
{
    auto* picture = new LW::Picture(GSize(320, 240));
    PixMapARGB32& map = *picture->GetLayer(0)->GetPixMap();
    // Red grows with x and green with y over a constant blue, so each channel can be recomputed
    // from a picture point; the zoom test below does that.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            map.GetBits()[y * 320 + x] = 0xFF000000u | static_cast<std::uint32_t>(x * 255 / 320) << 16 |
                                         static_cast<std::uint32_t>(y * 255 / 240) << 8 | 0x60;
    auto* obj = new LW::Object(GPoint(120, 60), GSize(120, 100), picture);
    PixMapARGB32& top = *obj->GetPixMap();
    // Squares of 10 by 10 pixels: half-transparent white where the sum of the square numbers is
    // odd, clear where it is even. Pixel 15,5 is in square 1,0 and so white; pixel 5,5 is in
    // square 0,0 and clear.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            top.GetBits()[y * 120 + x] = ((x / 10 + y / 10) % 2) ? 0x80FFFFFFu : 0x00000000u;
    obj->SetName(GString("Ruit"));
    picture->InsertLayer(obj, -1);
    picture->SetFileName(GFileName("Twee lagen"));
    // The selection ends at x = 110, left of the object that begins at 120, so its outline does
    // not run through the squares.
    picture->SelectRectangleDirect(0, GRect(30, 30, 110, 200), 0);
    return picture;
}

TEST_F(PicFrameMenuTest, ScreenshotsOfPictureWindowsAtHalfAndThreefoldZoom)
{
    for (double zoom : {0.5, 3.0}) {
        TPicFrame* frame = NewFrame(TwoLayerPicture(), GRect(20, 20, 520, 420));
        frame->SetZoom(zoom, GPoint(80, 60), false);
        frame->RepaintWindow();
        PumpMessages();
        Advance(300, 150); // the outline moves on
        SaveScreenshotPicFrameMenus(host->Handle(), zoom < 1 ? "picframe_two_layers_50.png" : "picframe_two_layers_300.png");
        EXPECT_GT(frame->GetOutlinePhase(), 0);
        // What the window shows at picture points away from the outline and the squares' edges:
        // the background's gradient, seen through the object's clear squares and lightened by
        // its half-white ones (zoomed out, each screen pixel averages two by two nearly equal ones).
        const QImage image = lwplatform::PresentedTopLevelImage(host->Handle());
        // The image starts at the host window's corner, so screen points have to be reduced by
        // that corner before they index it.
        RECT hostRect{};
        GetWindowRect(host->Handle(), &hostRect);
        const auto shown = [&](int x, int y) {
            // The added half aims at the middle of the picture pixel. At threefold zoom that is
            // the middle of a 3 by 3 block, away from its neighbours.
            const GPoint s = frame->ClientToScreen(frame->PictureToClientF(x + 0.5, y + 0.5));
            return image.pixel(s.x - hostRect.left, s.y - hostRect.top) & 0xFFFFFFu;
        };
        const auto background = [](int x, int y) {
            // The same integer formula as in TwoLayerPicture; the two must be changed together.
            return std::array<int, 3>{x * 255 / 320, y * 255 / 240, 0x60};
        };
        // White with alpha 128 moves a channel by 128/255 of its distance to 255. At 135,65 the
        // background is 107, 69, 96 and the result 181, 162, 175.
        const auto halfWhite = [&](int x, int y) {
            std::array<int, 3> c = background(x, y);
            for (int& v : c)
                v += (255 - v) * 128 / 255;
            return c;
        };
        // The first three points lie outside the object. The others are middles of squares: 125,65
        // is object pixel 5,5 and clear, 135,65 is pixel 15,5 and white.
        const struct {
            int x, y;
            std::array<int, 3> rgb;
        } points[] = {
            {15, 15, background(15, 15)},    {20, 100, background(20, 100)}, {150, 15, background(150, 15)},
            {125, 65, background(125, 65)},  {135, 65, halfWhite(135, 65)},  {145, 75, halfWhite(145, 75)},
            {125, 75, halfWhite(125, 75)},  {155, 75, background(155, 75)},
        };
        for (const auto& p : points) {
            const std::uint32_t got = shown(p.x, p.y);
            // The shift is 16, 8 and 0 for red, green and blue. A difference of 3 is allowed for
            // rounding and for the averaging at half size.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(static_cast<int>(got >> (16 - 8 * c) & 0xFF), p.rgb[c], 3)
                    << "zoom " << zoom << " at " << p.x << "," << p.y << " channel " << c;
        }
        // The next zoom starts with a new window in the same place, so this one must not remain to
        // cover it.
        delete frame;
    }
}

TEST_F(PicFrameMenuTest, ADvdLayoutBackgroundShowsItsForegroundWhileTheButtonIsDown)
{
    auto background = std::unique_ptr<LW::Picture>(SolidPicture(300, 200, 0xFF2040A0));
    auto alpha = std::unique_ptr<LW::Picture>(SolidPicture(300, 200, 0x00000000));
    PixMapARGB32& a = *alpha->GetLayer(0)->GetPixMap();
    // An opaque square, x 100 to 199 and y 50 to 149, in an otherwise transparent foreground.
    // Point 150,100 lies inside it and 60,100 outside, which the checks below use.
    for (int y = 50; y < 150; ++y)
        for (int x = 100; x < 200; ++x)
            a.GetBits()[y * 300 + x] = 0xFFF0E020u;
    auto* dvd = new LW::DVDLayoutBackgroundPicture(*background, *alpha);
    TPicFrame* frame = NewFrame(dvd, GRect(20, 20, 420, 320));
    frame->SetZoom(1.0, GPoint(150, 100), false);
    ASSERT_NE(frame->GetForegroundButton(), nullptr);
    // The button starts pressed, so the foreground shows without a click.
    EXPECT_TRUE(frame->GetForegroundButton()->IsDown());
    EXPECT_EQ(frame->GetForegroundButton()->GetPosition(), GPoint(10, 10));
    frame->RepaintWindow();
    PumpMessages();
    SaveScreenshotPicFrameMenus(host->Handle(), "picframe_dvd_foreground.png");
    const QImage* image = lwplatform::TopLevelImage(host->Handle());
    ASSERT_NE(image, nullptr);
    RECT hostRect{};
    GetWindowRect(host->Handle(), &hostRect);
    // Reads the colour shown at a picture point, without alpha. The image pointer is captured by
    // reference, so after it is set again below the same function reads the new picture.
    const auto rgb = [&](const GPoint& p) {
        const GPoint s = frame->ClientToScreen(frame->PictureToClient(p));
        return image->pixel(s.x - hostRect.left, s.y - hostRect.top) & 0xFFFFFF;
    };
    EXPECT_EQ(rgb(GPoint(150, 100)), 0xF0E020u);
    // Outside the square the foreground is transparent and the background must show even with the
    // button down.
    EXPECT_EQ(rgb(GPoint(60, 100)), 0x2040A0u);
    frame->GetForegroundButton()->SetDown(false);
    // Setting the state is followed by calling the click handler directly, in place of a real
    // mouse click.
    frame->OnForegroundClick(frame->GetForegroundButton());
    PumpMessages();
    // The image is fetched again after the repaint, so the check does not depend on the earlier
    // pointer still being valid.
    image = lwplatform::TopLevelImage(host->Handle());
    // The point that showed the foreground now shows the background.
    EXPECT_EQ(rgb(GPoint(150, 100)), 0x2040A0u);
}

} // namespace
