// Which page of the program's help file each of its windows has: F1 in a window opens the page of
// the nearest window (the window itself, then its parents and owners) that has one, and the effect
// window opens the page of its effect's menu group at that effect.
#pragma once

#include "document/EffectIds.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace LW {

// The help file's start page, the contents; Help > Help topics opens it.
inline constexpr const char* kHelpContentsPage = "index.htm";

// The row of the scanner's own window (the source's window, which the scanner's software makes and
// names): the main window knows it by asking the scanner client.
inline constexpr const char* kScannerWindowTopic = "ScannerWindow";
// The row of the news centre, the drop-down of the news panel in the main window's tool bar.
inline constexpr const char* kNewsCentreTopic = "NewsCentre";

struct WindowHelpTopic {
    // The class of the window (its class library name; a suffix from the first '.' on, which the
    // class library adds for a second set of class settings, does not count). Two panes of the main
    // window that have no window class of their own stand here under their class names,
    // "TEffectParameterDlg" and "Tutor"; the main window resolves those itself.
    const char* windowClass;
    // For a class many dialogs share (the window system's dialogs, "#32770"): the string number
    // of the title the window's title starts with; 0 for any title.
    int title;
    // The page, with "#anchor" where the window's part of the page starts.
    const char* page;
};

// Every window with a page, in lookup order (a row with a title before the class's row without).
std::span<const WindowHelpTopic> WindowHelpTopics();

// The page of a window of this class and title, empty when no row names it.
std::string HelpPageOfWindow(std::string_view windowClass, std::string_view title);

struct EffectGroupHelpTopic {
    std::uint16_t group; // the effect table's menu group
    const char* page;
};

// The pages of the effect groups; an effect's part of its page starts at the anchor "e<number>".
std::span<const EffectGroupHelpTopic> EffectGroupHelpTopics();

// The page of an effect: its group's page at the effect's anchor; the effect window's own page
// for a number without a group page.
std::string HelpPageOfEffect(EffectId effect);

} // namespace LW
