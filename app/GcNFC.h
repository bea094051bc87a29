// GcNFC: the news panel of the main window. An 86 x 17 component whose window becomes the parent
// of the news host's indicator dialog. It loads the news host library from the program folder,
// hands the host the stored item states and its start-up record, answers the host's notifications
// and unloads the library again. Without the library the panel stays empty and nothing else
// changes.
#pragma once

#include <vector>

#include "libs/GCL/GString.h"
#include "kit/GcComponent.h"
#include "newshost/NFCHostInterface.h"

// What the news panel asks of the main window.
class NFCListener {
public:
    virtual ~NFCListener() = default;
    // The news centre's help page.
    virtual void OnHelp() = 0;
    // The program's update hand-off.
    virtual void OnAutoUpdate() = 0;
};

// Reads an item-state text: "id,state" pairs of unsigned decimal numbers joined by ";". False when
// a piece does not give two numbers: that piece is left out and the pairs of the others are kept
// (marks the user set stay marks); an empty text gives no pairs.
bool ParseNewsItemStates(const GString& text, std::vector<ItemStatePair>& pairs);
// The item-state text of the pairs, in their order; empty for none.
GString FormatItemStatePairs(const ItemStatePair* pairs, int count);

class GcNFC : public INFCHostListener, public GcComponent {
public:
    static constexpr int kWidth = 86;
    static constexpr int kHeight = 17;
    static constexpr const char* kLibraryName = "KVNFCHost.dll";

    // Keeps the texts and the listener (not owned); loads nothing yet.
    GcNFC(GcContainer* owner, const GString& feedUrl, const GString& installDate, const GString& productPath,
          NFCListener* listener);
    // Removes the listener, closes and deletes the host, then frees the library.
    ~GcNFC() override;

    // Loads the library from the program folder, makes the host, hands it the stored item states,
    // registers this panel and starts the host. False when any step failed; a host that exists
    // stays until the panel is deleted.
    bool Init(const GString& itemStates);
    // Hands the parsed item states to the host. False without a host or for a text with a piece
    // that does not parse (the pairs of the other pieces are passed and kept all the same); true
    // for an empty text, which passes nothing.
    bool SetItemStates(const GString& itemStates);
    // The item-state text of the host's current items, followed by the marks (read, deleted) of
    // stored items the host does not hold now (a feed that failed or dropped them for a while),
    // at most kMaxKeptItemStates pairs in all; empty without a host.
    GString GetItemStates();
    // The most pairs the text keeps: the current items always, older marks as far as room is left.
    static constexpr std::size_t kMaxKeptItemStates = 256;
    bool HasHost() const { return m_host != nullptr; }
    // The host's LED window, and the news centre (the drop-down the LED opens) while it shows;
    // null without them.
    HWND LedWindow() const;
    HWND ShownNewsCentre() const;
    // The file of a picture of the host's own skin that its start found missing or damaged (the
    // host then made no LED); empty when none.
    const GString& GetFailedPicture() const { return m_failedPicture; }

    // ---- INFCHostListener ----
    int OnStateChanged(std::int32_t* flags) override;
    int OnItemAction(NewsItemAction* action) override;
    int OnLEDButton(const char* text, int* length) override;
    ApplicationInfo* GetApplicationInfo(ApplicationInfo* info) override;

private:
    void Unload();

    HMODULE m_module = nullptr;
    GString m_feedUrl;
    GString m_installDate;
    GString m_productPath;
    INFCHost* m_host = nullptr;
    NFCListener* m_listener = nullptr;
    // The pairs handed to the host (SetItemStates), newest first: kept for items the host's feed
    // does not hold, so that one failed fetch loses no mark.
    std::vector<ItemStatePair> m_storedStates;
    GString m_failedPicture;
};
