/*
 * Keeps one unowned settings pointer; the setter returns the previous one for later restoring.
 */
#include "imageio/LoaderSettings.h"

namespace {
LoaderSettings* g_settings = nullptr;
} // namespace

LoaderSettings* SetLoaderSettings(LoaderSettings* settings)
{
    LoaderSettings* before = g_settings;
    g_settings = settings;
    return before;
}

LoaderSettings* GetLoaderSettings()
{
    return g_settings;
}
