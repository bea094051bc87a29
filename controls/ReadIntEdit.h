// Reads an integer from an edit box, repairing text that is out of range or not a number.
#pragma once

class TEdit;

// The value goes to value: "", "-" and "-0" read as 0; text that is not a 32-bit integer becomes
// the default (not checked against the limits); a value outside minimum..maximum becomes the
// limit. Each repair rewrites the text and marks the edit modified. Answers the modified flag.
bool ReadIntEdit(TEdit* edit, int& value, int minimum, int maximum, int def);
