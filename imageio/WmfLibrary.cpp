/*
 * Asks the module loader for libwmf's function table and passes a failure's reason on through the
 * caller's GString.
 */
#include "imageio/WmfLibrary.h"

#include "imageio/CodecModule.h"

#include <string>

const WmfLibrary* LoadWmfLibrary(GString& error)
{
    std::string why;
    const void* table = codecmodule::Load(kWmfModuleFile, kWmfModuleEntry, sizeof(WmfLibrary), why);
    if (!table)
        error = why.c_str();
    return static_cast<const WmfLibrary*>(table);
}
