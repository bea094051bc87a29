// The news centre's work offscreen: from a news result of 50 items (the service's OnNews) to the
// refreshed list and LED, and one paging step through those items (the next row selected, its
// markup built and drawn). No peer does this work; the budgets are under 100 ms for the refresh and
// under 16 ms a page step.
#include <benchmark/benchmark.h>

#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/News/KVNFCBeautyDialog.h"
#include "kvgui/News/KVNewsFeedControl.h"
#include "kvgui/Controls/KVUniButton.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindowHost.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The service stops after this many records and both benchmarks pass the same number to OnNews, so
// the announced count and the delivered one agree.
constexpr int kNewsBenchItems = 50;

// A news service that delivers 50 records, each with a body of a few sentences and a link.
class BenchNewsService final : public IKvOFAService {
public:
    // Every interface id gets this same object and the call never fails.
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    // Reaching zero frees nothing: the service is a plain member of NewsBenchSetup and lives as
    // long as that does.
    ULONG Release() override { return --m_refs; }
    HRESULT Register(IKvOFACB_NewsFeedListener*, const char*, int32_t) override { return S_OK; }
    HRESULT Update(int32_t) override { return S_OK; }
    HRESULT GetTextA(char* buffer, int32_t size) override { return Text(buffer, size); }
    HRESULT Reserved6() override { return S_OK; }
    HRESULT GetFirstItem(NewsItemRecord* record) override
    {
        // Rewinding here lets each refresh read the same records again from item 0.
        m_next = 0;
        return GetNextItem(record);
    }
    HRESULT GetNextItem(NewsItemRecord* record) override
    {
        // The end of the records is told by a failure code. The position then stays at 50, so
        // further calls fail too until GetFirstItem rewinds.
        if (m_next >= kNewsBenchItems)
            return E_FAIL;
        const int i = m_next++;
        // Categories run 1, 2, 3, 1 and so on: item 4 gets 1 + 4 % 3 = 2. Of the 50 items, 17 fall
        // in category 1, 17 in category 2 and 16 in category 3.
        record->category = 1 + i % 3;
        record->linkKind = 1;
        record->start.kind = kOFATimeAbsolute;
        // A FILETIME counts 100 ns units from 1601. 11644473600 is the seconds from there to the
        // Unix epoch, and the last factor turns seconds into units. Each item starts an hour after
        // the one before, so item 2 starts 7200 s after item 0.
        record->start.fileTime = (11644473600ull + 1700000000ull + static_cast<uint64_t>(i) * 3600) * 10000000ull;
        record->end.kind = kOFATimeAbsolute;
        record->end.fileTime = (11644473600ull + 4000000000ull) * 10000000ull;
        std::snprintf(record->title, sizeof record->title, "News item %d: brushes, layers and prints", i);
        std::snprintf(record->description, sizeof record->description, "What is new in item %d.", i);
        std::snprintf(record->linkTarget, sizeof record->linkTarget, "https://example.invalid/news/%d", i);
        record->id = 1000 + i;
        // The text is kept in a member because the record gets only a pointer to it. The next
        // GetNextItem call overwrites it, so a body is valid only until then.
        m_body = "<textblock>Item " + std::to_string(i) +
                 " brings sharper prints, softer brushes and a <bold>new</bold> gradient tool. "
                 "<hyperlink NavigateURL=\"https://example.invalid/\" Content=\"More\"/></textblock>";
        record->body = m_body.c_str();
        // The length leaves out the terminating null.
        record->bodyLength = static_cast<uint32_t>(m_body.size());
        return S_OK;
    }
    HRESULT GetTextB(char* buffer, int32_t size) override { return Text(buffer, size); }

private:
    static HRESULT Text(char* buffer, int32_t size)
    {
        // With no room for even the terminator, the buffer is left untouched; otherwise the text
        // is empty.
        if (size > 0)
            buffer[0] = '\0';
        return S_OK;
    }
    ULONG m_refs = 1;
    int m_next = 0;
    std::string m_body;
};

// The LED dialog's and the news centre's templates in a resource module of the bench's own.
std::vector<BYTE> BenchDialog(int cx, int cy, const std::vector<lwplatform::DialogItemDescription>& items)
{
    lwplatform::DialogDescription d;
    // DS_SETFONT tells the dialog manager that the template carries a font, so it belongs with the
    // point size and face set below.
    d.style = WS_CHILD | WS_VISIBLE | WS_BORDER | DS_SETFONT;
    d.cx = static_cast<short>(cx);
    d.cy = static_cast<short>(cy);
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    d.items = items;
    return lwplatform::BuildDialogTemplate(d);
}

lwplatform::DialogItemDescription BenchItem(const char* cls, int id, int x, int y, int cx, int cy, DWORD style)
{
    lwplatform::DialogItemDescription item;
    item.className = cls;
    item.id = id;
    item.x = static_cast<short>(x);
    item.y = static_cast<short>(y);
    item.cx = static_cast<short>(cx);
    item.cy = static_cast<short>(cy);
    // WS_CHILD is added here, so callers pass only the other styles. An item given 0, like 1008 in
    // the news centre, starts hidden.
    item.style = WS_CHILD | style;
    return item;
}

struct NewsBenchSetup {
    NewsBenchSetup()
    {
        // The member initialisers, such as app and face, have already run here. The library, the
        // resource module and the windows are made in this body, after the call.
        lwplatform::EnsureGuiApplication();
        library = std::make_unique<CKVGUIUtils>();
        module = lwplatform::CreateResourceModule("BenchNews.dll");
        centre = BenchDialog(400, 160, {BenchItem("Button", 1003, 41, 138, 316, 14, WS_VISIBLE),
                                        BenchItem("Static", 1006, 82, 113, 225, 13, WS_VISIBLE),
                                        BenchItem("Static", 1008, 45, 55, 305, 50, 0),
                                        BenchItem("Button", 1009, 335, 30, 54, 15, WS_VISIBLE),
                                        BenchItem("Button", 1010, 5, 65, 30, 25, WS_VISIBLE),
                                        BenchItem("Button", 1011, 360, 65, 30, 25, WS_VISIBLE)});
        led = BenchDialog(90, 15, {BenchItem("Static", 1007, 0, 0, 90, 15, WS_VISIBLE | SS_NOTIFY)});
        // The template bytes are members, so they stay in place until the destructor has destroyed
        // the module.
        lwplatform::RegisterResource(module, RT_DIALOG, MAKEINTRESOURCEA(101), 0, centre.data(), centre.size());
        lwplatform::RegisterResource(module, RT_DIALOG, MAKEINTRESOURCEA(102), 0, led.data(), led.size());
        SetKVResourceModule(module);
        host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, 0);
        ledDialog.Create(102, &host);
        // The button takes over the static control 1007 that the LED template has just created, so
        // the dialog must exist first.
        button.SubclassDlgItem(1007, &ledDialog);
        KVButtonImages images;
        images.id = 1007;
        // Only a plain pointer is handed over; face keeps the ownership.
        images.standard = face.get();
        button.SetImages(images);

        settings.ledButton = &button;
        settings.ledDialog = &ledDialog;
        const char* names[4] = {"Nieuws", "Aanbod", "Support", "Tips"};
        for (int i = 0; i < 4; ++i)
            settings.categoryNames[i] = names[i];
        settings.emptyListText = "none";
        settings.linkLabel = "Link";
        settings.listColumns = "60,400,\"Datum\",\"Nachricht\"";
        settings.dialogTemplateId = 101;
        settings.linkCursorId = 103;
        const int ids[8] = {1008, 1005, 1006, 1004, 1010, 1011, 1003, 1009};
        // The ids are matched by position, so their order matters. The template above has no items
        // 1004 and 1005.
        std::memcpy(settings.controlIds, ids, sizeof ids);
        settings.feedUrl = "file:news.xml";
        settings.installDate = "1/1/2020";
        settings.productPath = "bench";
        settings.flags = NewsControlSettings::kCreateView | NewsControlSettings::kReapplyStates;
        control = std::make_unique<CKV_NewsFeedControl>(&service);
        control->Init(&settings);
        // The list as the designer makes it for the news centre.
        CKV_NewsFeedCenterDlg* dialog = control->GetView()->GetDialog();
        CKV_Sender sender(dialog);
        int unused = 0, id = 1008;
        // The event is passed straight to the dialog. The id is that of the hidden static in the
        // template and the first entry of settings.controlIds.
        dialog->NotifyEvent6(&sender, "IDC_NFC_KVTLC_ITEMLIST", "", 0, 0, 0, 0, 1, &unused, &id, nullptr);
        control->Update(false);
    }
    ~NewsBenchSetup()
    {
        // The control goes first, since it was given pointers to the service, the button and the
        // LED dialog. The button then lets go of its window before the dialog destroys it, the
        // dialog goes before its parent, and the module goes last.
        control.reset();
        button.UnsubclassWindow();
        ledDialog.DestroyWindow();
        host.DestroyWindow();
        SetKVResourceModule(nullptr);
        lwplatform::DestroyResourceModule(module);
    }

    CWinApp app{"bench"};
    std::unique_ptr<CKVGUIUtils> library;
    HINSTANCE module = nullptr;
    std::vector<BYTE> centre, led;
    CWnd host;
    CKV_NFCBeautyDialog ledDialog;
    CKV_UniButton button;
    std::unique_ptr<CKV_DIB> face = std::make_unique<CKV_DIB>();
    BenchNewsService service;
    NewsControlSettings settings;
    std::unique_ptr<CKV_NewsFeedControl> control;
};

NewsBenchSetup& Setup()
{
    // Built on the first call and shared by both benchmarks, so the second one starts with the
    // list and selection the first one left. Building it stays outside the timed loops.
    static NewsBenchSetup setup;
    return setup;
}

void BM_NewsResultToListAndLed(benchmark::State& state)
{
    NewsBenchSetup& s = Setup();
    CKV_NewsFeedCollectionSynchronizer* sync = s.control->GetSynchronizer();
    CKV_NewsFeedCenterDlg* dialog = s.control->GetView()->GetDialog();
    HDC screen = ::GetDC(dialog->GetSafeHwnd());
    CDC dc(screen);
    for (auto _ : state) {
        sync->OnNews(kNewsBenchItems, 1);
        // The list's visible row drawn with its markup, and the LED's caption.
        auto* row = dynamic_cast<CKV_NFC_KVTLCViewItem*>(dialog->GetList().GetFirstSelectedRow());
        benchmark::DoNotOptimize(dialog->DrawNewsRow(&dc, RECT{0, 0, 355, 70}, row));
        benchmark::DoNotOptimize(s.control->GetShownCategory());
    }
    ::ReleaseDC(dialog->GetSafeHwnd(), screen);
    state.counters["rows"] = s.control->GetView()->GetItemCount();
}
BENCHMARK(BM_NewsResultToListAndLed)->Unit(benchmark::kMillisecond);

void BM_NewsPageStep(benchmark::State& state)
{
    NewsBenchSetup& s = Setup();
    // The list is filled before timing starts, so this benchmark also works when it is run alone.
    s.control->GetSynchronizer()->OnNews(kNewsBenchItems, 1);
    CKV_NewsFeedCenterDlg* dialog = s.control->GetView()->GetDialog();
    HDC screen = ::GetDC(dialog->GetSafeHwnd());
    CDC dc(screen);
    int step = 0;
    for (auto _ : state) {
        // When no further row can be selected, the selection returns to the first row with the
        // clock stopped, and that row is drawn in this iteration. With 50 rows listed and the
        // first selected, 49 steps succeed and the 50th wraps.
        if (!dialog->Navigate(3)) {
            state.PauseTiming();
            dialog->GetList().SelectRow(dialog->GetList().GetRowAt(0), true, false);
            state.ResumeTiming();
        }
        dialog->UpdateNavigation();
        auto* row = dynamic_cast<CKV_NFC_KVTLCViewItem*>(dialog->GetList().GetFirstSelectedRow());
        // Dropping the markup makes the draw below build it again, even for rows already shown
        // before a wrap. The pointer is used unchecked, so a row must be selected by now.
        row->ClearMarkup();
        benchmark::DoNotOptimize(dialog->DrawNewsRow(&dc, RECT{0, 0, 355, 70}, row));
        ++step;
    }
    ::ReleaseDC(dialog->GetSafeHwnd(), screen);
    // Wraps are counted as well, so this equals the number of iterations.
    state.counters["steps"] = step;
}
BENCHMARK(BM_NewsPageStep)->Unit(benchmark::kMillisecond);

} // namespace
