/*
 * Finds Photoshop filter plug-ins on disk, keeps the usable ones by number and runs one over a
 * layer. Scanning walks folders, loads each library and lets resource readers fill a sink, whose
 * entries wait in pending until Accept moves them into the table. A run works on a copy of the
 * layer: the plug-in requests rectangles in a shared FilterRecord, PlugAdvance writes back the
 * last output and fills buffers for the next request, and callbacks find the state through
 * g_plugRun. So one run can be in progress at a time. Apply copies the result into the layer only
 * after success.
 */
#include "effects/PSPluginHost.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <set>
#include <string>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "document/EffectHost.h"
#include "document/GProgressListener.h"
#include "document/Layer.h"
#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "effects/PluginResources.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinMemory.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"

using namespace fplug;

// ---------------------------------------------------------------------------------------------
// Scanning

namespace {

// Looks at the text after the last dot only, so "blur.v2.8BF" matches while "blur.8bf.bak" and a
// name without a dot do not. It also works on full paths: a dot in a folder name leaves a
// separator in the extension, which then cannot match.
bool HasFilterExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    // Folds ASCII letters by hand, so the result does not depend on the locale.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "8bf";
}

// Adds a backslash only where the folder does not already end in a separator; an empty folder
// gives "\name".
std::string JoinScanPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder + name;
    return folder + "\\" + name;
}

// Visits one folder, loading its files before descending. The sink and the visited set are shared
// by the whole recursion, so results gather in one place and a folder reached by two routes is
// read once.
void ScanFolderTree(const std::string& folder, bool anyFile, bool subFolders, std::set<std::string>& visited,
                    PluginScanSink& sink)
{
    // The set holds the normalized, case-folded path, so two spellings of one folder count as the
    // same entry. insert reports false in second when the path was already there, which ends this
    // branch.
    const std::string normalized = lwplatform::NormalizeWindowsPath(folder);
    if (normalized.empty() || !visited.insert(lwplatform::FoldCase(normalized)).second)
        return;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(JoinScanPath(normalized, "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // Names are collected first and the search is closed before any library is loaded or subfolder
    // entered, so a deep tree does not hold one open search handle per level.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    do {
        const std::string name = data.cFileName;
        // Every folder lists itself and its parent; following them would lead back up the tree.
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Links to folders are not followed: a loop of links would never end.
            if (subFolders && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                folders.push_back(JoinScanPath(normalized, name));
        } else if (anyFile || HasFilterExtension(name)) {
            files.push_back(JoinScanPath(normalized, name));
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    for (const std::string& file : files)
        EffectSrv::LoadPluginFile(GString(file.c_str()), sink);
    for (const std::string& sub : folders)
        ScanFolderTree(sub, anyFile, subFolders, visited, sink);
}

} // namespace

// Starts each scan with an empty visited set, so a folder seen in an earlier scan is read again.
void EffectSrv::ScanPluginFolder(const GString& folder, bool anyFile, bool subFolders, PluginScanSink& sink)
{
    std::set<std::string> visited;
    ScanFolderTree(folder.c_str(), anyFile, subFolders, visited, sink);
}

// Returns whether the library could be loaded, not whether it held a filter; what was found shows
// only in the sink. The older PIMI resources are tried only when the library has no PIPL type at
// all and the file has the filter extension. GetLastError is read straight after the failed
// enumeration, before another call can replace its value.
bool EffectSrv::LoadPluginFile(const GString& path, PluginScanSink& sink)
{
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        return false;
    // Libraries stay loaded for the program's life, whether or not they held a filter.
    if (!EnumResourceNamesA(library, "PIPL", &ReadPiPLResource, reinterpret_cast<LONG_PTR>(&sink)) &&
        GetLastError() == ERROR_RESOURCE_TYPE_NOT_FOUND && HasFilterExtension(path.c_str()))
        EnumResourceNamesA(library, "PIMI", &ReadPIMIResource, reinterpret_cast<LONG_PTR>(&sink));
    return true;
}

// Returns descriptions of the usable filters and keeps their full records in pending, in the same
// order. The caller then gives each one it wants a number through Accept. A second scan adds to
// pending rather than replacing it.
std::vector<PluginDescription> PSPluginHost::ScanFolder(const GString& folder, bool anyFile, bool subFolders)
{
    PluginScanSink sink;
    EffectSrv::ScanPluginFolder(folder, anyFile, subFolders, sink);
    std::vector<PluginDescription> usable;
    for (auto& info : sink.found) {
        // A filter without an entry point cannot be called, one without a name cannot be listed,
        // and the host hands out RGB pixels only.
        if (!info->entry || info->name.IsEmpty() || !info->SupportsRGB())
            continue;
        // The description is copied out before the record is moved, since info is null afterwards.
        usable.push_back(PluginDescription{info->category, info->name});
        pending.push_back(std::move(info));
    }
    return usable;
}

// Matches by category and name and takes the first pending record that fits. Two filters with the
// same pair are therefore handed out in scan order over two calls. A number already in the table
// gets the new record in place of the old; a description without a match changes nothing.
void PSPluginHost::Accept(int number, const PluginDescription& description)
{
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if ((*it)->category == description.category && (*it)->name == description.name) {
            table[number] = std::move(*it);
            // Erasing invalidates the iterator, so the function has to return without stepping the
            // loop again.
            pending.erase(it);
            return;
        }
    }
}

// Destroys the records, so pointers obtained from Find must not be used afterwards. The libraries
// themselves stay loaded.
void PSPluginHost::Clear()
{
    table.clear();
    pending.clear();
}

GString PSPluginHost::GetName(int number) const
{
    const PSPluginInfo* info = Find(number);
    return info ? info->name : GString();
}

// The pointer is borrowed from the table and lasts until Clear or until Accept replaces that
// number.
const PSPluginInfo* PSPluginHost::Find(int number) const
{
    const auto it = table.find(number);
    return it == table.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------------------------
// Running

namespace {

// The largest buffer one request may take (bytes).
constexpr std::uint64_t kPlugMaxBuffer = std::uint64_t(1) << 31;

// The plug-in interface carries sizes as signed 32-bit numbers; a larger value becomes INT32_MAX
// instead of wrapping to a negative one.
std::int32_t SaturateToInt32(std::uint64_t value)
{
    return value > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(value);
}

// Everything of the one run in progress; the plug-in's callbacks reach it through g_plugRun.
struct PlugRunState {
    // Borrowed from the caller, which must keep the parameters alive until the run ends.
    const PluginRunParams* params = nullptr;
    // The record holds pointers to the procedure tables, platform data and error text below, so
    // the state must stay at one address once PlugFillRecord has run.
    FilterRecord record{};
    PlatformData platform{};
    BufferProcs bufferProcs{};
    HandleProcs handleProcs{};
    ImageServicesProcs imageServices{};
    PropertyProcs propertyProcs{};
    ChannelPortProcs channelPorts{};
    char errorText[256] = {};
    const std::uint8_t* handling = nullptr; // the chosen case's four bytes
    const std::uint8_t* displayTables = nullptr;
    // The three buffers only grow, and they keep their memory from one request to the next.
    // Growing may move the bytes, so the record's data pointers hold only until the next
    // PlugAdvance.
    std::vector<std::uint8_t> inBuffer;
    std::vector<std::uint8_t> outBuffer;
    std::vector<std::uint8_t> maskBuffer;
    // Kept apart from record.outRect because the plug-in overwrites that with its next request
    // before the bytes of this one have been written back.
    Rect32 pending{};        // the output rectangle as requested (ordered)
    bool outputPending = false;
    // Both the buffer and the handle procedures record their blocks here. PlugOwns checks against
    // this list, and PlugEndRun frees whatever the plug-in left behind.
    std::vector<HGLOBAL> blocks; // every block handed to the plug-in
};

// The callbacks receive no context argument, so this pointer is their only way to the run.
// Non-null also means busy: RunFilterPlugin, BeginForTest and Apply refuse to start then.
PlugRunState* g_plugRun = nullptr;

// True for reversed rectangles too, so callers that need a size order the corners first.
bool PlugRectEmpty(const Rect32& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Stricter than empty: the Continue loop ends only when all three rectangles are exactly zero,
// while an empty rectangle elsewhere still counts as a request.
bool PlugRectZero(const Rect32& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

void PlugOrder(Rect32& r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

// The sides are taken in 64 bits because right - left of two 32-bit values can reach 2^32 - 1. The
// product of two such sides still fits in an unsigned 64-bit number.
std::uint64_t PlugRectArea(const Rect32& r)
{
    if (PlugRectEmpty(r))
        return 0;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(r.right) - r.left) *
           static_cast<std::uint64_t>(static_cast<std::int64_t>(r.bottom) - r.top);
}

// Sizes a buffer for a request of that many bytes; false when it is above the cap or memory runs
// out. The bytes are cleared when zero is set (a request whose pixels do not all lie in the layer).
bool PlugSize(std::vector<std::uint8_t>& buffer, std::uint64_t bytes, bool zero)
{
    if (bytes > kPlugMaxBuffer)
        return false;
    try {
        // Never shrinks, so the vector may be longer than this request; users go by the row bytes
        // and the rectangle, not by size().
        if (buffer.size() < bytes)
            buffer.resize(static_cast<std::size_t>(bytes));
        // Clears only the bytes of this request. Without it, places outside the layer would show
        // what an earlier request left in the buffer.
        if (zero)
            std::fill_n(buffer.begin(), static_cast<std::size_t>(bytes), std::uint8_t(0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The part of a request that lies in the layer (64-bit; empty when none does).
struct PlugSpan {
    std::int64_t left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

// Bounds may come out reversed when the request lies wholly outside, for example left 20 against a
// width of 10 gives 20..10; Empty() covers that case.
PlugSpan PlugClip(const Rect32& r, int width, int height)
{
    return {std::max<std::int64_t>(r.left, 0), std::max<std::int64_t>(r.top, 0), std::min<std::int64_t>(r.right, width),
            std::min<std::int64_t>(r.bottom, height)};
}

// When this holds, copying the layer's pixels covers the whole buffer, so PlugAdvance can skip
// clearing it.
bool PlugInside(const Rect32& r, int width, int height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

#if defined(__x86_64__)
// Four pixels at a time by a byte shuffle: 16 bytes are stored for 12, so the loop stops while 2
// pixels are left, whose bytes the overlap may touch and the caller writes afterwards.
__attribute__((target("ssse3"))) std::int64_t PlugToRGBSsse3(const std::uint32_t* src, std::uint8_t* dst, std::int64_t count)
{
    // Takes bytes 2, 1, 0 of each pixel, that is R, G, B out of the B, G, R, A memory order, and
    // drops alpha. The last four places become zero and are overwritten by the next step.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::int64_t i = 0;
    // With 6 pixels left the destination has 18 bytes, enough for the 16 stored; with 5 it has 15
    // and the store would run past the end.
    for (; count - i >= 6; i += 4, dst += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), order));
    return i;
}

// R, G, B back into four pixels at a time, their alpha kept; 16 bytes are read for 12, so the loop
// stops while 2 pixels are left.
__attribute__((target("ssse3"))) std::int64_t PlugFromRGBSsse3(const std::uint8_t* row, std::uint32_t* dst, std::int64_t count)
{
    // The reverse order: each R, G, B triple turns into B, G, R and a zero byte, into which the
    // pixel's own alpha is then merged.
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int64_t i = 0;
    for (; count - i >= 6; i += 4, row += 12) {
        const __m128i rgb = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), order);
        __m128i* at = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(at, _mm_or_si128(rgb, _mm_and_si128(_mm_loadu_si128(at), alpha)));
    }
    return i;
}

// The processor is asked once; the answer is kept for later calls.
bool PlugHaveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

// Pixels to interleaved R, G, B.
void PlugToRGB(const std::uint32_t* src, std::uint8_t* dst, std::int64_t count)
{
    // The vector loop reports how many pixels it did and the scalar loop below finishes the rest,
    // or does them all on a processor without SSSE3.
    std::int64_t done = 0;
#if defined(__x86_64__)
    if (PlugHaveSsse3())
        done = PlugToRGBSsse3(src, dst, count);
#endif
    src += done;
    dst += done * 3;
    count -= done;
    for (std::int64_t i = 0; i < count; ++i, dst += 3) {
        const std::uint32_t p = src[i];
        dst[0] = static_cast<std::uint8_t>(p >> 16);
        dst[1] = static_cast<std::uint8_t>(p >> 8);
        dst[2] = static_cast<std::uint8_t>(p);
    }
}

// The source position of a buffer position at a 16.16 rate, in 64 bits.
std::int64_t PlugSample(std::int64_t position, std::int64_t rate)
{
    // Rounds towards minus infinity on both sides of zero, so sample positions stay evenly spaced
    // across the layer's edge. At the rate 0x18000 (1.5), position 3 gives 4.5 and so 4, and
    // position -1 gives -1.5 and so -2. Truncation would give -1 there.
    const std::int64_t scaled = position * rate;
    return scaled >= 0 ? scaled >> 16 : -((-scaled + 0xFFFF) >> 16);
}

std::uint8_t PlugChannel(std::uint32_t pixel, int shift)
{
    return static_cast<std::uint8_t>((pixel >> shift) & 0xFF);
}

// The layer's pixel after the case's input handling, as R, G, B.
void PlugInputPixel(const PlugRunState& run, std::uint32_t pixel, std::uint8_t rgb[3])
{
    rgb[0] = PlugChannel(pixel, 16);
    rgb[1] = PlugChannel(pixel, 8);
    rgb[2] = PlugChannel(pixel, 0);
    const unsigned a = PlugChannel(pixel, 24);
    // The first handling byte says how transparent pixels are presented. Matting mixes every pixel
    // with a grey level by its alpha; zapping replaces only pixels whose alpha is 0. Other values
    // leave the colour as stored.
    switch (run.handling[0]) {
    case kInputBlackMat:
    case kInputGrayMat:
    case kInputWhiteMat:
        if (run.record.haveMask) {
            const unsigned m = run.handling[0] == kInputBlackMat ? 0 : run.handling[0] == kInputGrayMat ? 128 : 255;
            // Each term is at most its own weight, a or 255 - a, so the sum cannot pass 255. With
            // colour 200, alpha 128 and white matte, the terms are 100 and 127 and the result is
            // 227.
            for (int i = 0; i < 3; ++i)
                rgb[i] = static_cast<std::uint8_t>((rgb[i] * a + 128) / 255 + ((255 - a) * m + 128) / 255);
        }
        break;
    case kInputBlackZap:
    case kInputGrayZap:
    case kInputWhiteZap:
        if (a == 0) {
            const std::uint8_t m = run.handling[0] == kInputBlackZap ? 0 : run.handling[0] == kInputGrayZap ? 128 : 255;
            rgb[0] = rgb[1] = rgb[2] = m;
        }
        break;
    case kInputBackgroundZap:
    case kInputForegroundZap:
        if (a == 0) {
            rgb[0] = run.record.foreColor[0];
            rgb[1] = run.record.foreColor[1];
            rgb[2] = run.record.foreColor[2];
        }
        break;
    default:
        break;
    }
}

// Writes the pending output back into the output map: only the part of the requested rectangle
// that lies in the layer, read at its offsets in the buffer (whose rows are the request's width).
void PlugWriteBack(PlugRunState& run)
{
    if (!run.outputPending)
        return;
    // Cleared before the copy, so a later call without a new request does not write the same bytes
    // again.
    run.outputPending = false;
    const PluginRunParams& p = *run.params;
    const Rect32 req = run.pending;
    // Rows in the buffer have the width of the request, not of the clipped part. For a request
    // from x = -2 to 10 the row is 12 pixels wide, and the first pixel inside the layer sits 6
    // bytes into it.
    const std::int64_t reqWidth = static_cast<std::int64_t>(req.right) - req.left;
    const std::int64_t left = std::max<std::int64_t>(req.left, 0);
    const std::int64_t top = std::max<std::int64_t>(req.top, 0);
    const std::int64_t right = std::min<std::int64_t>(req.right, p.width);
    const std::int64_t bottom = std::min<std::int64_t>(req.bottom, p.height);
    std::uint32_t* out = p.output->GetBits();
    const std::uint8_t outHandling = run.handling[1];
    // Matting is undone only when the run has a mask, the same condition under which
    // PlugInputPixel applies it.
    const bool unmatte = run.record.haveMask &&
                         (outHandling == kOutputBlackMat || outHandling == kOutputGrayMat || outHandling == kOutputWhiteMat);
    const int matte = outHandling == kOutputBlackMat ? 0 : outHandling == kOutputGrayMat ? 128 : 255;
    for (std::int64_t y = top; y < bottom; ++y) {
        const std::uint8_t* row = run.outBuffer.data() + static_cast<std::size_t>(((y - req.top) * reqWidth + (left - req.left)) * 3);
        std::uint32_t* dst = out + static_cast<std::size_t>(y * p.width);
        // Without a matte the colours are stored as they come. The vector loop takes most of a
        // row, and the loop after it finishes what is left; both keep the map's alpha byte.
        if (!unmatte) {
            std::int64_t x = left;
#if defined(__x86_64__)
            if (PlugHaveSsse3()) {
                const std::int64_t done = PlugFromRGBSsse3(row, dst + left, right - left);
                x += done;
                row += done * 3;
            }
#endif
            for (; x < right; ++x, row += 3)
                dst[x] = (dst[x] & 0xFF000000u) | static_cast<std::uint32_t>(row[0]) << 16 |
                         static_cast<std::uint32_t>(row[1]) << 8 | row[2];
            continue;
        }
        for (std::int64_t x = left; x < right; ++x, row += 3) {
            std::uint32_t& pixel = dst[x];
            int v[3] = {row[0], row[1], row[2]};
            if (unmatte) {
                const int a = static_cast<int>(pixel >> 24);
                // A fully transparent pixel has no share of the colour to recover, and a is the
                // divisor below; the pixel keeps what it had.
                if (a == 0)
                    continue;
                // Solves the matte mix for the original colour. The value 227 at alpha 128 over
                // white gives (255 x 227 - 127 x 255) / 128 = 199, one below the 200 it began as,
                // through rounding. The clamp catches results the plug-in pushed out of range.
                for (int& c : v)
                    c = std::clamp((255 * c - (255 - a) * matte) / a, 0, 255);
            }
            pixel = (pixel & 0xFF000000u) | static_cast<std::uint32_t>(v[0]) << 16 |
                    static_cast<std::uint32_t>(v[1]) << 8 | static_cast<std::uint32_t>(v[2]);
        }
    }
}

// Fills the buffers for the record's current requests. False when a request cannot be had (too
// large for a buffer, or no memory): the run then fails.
bool PlugAdvance(PlugRunState& run)
{
    // Must come first: the code below reuses the output buffer and pre-fills it from the output
    // map, which has to hold the plug-in's latest pixels by then.
    PlugWriteBack(run);
    FilterRecord& r = run.record;
    const PluginRunParams& p = *run.params;
    // The rectangles are ordered in the record itself, so the plug-in sees the ordered corners
    // too.
    PlugOrder(r.inRect);
    PlugOrder(r.outRect);
    PlugOrder(r.maskRect);
    // A request that is empty, or whose rate is below 1, leaves its data pointer null and its row
    // bytes 0, rather than pointing at a buffer from an earlier request.
    r.inData = nullptr;
    r.outData = nullptr;
    r.maskData = nullptr;
    r.inRowBytes = 0;
    r.outRowBytes = 0;
    r.maskRowBytes = 0;
    // A rate is a 16.16 fixed-point number. Zero, the value PlugFillRecord sets, counts as 1.
    const std::int64_t inRate = r.inputRate == 0 ? 0x10000 : r.inputRate;
    const std::int64_t maskRate = r.maskRate == 0 ? 0x10000 : r.maskRate;
    // Input comes from the untouched input map through the whole run; only the output buffer shows
    // what the plug-in has already written.
    const std::uint32_t* layer = p.input->GetBits();

    // Input.
    if (inRate >= 0x10000 && !PlugRectEmpty(r.inRect)) {
        const std::uint64_t width = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.inRect.right) - r.inRect.left);
        const std::uint64_t bytes = PlugRectArea(r.inRect) * 3;
        const bool direct = inRate == 0x10000;
        // The width test runs first. It keeps inRowBytes within 32 bits and also keeps the byte
        // count from having wrapped before PlugSize looks at it. Clearing is needed at any rate
        // other than 1, since samples may fall outside the layer.
        if (width * 3 > INT32_MAX || !PlugSize(run.inBuffer, bytes, !direct || !PlugInside(r.inRect, p.width, p.height)))
            return false;
        // Zero at the rate 1, so the sampling loop further down does nothing there; the row copy
        // just below is likewise skipped at the other rates.
        const std::int64_t h = direct ? 0 : static_cast<std::int64_t>(r.inRect.bottom) - r.inRect.top;
        // At the rate 1 the layer's rows are read straight: the part inside, row by row.
        const PlugSpan span = PlugClip(r.inRect, p.width, p.height);
        // PlugInputPixel has no case for defringe or fill mask, so for these the plain copy gives
        // the same bytes and can use the vector code.
        const bool straight = run.handling[0] <= kInputStraightData || run.handling[0] == kInputDefringe ||
                              run.handling[0] == kInputFillMask;
        for (std::int64_t y = span.top; direct && !span.Empty() && y < span.bottom; ++y) {
            std::uint8_t* dst = run.inBuffer.data() +
                                static_cast<std::size_t>(((y - r.inRect.top) * static_cast<std::int64_t>(width) + (span.left - r.inRect.left)) * 3);
            const std::uint32_t* src = layer + static_cast<std::size_t>(y * p.width + span.left);
            if (straight) {
                PlugToRGB(src, dst, span.right - span.left);
            } else {
                for (std::int64_t x = span.left; x < span.right; ++x, dst += 3)
                    PlugInputPixel(run, src[x - span.left], dst);
            }
        }
        // At a reduced rate the rectangle is in scaled coordinates: each buffer position is
        // multiplied by the rate to find its layer pixel. At the rate 2, buffer column 5 reads
        // layer column 10. Positions outside the layer keep the cleared zeros.
        for (std::int64_t row = 0; row < h; ++row) {
            const std::int64_t y = PlugSample(r.inRect.top + row, inRate);
            if (y < 0 || y >= p.height)
                continue;
            std::uint8_t* dst = run.inBuffer.data() + static_cast<std::size_t>(row) * width * 3;
            for (std::uint64_t c = 0; c < width; ++c) {
                const std::int64_t x = PlugSample(r.inRect.left + static_cast<std::int64_t>(c), inRate);
                if (x < 0 || x >= p.width)
                    continue;
                PlugInputPixel(run, layer[static_cast<std::size_t>(y * p.width + x)], dst + c * 3);
            }
        }
        r.inData = run.inBuffer.data();
        r.inRowBytes = static_cast<std::int32_t>(width * 3);
    }

    // Mask: the selection on the background, the layer's alpha on an object.
    if (r.haveMask && maskRate >= 0x10000 && !PlugRectEmpty(r.maskRect)) {
        const std::uint64_t width = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.maskRect.right) - r.maskRect.left);
        // Cleared on each request, because pixels outside the layer or the selection channel are
        // skipped below and must read as unselected.
        if (width > INT32_MAX || !PlugSize(run.maskBuffer, PlugRectArea(r.maskRect), true))
            return false;
        const PixChannel* channel = p.isObject ? nullptr : p.selection;
        const std::int64_t h = static_cast<std::int64_t>(r.maskRect.bottom) - r.maskRect.top;
        for (std::int64_t row = 0; row < h; ++row) {
            const std::int64_t y = PlugSample(r.maskRect.top + row, maskRate);
            // The selection channel may be smaller than the layer, so its height is checked here
            // and its width per pixel.
            if (y < 0 || y >= p.height || (channel && y >= channel->GetHeight()))
                continue;
            std::uint8_t* dst = run.maskBuffer.data() + static_cast<std::size_t>(row) * width;
            for (std::uint64_t c = 0; c < width; ++c) {
                const std::int64_t x = PlugSample(r.maskRect.left + static_cast<std::int64_t>(c), maskRate);
                if (x < 0 || x >= p.width)
                    continue;
                if (channel) {
                    if (x < channel->GetWidth())
                        dst[c] = channel->GetBits()[static_cast<std::size_t>(y * channel->GetWidth() + x)];
                } else {
                    dst[c] = PlugChannel(layer[static_cast<std::size_t>(y * p.width + x)], 24);
                }
            }
        }
        r.maskData = run.maskBuffer.data();
        r.maskRowBytes = static_cast<std::int32_t>(width);
    }

    // Output: pre-filled with the current pixels unless the plug-in writes them all itself.
    if (!PlugRectEmpty(r.outRect)) {
        const std::uint64_t width = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.outRect.right) - r.outRect.left);
        // With the flag set the buffer is cleared rather than filled with the current pixels, so
        // bytes the plug-in leaves unwritten end up as zero in the output.
        const bool prefill = !(run.handling[2] & kFlagDontCopyToDestination);
        if (width * 3 > INT32_MAX ||
            !PlugSize(run.outBuffer, PlugRectArea(r.outRect) * 3, !prefill || !PlugInside(r.outRect, p.width, p.height)))
            return false;
        const PlugSpan span = PlugClip(r.outRect, p.width, p.height);
        for (std::int64_t y = span.top; prefill && !span.Empty() && y < span.bottom; ++y)
            PlugToRGB(p.output->GetBits() + static_cast<std::size_t>(y * p.width + span.left),
                      run.outBuffer.data() +
                          static_cast<std::size_t>(((y - r.outRect.top) * static_cast<std::int64_t>(width) + (span.left - r.outRect.left)) * 3),
                      span.right - span.left);
        r.outData = run.outBuffer.data();
        r.outRowBytes = static_cast<std::int32_t>(width * 3);
        // The ordered rectangle is remembered with the buffer. The next PlugAdvance, or the end of
        // a successful run, writes it back.
        run.pending = r.outRect;
        run.outputPending = true;
    }
    return true;
}

// Callbacks -----------------------------------------------------------------------------------

bool PlugAbort()
{
    // The high bit tells that Escape is down at this moment; a press that ended between two calls
    // goes unnoticed.
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

void PlugProgress(std::int32_t done, std::int32_t total)
{
    // The progress sinks divide by the total.
    if (total > 0)
        SetMainProgress(done, total);
}

void PlugHostProc(std::int16_t, std::intptr_t*) {}
void PlugProcessEvent(void*) {}

// Lets the plug-in move to its next rectangles within a single selector call. It does what the
// host does between calls, so the record's data pointers change under the plug-in and must be read
// again.
std::int16_t PlugAdvanceState()
{
    if (!g_plugRun)
        return 0;
    return PlugAdvance(*g_plugRun) ? kNoError : kMemoryFull;
}

// No property is known here. Both results are still cleared, so a plug-in that ignores the return
// value does not read uninitialised memory.
std::int16_t PlugGetPropertyObsolete(std::uint32_t, std::uint32_t, std::int32_t, std::intptr_t* simple, Handle* complex)
{
    if (simple)
        *simple = 0;
    if (complex)
        *complex = nullptr;
    return 0;
}

std::int16_t PlugSetProperty(std::uint32_t, std::uint32_t, std::int32_t, std::intptr_t, Handle)
{
    return 0;
}

std::int16_t PlugImageService(void*)
{
    return 0;
}

std::int16_t PlugReadPixels(void*, void*)
{
    return 0;
}

std::int16_t PlugReadPortForWritePort(void**, void*)
{
    return 0;
}

// Only blocks handed out in this run are accepted.
bool PlugOwns(void* block)
{
    return g_plugRun && block &&
           std::find(g_plugRun->blocks.begin(), g_plugRun->blocks.end(), static_cast<HGLOBAL>(block)) != g_plugRun->blocks.end();
}

// Shared by the buffer and handle procedures. A block is given out only once it is on the list; if
// the list cannot grow, it is freed again, as nothing would free it later.
HGLOBAL PlugNewBlock(std::int32_t size)
{
    if (!g_plugRun || size < 0)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
    if (!block)
        return nullptr;
    try {
        g_plugRun->blocks.push_back(block);
    } catch (const std::bad_alloc&) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

void PlugFreeBlock(void* block)
{
    // Freeing twice is harmless here, because the first call takes the block off the list and the
    // second no longer finds it.
    if (!PlugOwns(block))
        return;
    auto& blocks = g_plugRun->blocks;
    // The list entry goes before the memory does, so PlugEndRun cannot free the same block again.
    blocks.erase(std::find(blocks.begin(), blocks.end(), static_cast<HGLOBAL>(block)));
    GlobalFree(static_cast<HGLOBAL>(block));
}

std::int16_t PlugBufferAllocate(std::int32_t size, BufferID* id)
{
    if (!id)
        return kMemoryFull;
    *id = PlugNewBlock(size);
    return *id ? kNoError : kMemoryFull;
}

// The blocks are movable, so the handle is not the address; the plug-in gets the address from
// GlobalLock. The flag argument has no effect.
void* PlugLock(void* block, bool)
{
    return PlugOwns(block) ? GlobalLock(static_cast<HGLOBAL>(block)) : nullptr;
}

void PlugUnlock(void* block)
{
    if (PlugOwns(block))
        GlobalUnlock(static_cast<HGLOBAL>(block));
}

// The sum is guarded against wrapping and then capped at INT32_MAX, so on a machine with plenty of
// free memory the plug-in simply sees 2147483647.
std::int32_t PlugSpace()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    const std::uint64_t sum = status.ullAvailPhys > UINT64_MAX - status.ullAvailVirtual
                                  ? UINT64_MAX
                                  : status.ullAvailPhys + status.ullAvailVirtual;
    return SaturateToInt32(sum);
}

Handle PlugHandleNew(std::int32_t size)
{
    return PlugNewBlock(size);
}

std::int32_t PlugHandleGetSize(Handle handle)
{
    // GlobalSize may report more than was asked for, since the system can round allocations up.
    return PlugOwns(handle) ? SaturateToInt32(GlobalSize(static_cast<HGLOBAL>(handle))) : 0;
}

std::int16_t PlugHandleSetSize(Handle handle, std::int32_t size)
{
    if (!PlugOwns(handle) || size < 0)
        return kMemoryFull;
    // If this fails the old block is untouched and stays on the list, so the plug-in can go on
    // using it.
    HGLOBAL moved = GlobalReAlloc(static_cast<HGLOBAL>(handle), static_cast<SIZE_T>(size), GMEM_MOVEABLE);
    if (!moved)
        return kMemoryFull;
    // Reallocation may give a new handle. The list entry must follow it, or the plug-in's next
    // call would be refused and PlugEndRun would free the stale handle.
    if (moved != handle)
        *std::find(g_plugRun->blocks.begin(), g_plugRun->blocks.end(), static_cast<HGLOBAL>(handle)) = moved;
    return kNoError;
}

void PlugRecoverSpace(std::int32_t) {}

// The display-gamma table of a component (0 red, 1 green, 2 blue), or the identity.
std::uint8_t PlugDisplay(const std::uint8_t* tables, int component, int value)
{
    return tables ? tables[component * 256 + value] : static_cast<std::uint8_t>(value);
}

std::int16_t PlugDisplayPixels(const PixelMap* source, const Rect32* srcRect, std::int32_t dstRow, std::int32_t dstCol,
                               void* platformContext)
{
    // Every outcome returns 0, including those where nothing can be drawn.
    if (!source || !srcRect || !platformContext || !source->baseAddr)
        return 0;
    const std::int64_t width = static_cast<std::int64_t>(srcRect->right) - srcRect->left;
    const std::int64_t height = static_cast<std::int64_t>(srcRect->bottom) - srcRect->top;
    // An empty or reversed rectangle draws nothing; the DIB is capped like a host buffer.
    if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width * height) * 4 > kPlugMaxBuffer)
        return 0;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes the bitmap top-down, so row y of the picture is row y in memory.
    // Rows of 32-bit pixels need no padding, which lets the loop address them as y * width + x.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits)
        return 0;
    // During a run the tables fetched at its start are used, otherwise the host's current ones.
    const std::uint8_t* tables = g_plugRun ? g_plugRun->displayTables : LW::HostDisplayTables();
    const auto* base = static_cast<const std::uint8_t*>(source->baseAddr);
    // The loops stop at the smaller of the map and the requested rectangle, so nothing is read
    // past the map's bounds.
    const std::int64_t mapWidth = std::min<std::int64_t>(static_cast<std::int64_t>(source->bounds.right) - source->bounds.left, width);
    const std::int64_t mapHeight = std::min<std::int64_t>(static_cast<std::int64_t>(source->bounds.bottom) - source->bounds.top, height);
    const PixelMask* masks = source->version >= 1 ? source->masks : nullptr;
    auto* dst = static_cast<std::uint32_t*>(bits);
    for (std::int64_t y = 0; y < mapHeight; ++y) {
        for (std::int64_t x = 0; x < mapWidth; ++x) {
            // Row, column and plane steps all come from the plug-in's description, so interleaved
            // and planar pixels are read by the same code.
            const std::int64_t at = y * source->rowBytes + x * source->colBytes;
            int v[3] = {base[at], base[at + source->planeBytes], base[at + 2 * source->planeBytes]};
            // Masks multiply: 128 followed by 128 leaves a coverage of 64. A mask without data
            // counts as fully covered before any inversion.
            if (masks) {
                int coverage = 255;
                for (const PixelMask* m = masks; m; m = m->next) {
                    const auto* bytes = static_cast<const std::uint8_t*>(m->maskData);
                    int value = bytes ? bytes[y * m->rowBytes + x * m->colBytes] : 255;
                    if (m->maskDescription == kMaskDescriptionInverted)
                        value = 255 - value;
                    coverage = coverage * value / 255;
                }
                // Draws 8 x 8 squares in two greys behind transparent parts. The phase values
                // shift the pattern, so a preview that is scrolled or drawn in pieces can keep its
                // squares aligned.
                const bool light = (((y + source->maskPhaseRow) >> 3) + ((x + source->maskPhaseCol) >> 3)) % 2 == 0;
                const int checker = light ? 255 : 136;
                for (int& c : v)
                    c = (checker * (255 - coverage) + coverage * c) / 255;
            }
            dst[y * width + x] = 0xFF000000u | static_cast<std::uint32_t>(PlugDisplay(tables, 0, v[0])) << 16 |
                                 static_cast<std::uint32_t>(PlugDisplay(tables, 1, v[1])) << 8 |
                                 PlugDisplay(tables, 2, v[2]);
        }
    }
    HDC memory = CreateCompatibleDC(static_cast<HDC>(platformContext));
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(static_cast<HDC>(platformContext), dstCol, dstRow, static_cast<int>(width), static_cast<int>(height), memory, 0, 0,
           SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dib);
    return 0;
}

// Handles only the colour chooser, and only with RGB or "chosen" as both colour spaces; other
// requests return 0 with the record unchanged.
std::int16_t PlugColorServices(ColorServicesInfo* info)
{
    if (!info || info->selector != kColorServicesChooseColor)
        return 0;
    const auto rgbSpace = [](std::int16_t space) { return space == kColorSpaceRGB || space == kColorSpaceChosen; };
    if (!rgbSpace(info->sourceSpace) || !rgbSpace(info->resultSpace))
        return 0;
    const auto component = [](std::int16_t v) { return static_cast<std::uint32_t>(std::clamp<int>(v, 0, 255)); };
    // Packs red into the lowest byte, the COLORREF order: 255, 128, 0 becomes 0x0080FF. Components
    // are clamped first, so a stray value cannot spill into its neighbour.
    const std::uint32_t colorRef = component(info->colorComponents[0]) | component(info->colorComponents[1]) << 8 |
                                   component(info->colorComponents[2]) << 16;
    std::uint32_t chosen = 0;
    // When the dialog gives no colour the components stay as the plug-in sent them.
    if (LW::HostPickColor(colorRef, chosen)) {
        info->colorComponents[0] = static_cast<std::int16_t>(chosen & 0xFF);
        info->colorComponents[1] = static_cast<std::int16_t>((chosen >> 8) & 0xFF);
        info->colorComponents[2] = static_cast<std::int16_t>((chosen >> 16) & 0xFF);
    }
    return 0;
}

// Fills the record as a run hands it to the plug-in.
void PlugFillRecord(PlugRunState& run, int filterCase)
{
    const PluginRunParams& p = *run.params;
    FilterRecord& r = run.record;
    // Resets all rectangles to zero, so the PlugAdvance before the first selector finds no request
    // and only clears the data pointers.
    r = FilterRecord{};
    // Cases are numbered from 1, the table from 0.
    run.handling = p.cases[filterCase - 1];
    run.displayTables = LW::HostDisplayTables();
    run.platform.hwnd = p.window;
    // Each table begins with its version and the number of procedures that follow; the count has
    // to be kept in step when one is added.
    run.bufferProcs = BufferProcs{2, 5, &PlugBufferAllocate, &PlugLock, &PlugUnlock, &PlugFreeBlock, &PlugSpace};
    run.handleProcs = HandleProcs{1, 8, &PlugHandleNew, &PlugFreeBlock, &PlugHandleGetSize, &PlugHandleSetSize,
                                  &PlugLock, &PlugUnlock, &PlugRecoverSpace, &PlugFreeBlock};
    run.imageServices = ImageServicesProcs{1, 4, &PlugImageService, &PlugImageService, &PlugImageService, &PlugImageService};
    run.propertyProcs = PropertyProcs{1, 2, &PlugGetPropertyObsolete, &PlugSetProperty};
    run.channelPorts = ChannelPortProcs{1, 3, &PlugReadPixels, &PlugReadPixels, &PlugReadPortForWritePort};
    std::memset(run.errorText, 0, sizeof run.errorText);

    // Colours arrive with 16 bits per component and are cut to the upper byte. The 16-bit fields
    // below are rebuilt from it, so 0xABCD is handed on as 0xAB00.
    const std::uint8_t red = static_cast<std::uint8_t>(p.drawColor.red >> 8);
    const std::uint8_t green = static_cast<std::uint8_t>(p.drawColor.green >> 8);
    const std::uint8_t blue = static_cast<std::uint8_t>(p.drawColor.blue >> 8);
    r.serialNumber = 0;
    r.abortProc = &PlugAbort;
    r.progressProc = &PlugProgress;
    r.parameters = nullptr;
    // These points take the vertical value first, hence height before width.
    r.imageSize = Point32{p.height, p.width};
    r.planes = 3;
    r.filterRect = p.hasSelection ? Rect32{p.area.left, p.area.top, p.area.right, p.area.bottom}
                                  : Rect32{0, 0, p.width, p.height};
    r.background = r.foreground = Color16{static_cast<std::uint16_t>(red * 256), static_cast<std::uint16_t>(green * 256),
                                          static_cast<std::uint16_t>(blue * 256)};
    // An allowance of 7 bytes per pixel plus 64 million: a 1000 x 1000 layer gives 71,000,000. The
    // arithmetic is 64-bit and the result is capped.
    r.maxSpace = SaturateToInt32(static_cast<std::uint64_t>(p.width) * static_cast<std::uint64_t>(p.height) * 7 + 64000000);
    r.isFloating = p.isObject;
    r.haveMask = p.hasSelection || p.isObject;
    // The plug-in may clear this to do its own masking; RunFilterPlugin then skips the blend with
    // the selection.
    r.autoMask = true;
    r.backColor[0] = r.foreColor[0] = red;
    r.backColor[1] = r.foreColor[1] = green;
    r.backColor[2] = r.foreColor[2] = blue;
    r.hostSig = 0;
    r.hostProc = &PlugHostProc;
    r.imageMode = kImageModeRGB;
    // 72 pixels per inch as a 16.16 number.
    r.imageHRes = r.imageVRes = 72 << 16;
    r.floatCoord = Point32{0, 0};
    r.wholeSize = Point32{p.height, p.width};
    r.platformData = &run.platform;
    r.bufferProcs = &run.bufferProcs;
    r.resourceProcs = nullptr;
    r.processEvent = &PlugProcessEvent;
    r.displayPixels = &PlugDisplayPixels;
    r.handleProcs = &run.handleProcs;
    r.filterCase = static_cast<std::int16_t>(filterCase);
    r.advanceState = &PlugAdvanceState;
    r.getPropertyObsolete = &PlugGetPropertyObsolete;
    r.samplingSupport = 1;
    r.inputRate = r.maskRate = 0;
    r.colorServices = &PlugColorServices;
    // The layout matches what PlugAdvance writes: three interleaved bytes per pixel, with the next
    // component one byte on.
    r.inLayerPlanes = r.outLayerPlanes = 3;
    r.inColumnBytes = r.outColumnBytes = 3;
    r.inPlaneBytes = r.outPlaneBytes = 1;
    r.imageServicesProcs = &run.imageServices;
    r.propertyProcs = &run.propertyProcs;
    r.errorString = run.errorText;
    r.channelPortProcs = &run.channelPorts;
    r.documentInfo = nullptr;
}

// Blends the output with the input by the selection: m x new + (255 - m) x old, over 255.
// One pixel of the blend: m x new + (255 - m) x old over 255 for B, G and R, alpha of new.
std::uint32_t PlugBlendPixel(std::uint32_t n, std::uint32_t o, unsigned m)
{
    std::uint32_t result = n & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // With m = 128, new 200 and old 100 the sum is 38300, and (38300 + 1 + 149) >> 8 gives
        // 150.
        const unsigned v = m * ((n >> shift) & 0xFF) + (255 - m) * ((o >> shift) & 0xFF);
        // v / 255, exactly, for v up to 255 x 255.
        result |= ((v + 1 + (v >> 8)) >> 8) << shift;
    }
    return result;
}

#if defined(__x86_64__)
// The same for four pixels at a time in 16-bit lanes (the sums stay below 65536 and the division
// is the same exact one); the number of pixels done.
std::int64_t PlugBlendRowSse2(std::uint32_t* out, const std::uint32_t* in, const std::uint8_t* mask, std::int64_t count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t maskWord = 0;
        // Copies four mask bytes through memcpy, since the mask position need not be aligned for a
        // 32-bit read.
        std::memcpy(&maskWord, mask + i, 4);
        __m128i m = _mm_cvtsi32_si128(static_cast<int>(maskWord));
        m = _mm_unpacklo_epi8(m, m);
        m = _mm_unpacklo_epi16(m, m); // each mask byte four times
        const __m128i mLo = _mm_unpacklo_epi8(m, zero);
        const __m128i mHi = _mm_unpackhi_epi8(m, zero);
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // The largest sum is 255 x 255 = 65025, and the division step raises it to 65280 at most,
        // so unsigned 16-bit lanes hold it.
        const auto blend = [&](__m128i nw, __m128i od, __m128i mw) {
            __m128i v = _mm_add_epi16(_mm_mullo_epi16(mw, nw), _mm_mullo_epi16(_mm_sub_epi16(full, mw), od));
            v = _mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8));
            return _mm_srli_epi16(v, 8);
        };
        const __m128i lo = blend(_mm_unpacklo_epi8(n, zero), _mm_unpacklo_epi8(o, zero), mLo);
        const __m128i hi = blend(_mm_unpackhi_epi8(n, zero), _mm_unpackhi_epi8(o, zero), mHi);
        // The lambda blends the alpha lanes as well; that result is discarded here and the alpha
        // of the new pixel is put in its place.
        const __m128i rgb = _mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(rgb, _mm_and_si128(n, alpha)));
    }
    return i;
}
#endif

// Blends the output with the input by the selection (outside the selection channel m is 0).
void PlugMaskBlend(const PluginRunParams& p)
{
    if (!p.selection)
        return;
    // The channel and the layer may differ in size. Only the common part is read from the channel,
    // whose rows are addressed by its own width.
    const int w = std::min(p.width, p.selection->GetWidth());
    const int h = std::min(p.height, p.selection->GetHeight());
    const std::size_t maskWidth = static_cast<std::size_t>(p.selection->GetWidth());
    for (int y = 0; y < p.height; ++y) {
        std::uint32_t* out = p.output->GetBits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width);
        const std::uint32_t* in = p.input->GetBits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width);
        // Null for rows below the channel, which the scalar loop treats as unselected.
        const std::uint8_t* mask = y < h ? p.selection->GetBits() + static_cast<std::size_t>(y) * maskWidth : nullptr;
        std::int64_t x = 0;
#if defined(__x86_64__)
        if (mask)
            x = PlugBlendRowSse2(out, in, mask, w);
#endif
        for (; x < p.width; ++x) {
            const unsigned m = mask && x < w ? mask[x] : 0;
            // At 255 the new pixel stays untouched. At 0 the old colour returns exactly, while the
            // alpha still comes from the output.
            if (m != 255)
                out[x] = m == 0 ? (out[x] & 0xFF000000u) | (in[x] & 0x00FFFFFFu) : PlugBlendPixel(out[x], in[x], m);
        }
    }
}

// Frees the blocks the plug-in did not release and lets the next run start. It must be called on
// every way out once g_plugRun is set.
void PlugEndRun(PlugRunState& run)
{
    for (HGLOBAL block : run.blocks)
        GlobalFree(block);
    run.blocks.clear();
    g_plugRun = nullptr;
}

} // namespace

// Picks the case whose handling bytes the run follows. A case is usable when both its input and
// output byte are non-zero. An object prefers 3, then 2, then 1; a selection prefers 2, then 1.
// Only a flat image without a selection can give 0, which RunFilterPlugin treats as a refusal.
int ChooseFilterCase(const std::uint8_t (*cases)[4], bool isObject, bool hasSelection)
{
    const auto can = [cases](int c) { return cases[c - 1][0] != 0 && cases[c - 1][1] != 0; };
    if (isObject)
        return can(kFilterCaseFloatingSelection) ? 3 : can(kFilterCaseFlatImageWithSelection) ? 2 : 1;
    if (hasSelection)
        return can(kFilterCaseFlatImageWithSelection) ? 2 : 1;
    return can(kFilterCaseFlatImageNoSelection) ? 1 : 0;
}

// Drives the plug-in through Parameters, Prepare, Start, Continue and Finish. The result is in
// params.output, which the caller must have filled with a copy of the input beforehand. On failure
// the output may be partly changed, so the caller has to discard it.
bool RunFilterPlugin(const PluginRunParams& params)
{
    if (g_plugRun || !params.entry || !params.cases || !params.input || !params.output || params.width <= 0 ||
        params.height <= 0)
        return false;
    const int filterCase = ChooseFilterCase(params.cases, params.isObject, params.hasSelection);
    if (filterCase == 0)
        return false;
    PlugRunState run;
    run.params = &params;
    g_plugRun = &run;
    PlugFillRecord(run, filterCase);

    // A value the plug-in keeps for itself between calls; the same variable must be passed to
    // every selector.
    std::intptr_t data = 0;
    std::int16_t result = 0;
    bool ok = PlugAdvance(run);
    bool started = false;
    try {
        // Any non-zero result, such as a cancelled dialog, ends the sequence here.
        for (std::int16_t selector : {kSelectorParameters, kSelectorPrepare, kSelectorStart}) {
            if (!ok)
                break;
            result = 0;
            params.entry(selector, &run.record, &data, &result);
            ok = result == 0;
            // True only after Start has succeeded, because Finish is owed to the plug-in from then
            // on and not before.
            started = ok && selector == kSelectorStart;
        }
        if (ok) {
            // Serves the rectangles requested during Start before the first Continue.
            ok = PlugAdvance(run);
            // Each round lets the plug-in process its buffers and set new rectangles, then
            // PlugAdvance stores the output and loads the next part. The plug-in ends the loop by
            // setting all three rectangles to zero.
            while (ok && !(PlugRectZero(run.record.inRect) && PlugRectZero(run.record.outRect) &&
                           PlugRectZero(run.record.maskRect))) {
                result = 0;
                params.entry(kSelectorContinue, &run.record, &data, &result);
                ok = result == 0 && PlugAdvance(run);
            }
        }
        // Finish is called even when a Continue failed, so the plug-in can release what it holds;
        // it cannot turn a failed run into a success.
        if (started) {
            std::int16_t finish = 0;
            params.entry(kSelectorFinish, &run.record, &data, &finish);
            ok = ok && finish == 0;
        }
    } catch (...) {
        ok = false;
    }
    if (ok) {
        // Picks up output requested through advanceState during Finish. It has to precede the
        // blend, or those pixels would escape the selection.
        PlugWriteBack(run);
        if (run.record.autoMask && run.record.haveMask && !run.record.isFloating)
            PlugMaskBlend(params);
    }
    SetMainProgress(0, 1);
    PlugEndRun(run);
    return ok;
}

namespace pluginrun {

namespace {
// Held on the heap, since a test run outlives the function that begins it.
std::unique_ptr<PlugRunState> g_plugTestRun;
}

// Sets up a run without calling a plug-in, so that a test can drive the record's callbacks itself.
// The parameters must stay alive until EndForTest, and the record pointer is valid until then.
bool BeginForTest(const PluginRunParams& params, int filterCase, FilterRecord** record)
{
    if (g_plugRun || filterCase < 1 || filterCase > 3)
        return false;
    g_plugTestRun = std::make_unique<PlugRunState>();
    g_plugTestRun->params = &params;
    g_plugRun = g_plugTestRun.get();
    PlugFillRecord(*g_plugTestRun, filterCase);
    *record = &g_plugTestRun->record;
    return true;
}

void EndForTest()
{
    if (!g_plugTestRun)
        return;
    // Stores the last output while the state still exists, then frees the blocks. The selection
    // blend is not part of this path.
    PlugWriteBack(*g_plugTestRun);
    PlugEndRun(*g_plugTestRun);
    g_plugTestRun.reset();
}

} // namespace pluginrun

// ---------------------------------------------------------------------------------------------
// Applying to a layer

namespace {

// The bounding box of the non-zero alpha of a map (empty when all is transparent).
GRect PlugAlphaBounds(const PixMapARGB32& map)
{
    // Starts with the edges reversed, so the first visible pixel sets all four. Right and bottom
    // are exclusive: a single pixel at (3, 5) gives (3, 5, 4, 6).
    int left = map.GetWidth(), top = map.GetHeight(), right = 0, bottom = 0;
    const std::uint32_t* bits = map.GetBits();
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            if (bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(map.GetWidth()) + static_cast<std::size_t>(x)] >> 24) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return right > left ? GRect(left, top, right, bottom) : GRect(0, 0, 0, 0);
}

} // namespace

// Runs the filter on a copy and returns false with the layer unchanged when the number is unknown,
// a run is in progress, memory runs out or the plug-in fails.
bool PSPluginHost::Apply(LW::Layer& layer, const GRect& rect, int number)
{
    const PSPluginInfo* info = Find(number);
    PixMapARGB32* shown = layer.GetPixMap();
    LW::Picture* picture = layer.GetPicture();
    if (!info || !info->entry || !shown || g_plugRun)
        return false;
    std::unique_ptr<PixMapARGB32> output;
    try {
        // The copy gives the run an output map that starts as the current picture, while the shown
        // map stays intact as its input.
        output.reset(new PixMapARGB32(*shown));
    } catch (...) {
        return false;
    }
    PluginRunParams params;
    params.input = shown;
    params.output = output.get();
    params.width = shown->GetWidth();
    params.height = shown->GetHeight();
    // Index 0 is the background; layers above it are objects, whose mask is their own alpha, so no
    // selection channel is passed for them.
    params.isObject = layer.GetIndex() > 0;
    Selection* selection = picture ? picture->GetSelection() : nullptr;
    params.hasSelection = selection && !selection->IsEmpty();
    params.selection = params.isObject ? nullptr : selection;
    if (params.isObject) {
        params.area = PlugAlphaBounds(*shown);
    } else if (params.hasSelection) {
        const auto& bounds = selection->GetSelectionBounds();
        params.area = GRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    params.entry = info->entry;
    params.cases = info->cases;
    params.window = GetActiveWindow();
    params.drawColor = LW::HostForegroundColor();
    bool ok = false;
    try {
        ok = RunFilterPlugin(params);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        return false;
    // Only inside the rectangle the caller backed up, clipped to the layer: undo restores every
    // pixel the run changed.
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, params.width);
    const int bottom = std::min(rect.bottom, params.height);
    for (int y = top; y < bottom; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(params.width) + static_cast<std::size_t>(left);
        // The test matters: for a rectangle beside the layer, right - left is negative and would
        // turn into a huge byte count.
        if (right > left)
            std::memcpy(shown->GetBits() + at, output->GetBits() + at, static_cast<std::size_t>(right - left) * 4);
    }
    return true;
}
