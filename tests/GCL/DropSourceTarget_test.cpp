// Drag and drop in the foundation: the format table, MakeFormatEtc, ChooseDropEffect, the data
// object's matching and independent copies, the format enumerator, the drop source's rules, the
// drop target's handler choice and registration, and a whole drag between two of our windows.
#include "libs/GCL/GClipboardFormat.h"
#include "libs/GCL/GDataObjectWrapper.h"
#include "libs/GCL/GDropSource.h"
#include "libs/GCL/GDropTarget.h"
#include "libs/GCL/GEnumFormatEtc.h"

#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinDragDrop.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/support/MessagePump.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the clipboard format table and the OLE drag classes against the platform layer, mostly by
// running tables of cases. Strings stand in for clipboard data: BlockWith puts them into global
// memory for a medium, and BytesOf reads a block back. DataObjectTest builds a two-format data
// object and compares the count of global blocks before and after, so a leak fails the test.
// DragTest makes two windows and queues input steps, which the modal idle hook feeds while
// DoDragDrop runs. TextSource supplies data at one end and RecordingHandler notes what arrives at
// the other. GCF_LAYER must be registered before a test uses it.
HGLOBAL BlockWith(const std::string& bytes)
{
    // The handle of a moveable block is not an address, so the bytes can be reached only through
    // GlobalLock.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    // A moveable block of size 0 has no memory to lock, so an empty string skips the copy and
    // still gives a handle.
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    // The caller owns the block: it frees it, or puts it into a medium whose new owner releases
    // it.
    return block;
}

// Reads as many bytes as GlobalSize reports, so embedded zeros survive. The exact comparisons in
// the tests depend on that size being the requested one, without rounding up.
std::string BytesOf(HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    // An empty block is not locked; p stays null, the result is an empty string and no unlock
    // follows.
    const void* p = size ? GlobalLock(block) : nullptr;
    std::string out = p ? std::string(static_cast<const char*>(p), size) : std::string();
    if (p)
        GlobalUnlock(block);
    return out;
}

TEST(ClipboardFormatTable, IdsMapToRegisteredNumbers)
{
    // An id without a registration maps to 0, which is no valid clipboard format.
    EXPECT_EQ(GetClipboardFormatNumber(42), 0u);
    ASSERT_TRUE(RegisterClipboardFormatId(7, "Drop Test Format A"));
    const unsigned first = GetClipboardFormatNumber(7);
    // Windows compares registered format names without regard to case, so the lower-case spelling
    // gives the same number.
    EXPECT_EQ(first, RegisterClipboardFormatA("drop test format a"));
    // Registering the id again keeps the second number.
    ASSERT_TRUE(RegisterClipboardFormatId(7, "Drop Test Format B"));
    EXPECT_EQ(GetClipboardFormatNumber(7), RegisterClipboardFormatA("Drop Test Format B"));
    EXPECT_NE(GetClipboardFormatNumber(7), first);
    // An empty name is refused, and the refusal leaves id 8 without an entry, so its number stays
    // 0.
    EXPECT_FALSE(RegisterClipboardFormatId(8, ""));
    EXPECT_EQ(GetClipboardFormatNumber(8), 0u);
}

TEST(ClipboardFormatTable, FormatEtcAsksThroughGlobalMemory)
{
    // The layer format has no predefined number like CF_TEXT; without this registration its lookup
    // would give 0.
    ASSERT_TRUE(RegisterClipboardFormatId(GCF_LAYER, "Lumidarwell Layer 1.0"));
    struct Case {
        GClipboardFormat id;
        unsigned number;
    };
    // The last row is an id nobody registered: its format number is 0, yet the loop still expects
    // the other fields to be filled as usual.
    const Case cases[] = {
        {GCF_TEXT, CF_TEXT},
        {GCF_BITMAP, CF_BITMAP},
        {GCF_DIB, CF_DIB},
        {GCF_FILES, CF_HDROP},
        {GCF_LAYER, RegisterClipboardFormatA("Lumidarwell Layer 1.0")},
        {99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        const FORMATETC f = MakeFormatEtc(c.id);
        EXPECT_EQ(f.cfFormat, c.number);
        EXPECT_EQ(f.ptd, nullptr);
        EXPECT_EQ(f.dwAspect, DVASPECT_CONTENT);
        EXPECT_EQ(f.lindex, -1);
        EXPECT_EQ(f.tymed, TYMED_HGLOBAL);
    }
}

TEST(ChooseDropEffect, KeysAndAllowedEffects)
{
    const DWORD both = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    struct Case {
        DWORD keys;
        DWORD allowed;
        DWORD effect;
    };
    // Ctrl asks for copy, and anything else for move; the other effect is taken when the wanted
    // one is not allowed. Link is not chosen even when it is the sole effect allowed, so the last
    // row gives none.
    const Case cases[] = {
        {MK_CONTROL, both, DROPEFFECT_COPY},
        {0, both, DROPEFFECT_MOVE},
        {MK_SHIFT, both, DROPEFFECT_MOVE},
        {0, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_COPY},     // move not allowed: falls back to copy
        {MK_CONTROL, DROPEFFECT_MOVE, DROPEFFECT_MOVE},   // copy not allowed: falls back to move
        {MK_CONTROL | MK_SHIFT, both, DROPEFFECT_COPY},   // Ctrl wins
        {MK_CONTROL, DROPEFFECT_NONE, DROPEFFECT_NONE},
        {0, DROPEFFECT_LINK, DROPEFFECT_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDropEffect(c.keys, c.allowed), c.effect) << c.keys << " " << c.allowed;
}

TEST(DuplicateGlobal, CopiesIntoANewFixedBlock)
{
    HGLOBAL source = BlockWith("abc\0def");
    HGLOBAL copy = DuplicateGlobal(source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, source);
    // Locking a fixed block returns the handle's own value as the address. For a moveable block
    // the two would differ.
    EXPECT_EQ(GlobalLock(copy), static_cast<void*>(copy)); // fixed
    EXPECT_EQ(BytesOf(copy), BytesOf(source));
    // A null source gives a null copy, so a caller must check the result before locking it.
    EXPECT_EQ(DuplicateGlobal(nullptr), nullptr);
    GlobalFree(copy);
    GlobalFree(source);
}

// ---------------------------------------------------------------------------------------------

class DataObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counted before the two media are allocated, so that TearDown finds the same number only
        // if both blocks were freed.
        blocks = lwplatform::GlobalBlockCount();
        FORMATETC formats[2] = {MakeFormatEtc(GCF_TEXT), MakeFormatEtc(GCF_DIB)};
        STGMEDIUM media[2] = {};
        media[0].tymed = media[1].tymed = TYMED_HGLOBAL;
        media[0].hGlobal = BlockWith("text data");
        media[1].hGlobal = BlockWith("dib data");
        // The object takes over both global blocks. The two arrays are locals of SetUp, so it must
        // hold its own copies of their entries for the tests that run afterwards.
        data = new GDataObjectWrapper(formats, media, 2);
        ASSERT_TRUE(data->Ok());
    }
    void TearDown() override
    {
        // Expects this to be the last reference. A test that forgets to release one it took fails
        // here.
        EXPECT_EQ(data->Release(), 0u);
        // The data object released the media it was given.
        EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks);
    }
    // The number of global blocks before the data object's media existed.
    int blocks = 0;
    GDataObjectWrapper* data = nullptr;
};

TEST_F(DataObjectTest, GetDataHandsOutIndependentCopies)
{
    FORMATETC f = MakeFormatEtc(GCF_TEXT);
    STGMEDIUM a{}, b{};
    ASSERT_EQ(data->GetData(&f, &a), S_OK);
    ASSERT_EQ(data->GetData(&f, &b), S_OK);
    EXPECT_EQ(a.tymed, TYMED_HGLOBAL);
    // With no release object in the medium, the receiver owns the block, and ReleaseStgMedium
    // frees it directly.
    EXPECT_EQ(a.pUnkForRelease, nullptr);
    EXPECT_NE(a.hGlobal, b.hGlobal);
    // Changing the first copy in place would show up in the second copy, or in the later fetch, if
    // they shared memory.
    static_cast<char*>(GlobalLock(a.hGlobal))[0] = 'X';
    GlobalUnlock(a.hGlobal);
    EXPECT_EQ(BytesOf(a.hGlobal), "Xext data");
    EXPECT_EQ(BytesOf(b.hGlobal), "text data");
    ReleaseStgMedium(&a);
    ReleaseStgMedium(&b);
    // The stored data did not change either.
    STGMEDIUM c{};
    ASSERT_EQ(data->GetData(&f, &c), S_OK);
    EXPECT_EQ(BytesOf(c.hGlobal), "text data");
    ReleaseStgMedium(&c);
}

TEST_F(DataObjectTest, RequestsMatchOnMediumFormatAndAspect)
{
    struct Case {
        const char* name;
        CLIPFORMAT format;
        DWORD aspect;
        DWORD tymed;
        HRESULT query;
    };
    // The medium is a bit mask and one shared bit is enough: a request for global memory or a
    // stream matches the stored global memory, while a stream alone does not.
    const Case cases[] = {
        {"text", CF_TEXT, DVASPECT_CONTENT, TYMED_HGLOBAL, S_OK},
        {"dib among other media", CF_DIB, DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_ISTREAM, S_OK},
        {"no shared medium", CF_TEXT, DVASPECT_CONTENT, TYMED_ISTREAM, DV_E_FORMATETC},
        {"other aspect", CF_TEXT, DVASPECT_ICON, TYMED_HGLOBAL, DV_E_FORMATETC},
        {"format not offered", CF_BITMAP, DVASPECT_CONTENT, TYMED_HGLOBAL, DV_E_FORMATETC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FORMATETC f{c.format, nullptr, c.aspect, -1, c.tymed};
        // QueryGetData and GetData must agree on each row, because a drop target may ask the first
        // before it calls the second.
        EXPECT_EQ(data->QueryGetData(&f), c.query);
        STGMEDIUM m{};
        const HRESULT got = data->GetData(&f, &m);
        EXPECT_EQ(got, c.query);
        // A refused request leaves nothing to free, so the medium is released after a success
        // only.
        if (got == S_OK)
            ReleaseStgMedium(&m);
    }
    FORMATETC f = MakeFormatEtc(GCF_TEXT);
    STGMEDIUM m{};
    // Refused even though text is offered: the object hands out new blocks but does not fill a
    // medium the caller supplies.
    EXPECT_EQ(data->GetDataHere(&f, &m), DV_E_FORMATETC);
    EXPECT_EQ(data->SetData(&f, &m, TRUE), E_NOTIMPL);
    FORMATETC out{};
    // A non-null value planted beforehand, so that the null found afterwards proves that the call
    // cleared the field. It is not dereferenced here.
    out.ptd = reinterpret_cast<DVTARGETDEVICE*>(&out);
    EXPECT_EQ(data->GetCanonicalFormatEtc(&f, &out), E_NOTIMPL);
    EXPECT_EQ(out.ptd, nullptr);
    EXPECT_EQ(data->DAdvise(&f, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);
}

TEST_F(DataObjectTest, InterfacesAndEnumeration)
{
    void* p = nullptr;
    // A successful query adds a reference. The Release below gives it back, or TearDown would not
    // reach 0.
    EXPECT_EQ(data->QueryInterface(IID_IDataObject, &p), S_OK);
    EXPECT_EQ(p, static_cast<IDataObject*>(data));
    data->Release();
    // p still holds the pointer from the first query, so the null check shows that a failed query
    // clears it.
    EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);

    IEnumFORMATETC* e = nullptr;
    // Formats can be listed for reading only, which fits SetData being unsupported.
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    FORMATETC got[3] = {};
    ULONG fetched = 0;
    // Asks for three entries where two exist: the call delivers both, reports 2 and returns
    // S_FALSE because the request was not filled.
    EXPECT_EQ(e->Next(3, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    EXPECT_EQ(got[1].cfFormat, CF_DIB);
    e->Release();
}

TEST_F(DataObjectTest, OtherProgramsGetTheFormatsThatHaveAMimeForm)
{
    // Text is carried; the DIB entry holds no valid DIB and is left out rather than sent broken.
    QMimeData* mime = lwplatform::MimeDataFromDataObject(data);
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), "text data");
    // The stored bytes are the 8 characters "dib data", fewer than the 40 of a bitmap info header,
    // so no image can be made from them.
    EXPECT_FALSE(mime->hasImage());
    // The conversion returns an object that the caller must delete.
    delete mime;
}

TEST(FormatEnumerator, NextSkipResetAndClone)
{
    // The first member is the structure's size in bytes, 16, which tells a deep copy how much to
    // take. The third, 2, is the device name offset checked below.
    DVTARGETDEVICE device{16, 1, 2, 3, 4, {5}};
    FORMATETC formats[3] = {MakeFormatEtc(GCF_TEXT), MakeFormatEtc(GCF_BITMAP), MakeFormatEtc(GCF_DIB)};
    formats[1].ptd = &device;
    IEnumFORMATETC* e = nullptr;
    // No entries, a null array and a null result pointer are each refused, without an enumerator
    // being made.
    EXPECT_EQ(CreateFormatEnumerator(0, formats, &e), E_INVALIDARG);
    EXPECT_EQ(CreateFormatEnumerator(3, nullptr, &e), E_INVALIDARG);
    EXPECT_EQ(CreateFormatEnumerator(3, formats, nullptr), E_INVALIDARG);
    ASSERT_EQ(CreateFormatEnumerator(3, formats, &e), S_OK);
    formats[0].cfFormat = 77; // the enumerator kept its own copy

    FORMATETC got[4] = {};
    ULONG fetched = 0;
    // A refused call does not move the position: the next valid one still starts at the first
    // entry.
    EXPECT_EQ(e->Next(0, got, &fetched), E_INVALIDARG);
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_INVALIDARG);
    ASSERT_EQ(e->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    // The target device is a deep copy of its own.
    ASSERT_TRUE(got[1].ptd);
    EXPECT_NE(got[1].ptd, &device);
    EXPECT_EQ(got[1].ptd->tdDeviceNameOffset, 2);
    // The target device was allocated for the caller, who frees it with CoTaskMemFree; releasing
    // the enumerator does not do so.
    CoTaskMemFree(got[1].ptd);

    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    // The count pointer may be null here because a single entry is asked for, and the return code
    // alone tells whether it came.
    ASSERT_EQ(clone->Next(1, got, nullptr), S_OK); // same index: the third entry
    EXPECT_EQ(got[0].cfFormat, CF_DIB);
    EXPECT_EQ(clone->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    clone->Release();

    // The clone moves on its own: the original still stands at index 2, so skipping one reaches 3,
    // just past the last entry, and counts as a success.
    EXPECT_EQ(e->Skip(1), S_OK);
    EXPECT_EQ(e->Skip(1), S_FALSE); // passes the end
    // The largest count must not wrap the position: 3 + 0xFFFFFFFF in 32 bits would be 2, and the
    // Next below would then deliver the third entry again.
    EXPECT_EQ(e->Skip(0xFFFFFFFFu), S_FALSE);
    EXPECT_EQ(e->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    ASSERT_EQ(e->Next(1, got, &fetched), S_OK);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    e->Release();
}

TEST(DropSourceWrapper, ContinueRules)
{
    auto* source = new GDropSourceWrapper;
    struct Case {
        BOOL escape;
        DWORD keys;
        HRESULT result;
    };
    // Escape is tested first and cancels whether or not the button is down. Otherwise the left
    // button decides: once it is up the drag drops, even with the right button held.
    const Case cases[] = {
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {TRUE, 0, DRAGDROP_S_CANCEL},
        {FALSE, 0, DRAGDROP_S_DROP},
        {FALSE, MK_RBUTTON | MK_CONTROL, DRAGDROP_S_DROP},
        {FALSE, MK_LBUTTON, S_OK},
        {FALSE, MK_LBUTTON | MK_SHIFT, S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.result) << c.escape << " " << c.keys;
    // The source draws no cursors of its own and leaves them to OLE.
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    // The object starts with one reference, held by its creator, so this release destroys it.
    EXPECT_EQ(source->Release(), 0u);
}

// ---------------------------------------------------------------------------------------------

class TextSource final : public GDropSourceTypeHandler {
public:
    // A source handler for one format with fixed text, standing in for the program's real data.
    TextSource(GClipboardFormat format, std::string text) : m_format(format), m_text(std::move(text)) {}
    GClipboardFormat GetFormat() override { return m_format; }
    // Makes a new block at each call and passes its ownership to the caller.
    HGLOBAL GetData() override
    {
        ++fetches;
        return BlockWith(m_text);
    }
    // Counts the GetData calls, so a test can tell when and how often a drag asks for data.
    int fetches = 0;

private:
    GClipboardFormat m_format;
    std::string m_text;
};

// A target handler for one format that keeps a copy of the last drop and counts them. Tests check
// the count to see that a handler was left alone.
class RecordingHandler final : public GDropTargetTypeHandler {
public:
    explicit RecordingHandler(GClipboardFormat format) : m_format(format) {}
    GClipboardFormat GetFormat() override { return m_format; }
    void Drop(const void* data, SIZE_T size, const POINTL& point) override
    {
        ++drops;
        // Copied by size, since the data is binary and may hold zero bytes.
        bytes.assign(static_cast<const char*>(data), size);
        where = point;
    }
    int drops = 0;
    std::string bytes;
    POINTL where{0, 0};

private:
    GClipboardFormat m_format;
};

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, m, wp, lp);
}

// Gives each test an empty window system, fresh input state, a manual clock and two windows that
// do not overlap, so scripted coordinates decide which one is hit.
class DragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        // OLE must be initialized on this thread before a drop target can be registered or a drag
        // started; TearDown makes the matching call.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ASSERT_TRUE(RegisterClipboardFormatId(GCF_LAYER, "Lumidarwell Layer 1.0"));
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "DragTestWindow";
        RegisterClassA(&wc);
        sourceWindow = Make(0, 0);
        // Each window is 200 by 200. The source covers x from 0 to 199 and this one from 300 to
        // 499, so (40, 40) is over the source and (350, 60) over the target.
        targetWindow = Make(300, 0);
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must go before the fixture does.
        lwplatform::test::SetModalIdleHook({});
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        OleUninitialize();
    }
    static HWND Make(int x, int y)
    {
        return CreateWindowExA(0, "DragTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
    }
    // Presses the left button in the source window, then feeds the steps one at a time.
    void Script(std::deque<std::function<void()>> steps)
    {
        // The press is pumped through before the drag begins. With the left button up, the drop
        // source's rule would end the drag at once.
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, 20, 20);
        lwtest::Pump();
        m_steps = std::move(steps);
        // Runs one step each time the modal loop goes idle, so the loop handles the input of one
        // step before the next. True says that a step was run, false that the script is finished.
        lwplatform::test::SetModalIdleHook([this] {
            if (m_steps.empty())
                return false;
            // The step leaves the queue before it runs, so the next idle call starts with the one
            // after it.
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            step();
            return true;
        });
    }
    static std::function<void()> MoveTo(int x, int y)
    {
        // The coordinates are captured by value because the step runs long after this function has
        // returned.
        return [=] { lwplatform::InjectMouseMove(x, y); };
    }
    static std::function<void()> Release(int x, int y)
    {
        return [=] { lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, x, y); };
    }
    static std::function<void()> Key(int vk, bool down)
    {
        return [=] { lwplatform::InjectKey(vk, down); };
    }

    HWND sourceWindow = nullptr;
    HWND targetWindow = nullptr;
    // Steps not yet run. They live in the fixture because the idle hook reads them after Script
    // has returned.
    std::deque<std::function<void()>> m_steps;
};

TEST_F(DragTest, ADragWithoutHandlersFailsWithoutStarting)
{
    GDropSource source;
    // 9 is no drop effect, so the 0 expected below must have been written by the call.
    char effect = 9;
    bool started = false;
    // Here the hook injects nothing; it notes whether a modal loop ran at all.
    lwplatform::test::SetModalIdleHook([&] {
        started = true;
        return false;
    });
    // Across these tests the result is 0 for a drop, 1 for a cancelled drag and 2 for one that
    // could not start.
    EXPECT_EQ(source.DoDragDrop(&effect), 2);
    EXPECT_EQ(effect, 0);
    EXPECT_FALSE(started);
    EXPECT_FALSE(source.AddHandler(nullptr));
    TextSource text(GCF_TEXT, "t");
    EXPECT_FALSE(source.RemoveHandler(&text));
    EXPECT_TRUE(source.AddHandler(&text));
    // The same handler may be added twice. One removal then takes out one entry, which leaves the
    // list at 1.
    EXPECT_TRUE(source.AddHandler(&text));
    EXPECT_TRUE(source.RemoveHandler(&text));
    EXPECT_EQ(source.Handlers().size(), 1u);
}

TEST_F(DragTest, ADropBetweenTwoWindowsDeliversTheDataAndItsSize)
{
    // The length is given because the record holds zero bytes, at which a plain literal would
    // stop: 4 + 4 + 12 characters make 20.
    const std::string record("\x02\0\0\0\x01\0\0\0layer-record", 20);
    TextSource layer(GCF_LAYER, record);
    TextSource dib(GCF_DIB, "dib");
    GDropSource source;
    source.AddHandler(&layer);
    source.AddHandler(&dib);

    RecordingHandler textHandler(GCF_TEXT); // not offered: skipped
    RecordingHandler layerHandler(GCF_LAYER);
    RecordingHandler dibHandler(GCF_DIB);
    GDropTarget target;
    // Two of the three handlers match what the source offers, layer and DIB, but a drop goes to
    // one handler only: the layer handler, which comes before the DIB in both lists.
    target.AddHandler(&textHandler);
    target.AddHandler(&layerHandler);
    target.AddHandler(&dibHandler);
    ASSERT_TRUE(target.Register(targetWindow));

    // Taken after the setup, so the comparison at the end covers the blocks of the two drags
    // alone.
    const int blocks = lwplatform::GlobalBlockCount();
    struct Case {
        const char* name;
        std::deque<std::function<void()>> steps;
        char result;
        char effect;
    };
    std::vector<Case> cases;
    // The last two values are the result and the effect: 0 for a drop, then 2 for DROPEFFECT_MOVE,
    // or 1 for DROPEFFECT_COPY in the Ctrl case.
    cases.push_back({"plain drop moves", {MoveTo(40, 40), MoveTo(350, 60), Release(360, 70)}, 0, 2});
    cases.push_back({"Ctrl copies", {MoveTo(350, 60), Key(VK_CONTROL, true), Release(360, 70)}, 0, 1});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler serves both cases, so its count starts again for each.
        layerHandler.drops = 0;
        Script(std::move(c.steps));
        char effect = 9;
        EXPECT_EQ(source.DoDragDrop(&effect), c.result);
        EXPECT_EQ(effect, c.effect);
        EXPECT_EQ(layerHandler.drops, 1);
        EXPECT_EQ(layerHandler.bytes, record);
        // The point is where the button was released, (360, 70), not the last move at (350, 60).
        EXPECT_EQ(layerHandler.where.x, 360);
        EXPECT_EQ(layerHandler.where.y, 70);
        EXPECT_EQ(textHandler.drops + dibHandler.drops, 0);
        // Lets go of Ctrl so that the key state does not carry over into a later drag.
        lwplatform::InjectKey(VK_CONTROL, false);
        lwtest::Pump();
    }
    // Each drag fetched the handlers' data once before it started, and nothing was left behind.
    EXPECT_EQ(layer.fetches, 2);
    // The DIB is fetched as often as the layer although no handler received it: data is taken for
    // each source handler, not for the chosen format alone.
    EXPECT_EQ(dib.fetches, 2);
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks);
}

TEST_F(DragTest, OverATargetThatAcceptsNoneOfTheFormatsNothingIsDropped)
{
    TextSource text(GCF_TEXT, "plain");
    GDropSource source;
    source.AddHandler(&text);
    RecordingHandler layerHandler(GCF_LAYER);
    GDropTarget target;
    target.AddHandler(&layerHandler);
    ASSERT_TRUE(target.Register(targetWindow));

    // The target's own answers: no handler chosen, no effect.
    GDropTargetWrapper* wrapper = target.Wrapper();
    ASSERT_TRUE(wrapper);
    FORMATETC f = MakeFormatEtc(GCF_TEXT);
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = BlockWith("plain");
    // The data object takes over the block in the medium, so releasing the object is the only
    // cleanup needed here.
    auto* data = new GDataObjectWrapper(&f, &m, 1);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Refusing is not an error: the call returns S_OK and the effect alone says that nothing would
    // be accepted.
    EXPECT_EQ(wrapper->DragEnter(data, MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(wrapper->Chosen(), nullptr);
    // Set again because DragEnter wrote none into it; otherwise the check after Drop would prove
    // nothing.
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(wrapper->Drop(data, 0, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    data->Release();

    // And through a real drag: cancelled, no handler called.
    Script({MoveTo(350, 60), Release(350, 60)});
    char result = 9;
    // Letting go over a target that offers no effect counts as a cancelled drag, result 1,
    // although the button was released normally.
    EXPECT_EQ(source.DoDragDrop(&result), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(layerHandler.drops, 0);
}

TEST_F(DragTest, EscapeCancelsTheDrag)
{
    TextSource layer(GCF_LAYER, "x");
    GDropSource source;
    source.AddHandler(&layer);
    RecordingHandler handler(GCF_LAYER);
    GDropTarget target;
    target.AddHandler(&handler);
    ASSERT_TRUE(target.Register(targetWindow));
    // The release comes after Escape and over a target that accepts the layer, so a drag that
    // ignored the key would end in a drop.
    Script({MoveTo(350, 60), Key(VK_ESCAPE, true), Release(350, 60)});
    char effect = 9;
    EXPECT_EQ(source.DoDragDrop(&effect), 1);
    EXPECT_EQ(effect, 0);
    EXPECT_EQ(handler.drops, 0);
}

TEST_F(DragTest, RegistrationFollowsOneWindowAtATime)
{
    // Declared outside the block so that it outlives both targets, which hold a pointer to it or
    // may be destroyed after it is used.
    RecordingHandler handler(GCF_LAYER);
    {
        GDropTarget target;
        target.AddHandler(&handler);
        EXPECT_FALSE(target.Register(nullptr));
        // Nothing is registered yet, so there is nothing to revoke and the call reports false.
        EXPECT_FALSE(target.Revoke());
        ASSERT_TRUE(target.Register(sourceWindow));
        EXPECT_EQ(lwplatform::RegisteredDropTarget(sourceWindow), target.Wrapper());
        // Registering for another window moves the registration there.
        ASSERT_TRUE(target.Register(targetWindow));
        EXPECT_EQ(lwplatform::RegisteredDropTarget(sourceWindow), nullptr);
        EXPECT_EQ(lwplatform::RegisteredDropTarget(targetWindow), target.Wrapper());
        EXPECT_TRUE(target.Register(targetWindow)); // the same window again
        EXPECT_TRUE(target.Revoke());
        // Revoking also gives up the wrapper; the next Register has to provide one again.
        EXPECT_EQ(target.Wrapper(), nullptr);
        EXPECT_EQ(lwplatform::RegisteredDropTarget(targetWindow), nullptr);

        // A window that already has another target refuses, and the lock is undone.
        GDropTarget other;
        ASSERT_TRUE(other.Register(targetWindow));
        EXPECT_FALSE(target.Register(targetWindow));
        // The refused attempt leaves the target usable: it can still register for a window that is
        // free.
        ASSERT_TRUE(target.Register(sourceWindow));
    }
    // The destructor revoked it.
    EXPECT_EQ(lwplatform::RegisteredDropTarget(sourceWindow), nullptr);
}

TEST_F(DragTest, ATargetDestroyedAfterItsWindowLeavesNothingThatReachesIt)
{
    RecordingHandler handler(GCF_LAYER);
    HWND doomed = Make(600, 0);
    // Made on the heap so that the test can destroy it at a chosen moment, after its window and
    // before the last use of the wrapper.
    auto* target = new GDropTarget;
    target->AddHandler(&handler);
    ASSERT_TRUE(target->Register(doomed));
    GDropTargetWrapper* wrapper = target->Wrapper();
    wrapper->AddRef(); // someone else still holds the wrapper (as a drag under way does)
    // The window goes first, so the target's destructor runs when the handle it registered for is
    // no longer valid.
    DestroyWindow(doomed);
    delete target;
    // The wrapper answers as a target without handlers.
    TextSource layer(GCF_LAYER, "x");
    FORMATETC f = MakeFormatEtc(GCF_LAYER);
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = layer.GetData();
    auto* data = new GDataObjectWrapper(&f, &m, 1);
    DWORD effect = DROPEFFECT_COPY;
    // The layer format would match the handler if the wrapper could still reach it; the effect of
    // none shows that the link was cut.
    EXPECT_EQ(wrapper->DragEnter(data, 0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(wrapper->Drop(data, 0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(handler.drops, 0);
    data->Release();
    // Gives back the reference taken above, which kept the wrapper alive after its target was
    // deleted.
    wrapper->Release();
}

} // namespace
