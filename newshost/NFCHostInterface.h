// What crosses between the program and the news host library (KVNFCHost): the records, the
// listener the program implements, the host interface the library implements and its two exported
// entry points. Both interfaces are tables of virtual operations in a fixed order that the program
// and the library share: a new operation goes at the end, never between two others. Each side
// frees only what it allocated.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

struct tagMSG;

// The argument of INFCHost::Create. The texts are copied by the library during the call.
struct NFCHostParams {
    HWND hostWindow;           // parent of the indicator dialog
    const char* feedUrl;       // the news feed's address
    const char* bitmapFolder;  // folder of the dialog settings and skins ("Bitmaps\kvgui.4.0\")
    const char* ledDialogIni;  // settings of the indicator dialog ("NFCHostDlg_DLL.ini")
    const char* newsDialogIni; // settings of the news dialog ("NewsFeedControlDlg.ini")
    const char* installDate;   // month/day/year
    const char* productPath;   // the product's path at the news service
};

// One news item's stored state.
struct ItemStatePair {
    std::uint32_t id;
    std::uint32_t state;
};

// Bits of ItemStatePair::state; other bits are kept as they are.
constexpr std::uint32_t kNewsItemRead = 0x1;
constexpr std::uint32_t kNewsItemDeleted = 0x2;

// Bits of the word INFCHostListener::OnStateChanged points to.
constexpr std::int32_t kNewsUpdateSucceeded = 0x1;
constexpr std::int32_t kNewsNewItems = 0x2;
constexpr std::int32_t kNewsUserRequest = 0x4;

// News categories.
constexpr std::int32_t kNewsCategoryNone = 0;
constexpr std::int32_t kNewsCategoryWorkshop = 1;
constexpr std::int32_t kNewsCategoryUpdate = 2;
constexpr std::int32_t kNewsCategorySales = 3;

// Actions of NewsItemAction::action.
constexpr std::int32_t kNewsActionNone = 0;
constexpr std::int32_t kNewsActionOpenAddress = 1;
constexpr std::int32_t kNewsActionCommand = 2;
constexpr std::int32_t kNewsActionHelp = 3;
constexpr std::int32_t kNewsActionUpdate = 4;
constexpr std::int32_t kNewsActionDelete = 5;

// The argument of INFCHostListener::OnItemAction; the library's record, valid for the call.
struct NewsItemAction {
    static constexpr int kTextSize = 2048;
    std::int32_t category;
    std::int32_t action;
    std::int32_t deleteAllowed; // a listener may set it to 0 to keep the items of action 5
    std::int32_t dialogId;
    char text[kTextSize];       // the link's target for actions 1 and 2
};

// The argument of INFCHostListener::GetApplicationInfo: four texts the listener fills.
struct ApplicationInfo {
    static constexpr int kTextSize = 260;
    std::uint32_t size; // 1044
    char text1[kTextSize];
    char text2[kTextSize];
    char text3[kTextSize];
    char text4[kTextSize];
};
static_assert(sizeof(ApplicationInfo) == 1044);
static_assert(sizeof(NewsItemAction) == 16 + NewsItemAction::kTextSize);

// Implemented by the program; the library holds pointers to it and ignores the results.
class INFCHostListener {
public:
    virtual ~INFCHostListener() = default;                          // 0 (never called by the library)
    virtual int OnStateChanged(std::int32_t* flags) = 0;           // 1
    virtual int OnItemAction(NewsItemAction* action) = 0;          // 2
    virtual int OnLEDButton(const char* text, int* length) = 0;    // 3
    virtual ApplicationInfo* GetApplicationInfo(ApplicationInfo* info) = 0; // 4
};

// Implemented by the library's host object.
class INFCHost {
public:
    virtual ~INFCHost() = default;                                   // 0
    virtual int Create(const NFCHostParams* params) = 0;             // 1
    virtual int Close() = 0;                                         // 2
    virtual HWND GetLEDWindow() = 0;                                 // 3
    virtual void EnableUpdates(BOOL allow) = 0;                      // 4
    virtual bool UpdateNews(BOOL userRequest) = 0;                   // 5
    virtual void RefreshView(int unused) = 0;                        // 6
    virtual int GetShownCategory() = 0;                              // 7
    virtual int QueryView() = 0;                                     // 8
    // The array stays the library's and is valid until the next call.
    virtual int GetItemStates(ItemStatePair** pairs) = 0;            // 9
    // Copies count pairs of the caller's array.
    virtual void SetItemStates(ItemStatePair** pairs, int count) = 0; // 10
    virtual BOOL PreTranslateMessage(tagMSG* message) = 0;           // 11
    virtual int GetNewItemCount(int* category) = 0;                  // 12
    virtual bool AddListener(INFCHostListener* listener) = 0;        // 13
    virtual bool RemoveListener(INFCHostListener* listener) = 0;     // 14
    // After a Create that answered kNFCHostDamagedPicture: the file of its skin (a picture, or a
    // dialog settings file) that is missing or does not load whole, NUL-terminated and cut to `size` bytes; its length (0 when
    // none was found).
    virtual int GetFailedPicture(char* path, int size) = 0;          // 15
    // The news centre's window (the drop-down the LED opens) while it shows; null otherwise.
    virtual HWND GetNewsCentreWindow() = 0;                          // 16
};

// Create's answer when a file of the library's own skin (a picture or a dialog settings file) is
// missing or damaged.
constexpr int kNFCHostDamagedPicture = 9;

// The library's exports, by these unmangled (extern "C") names.
// Stores a new host in *host and answers 0; 2 (and null) when it cannot be made.
using InstantiateNFCHostProc = int (*)(INFCHost** host);
// Deletes *host when not null and nulls it; answers 0.
using DeleteNFCHostProc = int (*)(INFCHost** host);
constexpr const char* kInstantiateNFCHostExport = "InstantiateNFCHost";
constexpr const char* kDeleteNFCHostExport = "DeleteNFCHost";
