// The program's entry and main routine.
#include "app/Startup.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "app/CommandLine.h"
#include "app/Core.h"
#include "app/MainForm.h"
#include "app/NervDialog.h"
#include "app/ObjectManager.h"
#include "app/ProgramWiring.h"
#include "app/StartupTrace.h"
#include "app/UserLogSrv.h"
#include "kit/KitMessageBox.h"
#include "kit/SkinFormKinds.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "libs/GCL/TConsole.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinEndSession.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinSync.h"
#include "platform/win32/WinUser.h"
#include "tools/BrushDialog.h"

namespace {

MainFormsFactories g_factories;
TMainForm* g_mainForm = nullptr;
TConsole* g_console = nullptr;

bool Make(const ToolWindowFactory& factory)
{
    return !factory.create || factory.create();
}

void Unmake(const ToolWindowFactory& factory)
{
    if (factory.destroy)
        factory.destroy();
}

// Deletes the tool windows Core still points to, in reverse order of their making. The main
// window's teardown clears the pointers of those its hosts took over.
void DeleteToolWindows()
{
    Unmake(g_factories.picBrowser);
    Unmake(g_factories.fxBrowser);
    if (TheCore) {
        delete TheCore->objectManager;
        TheCore->objectManager = nullptr;
    }
    Unmake(g_factories.brushDialog);
}

void ClearToolWindowPointers()
{
    if (!TheCore)
        return;
    TheCore->objectManager = nullptr;
    TheCore->brushDialog = nullptr;
    TheCore->fxBrowser = nullptr;
    TheCore->picBrowser = nullptr;
}

bool ConnectUnix(const std::string& path, bool abstract)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

bool ConnectTcp(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

// Sets up and runs the first instance; the block is this process's.
void RunFirstInstance(IPCInfo& block, const GStringVector& arguments)
{
    StartupMark("claimed");
    // The first text (the menu bar's) would otherwise wait for the fonts; they are made ready
    // while the splash shows and the core starts.
    lwplatform::PrepareFontsAhead();
    // The gradient library is read from disk while the window system starts.
    const WiringReadAhead readAhead;
    Application->Initialize();
    StartupMark("app init");
    auto* splash = new TNervDialog();
    splash->Show();
    splash->Update();
    StartupMark("splash");

    Core core(ProgramCoreFactories());
    TheCore = &core;
    Application->SetTitle(Core::GetProgramTitle(true, true).c_str());
    // Boxes of the start (a damaged skin, settings kept aside) carry the program's name too.
    SetMessageBoxCaption(Core::GetProgramTitle(true, true));
    core.SetSplash(splash);
    core.SetParkingPanel(splash->TakeParkingPanel());
    if (core.Init()) {
        StartupMark("core init");
        if (splash->Visible() && core.GetUserLogSrv())
            core.GetUserLogSrv()->Count("StandaloneRuns");
        WireProgram(core);
        StartupMark("wired");
        if (CreateMainForms()) {
            StartupMark("main forms");
            const HWND window = g_mainForm->Handle();
            block.SetHwnd(window);
            // The window shows before the pictures open and before what its first look does not
            // need is made (CompleteStart).
            g_mainForm->SetLateStartWork(true);
            if (g_mainForm->AfterCreate()) {
                StartupMark("after create");
                SetActiveWindow(window);
                g_mainForm->Show();
                g_mainForm->Update();
                core.CloseSplash();
                GdiFlush();
                StartupMark("shown");
                // Unsaved pictures a forced end kept come back first; the command line's pictures
                // open from the queue, then the start is completed.
                g_mainForm->RestoreKeptPictures();
                ForwardCommandLine(window, arguments);
                g_mainForm->CompleteStartLater();
                // A desktop ending its session (SIGTERM, SIGHUP) reaches the main window as the
                // session's end.
                lwplatform::WatchEndSessionSignals();
                StartupMark("run");
                Application->Run();
            }
            DestroyMainForms();
        }
        UnwireProgram();
    }
    core.DeleteServices();
    TheCore = nullptr;
    delete splash;
}

} // namespace

namespace {
// Claims the instance and runs the first one, or hands the arguments to the running one.
int RunWithArgumentsOfStartup(const GStringVector& arguments);
} // namespace

TConsole* GetDebugConsole()
{
    return g_console;
}

void SetMainFormsFactories(MainFormsFactories factories)
{
    g_factories = std::move(factories);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showState)
{
    return RunApplication(instance, previous, commandLine, showState);
}

int RunApplication(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    GclInitialize(instance);
    SetLastError(0);
    const GString line(commandLine ? commandLine : "");
    if (IsRegistrationSwitch(line)) {
        GclUninitialize();
        return 0;
    }
    return RunWithArgumentsOfStartup(SplitCommandLine(line));
}

int RunApplicationWithArguments(HINSTANCE instance, const GStringVector& arguments)
{
    GclInitialize(instance);
    SetLastError(0);
    if (arguments.size() == 1 && IsRegistrationSwitch(arguments[0])) {
        GclUninitialize();
        return 0;
    }
    return RunWithArgumentsOfStartup(arguments);
}

namespace {

int RunWithArgumentsOfStartup(const GStringVector& arguments)
{
    InstanceClaim claim =
        ClaimInstance(Core::GetInstanceName(), std::chrono::milliseconds(100), std::chrono::seconds(30));
    bool handedOver = true;
    if (claim.running) {
        ShowWindow(claim.running, SW_SHOW);
        SetForegroundWindow(claim.running);
        handedOver = ForwardCommandLine(claim.running, arguments);
    } else if (claim.block) {
        try {
            RunFirstInstance(*claim.block, arguments);
        } catch (const std::exception&) {
            // The start ends quietly; the block and the class library are still closed below.
            TheCore = nullptr;
        }
    } else {
        // Another instance holds the block but never took anything within the wait.
        handedOver = false;
    }
    if (!handedOver) {
        // Never a silent end: the user learns that the pictures did not open, and which.
        // In the user's language, each picture named as the user's own system names it.
        std::string line = LoadGStr(kStrNotHandedOverOfStartup).c_str();
        for (const GString& argument : arguments)
            line += std::string(" ") + lwplatform::DisplayPath(argument.c_str());
        if (arguments.empty())
            line += std::string(" ") + LoadGStr(kStrNoPicturesNamedOfStartup).c_str();
        std::fprintf(stderr, "%s\n", line.c_str());
        GclUninitialize();
        return 1;
    }
    GclUninitialize();
    // A start whose services could not be made has told the user why; it is no success.
    return Core::InitFailedInProcess() ? 1 : 0;
}

} // namespace

InstanceClaim ClaimInstance(const GString& name, std::chrono::milliseconds step, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        try {
            auto block = std::make_unique<IPCInfo>(name);
            if (block->IsCreated())
                return InstanceClaim{std::move(block), nullptr};
            // A handle whose process or window is gone counts as none; one whose process does not
            // answer in time (stopped, or its channel busy) is asked again.
            const HWND window = block->GetHwnd();
            if (window && IsWindow(window))
                return InstanceClaim{nullptr, window};
        } catch (const GExSharedMemory&) {
            // Tried again after the step, as a block still being set up.
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return {};
        Sleep(static_cast<DWORD>(step.count()));
    }
}

bool CreateMainForms()
{
    g_mainForm = nullptr;
    // The brush window is made when the user first shows it; the main window's brush host asks
    // for it then and owns it from then on.
    MainFormFactories forms = g_factories.mainWindow;
    if (!forms.brushWindow && g_factories.brushDialog.create)
        forms.brushWindow = []() -> TForm* {
            return Make(g_factories.brushDialog) && TheCore ? TheCore->brushDialog : nullptr;
        };
    Application->CreateForm(g_mainForm, forms);
    if (!g_mainForm)
        return false;
    SetMainSkinForm(g_mainForm);
    StartupMark("main form made");
    g_console = new TConsole(nullptr);
    if (!TheCore)
        return true;
    StartupMark("console");
    bool made = (TheCore->objectManager = new TObjectManager(nullptr)) != nullptr;
    StartupMark("object manager");
    made = made && Make(g_factories.fxBrowser);
    StartupMark("fx browser");
    made = made && Make(g_factories.picBrowser);
    StartupMark("pic browser");
    if (made)
        return true;
    DeleteToolWindows();
    delete g_console;
    g_console = nullptr;
    return false;
}

void DestroyMainForms()
{
    SetMainSkinForm(nullptr);
    delete g_mainForm;
    g_mainForm = nullptr;
    delete g_console;
    g_console = nullptr;
    // Windows the main window's hosts took over ended with it; the others end here.
    DeleteToolWindows();
    ClearToolWindowPointers();
}

bool DisplayReachable(const char* qpaPlatform, const char* display)
{
    if (qpaPlatform && *qpaPlatform)
        return true;
    if (!display || !*display)
        return false;
    const std::string text(display);
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = text.substr(0, colon);
    const std::string number = text.substr(colon + 1, text.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
        return false;
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + number;
        return ConnectUnix(path, true) || ConnectUnix(path, false);
    }
    return ConnectTcp(host, 6000 + std::stoi(number));
}

namespace {

// The display connection the probe took and keeps (see DisplayAccepts).
std::atomic<xcb_connection_t*> g_keptDisplayConnection{nullptr};

// The outcome of one connection attempt, shared with the thread that makes it: the attempt may
// outlive the wait for it.
struct DisplayProbeStartup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool accepted = false;
};

} // namespace

bool DisplayAccepts(const char* display, std::chrono::milliseconds limit)
{
    auto probe = std::make_shared<DisplayProbeStartup>();
    const bool named = display != nullptr;
    const std::string name = named ? display : "";
    // The X library writes a server's reason for refusing to standard error; the caller says in
    // its own words what happened.
    std::fflush(stderr);
    const int savedError = ::dup(STDERR_FILENO);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedError >= 0 && quiet >= 0)
        ::dup2(quiet, STDERR_FILENO);
    try {
        std::thread([probe, named, name] {
            xcb_connection_t* connection = xcb_connect(named ? name.c_str() : nullptr, nullptr);
            const bool accepted = xcb_connection_has_error(connection) == 0;
            // A server whose last client leaves starts afresh and refuses connections meanwhile
            // (a bare virtual server without a window manager does): the connection that was
            // taken stays open for the life of the process, so the window system's own
            // connection never meets that moment.
            if (accepted)
                g_keptDisplayConnection.store(connection);
            else
                xcb_disconnect(connection);
            std::lock_guard<std::mutex> lock(probe->mutex);
            probe->done = true;
            probe->accepted = accepted;
            probe->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(probe->mutex);
        probe->done = true;
    }
    bool accepted = false;
    {
        std::unique_lock<std::mutex> lock(probe->mutex);
        probe->finished.wait_for(lock, limit, [&] { return probe->done; });
        accepted = probe->done && probe->accepted;
    }
    if (savedError >= 0 && quiet >= 0)
        ::dup2(savedError, STDERR_FILENO);
    if (savedError >= 0)
        ::close(savedError);
    if (quiet >= 0)
        ::close(quiet);
    return accepted;
}
