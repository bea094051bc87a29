// Where the browser's and the batch converter's folder choosers start, and the chooser itself.
// A chooser starts in the folder last used for its purpose (kept in the settings), else in the
// folder of the picture in front, else in the folder the program was started in; never in the
// program's own folder, which holds the program and not the user's pictures.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

class BrowserHost;

// The first of `lastUsed` and the host's front picture folder that is an existing folder other than
// the program's, else the folder the program was started in (Windows form).
std::string BrowserChooserStart(BrowserHost& host, const std::string& lastUsed);

// The settings value [section] key, read through the host (empty when there is none).
std::string BrowserReadSetting(BrowserHost& host, const char* section, const char* key);
void BrowserWriteSetting(BrowserHost& host, const char* section, const char* key, const std::string& value);

// Shows the shell's folder chooser (file-system folders only) titled `title`, starting in `start`;
// the chosen folder with a trailing backslash, empty when cancelled.
std::string BrowserChooseFolder(HWND owner, const std::string& title, const std::string& start);
