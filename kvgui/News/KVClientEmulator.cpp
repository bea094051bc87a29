#include "kvgui/News/KVClientEmulator.h"

#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* kClientListColumns = "60,400,\"Datum\",\"Nachricht\"";
constexpr const char* kClientLinkLabel = "Link";
constexpr int kClientNewsDialogId = 101;
constexpr int kClientLinkCursorId = 103;
constexpr int kClientControlIds[NewsControlSettings::kControlCount] = {1008, 1005, 1006, 1004,
                                                                       1010, 1011, 1003, 1009};

// The skin folder: a relative folder lies in the program's folder (never the current folder).
std::string ClientSkinFolder(const char* given)
{
    std::string folder = given ? given : "";
    const bool absolute = (folder.size() >= 2 && folder[1] == ':') || (!folder.empty() && folder[0] == '\\');
    if (!absolute) {
        char program[MAX_PATH] = {};
        const DWORD length = ::GetModuleFileNameA(nullptr, program, sizeof program);
        std::string base(program, length < sizeof program ? length : 0);
        const std::size_t slash = base.find_last_of('\\');
        base = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
        folder = base + folder;
    }
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

// The first picture of the control-template file the LED dialog's settings name that does not load
// whole; empty when all do (or the settings name none).
std::string LedSkinPictureNotWhole(const std::string& skinFolder, const char* ledDialogIni)
{
    CKVIniFileReader* reader = GetIniFileReader((skinFolder + ledDialogIni).c_str(), false);
    char file[MAX_PATH] = {};
    if (!reader || reader->GetString("dialog", "controlTemplateFile", "", file, sizeof file) <= 0)
        return {};
    return FirstTemplatePictureNotWhole(skinFolder.c_str(), file);
}

// A dialog settings file of the skin that is there but cannot be read, or holds no dialog section
// naming its control templates (or a control section the dialog needs), would leave its
// dialog unskinned, the LED a grey button, without a word: its path then, else empty. A missing
// file keeps its own answer (no skinned LED button: no news control). The file is read here on
// its own, apart from the reader cache, so a cache not set up is never taken for a damaged file.
std::string SkinIniNotWhole(const std::string& path, std::initializer_list<const char*> sections)
{
    if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    CKVIniFileReader reader;
    char file[MAX_PATH] = {};
    if (!reader.LoadFile(path.c_str()) || reader.GetString("dialog", "controlTemplateFile", "", file, sizeof file) <= 0)
        return path;
    // A control section the dialog needs: the designer makes no control of one without these.
    for (const char* section : sections)
        for (const char* key : {"create", "type", "template"})
            if (reader.GetString(section, key, "", file, sizeof file) <= 0)
                return path;
    return {};
}

} // namespace

std::string NewsHostString(unsigned id)
{
    char text[1024] = {};
    const int length = ::LoadStringA(KVResourceModule(), id, text, sizeof text);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

ClientEmulator::ClientEmulator() = default;

ClientEmulator::~ClientEmulator()
{
    TakeDown();
    RemoveAllListeners();
}

// In the order of the emulator's destruction: the view leaves the LED button, the control goes,
// then the LED dialog.
void ClientEmulator::TakeDown()
{
    if (m_control) {
        m_control->RemoveListener(static_cast<CKV_NewsFeedControlListener*>(this));
        if (CKV_NewsFeedCenterDlgView* view = m_control->GetView())
            view->DetachFromButton();
        m_control.reset();
    }
    if (m_ledDialog) {
        m_ledDialog->RemoveLedListener(this);
        if (m_ledDialog->GetSafeHwnd())
            m_ledDialog->DestroyWindow();
        m_ledDialog.reset();
    }
}

int ClientEmulator::Create(const NFCHostParams* params)
{
    if (!params || !params->newsDialogIni || !params->bitmapFolder || !params->feedUrl || !params->productPath ||
        !params->installDate)
        return kMissingText;
    TakeDown();
    m_failedPicture.clear();
    if (!params->hostWindow || !::IsWindow(params->hostWindow))
        return kNoLedDialog;
    const std::string skinFolder = ClientSkinFolder(params->bitmapFolder);
    if (params->ledDialogIni)
        m_failedPicture = SkinIniNotWhole(skinFolder + params->ledDialogIni, {"IDC_BTN_LED"});
    if (m_failedPicture.empty())
        m_failedPicture = SkinIniNotWhole(skinFolder + params->newsDialogIni,
                                          {"IDC_NFC_KVTLC_ITEMLIST", "IDC_NFC_CAPTION_TITLE", "IDC_NFC_CAPTION_DESCRIPTION",
                                           "IDC_NFC_BUTTON_HELP", "IDC_NFC_BUTTON_PREV", "IDC_NFC_BUTTON_NEXT",
                                           "IDC_NFC_BUTTON_UPDATE", "IDC_NFC_BUTTON_ITEM_DELETE"});
    if (!m_failedPicture.empty())
        return kDamagedPicture;
    // Every picture of the LED dialog's skin must load whole: one missing or damaged would leave
    // the LED black or away without a word. The program names it to the user.
    m_failedPicture = LedSkinPictureNotWhole(skinFolder, params->ledDialogIni ? params->ledDialogIni : "");
    if (!m_failedPicture.empty())
        return kDamagedPicture;
    m_ledDialog = std::make_unique<CKV_NFCBeautyDialog>();
    m_ledDialog->AddLedListener(this);
    if (!m_ledDialog->Create(CKV_NFCBeautyDialog::kTemplateId, CWnd::FromHandle(params->hostWindow)))
        return kNoLedDialog;
    m_ledDialog->LoadDesign(params->ledDialogIni ? params->ledDialogIni : "", skinFolder.c_str());
    FitLedDialog(params->hostWindow);

    m_control = std::make_unique<CKV_NewsFeedControl>();
    NewsControlSettings settings;
    CWnd* button = m_ledDialog->GetControlWindow("IDC_BTN_LED");
    if (!button) {
        HWND handle = ::GetDlgItem(m_ledDialog->GetSafeHwnd(), CKV_NFCBeautyDialog::kLedButtonId);
        button = handle ? CWnd::FromHandle(handle) : nullptr;
    }
    settings.ledButton = button;
    settings.ledDialog = m_ledDialog.get();
    settings.categoryNames[0] = NewsHostString(4);
    settings.categoryNames[1] = NewsHostString(1);
    settings.categoryNames[2] = NewsHostString(2);
    settings.categoryNames[3] = NewsHostString(3);
    settings.bitmapFolder = skinFolder;
    settings.dialogIni = params->newsDialogIni;
    settings.listColumns = kClientListColumns;
    settings.emptyListText = NewsHostString(5);
    settings.linkLabel = kClientLinkLabel;
    settings.dialogTemplateId = kClientNewsDialogId;
    settings.linkCursorId = kClientLinkCursorId;
    std::memcpy(settings.controlIds, kClientControlIds, sizeof settings.controlIds);
    settings.itemStates = m_itemStates.data();
    settings.itemStateCount = static_cast<int>(m_itemStates.size());
    settings.productPath = params->productPath;
    settings.feedUrl = params->feedUrl;
    settings.installDate = params->installDate;
    settings.flags = NewsControlSettings::kCreateView | NewsControlSettings::kReapplyStates;
    if (!m_control->Init(&settings))
        return kNoControl;
    m_control->AddListenerWithMask(static_cast<CKV_NewsFeedControlListener*>(this), 0);
    m_control->Update(false);
    if (m_control && m_control->GetView())
        m_control->GetView()->Refresh(false);
    return kCreated;
}

// A host window smaller than the LED dialog (the program's news panel) holds it whole: the
// dialog and its button take the host's client area.
void ClientEmulator::FitLedDialog(HWND hostWindow)
{
    RECT host{};
    RECT led{};
    HWND dialog = m_ledDialog ? m_ledDialog->GetSafeHwnd() : nullptr;
    if (!dialog || !::GetClientRect(hostWindow, &host) || !::GetWindowRect(dialog, &led))
        return;
    const int width = host.right - host.left, height = host.bottom - host.top;
    if (width <= 0 || height <= 0 || (led.right - led.left <= width && led.bottom - led.top <= height))
        return;
    ::SetWindowPos(dialog, nullptr, 0, 0, std::min<int>(width, led.right - led.left),
                   std::min<int>(height, led.bottom - led.top), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RECT client{};
    ::GetClientRect(dialog, &client);
    if (HWND button = ::GetDlgItem(dialog, CKV_NFCBeautyDialog::kLedButtonId))
        ::MoveWindow(button, 0, 0, client.right, client.bottom, TRUE);
}

HWND ClientEmulator::GetLEDWindow() const
{
    return m_ledDialog ? m_ledDialog->GetSafeHwnd() : nullptr;
}

bool ClientEmulator::UpdateNews(bool userRequest)
{
    return m_control && m_control->Update(userRequest);
}

void ClientEmulator::EnableUpdates(bool allow)
{
    if (m_control)
        m_control->EnableUpdates(allow);
}

void ClientEmulator::RefreshView()
{
    if (m_control && m_control->GetView())
        m_control->GetView()->Refresh(false);
}

int ClientEmulator::GetShownCategory() const
{
    return m_control ? m_control->GetShownCategory() : 0;
}

HWND ClientEmulator::GetNewsCentreWindow() const
{
    return m_control && m_control->GetView() ? m_control->GetView()->ShownDropDownWindow() : nullptr;
}

int ClientEmulator::QueryView() const
{
    return m_control && m_control->GetView() ? m_control->GetView()->GetItemCount() : 0;
}

int ClientEmulator::GetItemStates(ItemStatePair** out)
{
    if (m_control) {
        m_itemStates.clear();
        if (INewsFeedItemsCollection* collection = m_control->GetCollection())
            for (int i = 0; i < collection->GetCount(); ++i)
                if (INewsFeedItem* item = collection->GetAt(static_cast<unsigned>(i)))
                    m_itemStates.push_back(ItemStatePair{static_cast<std::uint32_t>(item->GetId()), item->GetState()});
    }
    const int count = m_control ? static_cast<int>(m_itemStates.size()) : 0;
    // A new array each time: the one handed out before is no longer valid.
    std::vector<ItemStatePair> exported(m_itemStates.begin(), m_itemStates.begin() + count);
    exported.reserve(1);
    m_exportedStates.swap(exported);
    if (out)
        *out = m_exportedStates.data();
    return count;
}

void ClientEmulator::SetItemStates(ItemStatePair** pairs, int count)
{
    if (!pairs || !*pairs || count <= 0)
        return;
    m_itemStates.assign(*pairs, *pairs + count);
}

int ClientEmulator::GetNewItemCount(const int* category) const
{
    return m_control && category ? m_control->GetNewItemCount(category) : 0;
}

bool ClientEmulator::OnItemAction(CKV_Sender*, NewsItemAction* action)
{
    NotifyAll(m_clientGuard, 0, [&](ClientEmulatorListener* l) { l->OnItemAction(action); });
    return true;
}

bool ClientEmulator::OnStateChanged(CKV_Sender*, int flags)
{
    std::int32_t word = flags;
    NotifyAll(m_clientGuard, 0, [&](ClientEmulatorListener* l) { l->OnStateChanged(&word); });
    return true;
}

void ClientEmulator::GetApplicationInfo(CKV_Sender*, ApplicationInfo* info)
{
    NotifyAll(m_clientGuard, 0, [&](ClientEmulatorListener* l) { l->GetApplicationInfo(info); });
}

void ClientEmulator::OnToolTipNeeded(int32_t* controlId)
{
    if (!controlId || *controlId != CKV_NFCBeautyDialog::kLedButtonId)
        return;
    std::string title;
    if (m_control && m_control->GetView())
        m_control->GetView()->GetCurrentTitle(&title);
    char buffer[260] = {};
    std::strncpy(buffer, title.c_str(), sizeof buffer - 1);
    int length = static_cast<int>(std::strlen(buffer));
    NotifyAll(m_clientGuard, 0, [&](ClientEmulatorListener* l) { l->OnLEDButton(buffer, &length); });
}
