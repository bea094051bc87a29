/*
 * Parses an edit box's text as an integer and, where the value has to be replaced, writes the
 * replacement back into the box.
 */
#include "controls/ReadIntEdit.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace {

void Repair(TEdit* edit, int& value, int replacement)
{
    value = replacement;
    edit->SetText(IntToStr(replacement));
    edit->SetModified(true);
}

} // namespace

bool ReadIntEdit(TEdit* edit, int& value, int minimum, int maximum, int def)
{
    const AnsiString text = edit->Text();
    int read = 0;
    // StrToInt would throw on an empty box or a lone minus and bring in def; as 0 they only meet
    // the limits.
    if (text != "" && text != "-" && text != "-0") {
        try {
            read = StrToInt(text);
        } catch (const EConvertError&) {
            Repair(edit, read, def);
            value = read;
            return edit->Modified();
        }
    }
    if (read < minimum)
        Repair(edit, read, minimum);
    else if (read > maximum)
        Repair(edit, read, maximum);
    value = read;
    return edit->Modified();
}
