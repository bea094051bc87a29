// The news host that KVNFCHost answers with until the news feed host with its news-centre dialog is
// built: it holds a fixed list of three news items (a workshop, an update and an offer), keeps their
// states as the program stores and restores them, and shows in the program's news panel a small
// indicator with a light and the number of items not yet read. It fetches nothing and opens no
// dialog of its own.
#include "newshost/NFCHostInterface.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr const char* kIndicatorClassNewsStandIn = "LwNewsIndicator";

struct NewsStandInItem {
    std::uint32_t id;
    std::int32_t category;
};

constexpr NewsStandInItem kNewsStandInItems[] = {
    {1, kNewsCategoryWorkshop},
    {2, kNewsCategoryUpdate},
    {3, kNewsCategorySales},
};

LRESULT CALLBACK NewsStandInIndicatorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class NewsHostStandIn final : public INFCHost {
public:
    NewsHostStandIn()
    {
        for (const NewsStandInItem& item : kNewsStandInItems)
            m_states.push_back(ItemStatePair{item.id, 0});
    }
    ~NewsHostStandIn() override { Close(); }

    int Create(const NFCHostParams* params) override
    {
        if (!params || !params->hostWindow || m_indicator)
            return 1;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = NewsStandInIndicatorProc;
        windowClass.lpszClassName = kIndicatorClassNewsStandIn;
        // A class left by an earlier host of this library is still ours.
        RegisterClassA(&windowClass);
        RECT area{};
        GetClientRect(params->hostWindow, &area);
        m_indicator = CreateWindowExA(0, kIndicatorClassNewsStandIn, "", WS_CHILD | WS_VISIBLE, 0, 0,
                                      area.right - area.left, area.bottom - area.top, params->hostWindow, nullptr,
                                      nullptr, nullptr);
        if (!m_indicator)
            return 1;
        SetWindowLongPtrA(m_indicator, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return 0;
    }
    int Close() override
    {
        if (m_indicator) {
            DestroyWindow(m_indicator);
            m_indicator = nullptr;
            // The window procedure goes with the library.
            UnregisterClassA(kIndicatorClassNewsStandIn, nullptr);
        }
        return 0;
    }
    HWND GetLEDWindow() override { return m_indicator; }
    void EnableUpdates(BOOL allow) override { m_updates = allow != FALSE; }
    bool UpdateNews(BOOL userRequest) override
    {
        std::int32_t flags = kNewsUpdateSucceeded;
        if (UnreadCount(kNewsCategoryNone) > 0)
            flags |= kNewsNewItems;
        if (userRequest)
            flags |= kNewsUserRequest;
        // A listener may remove itself while it is told.
        const std::vector<INFCHostListener*> listeners = m_listeners;
        for (INFCHostListener* listener : listeners)
            if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
                listener->OnStateChanged(&flags);
        return true;
    }
    void RefreshView(int) override
    {
        if (m_indicator)
            InvalidateRect(m_indicator, nullptr, TRUE);
    }
    int GetShownCategory() override { return kNewsCategoryNone; }
    int QueryView() override { return 0; }
    int GetItemStates(ItemStatePair** pairs) override
    {
        if (pairs)
            *pairs = m_states.data();
        return static_cast<int>(m_states.size());
    }
    // Only the states of this host's items are taken; others are of items it does not have.
    void SetItemStates(ItemStatePair** pairs, int count) override
    {
        if (!pairs || !*pairs || count <= 0)
            return;
        for (int i = 0; i < count; ++i)
            for (ItemStatePair& own : m_states)
                if (own.id == (*pairs)[i].id)
                    own.state = (*pairs)[i].state;
        RefreshView(0);
    }
    BOOL PreTranslateMessage(tagMSG*) override { return FALSE; }
    int GetNewItemCount(int* category) override { return UnreadCount(category ? *category : kNewsCategoryNone); }
    bool AddListener(INFCHostListener* listener) override
    {
        if (!listener)
            return false;
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
        return true;
    }
    bool RemoveListener(INFCHostListener* listener) override
    {
        const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (found == m_listeners.end())
            return false;
        m_listeners.erase(found);
        return true;
    }

    // Items neither read nor deleted, of one category or of all (kNewsCategoryNone).
    int UnreadCount(int category) const
    {
        int count = 0;
        for (std::size_t i = 0; i < m_states.size(); ++i) {
            if (category != kNewsCategoryNone && kNewsStandInItems[i].category != category)
                continue;
            if ((m_states[i].state & (kNewsItemRead | kNewsItemDeleted)) == 0)
                ++count;
        }
        return count;
    }

    void Paint(HWND window)
    {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        RECT area{};
        GetClientRect(window, &area);
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
        const int unread = UnreadCount(kNewsCategoryNone);
        // The light: green while something is unread, grey otherwise.
        HBRUSH light = CreateSolidBrush(unread > 0 ? RGB(40, 180, 60) : RGB(150, 150, 150));
        HGDIOBJ oldBrush = SelectObject(dc, light);
        const int size = std::min<int>(area.bottom - area.top, 11);
        const int top = (area.bottom - area.top - size) / 2;
        Ellipse(dc, 2, top, 2 + size, top + size);
        SelectObject(dc, oldBrush);
        DeleteObject(light);
        char text[32];
        std::snprintf(text, sizeof text, "%d", unread);
        RECT label = area;
        label.left = 2 + size + 4;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextA(dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &paint);
    }

private:
    std::vector<ItemStatePair> m_states;
    std::vector<INFCHostListener*> m_listeners;
    HWND m_indicator = nullptr;
    bool m_updates = true;
};

LRESULT CALLBACK NewsStandInIndicatorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* host = reinterpret_cast<NewsHostStandIn*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_PAINT && host) {
        host->Paint(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int InstantiateNFCHost(INFCHost** host)
{
    if (!host)
        return 2;
    *host = new (std::nothrow) NewsHostStandIn();
    return *host ? 0 : 2;
}

__attribute__((visibility("default"))) int DeleteNFCHost(INFCHost** host)
{
    if (host && *host) {
        delete *host;
        *host = nullptr;
    }
    return 0;
}
}
