// Menus of the class library: shortcuts (a virtual key with its shift state in one number) and
// their texts.
#pragma once

#include "platform/vcl/Controls.h"

// A shortcut: the virtual key in the low byte, scShift, scCtrl and scAlt above it.
using TShortCut = unsigned short;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(WORD key, TShiftState shift);
// The shortcut of a key-down message (its key and the keys held now).
TShortCut ShortCutFromMessage(const TWMKey& message);
// "Ctrl+N", "Shift+Ctrl+Q", "Shift+Del", "Num +"; empty for no shortcut.
AnsiString ShortCutToText(TShortCut shortCut);
