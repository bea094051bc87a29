// OLE: start-up counting, task memory and media, external locks, drop-target registration per
// window, and the DoDragDrop loop driven by injected input between two windows of ours.
#include "platform/com/Ole.h"

#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinDragDrop.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// A counted object whose deletion the test can see.
template <class Interface>
class Counted : public Interface {
public:
    // The count starts at 1, which belongs to whoever called new, so a test ends with its own
    // Release. A flag passed in must outlive the object, because the destructor writes through it.
    explicit Counted(bool* deleted = nullptr) : m_deleted(deleted) {}
    virtual ~Counted()
    {
        if (m_deleted)
            *m_deleted = true;
    }
    // Hands out no interface, not even IUnknown, so these objects are used only through the
    // pointer they were passed as. The out pointer is cleared because COM expects null on failure.
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        // The count goes into a local because refs is a member and is gone after delete this.
        const ULONG n = --refs;
        if (n == 0)
            delete this;
        return n;
    }
    // Public so that a test can read how many references the platform holds on top of its own.
    ULONG refs = 1;

private:
    bool* m_deleted;
};

// A drop target that logs its calls ("enter x,y keys", "over …", "leave", "drop …") and answers
// a fixed effect (limited to what is allowed).
class LogTarget final : public Counted<IDropTarget> {
public:
    // Several targets may share one log, which then shows their calls in one common order. The log
    // is not owned and must outlive the target.
    LogTarget(std::vector<std::string>* log, std::string name, DWORD answer)
        : m_log(log), m_name(std::move(name)), m_answer(answer)
    {
    }
    // The effect comes in as the set the source allows and goes out as the answer. With copy and
    // move allowed and an answer of copy, copy remains; an answer of none leaves 0, which refuses
    // the drop.
    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        // Kept without AddRef, so afterwards it is good only for comparing pointers, or for use
        // while the caller still holds the object.
        lastData = data;
        Note("enter", keys, pt);
        *effect &= m_answer;
        return S_OK;
    }
    HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) override
    {
        Note("over", keys, pt);
        *effect &= m_answer;
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        m_log->push_back(m_name + " leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override
    {
        Note("drop", keys, pt);
        FORMATETC f{CF_TEXT_FORMAT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        if (data->GetData(&f, &m) == S_OK) {
            // Copies the whole block by its size and does not stop at a null, so a terminator
            // inside the block shows up in the result. The copy must be made before
            // ReleaseStgMedium, which may free the block.
            dropped.assign(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
            droppedSize = GlobalSize(m.hGlobal);
            GlobalUnlock(m.hGlobal);
            ReleaseStgMedium(&m);
        }
        *effect &= m_answer;
        return S_OK;
    }
    // The same value that TextData::QueryGetData accepts.
    static constexpr CLIPFORMAT CF_TEXT_FORMAT = 1;
    IDataObject* lastData = nullptr;
    std::string dropped;
    SIZE_T droppedSize = 0;

private:
    void Note(const char* what, DWORD keys, POINTL pt)
    {
        // The key words come in a fixed order, ctrl before left, whatever order the keys were
        // pressed in: both held at (250, 50) over target b gives "b over 250,50 ctrl left".
        m_log->push_back(m_name + " " + what + " " + std::to_string(pt.x) + "," + std::to_string(pt.y) +
                         ((keys & MK_CONTROL) ? " ctrl" : "") + ((keys & MK_LBUTTON) ? " left" : ""));
    }
    std::vector<std::string>* m_log;
    std::string m_name;
    DWORD m_answer;
};

// A drop source with the usual rules, logging its feedback.
class RuleSource final : public Counted<IDropSource> {
public:
    explicit RuleSource(bool* deleted = nullptr) : Counted<IDropSource>(deleted) {}
    // Escape is looked at first, so it wins even if the button was released too. Letting go of the
    // left button asks for a drop, but the drag still ends as cancelled if no target takes it.
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        ++queries;
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT GiveFeedback(DWORD effect) override
    {
        // Every effect is kept, so a test can check the last one shown to the user.
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    int queries = 0;
    std::vector<DWORD> feedback;
};

// A data object offering one text block.
class TextData final : public Counted<IDataObject> {
public:
    explicit TextData(const char* text) : m_text(text) {}
    // Each call allocates a new block holding exactly the text's bytes, without a terminating
    // null. With pUnkForRelease null the block belongs to the caller, and ReleaseStgMedium frees
    // it.
    HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override
    {
        if (QueryGetData(f) != S_OK)
            return DV_E_FORMATETC;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, m_text.size());
        std::memcpy(GlobalLock(block), m_text.data(), m_text.size());
        GlobalUnlock(block);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = block;
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* f) override
    {
        // The medium is a bit mask, so a request that lists other media besides TYMED_HGLOBAL
        // still matches. A null request is refused.
        return f && f->cfFormat == 1 && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::string m_text;
};

// The windows only need a place on the screen and a handle to register on, so the default handling
// is enough.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, m, wp, lp);
}

class OleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows and input state are shared by the whole process, so each test starts by clearing
        // what an earlier one may have left.
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "OleTestWindow";
        RegisterClassA(&wc);
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        // The left window covers x 0 to 99 and the right one x 200 to 299, both y 0 to 99. The
        // points in the tests rely on this: (220, 30) is in the right window and (500, 500) is in
        // neither.
        left = MakeWindow(0, 0);
        right = MakeWindow(200, 0);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed. A
        // script that was not used up would otherwise stay installed.
        lwplatform::test::SetModalIdleHook({});
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        OleUninitialize();
    }
    static HWND MakeWindow(int x, int y)
    {
        // A popup without a border has no frame, so its client area starts exactly at x, y and is
        // 100 by 100.
        return CreateWindowExA(0, "OleTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    }
    // Feeds the scripted input one step each time the drag's loop runs out of messages.
    void Script(std::deque<std::function<void()>> steps)
    {
        // The steps live in the fixture because they run later, inside DoDragDrop, when this call
        // has long returned.
        m_steps = std::move(steps);
        lwplatform::test::SetModalIdleHook([this] {
            // False tells the modal loop that no more input will come; a drag still going on is
            // then cancelled.
            if (m_steps.empty())
                return false;
            // The step leaves the queue before it runs, so the queue is already in order if the
            // step leads to another idle call.
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            step();
            return true;
        });
    }
    // The left button goes down in the left window, as when a drag starts.
    static void PressLeft(int x, int y)
    {
        // The press is pumped away here, so the drag starts with the button held but without the
        // press message still waiting.
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, x, y);
        lwtest::Pump();
    }

    HWND left = nullptr;
    HWND right = nullptr;
    std::deque<std::function<void()>> m_steps;
};

TEST_F(OleTest, InitializeCountsPerThread)
{
    // SetUp started it once.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    // Undoes only the nested call: the count goes from 2 to 1 and OLE stays up until the next
    // OleUninitialize.
    OleUninitialize();
    EXPECT_TRUE(lwplatform::IsOleInitialized());
    OleUninitialize();
    EXPECT_FALSE(lwplatform::IsOleInitialized());
    std::vector<std::string> log;
    auto* target = new LogTarget(&log, "t", DROPEFFECT_COPY);
    EXPECT_EQ(RegisterDragDrop(left, target), CO_E_NOTINITIALIZED);
    target->Release();
    // S_OK instead of S_FALSE shows that the count had really reached zero.
    EXPECT_EQ(OleInitialize(nullptr), S_OK); // balanced again for TearDown
}

TEST_F(OleTest, ReleaseStgMediumFreesByTypeOrThroughTheReleaseObject)
{
    // Counted relative to this start value, as other global blocks may exist already.
    const int blocks = lwplatform::GlobalBlockCount();
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 10);
    ReleaseStgMedium(&m);
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks);
    EXPECT_EQ(m.tymed, TYMED_NULL);

    // With a release object the object is released and the handle left alone.
    bool deleted = false;
    // Any counted object would do here. It starts at one reference, so the single Release made by
    // ReleaseStgMedium deletes it.
    auto* owner = new RuleSource(&deleted);
    HGLOBAL kept = GlobalAlloc(GMEM_FIXED, 4);
    // Set again because the first release left the medium as TYMED_NULL.
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = kept;
    m.pUnkForRelease = owner;
    ReleaseStgMedium(&m);
    EXPECT_TRUE(deleted);
    // A size of 4 shows that the block is still allocated, so the test has to free it itself.
    EXPECT_EQ(GlobalSize(kept), 4u);
    GlobalFree(kept);
}

TEST_F(OleTest, ExternalLocksHoldAReferenceUntilUnlocked)
{
    bool deleted = false;
    auto* object = new RuleSource(&deleted);
    // The lock takes the count from 1 to 2. The test's own Release then leaves 1, held by the lock
    // alone, and unlocking drops it to 0 and deletes the object.
    EXPECT_EQ(CoLockObjectExternal(object, TRUE, FALSE), S_OK);
    EXPECT_EQ(object->refs, 2u);
    object->Release();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(CoLockObjectExternal(object, FALSE, TRUE), S_OK);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CoLockObjectExternal(nullptr, TRUE, FALSE), E_INVALIDARG);
}

TEST_F(OleTest, RegistrationIsOnePerWindowAndHoldsAReference)
{
    std::vector<std::string> log;
    auto* target = new LogTarget(&log, "t", DROPEFFECT_COPY);
    EXPECT_EQ(RegisterDragDrop(nullptr, target), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RegisterDragDrop(left, nullptr), E_INVALIDARG);
    ASSERT_EQ(RegisterDragDrop(left, target), S_OK);
    // One reference is the test's and one the registration's.
    EXPECT_EQ(target->refs, 2u);
    EXPECT_EQ(RegisterDragDrop(left, target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(lwplatform::RegisteredDropTarget(left), target);
    EXPECT_EQ(RevokeDragDrop(right), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(RevokeDragDrop(left), S_OK);
    // Back to exactly 1, so the refused second registration above took no reference.
    EXPECT_EQ(target->refs, 1u);
    EXPECT_EQ(RevokeDragDrop(left), DRAGDROP_E_NOTREGISTERED);

    // A destroyed window takes its registration with it, reference included; a new window never
    // inherits it.
    ASSERT_EQ(RegisterDragDrop(right, target), S_OK);
    DestroyWindow(right);
    EXPECT_EQ(target->refs, 1u);
    HWND fresh = MakeWindow(200, 0);
    EXPECT_EQ(lwplatform::RegisteredDropTarget(fresh), nullptr);
    // The handle of a destroyed window is reported as invalid, not merely as unregistered.
    EXPECT_EQ(RevokeDragDrop(right), DRAGDROP_E_INVALIDHWND);
    target->Release();
}

TEST_F(OleTest, ChildWindowsDropOnTheNearestRegisteredAncestor)
{
    std::vector<std::string> log;
    auto* target = new LogTarget(&log, "t", DROPEFFECT_COPY);
    ASSERT_EQ(RegisterDragDrop(left, target), S_OK);
    // The child covers (10, 10) to (59, 59) of the left window and has no registration, so a
    // search at (20, 20) hits it first and must go up to the parent.
    HWND child = CreateWindowExA(0, "OleTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, left, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(child);
    HWND found = nullptr;
    EXPECT_EQ(lwplatform::DropTargetAtPoint(POINT{20, 20}, &found), target);
    EXPECT_EQ(found, left);
    // This point is in the right window, which has neither a registration nor a parent to go on
    // to.
    EXPECT_EQ(lwplatform::DropTargetAtPoint(POINT{250, 20}, &found), nullptr);
    RevokeDragDrop(left);
    target->Release();
}

TEST_F(OleTest, DragBetweenTwoWindowsDeliversTheDataAndItsSize)
{
    std::vector<std::string> log;
    auto* a = new LogTarget(&log, "a", DROPEFFECT_COPY | DROPEFFECT_MOVE);
    auto* b = new LogTarget(&log, "b", DROPEFFECT_COPY);
    ASSERT_EQ(RegisterDragDrop(left, a), S_OK);
    ASSERT_EQ(RegisterDragDrop(right, b), S_OK);
    auto* data = new TextData("layer bytes");
    auto* source = new RuleSource;

    PressLeft(10, 10);
    Script({
        [] { lwplatform::InjectMouseMove(20, 10); },
        [] { lwplatform::InjectMouseMove(220, 30); },
        [] { lwplatform::InjectMouseMove(230, 40); },
        [] { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 230, 40); },
    });
    // Starts as a meaningless value so that the copy checked below can only come from the drag.
    DWORD effect = 12345;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // The first enter is at the press position, before any scripted move. The jump to (220, 30)
    // changes windows, so a is left before b is entered. The drop line has no "left" because the
    // button is already up by then.
    const std::vector<std::string> expected{
        "a enter 10,10 left", "a over 20,10 left", "a leave", "b enter 220,30 left", "b over 230,40 left",
        "b drop 230,40",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(b->dropped, "layer bytes");
    // 11 is the length of the text alone; no terminating null is added on the way.
    EXPECT_EQ(b->droppedSize, 11u);
    EXPECT_EQ(b->lastData, data);
    // Five fits one question at the start and one for each of the four scripted inputs; more are
    // allowed.
    EXPECT_GE(source->queries, 5);
    ASSERT_FALSE(source->feedback.empty());
    EXPECT_EQ(source->feedback.back(), DROPEFFECT_COPY);
    // The loop let go of everything it held.
    EXPECT_EQ(data->refs, 1u);
    EXPECT_EQ(source->refs, 1u);
    // The test's reference and the registration's; the drag has kept none of its own.
    EXPECT_EQ(a->refs, 2u);
    EXPECT_EQ(b->refs, 2u);
    EXPECT_EQ(GetCapture(), nullptr);

    RevokeDragDrop(left);
    RevokeDragDrop(right);
    a->Release();
    b->Release();
    data->Release();
    source->Release();
}

TEST_F(OleTest, DropOutsideAnyTargetOrOnARefusingTargetCancels)
{
    struct Case {
        const char* name;
        int x, y;         // where the button goes up
        DWORD answer;     // the right window's answer
    };
    // In both cases the source asks for a drop when the button goes up, yet the result must be a
    // cancel: once because no window is there, once because the target answered none.
    const Case cases[] = {
        {"no window", 500, 500, DROPEFFECT_COPY},
        {"refusing target", 250, 50, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto* target = new LogTarget(&log, "b", c.answer);
        ASSERT_EQ(RegisterDragDrop(right, target), S_OK);
        auto* data = new TextData("x");
        auto* source = new RuleSource;
        PressLeft(10, 10);
        // The steps capture the case by reference, which holds because they run inside DoDragDrop
        // in this same round. The last one releases the button, so the next round can press it
        // afresh.
        Script({
            [&] { lwplatform::InjectMouseMove(c.x, c.y); },
            [&] { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, c.x, c.y); },
        });
        DWORD effect = 99;
        EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        for (const std::string& line : log)
            EXPECT_EQ(line.find("drop"), std::string::npos) << line;
        // In the other case the cursor jumps from (10, 10) straight to (500, 500) and does not
        // touch the right window, so there is no leave to look for.
        if (c.answer == DROPEFFECT_NONE) {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "b leave");
            EXPECT_EQ(source->feedback.back(), DROPEFFECT_NONE);
        }
        RevokeDragDrop(right);
        target->Release();
        data->Release();
        source->Release();
    }
}

TEST_F(OleTest, EscapeCancelsAndTheTargetIsLeft)
{
    std::vector<std::string> log;
    auto* target = new LogTarget(&log, "b", DROPEFFECT_COPY);
    ASSERT_EQ(RegisterDragDrop(right, target), S_OK);
    auto* data = new TextData("x");
    auto* source = new RuleSource;
    PressLeft(10, 10);
    Script({
        [] { lwplatform::InjectMouseMove(250, 50); },
        [] { lwplatform::InjectKey(VK_ESCAPE, true); },
        // Never reached: the drag ended at Escape.
        [] { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, 250, 50); },
    });
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // Exactly one enter and one leave. The third step stays in the queue and the button stays
    // down; TearDown clears both the hook and the input state.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "b enter 250,50 left");
    EXPECT_EQ(log[1], "b leave");
    RevokeDragDrop(right);
    target->Release();
    data->Release();
    source->Release();
}

TEST_F(OleTest, KeyStateReachesTheTargetAndALoopWithoutInputCancels)
{
    std::vector<std::string> log;
    auto* target = new LogTarget(&log, "b", DROPEFFECT_COPY);
    ASSERT_EQ(RegisterDragDrop(right, target), S_OK);
    auto* data = new TextData("x");
    auto* source = new RuleSource;
    PressLeft(10, 10);
    Script({
        [] { lwplatform::InjectMouseMove(250, 50); },
        [] { lwplatform::InjectKey(VK_CONTROL, true); },
        // Then no more input: the drag cannot go on and is cancelled.
    });
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    // Pressing Ctrl without moving the mouse still brings an over call at the same point, so a
    // target can change its answer by key. The leave comes from the script running out, as the
    // source saw the button held throughout.
    const std::vector<std::string> expected{"b enter 250,50 left", "b over 250,50 ctrl left", "b leave"};
    EXPECT_EQ(log, expected);
    RevokeDragDrop(right);
    target->Release();
    data->Release();
    source->Release();
}

TEST_F(OleTest, DoDragDropRefusesMissingArguments)
{
    auto* data = new TextData("x");
    auto* source = new RuleSource;
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(nullptr, source, DROPEFFECT_COPY, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(data, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, nullptr), E_INVALIDARG);
    // The arguments are refused before the source is asked anything.
    EXPECT_EQ(source->queries, 0);
    data->Release();
    source->Release();
}

TEST_F(OleTest, DragsFromOtherProgramsReachTheTargetUnderTheCursor)
{
    std::vector<std::string> log;
    auto* a = new LogTarget(&log, "a", DROPEFFECT_COPY | DROPEFFECT_MOVE);
    auto* b = new LogTarget(&log, "b", DROPEFFECT_COPY);
    ASSERT_EQ(RegisterDragDrop(left, a), S_OK);
    ASSERT_EQ(RegisterDragDrop(right, b), S_OK);
    // Must outlive the drag, since the data object given to the targets is backed by it.
    QMimeData mime;
    mime.setText("from elsewhere");
    mime.setUrls({QUrl::fromLocalFile("/tmp/x.png")});

    const DWORD both = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // An external drag has no source object here: each call passes the position, the keys and the
    // allowed effects, and returns the answer of the target under the point.
    EXPECT_EQ(lwplatform::ExternalDragEnter(&mime, POINT{10, 10}, MK_LBUTTON, both), both);
    // No window is there, so a is left and the answer is none.
    EXPECT_EQ(lwplatform::ExternalDragOver(POINT{500, 500}, MK_LBUTTON, both), DROPEFFECT_NONE);
    EXPECT_EQ(lwplatform::ExternalDragOver(POINT{210, 10}, MK_LBUTTON, both), DROPEFFECT_COPY);
    // The target sees the MIME data as clipboard formats.
    ASSERT_TRUE(b->lastData);
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // The MIME data holds nothing for this private format, so the query must be refused, not
    // answered with an empty block.
    FORMATETC layer{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Lumidarwell Layer 1.0")), nullptr,
                    DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(b->lastData->QueryGetData(&text), S_OK);
    EXPECT_EQ(b->lastData->QueryGetData(&files), S_OK);
    EXPECT_EQ(b->lastData->QueryGetData(&layer), DV_E_FORMATETC);
    // The drop is at another point than the last over and with no button held, so b first gets an
    // over at (220, 20) and then the drop. Both lines therefore lack "left".
    EXPECT_EQ(lwplatform::ExternalDrop(&mime, POINT{220, 20}, 0, both), DROPEFFECT_COPY);
    // The text has 14 characters, and as clipboard text it gains a terminating null, which makes
    // 15. The explicit length keeps that null in the expected string.
    EXPECT_EQ(b->dropped, std::string("from elsewhere\0", 15));
    const std::vector<std::string> expected{"a enter 10,10 left", "a leave", "b enter 210,10 left",
                                            "b over 220,20", "b drop 220,20"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(a->refs, 2u);
    EXPECT_EQ(b->refs, 2u);

    // Leaving without a drop tells the target.
    log.clear();
    lwplatform::ExternalDragEnter(&mime, POINT{20, 20}, 0, both);
    lwplatform::ExternalDragLeave();
    EXPECT_EQ(log, (std::vector<std::string>{"a enter 20,20", "a leave"}));
    RevokeDragDrop(left);
    RevokeDragDrop(right);
    a->Release();
    b->Release();
}

// What a window received as WM_DROPFILES: the window, the drop point and the names.
struct FileDrop {
    HWND window;
    POINT point;
    std::vector<std::string> names;
};
// Lets the window procedure reach the running test's list. While it is null, WM_DROPFILES goes to
// the default procedure.
std::vector<FileDrop>* g_fileDrops = nullptr;

LRESULT CALLBACK FileDropProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_DROPFILES || !g_fileDrops)
        return DefWindowProcA(w, m, wp, lp);
    const auto drop = reinterpret_cast<HDROP>(wp);
    FileDrop record{w, {}, {}};
    DragQueryPoint(drop, &record.point);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char name[512] = {};
        DragQueryFileA(drop, i, name, sizeof name);
        record.names.push_back(name);
    }
    // Frees the drop handle, so the point and the names have to be copied out before this.
    DragFinish(drop);
    g_fileDrops->push_back(record);
    return 0;
}

TEST_F(OleTest, FilesDroppedWhereNoTargetIsReachTheNearestWindowAcceptingFiles)
{
    std::vector<FileDrop> drops;
    g_fileDrops = &drops;
    WNDCLASSA wc{};
    wc.lpfnWndProc = FileDropProc;
    wc.lpszClassName = "OleFileDropWindow";
    RegisterClassA(&wc);
    const HWND accepting = CreateWindowExA(0, "OleFileDropWindow", "", WS_POPUP | WS_VISIBLE, 400, 0, 100, 100,
                                           nullptr, nullptr, nullptr, nullptr);
    // On the screen the child covers (410, 10) to (459, 59), so (430, 30) hits it and not its
    // parent directly.
    const HWND child = CreateWindowExA(0, "OleFileDropWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, accepting,
                                       nullptr, nullptr, nullptr);
    // Only the parent gets the flag; the child shares the window procedure but does not accept
    // files.
    DragAcceptFiles(accepting, TRUE);
    std::vector<std::string> log;
    auto* target = new LogTarget(&log, "t", DROPEFFECT_COPY);
    ASSERT_EQ(RegisterDragDrop(right, target), S_OK);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b c.png")});

    // Over the child, which does not accept files: its parent does, with the point in its own
    // client coordinates.
    EXPECT_EQ(lwplatform::ExternalDragEnter(&mime, POINT{430, 30}, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(lwplatform::ExternalDrop(&mime, POINT{430, 30}, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_COPY));
    // The files arrive as a posted message, so nothing is recorded until the queue is pumped.
    lwtest::Pump();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].window, accepting);
    // The accepting window starts at x 400, so screen x 430 becomes 30 in its client area;
    // measured in the child it would have been 20.
    EXPECT_EQ(drops[0].point.x, 30);
    EXPECT_EQ(drops[0].point.y, 30);
    // Local paths reach the program in Windows form, on drive Z: with backslashes, and the space
    // in the name is kept.
    EXPECT_EQ(drops[0].names, (std::vector<std::string>{"Z:\\tmp\\a.png", "Z:\\tmp\\b c.png"}));

    // A window without the flag gets nothing; a registered drop target takes the drop itself.
    drops.clear();
    lwplatform::ExternalDragEnter(&mime, POINT{10, 10}, 0, DROPEFFECT_COPY);
    EXPECT_EQ(lwplatform::ExternalDrop(&mime, POINT{10, 10}, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_NONE));
    lwplatform::ExternalDragEnter(&mime, POINT{210, 10}, 0, DROPEFFECT_COPY);
    EXPECT_EQ(lwplatform::ExternalDrop(&mime, POINT{210, 10}, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_COPY));
    // With the flag taken back, the same point that took the files before must now refuse them.
    DragAcceptFiles(accepting, FALSE);
    lwplatform::ExternalDragEnter(&mime, POINT{430, 30}, 0, DROPEFFECT_COPY);
    EXPECT_EQ(lwplatform::ExternalDrop(&mime, POINT{430, 30}, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_NONE));
    lwtest::Pump();
    EXPECT_TRUE(drops.empty());
    RevokeDragDrop(right);
    target->Release();
    DestroyWindow(child);
    DestroyWindow(accepting);
    // The list is a local of this test, so the pointer is cleared before it goes out of scope.
    g_fileDrops = nullptr;
}

TEST_F(OleTest, GuidsCompareByValue)
{
    EXPECT_TRUE(IsEqualIID(IID_IDropTarget, IID_IDropTarget));
    EXPECT_FALSE(IsEqualIID(IID_IDropTarget, IID_IDropSource));
    EXPECT_FALSE(IsEqualIID(IID_IUnknown, IID_IDataObject));
    // A 4-byte size, four 2-byte offsets and a 1-byte array make 13 bytes, padded to 16 for 4-byte
    // alignment.
    EXPECT_EQ(sizeof(DVTARGETDEVICE), 16u);
}

} // namespace
