// For targets that draw text: the font configuration library keeps its configuration and the font
// sets it sorts for the life of the process, linked by offsets the leak checker cannot follow, so
// LeakSanitizer reports them as lost at exit. That memory is the library's, not ours. Included by
// one source of a target only (it defines the checker's hook).
#pragma once

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
