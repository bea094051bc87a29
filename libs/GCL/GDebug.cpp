/*
 * Builds one text from source position and message, for example "a.cpp (12)", and blocks in a
 * message box showing it.
 */
#include "libs/GCL/GDebug.h"

#include "libs/GCL/GString.h"
#include "platform/win32/WinMessageBox.h"

void ShowDebugMessage(const GString& message, const char* sourceFile, int line)
{
    GString text(sourceFile ? sourceFile : "");
    text += " (";
    text += GString(line);
    text += ")\n\n";
    text += message;
    MessageBoxA(nullptr, text.c_str(), "Debug message", MB_OK | MB_TASKMODAL);
}
