// The news host stand-in of the tests: a small library that the news panel loads in place of the
// real news host. It records every call with its arguments, answers with the codes a test chose
// and keeps the listener, through which a test delivers the host's notifications. A test reaches
// the record through the export "NewsHostStandInScript" of the loaded library.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "newshost/NFCHostInterface.h"

struct NewsHostScript {
    // Answers.
    int instantiateResult = 0;
    int createResult = 0;
    bool addListenerResult = true;
    bool updateNewsResult = true;
    std::vector<ItemStatePair> items;     // what GetItemStates reports
    std::map<int, int> newItemCounts;     // GetNewItemCount by category
    std::string failedPicture;            // what GetFailedPicture reports

    // What happened, in order: the operation names ("AddListener", "Create", ...).
    std::vector<std::string> calls;
    // The Create record's texts and window.
    HWND hostWindow = nullptr;
    std::vector<std::string> createTexts;
    // SetItemStates' pairs as given.
    std::vector<std::vector<ItemStatePair>> givenStates;
    std::vector<int> newItemCountCategories;
    std::vector<BOOL> updateRequests;
    INFCHostListener* listener = nullptr;
    bool hostDeleted = false;
};

using NewsHostScriptProc = NewsHostScript* (*)();
