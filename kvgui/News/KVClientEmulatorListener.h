// The library's twin of the program's INFCHostListener: the client emulator tells the host object
// what happened through it, with the arguments of the program's slots of the same number, and the
// host object forwards each call to the program's listeners. The records and the state-flag bits
// (kNewsUpdateSucceeded, kNewsNewItems, kNewsUserRequest) are those of the boundary header.
#pragma once

#include "newshost/NFCHostInterface.h"

class ClientEmulatorListener {
public:
    virtual ~ClientEmulatorListener() = default;
    virtual int OnStateChanged(std::int32_t* flags) = 0;
    virtual int OnItemAction(NewsItemAction* action) = 0;
    virtual int OnLEDButton(const char* text, int* length) = 0;
    virtual ApplicationInfo* GetApplicationInfo(ApplicationInfo* info) = 0;
};
