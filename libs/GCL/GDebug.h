// The debug message box: the channel through which programming errors and broken internal files
// (parameter sets, dialog templates, skins, layouts) are shown to the developer.
#pragma once

class GString;

// Shows a task-modal box captioned "Debug message" with an OK button and no icon, whose text is
// the source file name, " (", the line, ")", a blank line and the message. Returns when the box is
// closed; it never ends the program.
void ShowDebugMessage(const GString& message, const char* sourceFile, int line);
