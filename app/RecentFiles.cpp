/*
 * Keeps the numbered slots of the list in the settings file and mirrors them in a submenu. An
 * update reads the slots, works out which of them change, writes those together and then builds
 * the menu anew from the file. A click gets its file name back from the item's caption, so
 * building a caption and taking it apart must stay exact opposites.
 */
#include "app/RecentFiles.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/Config.h"
#include "libs/GCL/GIniFile.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinProfile.h"
#include "platform/win32/WinPath.h"

namespace LW {

namespace {

const char kSection[] = "RecentFiles";

GString KeyOf(int slot) { return GString(("File" + std::to_string(slot)).c_str()); }

std::string Bytes(const GString& text) { return std::string(text.c_str(), static_cast<std::size_t>(text.GetLength())); }

// Every occurrence of from replaced by to, left to right.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so "&" to "&&" turns "a&b" into "a&&b" and ends
    // there. An empty from must not be passed.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

RecentFiles::RecentFiles(GIniFile& ini, TMenuItem* menu, OpenFile open) : ini(ini), menu(menu), open(std::move(open)) {}

int RecentFiles::Count() const { return std::clamp(Config.recentFilesNumber, 0, kMaxRecentFiles); }

GString RecentFiles::Slot(int slot) const { return ini.ReadString(kSection, KeyOf(slot), ""); }

void RecentFiles::SetSlot(int slot, const GString& fileName) { ini.WriteString(kSection, KeyOf(slot), fileName); }

void RecentFiles::UpdateRecentFile(const GString& fileName, bool remove)
{
    // One element more than there are slots, so that the index is the slot number; element 0 stays
    // unused.
    const int count = Count();
    // The slots as they stand, read in one reading of the file.
    std::vector<GString> slots(static_cast<std::size_t>(count) + 1);
    {
        const lwplatform::ProfileReadScope read;
        for (int i = 1; i <= count; ++i)
            slots[static_cast<std::size_t>(i)] = Slot(i);
    }
    const std::string wanted = Bytes(fileName);
    int found = 0;
    for (int i = 1; i <= count && !found; ++i)
        if (Bytes(slots[static_cast<std::size_t>(i)]) == wanted)
            found = i;

    // The slots that move, in the order they move, written in one change of the file.
    std::vector<std::pair<GString, GString>> moved;
    // With 4 slots and the file in slot 2, File2 takes the old slot 3, File3 the old slot 4, and
    // File4 is emptied.
    if (remove && found) {
        for (int j = found + 1; j <= count; ++j)
            moved.emplace_back(KeyOf(j - 1), slots[static_cast<std::size_t>(j)]);
        moved.emplace_back(KeyOf(count), GString(""));
    } else if (!remove && found != 1 && count > 0) {
        // A file found in slot 3 moves only slots 1 and 2 down; a new one starts at the last slot,
        // whose name is lost. A file already in slot 1 needs no write.
        for (int j = found ? found : count; j >= 2; --j)
            moved.emplace_back(KeyOf(j), slots[static_cast<std::size_t>(j - 1)]);
        moved.emplace_back(KeyOf(1), fileName);
    }
    if (!moved.empty())
        ini.WriteStrings(kSection, moved);
    UpdateRecentMenu();
}

void RecentFiles::UpdateRecentMenu() { BuildMenu(Count()); }

void RecentFiles::BuildMenu(int count)
{
    if (!menu)
        return;
    menu->Clear();
    for (int slot = 1; slot <= count; ++slot) {
        const GString fileName = Slot(slot);
        // Later slots keep their numbers, so the captions may skip one.
        if (fileName.IsEmpty())
            continue;
        auto* item = new TMenuItem(nullptr);
        item->SetCaption(ItemCaption(slot, fileName).c_str());
        item->SetTag(slot);
        // The handler holds this object's address, so the object must outlive the menu's items.
        item->OnClick = [this](TObject* sender) { RecentFileClick(sender); };
        menu->Add(item);
    }
    menu->SetVisible(menu->Count() > 0);
}

int RecentFiles::updateRecentFiles(int newCount, int oldCount)
{
    const int count = std::clamp(newCount, 0, kMaxRecentFiles);
    // A larger count needs no work here: the added slots are simply missing keys.
    if (count >= oldCount)
        return count;
    for (int slot = count + 1; slot <= oldCount; ++slot)
        ini.DeleteKey(kSection, KeyOf(slot));
    // The caller stores the new count after this call.
    BuildMenu(count);
    return count;
}

GString RecentFiles::ItemCaption(int slot, const GString& fileName)
{
    // The file as the user's own system names it; the settings keep its Windows form.
    const std::string shown = lwplatform::DisplayPath(Bytes(fileName));
    // Slot 2 with "a&b.png" gives "&2 a&&b.png".
    const std::string caption = "&" + std::to_string(slot) + " " + ReplaceAll(shown, "&", "&&");
    return GString(caption.c_str());
}

GString RecentFiles::FileNameOfCaption(const GString& caption)
{
    std::string text = Bytes(caption);
    std::size_t start = text.rfind('&', 0) == 0 ? 1 : 0;
    while (start < text.size() && text[start] >= '0' && text[start] <= '9')
        ++start;
    // Just one blank is taken, so a name that begins with digits survives: "&2 10 x.png" gives "10
    // x.png".
    if (start < text.size() && text[start] == ' ')
        ++start;
    return GString(lwplatform::PathFromDisplay(ReplaceAll(text.substr(start), "&&", "&")).c_str());
}

void RecentFiles::RecentFileClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || !open)
        return;
    // Opening rebuilds the menu and so frees the item: nothing of it is used afterwards.
    const OpenFile handler = open;
    handler(FileNameOfCaption(GString(item->Caption().c_str())));
}

} // namespace LW
