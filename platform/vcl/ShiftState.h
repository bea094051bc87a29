// The keys and buttons held during a mouse or key event, as the class library passes them: a byte
// of the flags below. Code below the controls (the document's text editing) reads it without the
// controls themselves.
#pragma once

using TShiftState = unsigned char;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
// The press is the second of a double click.
constexpr TShiftState ssDouble = 0x40;
