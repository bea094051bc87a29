// What the client hands the news control at initialisation, and the control on to its view and
// the news-centre dialog.
#pragma once

#include "newshost/NFCHostInterface.h"

#include <string>

class CWnd;

struct NewsControlSettings {
    // Index of controlIds.
    enum ControlIndex {
        kItemList = 0,
        kCaptionTitle,
        kCaptionDescription,
        kHelpButton,
        kPreviousButton,
        kNextButton,
        kUpdateButton,
        kDeleteButton,
        kControlCount
    };
    static constexpr std::uint32_t kCreateView = 0x1;
    static constexpr std::uint32_t kReapplyStates = 0x8;

    CWnd* ledButton = nullptr;
    CWnd* ledDialog = nullptr;
    // Index 0 the name shown without category, then the names for categories 3, 2 and 1.
    std::string categoryNames[4];
    std::string bitmapFolder;
    std::string dialogIni;
    std::string listColumns;
    std::string emptyListText;
    std::string linkLabel;
    int dialogTemplateId = 0;
    int linkCursorId = 0;
    int controlIds[kControlCount] = {};
    const ItemStatePair* itemStates = nullptr;
    int itemStateCount = 0;
    std::string productPath;
    std::string feedUrl;
    std::string installDate;
    std::uint32_t flags = 0;
};
