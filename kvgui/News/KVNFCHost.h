// The host object behind the program's INFCHost: its parts are the listener list of the program's
// listeners and the client emulator. Each notification to the program has its own re-entry flag.
//
// The program may end the host from inside one of the host's notifications (Close, or
// DeleteNFCHost through DeleteLater): the host then answers as closed at once, and the parts (and
// the object) go once the library's frames have left the stack, through a message posted to a
// window of the library.
#pragma once

#include "kvgui/News/KVClientEmulator.h"
#include "kvgui/News/KVClientEmulatorListener.h"
#include "kvgui/Controls/KVListener.h"
#include "newshost/NFCHostInterface.h"

#include <memory>

class NFCHostListenerAccu : public CListenerAccu<INFCHostListener> {
public:
    static constexpr uint32_t kStateFlag = 0x1;
    static constexpr uint32_t kItemActionFlag = 0x2;
    static constexpr uint32_t kLedButtonFlag = 0x4;
    static constexpr uint32_t kApplicationInfoFlag = 0x8;

    void NotifyStateChanged(std::int32_t* flags);
    void NotifyItemAction(NewsItemAction* action);
    void NotifyLEDButton(const char* text, int* length);
    void NotifyGetApplicationInfo(ApplicationInfo* info);

private:
    KVGuardWord m_flags;
};

class NFCHost : public INFCHost, public ClientEmulatorListener {
public:
    NFCHost();
    ~NFCHost() override;

    int Create(const NFCHostParams* params) override;
    int Close() override;
    HWND GetLEDWindow() override;
    void EnableUpdates(BOOL allow) override;
    bool UpdateNews(BOOL userRequest) override;
    void RefreshView(int unused) override;
    int GetShownCategory() override;
    int QueryView() override;
    int GetItemStates(ItemStatePair** pairs) override;
    void SetItemStates(ItemStatePair** pairs, int count) override;
    BOOL PreTranslateMessage(tagMSG* message) override;
    int GetNewItemCount(int* category) override;
    bool AddListener(INFCHostListener* listener) override;
    bool RemoveListener(INFCHostListener* listener) override;
    int GetFailedPicture(char* path, int size) override;
    HWND GetNewsCentreWindow() override;
    virtual bool DestroyClient();

    // ClientEmulatorListener: forwarded to the program's listeners.
    int OnStateChanged(std::int32_t* flags) override;
    int OnItemAction(NewsItemAction* action) override;
    int OnLEDButton(const char* text, int* length) override;
    ApplicationInfo* GetApplicationInfo(ApplicationInfo* info) override;

    // Deletes the host now, or once its notifications have returned when it is inside one.
    void DeleteLater();
    ClientEmulator* GetClient() const { return m_parts ? m_parts->client : nullptr; }
    // Runs the destruction a notification put off (the library's message window calls it).
    static void RunDeferred();

private:
    struct Parts {
        bool ownsListeners = true;
        NFCHostListenerAccu* listeners = nullptr;
        bool ownsClient = true;
        ClientEmulator* client = nullptr;
    };
    // Counts the host's notifications on the stack.
    struct NotifyScope {
        explicit NotifyScope(NFCHost& host) : host(host) { ++host.m_notifyDepth; }
        ~NotifyScope();
        NFCHost& host;
    };
    void Defer();

    Parts* m_parts = nullptr;
    int m_notifyDepth = 0;
    // Parts taken off the host while a notification ran, destroyed later.
    Parts* m_retired = nullptr;
    bool m_deletePending = false;
};

// The library's deferred-work window: made when the library starts, gone when it ends.
void StartNewsHostDeferral();
void StopNewsHostDeferral();
