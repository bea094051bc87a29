/*
 * Plays a news host library whose answers are set in advance. One NewsHostScript, reached through
 * NewsHostStandInScript, holds both the results to hand back and the record of what was called and
 * with what arguments. InstantiateNFCHost creates a host whose methods first log their name in
 * that script and then answer from it or with a fixed value. DeleteNFCHost destroys the host, and
 * the script outlives it, so it can still be read afterwards.
 */
#include "tests/standins/NewsHost/NewsHostStandIn.h"

namespace {

NewsHostScript g_script;

void Record(const char* call)
{
    g_script.calls.emplace_back(call);
}

std::string Text(const char* text)
{
    // A std::string may not be built from a null pointer; the marker also keeps null apart from an
    // empty text.
    return text ? text : "(null)";
}

class StandInHost;
// The host not deleted through DeleteNFCHost goes when the library is unloaded.
StandInHost* g_live = nullptr;

class StandInHost final : public INFCHost {
public:
    StandInHost() { g_live = this; }
    ~StandInHost() override
    {
        // Writes to g_script, which must therefore still exist whenever a host is destroyed.
        g_script.hostDeleted = true;
        g_live = nullptr;
    }
    int Create(const NFCHostParams* params) override
    {
        Record("Create");
        // With null params the call is still logged, but the window and texts in the script stay
        // as they were.
        if (params) {
            g_script.hostWindow = params->hostWindow;
            g_script.createTexts = {Text(params->feedUrl),       Text(params->bitmapFolder),
                                    Text(params->ledDialogIni),  Text(params->newsDialogIni),
                                    Text(params->installDate),   Text(params->productPath)};
        }
        return g_script.createResult;
    }
    int Close() override
    {
        Record("Close");
        return 0;
    }
    HWND GetLEDWindow() override
    {
        Record("GetLEDWindow");
        return nullptr;
    }
    void EnableUpdates(BOOL) override { Record("EnableUpdates"); }
    bool UpdateNews(BOOL userRequest) override
    {
        Record("UpdateNews");
        g_script.updateRequests.push_back(userRequest);
        return g_script.updateNewsResult;
    }
    void RefreshView(int) override { Record("RefreshView"); }
    int GetShownCategory() override
    {
        Record("GetShownCategory");
        return 0;
    }
    int QueryView() override
    {
        Record("QueryView");
        return 0;
    }
    int GetItemStates(ItemStatePair** pairs) override
    {
        Record("GetItemStates");
        // The caller gets a pointer into this member copy, so later changes to the script's items
        // don't disturb it; the next call or the host's deletion ends its validity.
        m_reported = g_script.items;
        *pairs = m_reported.data();
        return static_cast<int>(m_reported.size());
    }
    void SetItemStates(ItemStatePair** pairs, int count) override
    {
        Record("SetItemStates");
        // Copies the pairs, so the caller keeps its array; a null or empty one adds no entry.
        if (pairs && *pairs && count > 0)
            g_script.givenStates.emplace_back(*pairs, *pairs + count);
    }
    BOOL PreTranslateMessage(tagMSG*) override
    {
        Record("PreTranslateMessage");
        return FALSE;
    }
    int GetNewItemCount(int* category) override
    {
        Record("GetNewItemCount");
        const int asked = category ? *category : 0;
        g_script.newItemCountCategories.push_back(asked);
        const auto found = g_script.newItemCounts.find(asked);
        return found == g_script.newItemCounts.end() ? 0 : found->second;
    }
    bool AddListener(INFCHostListener* listener) override
    {
        Record("AddListener");
        if (g_script.addListenerResult)
            g_script.listener = listener;
        return g_script.addListenerResult;
    }
    bool RemoveListener(INFCHostListener* listener) override
    {
        Record("RemoveListener");
        // Another listener leaves the registered one in place, yet the answer is still true.
        if (g_script.listener == listener)
            g_script.listener = nullptr;
        return true;
    }
    HWND GetNewsCentreWindow() override
    {
        Record("GetNewsCentreWindow");
        return nullptr;
    }
    int GetFailedPicture(char* path, int size) override
    {
        Record("GetFailedPicture");
        if (!path || size <= 0 || g_script.failedPicture.empty())
            return 0;
        // Leaves room for the terminator, which copy() does not write: with size 5, "abcdefg"
        // becomes "abcd" and 4 is returned.
        const std::string cut = g_script.failedPicture.substr(0, static_cast<std::size_t>(size) - 1);
        cut.copy(path, cut.size());
        path[cut.size()] = '\0';
        return static_cast<int>(cut.size());
    }

private:
    std::vector<ItemStatePair> m_reported;
};

// Defined after g_script and so destroyed before it, which the host's destructor needs. After
// DeleteNFCHost g_live is null and the delete does nothing.
struct LeftoverHost {
    ~LeftoverHost() { delete g_live; }
} g_leftover;

} // namespace

extern "C" {

__attribute__((visibility("default"))) NewsHostScript* NewsHostStandInScript()
{
    return &g_script;
}

#ifndef NEWSHOST_STANDIN_NO_INSTANTIATE
__attribute__((visibility("default"))) int InstantiateNFCHost(INFCHost** host)
{
    Record("InstantiateNFCHost");
    if (g_script.instantiateResult != 0) {
        *host = nullptr;
        return g_script.instantiateResult;
    }
    *host = new StandInHost();
    return 0;
}
#endif

#ifndef NEWSHOST_STANDIN_NO_DELETE
__attribute__((visibility("default"))) int DeleteNFCHost(INFCHost** host)
{
    Record("DeleteNFCHost");
    delete *host;
    *host = nullptr;
    return 0;
}
#endif
}
