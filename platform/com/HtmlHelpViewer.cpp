#include "platform/com/HtmlHelp.h"

#include "platform/win32/WinProcess.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <mutex>

namespace {

std::mutex& MHtmlHelpViewer()
{
    static std::mutex m;
    return m;
}

lwplatform::test::HelpPageHook& HookHtmlHelpViewer()
{
    static auto* hook = new lwplatform::test::HelpPageHook;
    return *hook;
}

std::string& FolderOverride()
{
    static auto* folder = new std::string;
    return *folder;
}

} // namespace

namespace lwplatform {

std::string HelpFolderHost()
{
    {
        std::lock_guard<std::mutex> guard(MHtmlHelpViewer());
        if (!FolderOverride().empty())
            return FolderOverride();
    }
    const std::string program = ProgramFolderHost();
    return program.empty() ? std::string() : program + "/help";
}

bool OpenHelpPage(const HelpPageRequest& request)
{
    test::HelpPageHook hook;
    {
        std::lock_guard<std::mutex> guard(MHtmlHelpViewer());
        hook = HookHtmlHelpViewer();
    }
    if (hook)
        return hook(request);
    if (request.hostPage.empty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(request.hostPage)));
}

namespace test {

HelpPageHook SetHelpPageHook(HelpPageHook hook)
{
    std::lock_guard<std::mutex> guard(MHtmlHelpViewer());
    HelpPageHook previous = std::move(HookHtmlHelpViewer());
    HookHtmlHelpViewer() = std::move(hook);
    return previous;
}

void SetHelpFolderHost(const std::string& hostFolder)
{
    std::lock_guard<std::mutex> guard(MHtmlHelpViewer());
    FolderOverride() = hostFolder;
}

} // namespace test

} // namespace lwplatform
