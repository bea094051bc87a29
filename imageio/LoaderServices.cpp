/*
 * Holds the process-wide pointers to the shell, the dialogs and the current load service, none of
 * them owned. Each setter returns the pointer it replaces, so a caller can put it back; no lock
 * guards them.
 */
#include "imageio/LoaderServices.h"

namespace {
LoaderShell* g_shell = nullptr;
LoaderDialogs* g_dialogs = nullptr;
LoaderSrv* g_service = nullptr;
} // namespace

LoaderShell* SetLoaderShell(LoaderShell* shell)
{
    LoaderShell* before = g_shell;
    g_shell = shell;
    return before;
}

LoaderShell* GetLoaderShell()
{
    return g_shell;
}

LoaderDialogs* SetLoaderDialogs(LoaderDialogs* dialogs)
{
    LoaderDialogs* before = g_dialogs;
    g_dialogs = dialogs;
    return before;
}

LoaderDialogs* GetLoaderDialogs()
{
    return g_dialogs;
}

LoaderSrv* SetCurrentLoaderSrv(LoaderSrv* service)
{
    LoaderSrv* before = g_service;
    g_service = service;
    return before;
}

LoaderSrv* GetCurrentLoaderSrv()
{
    return g_service;
}
