// The list of the pictures opened or saved last. It lives only in the settings file, section
// [RecentFiles]: "File1" (the newest) ... "File<N>", N being the settings record's
// recentFilesNumber; an empty or missing key is an empty slot. Every change reads and writes the
// file key by key and then rebuilds the File menu's submenu from it.
//
// The submenu holds one item per non-empty slot, in slot order: caption "&<slot> <name>" with
// every "&" of the name doubled, tag = slot. It is visible only while it has items. Names compare
// byte for byte, so names that differ in case only are two entries.
#pragma once

#include <functional>

#include "libs/GCL/GString.h"
#include "platform/vcl/Classes.h"

class GIniFile;
class TMenuItem;

namespace LW {

class RecentFiles {
public:
    // Opens a file of the list the way File > Open does.
    using OpenFile = std::function<void(const GString& fileName)>;

    // The settings file and the submenu stay the caller's; a click on an item calls open with its
    // file name (the menu may be rebuilt by it, which frees the clicked item).
    RecentFiles(GIniFile& ini, TMenuItem* menu, OpenFile open);

    // Puts the file at the top (remove false), moving the others down (the last one drops off), or
    // takes it out (remove true), moving the later ones up. Then rebuilds the menu.
    void UpdateRecentFile(const GString& fileName, bool remove);
    // Rebuilds the submenu from the settings file.
    void UpdateRecentMenu();
    // The new count clamped to 0..30; when it is below the old count, the keys above it are
    // deleted and the menu rebuilt. Returns the clamped count (the caller stores it).
    int updateRecentFiles(int newCount, int oldCount);

    // The caption of slot's item, and the file name of an item's caption (the leading "&", slot
    // number and blank taken off, "&&" turned back into "&").
    static GString ItemCaption(int slot, const GString& fileName);
    static GString FileNameOfCaption(const GString& caption);

private:
    void RecentFileClick(TObject* sender);
    void BuildMenu(int count);
    int Count() const;
    GString Slot(int slot) const;
    void SetSlot(int slot, const GString& fileName);

    GIniFile& ini;
    TMenuItem* menu;
    OpenFile open;
};

} // namespace LW
