// The input records of the print and font dialogs: a DEVNAMES and a DEVMODEA block and a LOGFONTA
// made of the fuzzer's bytes, handed to PrintDlgA and ChooseFontA, whose hooks answer.
//
// Input: byte 0 chooses the answers; bytes 1-2 and 3-4 (little-endian) are the sizes of the
// DEVNAMES and DEVMODEA blocks, whose bytes follow (cut to what there is); the rest is the LOGFONTA
// (zero-filled to its size), then the colour and the size limits of the font request.
#include "FuzzWindowHarness.h"

#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrinter.h"

#include <algorithm>
#include <cstring>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::size_t Take(std::size_t n)
    {
        const std::size_t start = at;
        at += std::min(n, size - at);
        return start;
    }
    unsigned Word()
    {
        unsigned v = 0;
        for (int i = 0; i < 2 && at < size; ++i)
            v |= static_cast<unsigned>(data[at++]) << (8 * i);
        return v;
    }
};

HGLOBAL BlockOf(const std::uint8_t* bytes, std::size_t n, bool present)
{
    if (!present)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
    if (block && n)
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, bytes, n);
            GlobalUnlock(block);
        }
    return block;
}

void FreeBlock(HGLOBAL& block)
{
    if (block)
        GlobalFree(block);
    block = nullptr;
}

void Print(std::uint8_t mode, Reader& in)
{
    const std::size_t namesSize = in.Word();
    const std::size_t modeSize = in.Word();
    const std::size_t namesAt = in.Take(namesSize);
    const std::size_t namesLength = in.at - namesAt;
    const std::size_t modeAt = in.Take(modeSize);
    const std::size_t modeLength = in.at - modeAt;

    HGLOBAL names = BlockOf(in.data + namesAt, namesLength, mode & 1);
    HGLOBAL devMode = BlockOf(in.data + modeAt, modeLength, mode & 2);
    lwplatform::SetPrintDialogHook([mode](const lwplatform::PrintDialogRequest& r)
                                       -> std::optional<lwplatform::PrintDialogChoice> {
        if (mode & 4)
            return std::nullopt;
        lwplatform::PrintDialogChoice c = r.current;
        if (mode & 8)
            c.printer = r.printers.back().name;
        if (mode & 16)
            c.copies = 0; // not a number of copies: the dialog stays open and is abandoned
        return c;
    });
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hDevNames = names;
    pd.hDevMode = devMode;
    pd.Flags = (mode & 32) ? PD_RETURNDEFAULT : PD_NOPAGENUMS | PD_NOSELECTION;
    if (PrintDlgA(&pd)) {
        names = pd.hDevNames;
        devMode = pd.hDevMode;
        if (pd.hDevNames == nullptr || pd.hDevMode == nullptr)
            __builtin_trap();
    }
    FreeBlock(names);
    FreeBlock(devMode);
}

void Font(std::uint8_t mode, Reader& in)
{
    LOGFONTA lf{};
    const std::size_t at = in.Take(sizeof lf);
    std::memcpy(&lf, in.data + at, in.at - at);
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | ((mode & 64) ? CF_EFFECTS : 0u) |
               ((mode & 128) ? CF_LIMITSIZE : 0u);
    cf.rgbColors = in.Word() | (in.Word() << 16);
    cf.nSizeMin = static_cast<int>(static_cast<short>(in.Word()));
    cf.nSizeMax = static_cast<int>(static_cast<short>(in.Word()));
    const int points = static_cast<int>(in.Word() % 200);
    lwplatform::SetFontDialogHook([mode, points](const lwplatform::FontDialogRequest& r)
                                      -> std::optional<lwplatform::FontDialogChoice> {
        lwplatform::FontDialogChoice c;
        c.face = (mode & 4) ? r.face : "DejaVu Sans";
        c.points = points;
        c.bold = (mode & 8) != 0;
        c.italic = (mode & 16) != 0;
        c.underline = (mode & 32) != 0;
        c.color = r.color;
        return c;
    });
    ChooseFontA(&cf);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lwfuzz::FuzzParent();
    static const bool printers = [] {
        lwplatform::SetPrinterListHook([] {
            return std::vector<lwplatform::PrinterDescription>{
                {"Office Laser", "winspool", "LPT1:", true, {DMPAPER_A4, DMPAPER_LETTER}, {300, 600}},
                {"Photo Inkjet", "", "", false, {DMPAPER_A4, DMPAPER_A5}, {720}}};
        });
        return true;
    }();
    (void)printers;
    if (size == 0)
        return 0;
    Reader in{data, size, 1};
    Print(data[0], in);
    Font(data[0], in);
    lwfuzz::Drain();
    return 0;
}
