#include "platform/win32/WinMessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
lwplatform::MessageBoxHandler g_hook;
lwplatform::MessageBoxHandler g_presenter;

} // namespace

namespace lwplatform {

MessageBoxHandler SetMessageBoxHook(MessageBoxHandler hook)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_hook, std::move(hook));
}

MessageBoxHandler SetMessageBoxPresenter(MessageBoxHandler presenter)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_presenter, std::move(presenter));
}

int DefaultMessageBoxAnswer(UINT type)
{
    static const int buttons[][3] = {
        {IDOK, 0, 0},                       // MB_OK
        {IDOK, IDCANCEL, 0},                // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                   // MB_YESNO
        {IDRETRY, IDCANCEL, 0},             // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const UINT kind = type & MB_TYPEMASK;
    if (kind >= sizeof buttons / sizeof buttons[0])
        return IDOK;
    const UINT index = (type & MB_DEFMASK) >> 8;
    if (index < 3 && buttons[kind][index] != 0)
        return buttons[kind][index];
    return buttons[kind][0];
}

} // namespace lwplatform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    lwplatform::MessageBoxRequest request;
    request.owner = owner;
    request.text = text ? text : "";
    request.caption = caption ? caption : "Error";
    request.type = type;

    lwplatform::MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_hook ? g_hook : g_presenter;
    }
    // Called outside the lock: a presenter runs a modal loop that may show further boxes.
    if (handler)
        return handler(request);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stderr);
    return lwplatform::DefaultMessageBoxAnswer(type);
}
