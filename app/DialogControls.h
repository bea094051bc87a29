// What the shell's settings and size dialogs share: placing controls, track bars without the
// selection range, string-table texts with a colon, counting a use, and the guard that keeps a
// dialog's handlers out of what its own filling of the controls raises.
#pragma once

#include "controls/PlaceControl.h"
#include "libs/GCL/GString.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/ComCtrls.h"

// The string-table text; with a colon appended.
AnsiString DialogText(int id);
AnsiString DialogTextColon(int id);

// The largest width or height a size dialog hands out (the pixel edits' range is 1..this).
constexpr int kMaxDialogSize = 32000;

// A computed width or height as a pixel count: kept within 1..kMaxDialogSize before the
// conversion (so no huge value overflows an int), then truncated.
int ClampedSize(double value);

// Counts a use in the usage log, when the program has one.
void CountDialogUse(const GString& counter);

// Set while a dialog fills its controls in code: handlers return at once while it is set.
class FillingScope {
public:
    explicit FillingScope(bool& flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~FillingScope() { m_flag = m_previous; }
    FillingScope(const FillingScope&) = delete;
    FillingScope& operator=(const FillingScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};
