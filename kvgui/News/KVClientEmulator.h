// The client of the news control inside the library: its Create builds the LED dialog in the
// program's window and the news control with the settings it assembles from the host's record
// and the library's string table; it keeps the item states the program hands over, answers the
// host's queries from the control and passes the control's and the LED dialog's events on to its
// own listeners (the host object).
#pragma once

#include "kvgui/News/KVClientEmulatorListener.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/News/KVNFCBeautyDialog.h"
#include "kvgui/News/KVNewsFeedControl.h"

#include <memory>
#include <string>
#include <vector>

class ClientEmulator : public CKV_NewsFeedControlListener,
                       public CKV_NFCBeautyDialogListener,
                       public CListenerAccu<ClientEmulatorListener> {
public:
    // Create's answers.
    static constexpr int kCreated = 0;
    static constexpr int kNoRecord = 1;
    static constexpr int kNoControl = 2;
    static constexpr int kNoLedDialog = 5;
    static constexpr int kMissingText = 7;
    // A picture or dialog settings file of the skin is missing or damaged (FailedPicture names it).
    static constexpr int kDamagedPicture = kNFCHostDamagedPicture;

    ClientEmulator();
    ~ClientEmulator() override;
    ClientEmulator(const ClientEmulator&) = delete;
    ClientEmulator& operator=(const ClientEmulator&) = delete;

    int Create(const NFCHostParams* params);
    HWND GetLEDWindow() const;
    bool UpdateNews(bool userRequest);
    void EnableUpdates(bool allow);
    void RefreshView();
    int GetShownCategory() const;
    int QueryView() const;
    // The news centre's drop-down while it shows, else null.
    HWND GetNewsCentreWindow() const;
    int GetItemStates(ItemStatePair** out);
    void SetItemStates(ItemStatePair** pairs, int count);
    int GetNewItemCount(const int* category) const;
    // The picture file the last Create found missing or damaged; empty when none.
    const std::string& FailedPicture() const { return m_failedPicture; }

    // News control events.
    bool OnItemAction(CKV_Sender* sender, NewsItemAction* action) override;
    bool OnStateChanged(CKV_Sender* sender, int flags) override;
    bool OnToolTipText(CKV_Sender*, UINT, NMHDR*, LRESULT*) override { return false; }
    void GetApplicationInfo(CKV_Sender* sender, ApplicationInfo* info) override;
    // LED dialog events.
    void OnToolTipNeeded(int32_t* controlId) override;

    CKV_NewsFeedControl* GetControl() const { return m_control.get(); }
    CKV_NFCBeautyDialog* GetLedDialog() const { return m_ledDialog.get(); }

private:
    void TakeDown();
    void FitLedDialog(HWND hostWindow);

    std::unique_ptr<CKV_NewsFeedControl> m_control;
    std::unique_ptr<CKV_NFCBeautyDialog> m_ledDialog;
    std::vector<ItemStatePair> m_itemStates;
    std::vector<ItemStatePair> m_exportedStates;
    std::string m_failedPicture;
    KVGuardWord m_clientGuard; // bit 0: the calls carry no re-entry guard
};

// The text of the library's string table (empty when missing).
std::string NewsHostString(unsigned id);
