// The main window's message hook: commands from other programs (WM_COPYDATA), dropped files, the
// capture hot key and the scanner's messages; and the commands it carries out.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/AutoUpdate.h"
#include "app/Config.h"
#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/MainForm.h"
#include "app/PicFrame.h"
#include "app/UserLogSrv.h"
#include "document/CommandProtocol.h"
#include "document/DVDLayoutPicture.h"
#include "document/EditorPictures.h"
#include "document/ModalSession.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "kit/KitMessageBox.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

namespace {

namespace P = LW::Protocol;

// Dropped file names longer than this (with the terminator) are left out, not cut.
constexpr UINT kDropNameBuffer = 512;
// How long a host window may take to take a reply.
constexpr UINT kHostReplyTimeoutMs = 5000;
// The automatic update: the updater did not start; it ended without updating anything.
constexpr int kStrUpdateNotStartedOfReceiver = 51913;
constexpr int kStrNothingUpdatedOfReceiver = 51914;

// Posted to the main window to show the box of a refused command after the sender's answer.
UINT BusyBoxMessageOfReceiver()
{
    static const UINT message = RegisterWindowMessageA("LumidarwellBusyCommandBox");
    return message;
}

// Posted by the main window to itself to finish a start that showed the window first.
UINT CompleteStartMessageOfReceiver()
{
    static const UINT message = RegisterWindowMessageA("LumidarwellCompleteStart");
    return message;
}

// Posted to the main window to carry out the accepted commands after their senders' answers.
UINT RunCommandsMessageOfReceiver()
{
    static const UINT message = RegisterWindowMessageA("LumidarwellRunReceivedCommands");
    return message;
}

// Loads a file as a picture of the kind without EXIF; DecodeAlpha set when asked. Empty on failure.
std::unique_ptr<LW::Picture> LoadPicture(const std::string& path, std::uint8_t kind, bool decodeAlpha)
{
    LoaderSrv* loader = TheCore ? TheCore->GetLoaderSrv() : nullptr;
    if (!loader)
        return nullptr;
    GParamSet params;
    if (decodeAlpha)
        params.SetBool("DecodeAlpha", true);
    std::unique_ptr<LW::Picture> picture;
    if (loader->Load(GFileName(GString(path.c_str())), picture, kind, false, true, decodeAlpha ? &params : nullptr) !=
        LoaderSrv::Loaded)
        return nullptr;
    return picture;
}

void Count(const char* name)
{
    if (TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->Count(name);
}

// The rectangle, already normalised, cut to the picture becomes its selection at once; one that
// leaves nothing selects nothing.
void SelectCut(LW::Picture& picture, const GRect& rectangle)
{
    const GRect cut = GRect::Intersect(GRect(picture.GetSize()), rectangle);
    if (cut.IsEmpty())
        picture.ClearSelectionDirect();
    else
        picture.SelectRectangleDirect(SelModeNew, cut, 0);
}

// Texts of a name sent whole that cannot be opened: a character Windows names cannot hold, a
// trailing dot or blank, bytes that are no characters, too long.
constexpr int kStrNameBadCharacterOfReceiver = 50709;
constexpr int kStrNameTrailingOfReceiver = 50772;
constexpr int kStrNameNotTextOfReceiver = 50773;
constexpr int kStrNameTooLongOfReceiver = 50774;

GString QuotedOfReceiver(const std::string& name)
{
    return GString(("\"" + name + "\"").c_str());
}

// Why an absolute host path without a Windows form cannot be opened, naming it as the user gave it;
// empty when every element of it has a Windows form after all.
GString HostNameRefusalOfReceiver(const std::string& hostPath)
{
    std::size_t start = 0;
    while (start < hostPath.size()) {
        std::size_t end = hostPath.find('/', start);
        if (end == std::string::npos)
            end = hostPath.size();
        const std::string element = hostPath.substr(start, end - start);
        start = end + 1;
        if (element.empty() || lwplatform::IsWindowsCompatibleName(element))
            continue;
        int id = kStrNameNotTextOfReceiver;
        if (element.find_first_of("\\:*?\"<>|") != std::string::npos ||
            std::any_of(element.begin(), element.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
            id = kStrNameBadCharacterOfReceiver;
        else if (element.back() == '.' || element.back() == ' ')
            id = kStrNameTrailingOfReceiver;
        GString text;
        text.Format(LoadGStr(id).c_str(), QuotedOfReceiver(hostPath).c_str());
        return text;
    }
    return GString();
}

// How much of a name too long for its command goes with its refusal.
constexpr std::size_t kTooLongNameHeadOfReceiver = 200;

// A command that names a file (open, print, open with an assistant, the skin editor, or a named
// file) whose name fills its whole field without an end: a client sent a name longer than the
// command can carry. Read as the refusal of that name, with its head, so the user learns why
// nothing opens; nothing for any other payload.
std::optional<P::Command> OverlongNameOfReceiver(std::uint64_t number, const void* data, std::size_t size)
{
    if (!data)
        return std::nullopt;
    const auto* p = static_cast<const unsigned char*>(data);
    P::Command command;
    command.nameForm = P::NameForm::TooLong;
    std::size_t offset = P::kPathOffset;
    std::size_t field = P::kPathField;
    if (number == P::kNamedFile) {
        if (size < P::kNamedFileHeaderSize + P::kLongNameField)
            return std::nullopt;
        const std::uint32_t standsFor = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        if (standsFor != P::kOpen && standsFor != P::kPrint && standsFor != P::kSkinEditor)
            return std::nullopt;
        command.number = P::kNamedFile;
        command.standsFor = standsFor;
        offset = P::kNamedFileHeaderSize;
        field = P::kLongNameField;
    } else if (number == P::kOpen || number == P::kPrint || number == P::kAssistant || number == P::kSkinEditor) {
        if (size < P::MinimumPayloadSize(number))
            return std::nullopt;
        command.number = static_cast<std::uint32_t>(number);
    } else {
        return std::nullopt;
    }
    if (std::memchr(p + offset, 0, field))
        return std::nullopt;
    const std::string_view name(reinterpret_cast<const char*>(p + offset), field);
    command.path = std::string(P::CutToField(name, kTooLongNameHeadOfReceiver));
    return command;
}

// The box of a name too long to be opened: its head and the most its command could carry.
void TellNameTooLongOfReceiver(const std::string& head, std::size_t field)
{
    GString text;
    text.Format(LoadGStr(kStrNameTooLongOfReceiver).c_str(), QuotedOfReceiver(head + "...").c_str(),
                static_cast<unsigned>(field - 1));
    ShowErrorBox(text);
}

HWND WindowOf(std::uint32_t value)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

// Reply 5 to a host: only to a live window, and without waiting longer than the time-out.
void SendLoadFailed(HWND host, HWND mainWindow, const std::string& path)
{
    if (!host || !IsWindow(host))
        return;
    std::vector<unsigned char> payload = P::EncodePathReply(path);
    COPYDATASTRUCT data{P::kReplyLoadFailed, static_cast<DWORD>(payload.size()), payload.data()};
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(host, WM_COPYDATA, reinterpret_cast<WPARAM>(mainWindow), reinterpret_cast<LPARAM>(&data),
                        SMTO_ABORTIFHUNG, kHostReplyTimeoutMs, &answer);
}

} // namespace

void TMainForm::SubClassWndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(message.WParam));
        return;
    case WM_COPYDATA:
        message.Result = OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(message.LParam));
        return;
    case WM_KEYDOWN:
        // Keyboard commands come through the short-cut handling.
        return;
    case WM_ACTIVATE:
        // The activation taken from the browser (by a press on this window; the display reports
        // the activation just before the press itself); lost with the activation.
        m_pressFromBrowser = LOWORD(message.WParam) != WA_INACTIVE && FileBrowser && FileBrowser->HandleAllocated() &&
                             reinterpret_cast<HWND>(message.LParam) == FileBrowser->Handle();
        break;
    case WM_QUERYENDSESSION:
        // Unsaved pictures are kept, not asked about: the session may end.
        message.Result = TRUE;
        return;
    case WM_ENDSESSION:
        if (message.WParam)
            OnEndSession();
        message.Result = 0;
        return;
    case WM_HELP:
        // F1 in one of the program's windows (a dialog's, passed on to its owner).
        OnHelpRequest(reinterpret_cast<const HELPINFO*>(message.LParam));
        message.Result = TRUE;
        return;
    case WM_HOTKEY:
        if (message.WParam == LW::kCaptureHotKey) {
            if (Capture)
                Capture->OnHotKey(message);
            return;
        }
        break;
    case LW::kScannerImageMessage:
        if (Receiver.scanner)
            Receiver.scanner->OnImageReceived(message);
        return;
    default:
        if (message.Msg == BusyBoxMessageOfReceiver() && message.Msg != 0) {
            ShowBusyBox();
            return;
        }
        if (message.Msg == CompleteStartMessageOfReceiver() && message.Msg != 0) {
            CompleteStart();
            return;
        }
        if (message.Msg == RunCommandsMessageOfReceiver() && message.Msg != 0) {
            RunReceivedCommands();
            return;
        }
        break;
    }
    if (Receiver.scanner && Config.scanSourceActive)
        Receiver.scanner->ProcessEvent(message);
    if (OldWindowProc)
        OldWindowProc(message);
}

void TMainForm::OnDropFiles(HDROP drop)
{
    if (!RefuseWhileModalSession()) {
        if (Application)
            Application->BringToFront();
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            if (DragQueryFileA(drop, i, nullptr, 0) >= kDropNameBuffer)
                continue;
            char name[kDropNameBuffer] = {};
            if (DragQueryFileA(drop, i, name, kDropNameBuffer) > 0)
                OpenPictureFile(name);
        }
    }
    DragFinish(drop);
}

LRESULT TMainForm::OnCopyData(const COPYDATASTRUCT* data)
{
    if (!data)
        return 0;
    // A payload shorter than its command's layout is dropped before anything shows. A name longer
    // than its command can carry is refused (answered 0), and the user is told after the answer.
    std::optional<P::Command> command = P::DecodeCommand(data->dwData, data->lpData, data->cbData);
    const bool refusedName = !command;
    if (refusedName)
        command = OverlongNameOfReceiver(data->dwData, data->lpData, data->cbData);
    if (!command)
        return 0;
    if (Application)
        Application->Restore();
    // A command refused because a dialog or a session is open is answered at once; the user is
    // told in one box after the answer, however many commands arrive meanwhile.
    if (!IsWindowEnabled(Handle()) && !(TheCore && TheCore->updateData)) {
        ShowBusyBoxLater(LoadGStr(49336));
        return 0;
    }
    if (RefuseWhileModalSession(true))
        return 0;
    // Only the updater of a running hand-off may end it (and, with 100, the program).
    if ((command->number == P::kUpdateFinished || command->number == P::kUpdateCancelled) &&
        (!TheCore || !TheCore->updateData))
        return 0;
    // A template editor's host waits in its send for the picture's replies (activated, or not
    // loaded) and reads them there: its command is carried out at once, as that peer expects.
    if (command->number == P::kTemplateEditor) {
        RunReceivedCommand(*command);
        return 1;
    }
    // The sender has its answer before anything is carried out: opening a picture may show a
    // message box, whose loop would otherwise hold the sender until the user answers it.
    m_receivedCommands.push_back(std::make_shared<const P::Command>(*command));
    if (!m_receivedCommandsPosted && RunCommandsMessageOfReceiver() != 0)
        m_receivedCommandsPosted = PostMessageA(Handle(), RunCommandsMessageOfReceiver(), 0, 0) != FALSE;
    if (!m_receivedCommandsPosted)
        RunReceivedCommands();
    return refusedName ? 0 : 1;
}

void TMainForm::RunReceivedCommands()
{
    m_receivedCommandsPosted = false;
    // Commands that arrive while these run (a box's loop) join the list and are run here too.
    while (!m_receivedCommands.empty()) {
        const std::shared_ptr<const P::Command> command = m_receivedCommands.front();
        m_receivedCommands.erase(m_receivedCommands.begin());
        RunReceivedCommand(*command);
    }
}

void TMainForm::RunReceivedCommand(const P::Command& received)
{
    const P::Command* command = &received;
    const GString path(command->path.c_str());
    // A name that ran past its path field (OnCopyData) is only told.
    if (command->number != P::kNamedFile && command->nameForm == P::NameForm::TooLong) {
        TellNameTooLongOfReceiver(command->path, P::kPathField);
        return;
    }
    switch (command->number) {
    case P::kOpen:
        OpenAndActivate(path);
        break;
    case P::kPrint:
        PrintFile(path);
        break;
    case P::kAssistant:
        OpenAndActivate(path);
        StartAssistant(command->assistant);
        break;
    case P::kDvdLayoutAlpha:
    case P::kDvdLayoutBackground:
        OpenDvdLayoutPicture(*command);
        break;
    case P::kSkinEditor:
        // The window takes the picture over once it is made.
        if (std::unique_ptr<LW::Picture> picture = LoadPicture(command->path, 3, false);
            picture && AddPictureWindow(picture.get()))
            picture.release();
        break;
    case P::kTemplateEditor:
        OpenTemplateEditorPicture(*command);
        break;
    case P::kNamedFile:
        RunNamedFileCommand(*command);
        break;
    case P::kUpdateFinished:
    case P::kUpdateCancelled:
        if (TheCore && TheCore->updateData)
            AutoUpdate::End(*this, command->number == P::kUpdateFinished);
        break;
    default:
        break;
    }
}

void TMainForm::RunNamedFileCommand(const LW::Protocol::Command& command)
{
    P::Command named = command;
    named.number = command.standsFor;
    if (command.nameForm == P::NameForm::TooLong) {
        TellNameTooLongOfReceiver(command.path, P::kLongNameField);
        return;
    }
    if (command.nameForm == P::NameForm::HostPath) {
        // Opened under its Windows form when it has one; otherwise the user learns why not. The
        // name is never looked for anywhere else.
        const std::string windows = lwplatform::FromHostPath(command.path);
        if (windows.empty()) {
            GString refusal = HostNameRefusalOfReceiver(command.path);
            if (refusal.IsEmpty())
                refusal.Format(LoadRStr(49357).c_str(), QuotedOfReceiver(command.path).c_str());
            ShowErrorBox(refusal);
            return;
        }
        named.path = windows;
    }
    RunReceivedCommand(named);
}

void TMainForm::OpenAndActivate(const GString& path)
{
    // A window already showing the file is only raised by the opening; it becomes the active one.
    if (TPicFrame* frame = OpenPictureFile(path); frame && FramePanel)
        FramePanel->ActivateFrame(frame);
}

void TMainForm::OpenDvdLayoutPicture(const LW::Protocol::Command& command)
{
    const GString eventName(command.eventName.c_str());
    const auto show = [this, &eventName](LW::DVDLayoutPicture* picture) {
        picture->SetEventName(eventName);
        if (!AddPictureWindow(picture))
            delete picture;
    };
    if (command.number == P::kDvdLayoutAlpha) {
        std::unique_ptr<LW::Picture> loaded(LoadPicture(command.path, 0, true));
        if (!loaded)
            return;
        show(new LW::DVDLayoutAlphaPicture(*loaded));
        Count("DVDLayoutAlpha");
        return;
    }
    std::unique_ptr<LW::Picture> background(LoadPicture(command.path, 0, false));
    if (!background)
        return;
    if (std::unique_ptr<LW::Picture> alpha(LoadPicture(command.alphaPath, 0, true)); alpha)
        show(new LW::DVDLayoutBackgroundPicture(*background, *alpha));
    Count("DVDLayoutBackground");
}

void TMainForm::OpenTemplateEditorPicture(const LW::Protocol::Command& command)
{
    const GString path(command.path.c_str());
    if (TPicFrame* frame = FindFrameOfFile(path)) {
        LW::Picture* shown = frame->GetPicture();
        if (shown && shown->GetKind() == 4) {
            SelectCut(*shown, command.rectangle);
            FramePanel->ActivateFrame(frame);
        } else {
            ShowErrorBox(GString("Die Datei ") + lwplatform::DisplayPath(path.c_str()).c_str() + " ist bereits " +
                         "außerhalb des TemplateEditor-Kontext geöffnet!");
        }
        return;
    }
    std::unique_ptr<LW::Picture> loaded = LoadPicture(command.path, 4, false);
    auto* picture = dynamic_cast<LW::TemplateEditorPicture*>(loaded.get());
    if (!picture) {
        SendLoadFailed(WindowOf(command.hostWindow), Handle(), command.path);
        return;
    }
    picture->SetHostWindow(WindowOf(command.hostWindow));
    SelectCut(*picture, command.rectangle);
    // The window takes the picture over once it is made.
    if (AddPictureWindow(picture))
        loaded.release();
}

void TMainForm::PrintFile(const GString& fileName)
{
    if (!m_factories.layoutPrint)
        return;
    const std::unique_ptr<LayoutPrintPort> layout(m_factories.layoutPrint(this));
    if (!layout)
        return;
    layout->BeginUpdate();
    if (!layout->HasFile(fileName))
        layout->AddFile(fileName);
    layout->EndUpdate();
    layout->ScrollList(16, 0);
    layout->ShowModal();
}

void TMainForm::PrintFiles(const std::vector<GString>& fileNames)
{
    if (!m_factories.layoutPrint)
        return;
    const std::unique_ptr<LayoutPrintPort> layout(m_factories.layoutPrint(this));
    if (!layout)
        return;
    layout->SetTakeOpenPictures(false);
    layout->BeginUpdate();
    for (const GString& fileName : fileNames)
        layout->AddFile(fileName);
    layout->EndUpdate();
    layout->ScrollList(16, 0);
    layout->ShowModal();
}

int TMainForm::AssistantToTutorPage(int assistant)
{
    static constexpr int kPages[] = {0, 0, 7, 8, 6, 11, 12, 9, 5, 1, 4, 3};
    return assistant >= 0 && assistant < static_cast<int>(std::size(kPages)) ? kPages[assistant] : 0;
}

void TMainForm::StartAssistant(int assistant)
{
    if (assistant == 1 && TutorPanel())
        Tutor->ExpandFirstCategory();
    StartTutorPage(AssistantToTutorPage(assistant));
}

bool TMainForm::RefuseWhileModalSession(bool later)
{
    TPicFrame* frame = GetActiveFrame();
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    LW::ModalSession* top = picture ? picture->GetTopModalSession() : nullptr;
    if (!top || dynamic_cast<LW::DefaultModalSession*>(top))
        return false;
    GString text;
    text.Format(LoadGStr(50337).c_str(), top->GetCaption().c_str());
    if (later) {
        ShowBusyBoxLater(text);
        return true;
    }
    if (Application)
        Application->BringToFront();
    ShowErrorBox(text);
    return true;
}

void TMainForm::ShowBusyBoxLater(const GString& text, bool information)
{
    if (m_busyBoxPending)
        return;
    m_busyBoxText = text;
    m_busyBoxInformation = information;
    m_busyBoxPending = BusyBoxMessageOfReceiver() != 0 && PostMessageA(Handle(), BusyBoxMessageOfReceiver(), 0, 0);
}

void TMainForm::ShowBusyBox()
{
    if (!m_busyBoxPending)
        return;
    if (Application)
        Application->BringToFront();
    if (m_busyBoxInformation)
        ShowMessageBox(m_busyBoxText, kMsgButtonsOk, kMsgIconInformation, false);
    else
        ShowErrorBox(m_busyBoxText);
    if (Application)
        Application->RestoreTopMosts();
    m_busyBoxPending = false;
}

void TMainForm::TellUpdateOutcome(Outcome outcome)
{
    // Shown after the updater's message is answered: the updater never waits on the box.
    ShowBusyBoxLater(LoadGStr(outcome == Outcome::NotStarted ? kStrUpdateNotStartedOfReceiver
                                                             : kStrNothingUpdatedOfReceiver),
                     outcome == Outcome::NothingUpdated);
}

void TMainForm::EnableMainWindow(bool enabled)
{
    EnableWindow(Handle(), enabled ? TRUE : FALSE);
}

void TMainForm::BringToFront()
{
    if (Application)
        Application->BringToFront();
}

void TMainForm::EndExternalSession()
{
    CloseWindow();
}

void TMainForm::OnScanSourceClosed()
{
    FindMenuItem("SelectSourceItem")->SetEnabled(true);
    FindMenuItem("ScanItem")->SetEnabled(true);
    Config.scanSourceActive = false;
}

void TMainForm::SelectSourceItemClick()
{
    if (Receiver.scanner)
        Receiver.scanner->SelectSource();
}

void TMainForm::ScanItemClick()
{
    if (!Receiver.scanner)
        return;
    FindMenuItem("SelectSourceItem")->SetEnabled(false);
    FindMenuItem("ScanItem")->SetEnabled(false);
    Config.scanSourceActive = true;
    Receiver.scanner->Acquire();
}
