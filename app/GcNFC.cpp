#include "app/GcNFC.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>

#include "app/Core.h"
#include "app/UserLogSrv.h"
#include "app/WebBrowserOpen.h"
#include "libs/GCL/GResource.h"
#include "kit/KitMessageBox.h"
#include "kit/XCustomControl.h"
#include "platform/win32/WinLibrary.h"

namespace {

constexpr int kUpdatedMessage = 50395;
constexpr int kNothingNewMessage = 50396;
// "... no web browser ... %s ..." when a news item's link could not be opened.
constexpr int kNoBrowserForLinkText = 51980;

void CountUsage(const char* name)
{
    if (TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->Count(name);
}

void AddUsage(const char* name, int n)
{
    if (TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->Add(name, n);
}

template <typename Proc>
Proc LookUp(HMODULE module, const char* name)
{
    return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

} // namespace

bool ParseNewsItemStates(const GString& text, std::vector<ItemStatePair>& pairs)
{
    pairs.clear();
    const GStringVector pieces = text.Split(";");
    pairs.reserve(pieces.size());
    bool whole = true;
    for (const GString& piece : pieces) {
        ItemStatePair pair{0xFFFFFFFFu, 0};
        unsigned id = 0;
        unsigned state = 0;
        if (std::sscanf(piece.c_str(), "%u,%u", &id, &state) != 2) {
            whole = false;
            continue;
        }
        pair.id = id;
        pair.state = state;
        pairs.push_back(pair);
    }
    return whole;
}

GString FormatItemStatePairs(const ItemStatePair* pairs, int count)
{
    GString text;
    for (int i = 0; pairs && i < count; ++i) {
        if (i > 0)
            text += ";";
        GString pair;
        pair.Format("%u,%u", static_cast<unsigned>(pairs[i].id), static_cast<unsigned>(pairs[i].state));
        text += pair;
    }
    return text;
}

GcNFC::GcNFC(GcContainer* owner, const GString& feedUrl, const GString& installDate, const GString& productPath,
             NFCListener* listener)
    : GcComponent(owner), m_feedUrl(feedUrl), m_installDate(installDate), m_productPath(productPath),
      m_listener(listener)
{
    SetFixedSize(GSize(kWidth, kHeight));
    SetSize(kWidth, kHeight);
}

GcNFC::~GcNFC()
{
    Unload();
}

void GcNFC::Unload()
{
    if (!m_module)
        return;
    if (m_host) {
        m_host->RemoveListener(this);
        m_host->Close();
        // Without the export the host cannot be deleted on the library's heap; it is left.
        if (auto deleteHost = LookUp<DeleteNFCHostProc>(m_module, kDeleteNFCHostExport))
            deleteHost(&m_host);
        m_host = nullptr;
    }
    FreeLibrary(m_module);
    m_module = nullptr;
}

bool GcNFC::Init(const GString& itemStates)
{
    if (m_module)
        return false;
    // Only the program folder's library is loaded, never one found along a search path.
    const GString path = GString(Core::GetModuleFolder()) + kLibraryName;
    m_module = LoadLibraryA(path.c_str());
    if (!m_module)
        return false;
    auto instantiate = LookUp<InstantiateNFCHostProc>(m_module, kInstantiateNFCHostExport);
    if (!instantiate)
        return false;
    if (instantiate(&m_host) != 0) {
        // A host the library reports as not made is never called.
        m_host = nullptr;
        return false;
    }

    XCustomControl* hostControl = GetHost();
    NFCHostParams params{};
    params.hostWindow = hostControl ? hostControl->Handle() : nullptr;
    params.feedUrl = m_feedUrl.c_str();
    params.bitmapFolder = "Bitmaps\\kvgui.4.0\\";
    params.ledDialogIni = "NFCHostDlg_DLL.ini";
    params.newsDialogIni = "NewsFeedControlDlg.ini";
    params.installDate = m_installDate.c_str();
    params.productPath = m_productPath.c_str();

    SetItemStates(itemStates);
    if (!m_host)
        return false;
    if (!m_host->AddListener(this))
        return false;
    // A host that could not start reports it; it stays and goes with the panel.
    const int created = m_host->Create(&params);
    if (created == kNFCHostDamagedPicture) {
        char failed[MAX_PATH * 4] = {};
        if (m_host->GetFailedPicture(failed, static_cast<int>(sizeof failed)) > 0)
            m_failedPicture = failed;
    }
    return created == 0;
}

bool GcNFC::SetItemStates(const GString& itemStates)
{
    if (!m_host)
        return false;
    std::vector<ItemStatePair> pairs;
    bool whole = false;
    try {
        whole = ParseNewsItemStates(itemStates, pairs);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A damaged piece drops only itself: the marks around it reach the host and are written back.
    m_storedStates = pairs;
    if (pairs.empty())
        return whole;
    ItemStatePair* array = pairs.data();
    m_host->SetItemStates(&array, static_cast<int>(pairs.size()));
    return whole;
}

GString GcNFC::GetItemStates()
{
    if (!m_host)
        return GString();
    ItemStatePair* pairs = nullptr;
    const int count = m_host->GetItemStates(&pairs);
    std::vector<ItemStatePair> kept;
    try {
        if (pairs && count > 0)
            kept.assign(pairs, pairs + count);
        std::unordered_set<std::uint32_t> current;
        for (const ItemStatePair& pair : kept)
            current.insert(pair.id);
        // Marks of items not in the feed now follow, in their stored order, while there is room;
        // an item without a mark needs no entry.
        for (const ItemStatePair& pair : m_storedStates) {
            if (kept.size() >= kMaxKeptItemStates)
                break;
            if (pair.state != 0 && current.insert(pair.id).second)
                kept.push_back(pair);
        }
    } catch (const std::bad_alloc&) {
        return FormatItemStatePairs(pairs, count);
    }
    return FormatItemStatePairs(kept.data(), static_cast<int>(kept.size()));
}

int GcNFC::OnStateChanged(std::int32_t* flags)
{
    if (!flags || !(*flags & kNewsUserRequest))
        return 0;
    const std::int32_t fresh = kNewsUpdateSucceeded | kNewsNewItems;
    if ((*flags & fresh) != fresh) {
        ShowMessageBox(LoadGStr(kNothingNewMessage), kMsgButtonsOk, kMsgIconWarning, false);
        return 0;
    }
    ShowMessageBox(LoadGStr(kUpdatedMessage), kMsgButtonsOk, kMsgIconWarning, false);
    if (!m_host)
        return 0;
    static constexpr struct {
        int category;
        const char* counter;
    } kReceived[] = {{kNewsCategorySales, "NFCSalesReceived"},
                     {kNewsCategoryUpdate, "NFCUpdateReceivwed"},
                     {kNewsCategoryWorkshop, "NFCWorkshopReceivwed"}};
    for (const auto& received : kReceived) {
        int category = received.category;
        AddUsage(received.counter, m_host->GetNewItemCount(&category));
    }
    return 0;
}

int GcNFC::OnItemAction(NewsItemAction* action)
{
    if (!action)
        return 0;
    switch (action->category) {
    case kNewsCategoryWorkshop: CountUsage("NFCWorkshopClicks"); break;
    case kNewsCategoryUpdate: CountUsage("NFCUpdateClicks"); break;
    case kNewsCategorySales: CountUsage("NFCSalesClicks"); break;
    default: break;
    }
    // The text comes from the downloaded feed: it is read only within its array, and a missing
    // terminator ends it there.
    const std::string text(action->text, strnlen(action->text, sizeof(action->text)));
    switch (action->action) {
    case kNewsActionOpenAddress: {
        // Only web and mail addresses are opened (other text would start a program or a file);
        // without a web browser the user is told to open the address himself.
        XCustomControl* hostControl = GetHost();
        OpenInWebBrowser(hostControl ? hostControl->Handle() : nullptr, GString(text.c_str()), kNoBrowserForLinkText);
        break;
    }
    case kNewsActionCommand:
        if (text == "CMD_AUTOUPDATE" && m_listener)
            m_listener->OnAutoUpdate();
        break;
    case kNewsActionHelp:
        if (m_listener)
            m_listener->OnHelp();
        CountUsage("NFCHelp");
        break;
    case kNewsActionUpdate:
        if (m_host)
            m_host->UpdateNews(TRUE);
        break;
    default: break;
    }
    return 0;
}

int GcNFC::OnLEDButton(const char*, int*)
{
    return 0;
}

ApplicationInfo* GcNFC::GetApplicationInfo(ApplicationInfo* info)
{
    if (info) {
        info->text1[0] = '\0';
        info->text2[0] = '\0';
        info->text3[0] = '\0';
        info->text4[0] = '\0';
    }
    return info;
}

HWND GcNFC::LedWindow() const
{
    HWND led = m_host ? m_host->GetLEDWindow() : nullptr;
    return led && IsWindow(led) ? led : nullptr;
}

HWND GcNFC::ShownNewsCentre() const
{
    HWND centre = m_host ? m_host->GetNewsCentreWindow() : nullptr;
    return centre && IsWindow(centre) && IsWindowVisible(centre) ? centre : nullptr;
}
