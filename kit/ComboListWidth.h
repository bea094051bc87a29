// The width a drop-down list field needs to show its widest item whole in its own font: the text,
// its indent of two pixels, the field's frame and the drop-down button; at least `least` (also when
// the field or its host is gone).
#pragma once

class GcComboBox;

int ComboListWidth(const GcComboBox* box, int least);
