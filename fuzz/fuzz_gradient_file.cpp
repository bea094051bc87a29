// A gradient file on arbitrary bytes: the input is written as the only ".vmg" of a private program
// folder's "gradients" folder and read as the library reads it. A gradient read has between one and
// the library's most stops, all present in the file; it samples, draws and is edited without
// leaving its list; written back and read again it has the same stops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/FuzzCodecHarness.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinMessageBox.h"
#include "tools/Gradients.h"
#include "tools/ToolHost.h"

namespace {

class FuzzGradientHost final : public ToolHost {
public:
    GString ProgramFolder() const override { return lwfuzz::TheFolder("gradient-file").windows; }
    // Gradients are read from and written into the user's folder.
    GString UserFolder() const override { return lwfuzz::TheFolder("gradient-file").windows + "user\\"; }
};

bool SameGradientStops(const Gradient* a, const Gradient* b)
{
    const GradientStop* s = a->GetFirstStop();
    const GradientStop* t = b->GetFirstStop();
    for (; s && t; s = s->next, t = t->next)
        if (s->position != t->position || s->midpoint != t->midpoint || s->color != t->color || s->reserved != t->reserved)
            return false;
    return !s && !t;
}

void ExerciseGradient(Gradients& library, std::size_t size)
{
    Gradient* g = library.GetGradient(0);
    const int count = Gradients::GetStopCount(g);
    if (count < 1 || static_cast<std::uint32_t>(count) > Gradients::kMaxStops || 8 + 12 * static_cast<std::size_t>(count) > size)
        std::abort();
    for (unsigned pos : {0u, 1u, 0x7FFFu, 0x8000u, 0xFFFEu, 0xFFFFu, 0x12345u})
        (void)Gradients::ColorAt(g, 0, 0xFFFF, pos);
    (void)g->ColorAt(0, 0x3FFF, 0x2000);

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    if (library.Draw(0, dc, 0, 0, 40, 8, nullptr) == 0)
        std::abort();
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);

    // The editor's steps on the stops as read (in any order).
    const GradientStop* first = g->GetFirstStop();
    for (unsigned pos : {first->position, 0x100u, 0x8000u, 0xFFFFu}) {
        library.SelectStopAt(0, pos);
        library.SelectMidpointAt(0, pos);
        library.SetSelectedMidpoint(0, pos ^ 0x4000u);
        Gradients::InsertStop(g, Gradients::FindSegment(g, pos), pos);
        library.MoveSelectedStop(0, pos ^ 0x0800u);
        Gradients::DeleteStop(g, g->GetSelectedStop());
        if (Gradients::GetStopCount(g) < 1)
            std::abort();
    }
    Gradients::SortStops(g);
    for (const GradientStop* s = g->GetFirstStop(); s && s->next; s = s->next)
        if (s->position > s->next->position)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    static FuzzGradientHost host;
    static const bool made = [] {
        ::CreateDirectoryA((lwfuzz::TheFolder("gradient-file").windows + "user").c_str(), nullptr);
        ::CreateDirectoryA((lwfuzz::TheFolder("gradient-file").windows + "user\\gradients").c_str(), nullptr);
        SetToolHost(&host);
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) -> int { std::abort(); });
        // A file not read whole is told through the store rule's teller, never a box.
        GSetStoreTeller([](const GString&) {});
        return true;
    }();
    (void)made;
    const GFileName file = lwfuzz::WriteInput("gradient-file", "user\\gradients\\in.vmg", data, size);

    GStoreRead how = GStoreRead::Whole;
    const std::unique_ptr<Gradient> read(Gradients::ReadFile(file, &how));
    Gradients library;
    if (!read) {
        // Nothing readable: the library holds "Default" alone.
        if (library.GetCount() != 1 || !(library.GetGradient(0)->GetName() == GString("Default")))
            std::abort();
        return 0;
    }
    if (library.GetCount() != 1 || !(library.GetGradient(0)->GetName() == GString("in")) ||
        !SameGradientStops(library.GetGradient(0), read.get()))
        std::abort();
    // A file read only in part is set aside by its next write, not written over: no round trip.
    if (how != GStoreRead::Whole) {
        ExerciseGradient(library, size);
        return 0;
    }

    // Written back and read again: the same stops (positions and midpoints kept to 16 bits).
    read->SetModified(true);
    if (!Gradients::WriteFile(read.get()) || read->IsModified())
        std::abort();
    const std::unique_ptr<Gradient> again(Gradients::ReadFile(file));
    if (!again || !SameGradientStops(again.get(), read.get()))
        std::abort();

    ExerciseGradient(library, size);
    return 0;
}
