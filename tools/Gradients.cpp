/*
 * Keeps the library of gradients in a list sorted by name, reads and writes their files, samples
 * and draws them, and edits their stops. A gradient is a singly linked chain of stops in ascending
 * position, and sampling first finds the segment holding a position, then blends its two end
 * colours around the segment's midpoint. The files may be read on a thread of their own, so
 * methods that touch the list call Settle first, which joins that thread. The reading thread
 * itself must keep to the functions that do not settle. Edits set a gradient's modified flag, and
 * a successful write clears it.
 */
#include "tools/Gradients.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "kit/KitMessageBox.h"
#include "libs/GCL/GDirScan.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStringVector.h"
#include "libs/GCL/GResource.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "tools/ToolHost.h"

namespace {

constexpr int kStrGradientFileNotOpened = 49624;
// Measured on the gradient's axis of 0 to 0xFFFF. On a bar 512 pixels wide, 800 units are about 6
// pixels.
constexpr unsigned kGradientSelectReach = 800;
constexpr std::uint32_t kGradientNewMidpoint = 0x7FFF;

void DeleteGradientStops(GradientStop* stop)
{
    while (stop) {
        // The link is read before the delete, because the stop's memory is gone afterwards.
        GradientStop* next = stop->next;
        delete stop;
        stop = next;
    }
}

GradientStop* LastGradientStop(GradientStop* stop)
{
    while (stop && stop->next)
        stop = stop->next;
    return stop;
}

// Compares addresses and does not read through the stop pointer, so the editing functions can
// check a pointer with it before they follow it. The gradient itself must not be null.
bool GradientHoldsStop(const Gradient* gradient, const GradientStop* stop)
{
    for (const GradientStop* s = gradient->GetFirstStop(); s; s = s->next)
        if (s == stop)
            return true;
    return false;
}

// Subtracts the smaller value from the larger, since unsigned 5 - 10 would wrap to a huge
// distance.
unsigned GradientDistance(unsigned a, unsigned b)
{
    return a > b ? a - b : b - a;
}


// The "gradients" folder under a folder with its trailing backslash; empty for no folder.
GFileName GradientFolderOf(const GString& base)
{
    if (base.IsEmpty())
        return GFileName();
    return GFileName(GFileName(base).WithSeparator() + "gradients\\");
}

// Reads every "*.vmg" of the folder (names beginning with "." skipped), in the folder's order.
// With `notes` (the user's folder), how each file was read is noted there.
void ReadGradientFolder(const GFileName& folder, std::vector<std::unique_ptr<Gradient>>& into,
                        std::vector<std::pair<GFileName, GStoreRead>>* notes = nullptr)
{
    if (folder.IsEmpty() || !folder.DirExists())
        return;
    // Files are read by their full path, so the scan never changes the current folder.
    for (GDirScan scan(folder + "*.vmg"); scan.IsValid(); scan.Next()) {
        const GString name = scan.GetFileName();
        if (name.IsEmpty() || name[0] == '.' || scan.IsDirectory())
            continue;
        const GFileName file(folder + name);
        GStoreRead how = GStoreRead::Whole;
        if (Gradient* gradient = Gradients::ReadFile(file, &how))
            into.emplace_back(gradient);
        // The note is added whether or not the file gave a gradient, so files that could not be
        // used are reported too.
        if (notes)
            notes->emplace_back(file, how);
    }
}

// The delivered gradients the user removed: the values of the section "Removed" of "removed.ini"
// in the user's gradients folder, one name each.
constexpr const char* kGradientRemovedFile = "removed.ini";
constexpr const char* kGradientRemovedSection = "Removed";

GFileName RemovedGradientsFileOf(const GFileName& folder)
{
    return folder.IsEmpty() ? GFileName() : GFileName(folder + kGradientRemovedFile);
}

GFileName RemovedGradientsFile()
{
    return RemovedGradientsFileOf(GradientFolderOf(ToolUserFolder()));
}

// The default argument is evaluated at each call, so it follows the current user folder. The
// reading thread passes its own path instead. A missing file means that no gradient was removed,
// and empty values are dropped.
std::vector<GString> ReadRemovedGradientNames(const GFileName& file = RemovedGradientsFile())
{
    std::vector<GString> names;
    if (file.IsEmpty() || !file.FileExists())
        return names;
    const GIniFile ini(file);
    GStringVector keys;
    ini.GetKeys(kGradientRemovedSection, keys);
    for (const GString& key : keys) {
        const GString name = ini.ReadString(kGradientRemovedSection, key, GString());
        if (!name.IsEmpty())
            names.push_back(name);
    }
    return names;
}

bool WriteRemovedGradientNames(const std::vector<GString>& names)
{
    const GFileName file = RemovedGradientsFile();
    if (file.IsEmpty())
        return false;
    const GFileName folder(file.GetPath());
    if (!folder.DirExists())
        CreateDirectoryA(folder.c_str(), nullptr);
    GIniFile ini(file);
    GStringVector keys;
    // The old keys go first, because a shorter list would otherwise leave some behind: after going
    // from three names to one, Name2 and Name3 would still be read as removed.
    ini.GetKeys(kGradientRemovedSection, keys);
    for (const GString& key : keys)
        ini.DeleteKey(kGradientRemovedSection, key);
    bool ok = true;
    // The write stands before "&& ok", so the remaining names are still written after one has
    // failed, while the result stays false.
    for (std::size_t i = 0; i < names.size(); ++i)
        ok = ini.WriteString(kGradientRemovedSection, GString("Name") + GString(static_cast<int>(i + 1)), names[i]) && ok;
    return ok;
}

bool GradientNameListed(const std::vector<GString>& names, const GString& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const GString& listed) { return lwplatform::EqualsNoCase(listed.c_str(), name.c_str()); });
}

} // namespace

// --- Gradient ---------------------------------------------------------------------------------

Gradient::Gradient(const GString& name)
{
    SetName(name);
}

Gradient::~Gradient()
{
    DeleteGradientStops(m_stops);
}

// A negative pos turns into a value of at least 0x80000000 here, which the static ColorAt takes as
// lying before the range and samples at its start.
std::uint32_t Gradient::ColorAt(int from, int to, int pos) const
{
    return Gradients::ColorAt(this, static_cast<unsigned>(from), static_cast<unsigned>(to), static_cast<unsigned>(pos));
}

void Gradient::SetName(const GString& name)
{
    if (name.GetLength() <= kMaxNameLength) {
        m_name = name;
        return;
    }
    // The limit counts bytes, not characters. If the cut would fall after the first byte of a
    // three-byte character, name[length] is a continuation byte and the loop steps back until the
    // whole character is left out.
    int length = kMaxNameLength;
    // A UTF-8 continuation byte at the cut: step back to the start of its character.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    m_name = name.Left(length);
}

// Appends at the end of the chain without sorting, so callers add stops in ascending position. The
// gradient owns the new stop, and the modified flag is left to the caller.
GradientStop* Gradient::AppendStop(std::uint32_t position, std::uint32_t midpoint, std::uint32_t color,
                                   std::uint32_t reserved)
{
    auto* stop = new GradientStop{position, midpoint, color, reserved, nullptr};
    if (GradientStop* last = LastGradientStop(m_stops))
        last->next = stop;
    else
        m_stops = stop;
    return stop;
}

// --- The library ------------------------------------------------------------------------------

Gradients::Gradients()
{
    LoadFolder();
    if (m_list.empty())
        Add(NewDefault());
}

// The three paths are worked out on the calling thread and moved into the lambda, so the reading
// thread does not have to ask the host for its folders.
Gradients::Gradients(ReadAhead, const GString& programFolder, const GString& userFolder)
{
    GFileName delivered = GradientFolderOf(programFolder);
    GFileName own = GradientFolderOf(userFolder);
    GFileName removed = RemovedGradientsFileOf(own);
    auto read = [this, delivered = std::move(delivered), own = std::move(own), removed = std::move(removed)] {
        // An exception that leaves a thread's function ends the program, so reading errors are
        // stopped here.
        try {
            ReadFolders(delivered, own, removed);
        } catch (const std::exception&) {
            // What was read stays; the library is never left empty (below).
        }
        // Fills the list directly instead of through Add, because Add settles and the reading
        // thread would then try to join itself.
        if (m_list.empty())
            m_list.emplace_back(NewDefault());
    };
    try {
        // Set before the thread starts, so that a Settle call after this constructor finds the
        // flag and waits for the reader.
        m_reading.store(true, std::memory_order_relaxed);
        m_reader = std::thread(read);
    } catch (const std::system_error&) {
        m_reading.store(false, std::memory_order_relaxed);
        // No thread could be started, so the folders are read right here. std::thread was given a
        // copy of the lambda, which therefore still holds its paths. The notes are delivered at
        // once, because with the flag cleared Settle returns early and would not do it.
        read();
        DeliverStoreNotes();
    }
}

Gradients::Gradients(const Gradients* source)
{
    if (!source)
        return;
    // The source must have finished reading before its list is copied. The copies arrive in the
    // source's sorted order, so no sort is needed.
    source->Settle();
    m_list.reserve(source->m_list.size());
    for (const std::unique_ptr<Gradient>& gradient : source->m_list)
        m_list.emplace_back(CopyGradient(gradient.get()));
}

Gradients::~Gradients()
{
    // The reader writes to this object's members, and destroying a std::thread that is still
    // joinable ends the program, so the join has to come first.
    Settle();
    FreeBitmap();
}

// Ends the read-ahead phase. The first load is a cheap way out once reading is over, and its
// acquire pairs with the release below, so a thread that sees false also sees the finished list.
// It must not be called on the reading thread.
void Gradients::Settle() const
{
    if (!m_reading.load(std::memory_order_acquire))
        return;
    {
        const std::lock_guard<std::mutex> lock(m_readerMutex);
        // Two threads may both have seen the flag set. The second one waits for the lock and then
        // finds the thread already joined.
        if (m_reader.joinable())
            m_reader.join();
        m_reading.store(false, std::memory_order_release);
    }
    // Told here, on the thread that uses the library first (the start's, when the settings pick
    // their gradient), never on the reading thread; a box shown now finds the library settled.
    DeliverStoreNotes();
}

void Gradients::DeliverStoreNotes() const
{
    std::vector<std::pair<GFileName, GStoreRead>> notes;
    {
        const std::lock_guard<std::mutex> lock(m_notesMutex);
        // The swap empties the shared list under the lock, so each note is delivered once. The
        // lock is released before the notes are passed on, so code reached from there can use the
        // library again without a deadlock.
        notes.swap(m_storeNotes);
    }
    for (const auto& [file, how] : notes)
        GNoteStoreRead(file, how);
}

// The library keeps ownership. A negative index counts as 0 and one past the end gives null: with
// five gradients, -1 returns the first and 5 returns null.
Gradient* Gradients::GetGradient(int index) const
{
    Settle();
    if (m_list.empty() || index >= GetCount())
        return nullptr;
    return m_list[static_cast<std::size_t>(std::max(index, 0))].get();
}

// An unknown gradient gives the count rather than -1. GetGradient answers that index with null,
// whereas -1 would lead it to the first gradient.
int Gradients::IndexOf(const GradientBase* gradient) const
{
    Settle();
    for (std::size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].get() == gradient)
            return static_cast<int>(i);
    return GetCount();
}

// Takes ownership of the gradient. The sort can move it and others to new places, so indexes held
// from before are stale and IndexOf has to be asked again.
void Gradients::Add(Gradient* gradient)
{
    if (!gradient)
        return;
    Settle();
    m_list.emplace_back(gradient);
    if (m_list.size() > 1)
        SortByName();
}

// Hands ownership to the caller. The gradients after the removed one move down by one index, and
// the order stays sorted.
Gradient* Gradients::Remove(int index)
{
    Settle();
    if (index < 0 || index >= GetCount())
        return nullptr;
    Gradient* gradient = m_list[static_cast<std::size_t>(index)].release();
    m_list.erase(m_list.begin() + index);
    return gradient;
}

namespace {

// The gradients delivered with the program and the string-table entries of their shown names.
struct ShownGradientNameEntry {
    // The name as it stands in the gradient, which comes from its file name.
    const char* stored;
    int id;
};

constexpr ShownGradientNameEntry kShownGradientNames[] = {
    {"Aqua Fade", 60430},
    {"Autumn Leaves", 60431},
    {"Black to White", 60432},
    {"Blue Hour", 60433},
    {"Bronze", 60434},
    {"Candy Stripes", 60435},
    {"Chrome", 60436},
    {"Copper", 60437},
    {"Coral Reef", 60438},
    {"Dawn", 60439},
    {"Deep Sea", 60440},
    {"Desert Sand", 60441},
    {"Dusk", 60442},
    {"Emerald", 60443},
    {"Fire", 60444},
    {"Fog", 60445},
    {"Forest", 60446},
    {"Gold", 60447},
    {"Grass", 60448},
    {"Ice", 60449},
    {"Lagoon", 60450},
    {"Lavender", 60451},
    {"Lemon", 60452},
    {"Lime", 60453},
    {"Midnight", 60454},
    {"Mint", 60455},
    {"Neon", 60456},
    {"Ocean", 60457},
    {"Olive", 60458},
    {"Peach", 60459},
    {"Pastel Rainbow", 60460},
    {"Plum", 60461},
    {"Rainbow", 60462},
    {"Rose", 60463},
    {"Ruby", 60464},
    {"Rust", 60465},
    {"Sapphire", 60466},
    {"Sepia", 60467},
    {"Silver", 60468},
    {"Sky", 60469},
    {"Slate", 60470},
    {"Smoke", 60471},
    {"Spectrum", 60472},
    {"Steel", 60473},
    {"Sunrise", 60474},
    {"Sunset", 60475},
    {"Tangerine", 60476},
    {"Teal", 60477},
    {"Twilight", 60478},
    {"Violet", 60479},
    {"White to Transparent", 60480},
    {"Amber Glow", 60481},
    // The gradient made when the folder holds none.
    {"Default", 60482},
};

} // namespace

// The comparison is exact, including case: "Gold" is looked up, while "gold" is shown as it is. An
// entry whose string is empty also falls back to the stored name.
GString Gradients::ShownName(const GString& stored)
{
    for (const ShownGradientNameEntry& entry : kShownGradientNames)
        if (std::strcmp(stored.c_str(), entry.stored) == 0) {
            const GString shown = LoadGStr(entry.id);
            return shown.IsEmpty() ? stored : shown;
        }
    return stored;
}

void Gradients::SortByName()
{
    Settle();
    // The sorting proper sits in SortList, which does not settle, so that ReadFolders can use it
    // on the reading thread.
    SortList();
}

void Gradients::SortList()
{
    // Names are file names: they compare as the file layer folds their case (non-ASCII capitals
    // included), then byte by byte. A stable sort keeps equal names in their order. The order is
    // that of the stored names, not of the names shown: settings keep a gradient by its place.
    std::vector<std::pair<std::string, std::unique_ptr<Gradient>>> keyed;
    keyed.reserve(m_list.size());
    // Each key is folded once instead of at every comparison. The gradients are moved out along
    // with their keys, which leaves null slots in m_list until the last loop refills them. Folding
    // puts "apple" before "Banana", where plain bytes would put the capital first.
    for (std::unique_ptr<Gradient>& gradient : m_list) {
        const GString& name = gradient->GetName();
        keyed.emplace_back(lwplatform::FoldCase(std::string_view(name.c_str(), static_cast<std::size_t>(name.GetLength()))),
                           std::move(gradient));
    }
    // std::string compares its bytes as unsigned values.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        m_list[i] = std::move(keyed[i].second);
}

// The caller owns the result. The first stop's top byte is 255, which Draw shows as pure
// checkerboard, and the last stop's is 0, so the gradient runs from fully transparent white to
// opaque black. It is marked as modified so that SaveModified writes a file for it.
Gradient* Gradients::NewDefault()
{
    auto* gradient = new Gradient("Default");
    gradient->AppendStop(0, 0x8000, 0xFFFFFFFFu);
    gradient->AppendStop(0xFFFF, 0x8000, 0);
    gradient->SetModified(true);
    return gradient;
}

// Copies the name and the chain of stops into new objects that the caller owns. The selections and
// the modified flag are not carried over. Keeping the last stop at hand avoids walking the chain
// for each addition.
Gradient* Gradients::CopyGradient(const Gradient* gradient)
{
    if (!gradient)
        return nullptr;
    auto* copy = new Gradient(gradient->GetName());
    GradientStop* last = nullptr;
    for (const GradientStop* s = gradient->GetFirstStop(); s; s = s->next) {
        auto* stop = new GradientStop{s->position, s->midpoint, s->color, s->reserved, nullptr};
        (last ? last->next : copy->m_stops) = stop;
        last = stop;
    }
    return copy;
}

// --- Sampling ---------------------------------------------------------------------------------

std::uint32_t Gradients::ColorAt(const Gradient* gradient, unsigned from, unsigned to, unsigned pos)
{
    if (!gradient || to < from)
        return 0;
    if (pos < from || pos >= 0x80000000u)
        pos = from;
    if (pos > to)
        pos = to;
    // The divisor is the range length plus one, so pos = to samples just below 0xFFFF. In 64 bits
    // the division never meets a zero divisor (the full 32-bit range) nor an overflowing product;
    // for every range callers use (below 65537 steps) the result is the 32-bit one.
    const std::uint64_t span = static_cast<std::uint64_t>(to - from) + 1;
    // Scales the place in the range to the axis of the stops. For a range of 0 to 511, pos 256
    // gives 256 * 65535 / 512 = 32767, and pos 511 gives 65407.
    const auto t = static_cast<unsigned>(static_cast<std::uint64_t>(pos - from) * 0xFFFFu / span);
    return Interpolate(FindSegment(gradient, t), t);
}

std::uint32_t Gradients::Interpolate(const GradientStop* stop, unsigned t)
{
    if (!stop)
        return 0;
    // Before the first stop and after the last one the colour is flat. This check also keeps the
    // subtraction below from wrapping.
    if (t <= stop->position || !stop->next)
        return stop->color;
    const GradientStop* next = stop->next;
    // u is the place within the segment, from 0 to 0xFFFF. Two stops at one position would divide
    // by zero, so half way is taken. With 16-bit positions the product is at most 0xFFFF * 0xFFFF,
    // which still fits in 32 unsigned bits.
    const unsigned u = next->position == stop->position
                           ? 0x7FFFu
                           : (t - stop->position) * 0xFFFFu / (next->position - stop->position);
    const unsigned m = stop->midpoint;
    // h is the weight of the next colour out of 0x10000, and it reaches one half exactly at the
    // midpoint. With m = 0x4000, u = 0x2000 gives 0x4000, a quarter, and u = 0x4000 gives 0x8000,
    // a half. The tests for 0 and 0xFFFF guard the two divisions.
    unsigned h = 0;
    if (m >= u)
        h = m == 0 ? 0 : u * 0x8000u / m;
    else
        h = m == 0xFFFFu ? 0x10000u : (u - m) * 0x8000u / (0xFFFFu - m) + 0x8000u;
    std::uint32_t result = 0;
    // Blends the four bytes separately, the transparency in the top byte like the colours. Bytes
    // 255 and 0 at h = 0x8000 give 127.
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned a = (stop->color >> shift) & 0xFFu;
        const unsigned b = (next->color >> shift) & 0xFFu;
        result |= (((b * h + a * (0x10000u - h)) >> 16) & 0xFFu) << shift;
    }
    return result;
}

// Returns the stop at the left end of the segment holding t: the first stop when t lies before it,
// the last when t lies at or beyond it. It relies on ascending positions. Of two stops at the same
// position the later one is returned, because the segment between them is empty.
GradientStop* Gradients::FindSegment(const Gradient* gradient, unsigned t)
{
    if (!gradient)
        return nullptr;
    GradientStop* stop = gradient->GetFirstStop();
    if (!stop || t < stop->position)
        return stop;
    for (; stop->next; stop = stop->next)
        if (stop->position <= t && t < stop->next->position)
            return stop;
    return stop;
}

// --- Drawing ----------------------------------------------------------------------------------

bool Gradients::PrepareBitmap(int width, int height) const
{
    // The bitmap is kept between calls and made again when the size changes, so drawing rows of
    // equal size reuses one.
    if (m_bitmap && m_info.bmiHeader.biWidth == width && m_info.bmiHeader.biHeight == height)
        return true;
    FreeBitmap();
    m_info = BITMAPINFO{};
    m_info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_info.bmiHeader.biWidth = width;
    m_info.bmiHeader.biHeight = height; // positive: rows bottom-up
    m_info.bmiHeader.biPlanes = 1;
    m_info.bmiHeader.biBitCount = 32;
    m_info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &m_info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_bitmap || !bits) {
        FreeBitmap();
        return false;
    }
    // The pixel memory belongs to the bitmap and goes away with it, which is why FreeBitmap clears
    // both pointers together.
    m_bits = static_cast<std::uint8_t*>(bits);
    ++m_bitmapsMade;
    return true;
}

void Gradients::FreeBitmap() const
{
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_bits = nullptr;
}

// Returns 1 when the gradient was drawn and 0 otherwise. The tables hold 256 bytes each for red,
// green and blue, in that order, and null stands for unchanged colours.
int Gradients::Draw(int index, HDC dc, int left, int top, int right, int bottom, const std::uint8_t* tables) const
{
    const Gradient* gradient = GetGradient(index);
    if (!gradient)
        return 0;
    // The differences are taken in 64 bits, because right - left can overflow an int for extreme
    // coordinates.
    const std::int64_t w64 = static_cast<std::int64_t>(right) - left;
    const std::int64_t h64 = static_cast<std::int64_t>(bottom) - top;
    // An empty or inverted rectangle (a grid cell smaller than its margins) draws nothing.
    if (w64 <= 0 || h64 <= 0 || w64 > 0x7FFFFFFF || h64 > 0x7FFFFFFF)
        return 0;
    const int w = static_cast<int>(w64);
    const int h = static_cast<int>(h64);
    if (!PrepareBitmap(w, h))
        return 0;

    std::uint8_t identity[768];
    if (!tables) {
        for (int i = 0; i < 768; ++i)
            identity[i] = static_cast<std::uint8_t>(i & 0xFF);
        tables = identity;
    }
    // Each column's colour once, as the pixel over either checker square (B, G, R, A bytes).
    std::vector<std::uint32_t> overLight(static_cast<std::size_t>(w));
    std::vector<std::uint32_t> overDark(static_cast<std::size_t>(w));
    for (int i = 0; i < w; ++i) {
        const std::uint32_t c = ColorAt(gradient, 0, static_cast<unsigned>(w - 1), static_cast<unsigned>(i));
        const unsigned red = tables[c & 0xFF];
        const unsigned green = tables[256 + ((c >> 8) & 0xFF)];
        const unsigned blue = tables[512 + ((c >> 16) & 0xFF)];
        const unsigned a = c >> 24;
        // Mixes the colour with the checker shade k, where a is the transparency: 0 keeps the
        // colour and 255 leaves just the shade. A value of 200 with a = 51 becomes 211 over the
        // light square (255) and 187 over the dark one (136).
        auto mix = [a](unsigned value, unsigned k) { return (value * (255 - a) + k * a) / 255; };
        // A stop's colour has red in its lowest byte, while the bitmap wants blue there, so the
        // two change places.
        auto pixel = [](unsigned r, unsigned g, unsigned b) { return 0xFF000000u | (r << 16) | (g << 8) | b; };
        if (a == 0) {
            overLight[static_cast<std::size_t>(i)] = overDark[static_cast<std::size_t>(i)] = pixel(red, green, blue);
        } else {
            overLight[static_cast<std::size_t>(i)] = pixel(mix(red, 255), mix(green, 255), mix(blue, 255));
            overDark[static_cast<std::size_t>(i)] = pixel(mix(red, 136), mix(green, 136), mix(blue, 136));
        }
    }
    // Rows counted from the bottom (the section is bottom-up); the light square where exactly one
    // of (i & 8) and (j & 8) is set.
    for (int j = 0; j < h; ++j) {
        // Rows of 32-bit pixels need no padding, so a row is exactly w * 4 bytes long.
        std::uint8_t* row = m_bits + static_cast<std::size_t>(j) * static_cast<std::size_t>(w) * 4;
        for (int i = 0; i < w; ++i) {
            const std::uint32_t value = ((i ^ j) & 8) ? overLight[static_cast<std::size_t>(i)]
                                                      : overDark[static_cast<std::size_t>(i)];
            lw::StoreLE32(row + 4 * i, value);
        }
    }

    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return 0;
    HGDIOBJ old = SelectObject(memory, m_bitmap);
    BitBlt(dc, left, top, w, h, memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the device context before it can be deleted, and it is kept for
    // later calls, so the old object goes back in first.
    SelectObject(memory, old);
    DeleteDC(memory);
    return 1;
}

// --- Files ------------------------------------------------------------------------------------

void Gradients::LoadFolder()
{
    // A reader still at work would be filling the same list, so it has to finish first.
    Settle();
    ReadFolders(GradientFolderOf(ToolProgramFolder()), GradientFolderOf(ToolUserFolder()), RemovedGradientsFile());
    DeliverStoreNotes();
}

// Runs on the reading thread as well as on the caller's, so it must not settle or call anything
// that does. It adds to m_list without clearing it, then sorts the whole list.
void Gradients::ReadFolders(const GFileName& deliveredFolder, const GFileName& ownFolder, const GFileName& removedFile)
{
    std::vector<std::unique_ptr<Gradient>> delivered;
    std::vector<std::unique_ptr<Gradient>> own;
    ReadGradientFolder(deliveredFolder, delivered);
    std::vector<std::pair<GFileName, GStoreRead>> notes;
    ReadGradientFolder(ownFolder, own, &notes);
    {
        // Not the reader's lock: Settle holds that while it waits for this thread.
        const std::lock_guard<std::mutex> lock(m_notesMutex);
        for (auto& note : notes)
            m_storeNotes.push_back(std::move(note));
    }
    const std::vector<GString> removed = ReadRemovedGradientNames(removedFile);
    // The user's gradient takes the place of a delivered one of the same name (file names are
    // compared without regard to case), and a delivered one the user removed stays out.
    for (std::unique_ptr<Gradient>& gradient : delivered) {
        const GString& name = gradient->GetName();
        const bool replaced = std::any_of(own.begin(), own.end(), [&](const std::unique_ptr<Gradient>& mine) {
            return lwplatform::EqualsNoCase(mine->GetName().c_str(), name.c_str());
        });
        // A user's "gold" keeps the delivered "Gold" out. The list of removed names applies to
        // delivered gradients alone; the user's own are added below without a look at it.
        if (!replaced && !GradientNameListed(removed, name))
            m_list.push_back(std::move(gradient));
    }
    for (std::unique_ptr<Gradient>& gradient : own)
        m_list.push_back(std::move(gradient));
    SortList();
}

// Reads an 8-byte header, the magic and a little-endian stop count, then 12 bytes for each stop.
// The caller owns the result. The outcome goes to how, when given, and Cut can come with a
// gradient as well as with null.
Gradient* Gradients::ReadFile(const GFileName& fileName, GStoreRead* how)
{
    GStoreRead unused = GStoreRead::Whole;
    GStoreRead& read = how ? *how : unused;
    read = GStoreRead::Whole;
    std::unique_ptr<GFileStream> in = OpenFileStream(fileName, 0, 0);
    if (!in) {
        read = GStoreReadOfUnopened(fileName);
        return nullptr;
    }
    std::uint8_t header[8];
    const std::int32_t got = in->Read(header, 8);
    if (got < 0 || in->HasError()) {
        read = GStoreRead::Unreadable;
        return nullptr;
    }
    if (got != 8 || std::memcmp(header, "VMGD", 4) != 0) {
        // Ends before its header: cut when what it holds begins the magic, damaged otherwise.
        const std::size_t magicHeld = static_cast<std::size_t>(std::min(got, 4));
        // A file holding just "VMG" counts as cut, one holding "VMX" as damaged. An empty file
        // compares zero bytes and so counts as cut.
        read = got < 8 && std::memcmp(header, "VMGD", magicHeld) == 0 ? GStoreRead::Cut : GStoreRead::Damaged;
        return nullptr;
    }
    // A gradient has at least one stop, and every stop the count announces should be present: a
    // file that ends before them gives the stops it holds whole.
    const std::uint32_t count = lw::LoadLE32(header + 4);
    // Checking the count before it is used bounds the size of the buffer allocated below.
    if (count < 1 || count > kMaxStops) {
        read = GStoreRead::Damaged;
        return nullptr;
    }
    const std::int64_t left = in->BytesLeft();
    if (left < 0) {
        read = GStoreRead::Unreadable;
        return nullptr;
    }
    std::uint32_t whole = count;
    if (static_cast<std::uint64_t>(left) < static_cast<std::uint64_t>(count) * 12) {
        read = GStoreRead::Cut;
        // With a count of 5 and 40 bytes left, 40 / 12 gives 3 whole stops. The 4 bytes of the
        // broken fourth are ignored.
        whole = static_cast<std::uint32_t>(left / 12);
        if (whole == 0)
            return nullptr;
    }
    std::vector<std::uint8_t> records(static_cast<std::size_t>(whole) * 12);
    if (in->Read(records.data(), static_cast<std::int32_t>(records.size())) != static_cast<std::int32_t>(records.size())) {
        read = GStoreRead::Unreadable;
        return nullptr;
    }

    const GString base = fileName.GetName(true);
    // The name is not stored in the file but taken from the file's name without its last four
    // characters, the ".vmg". The max keeps a shorter name from giving a negative length.
    auto* gradient = new Gradient(base.Left(std::max(0, base.GetLength() - 4)));
    GradientStop* last = nullptr;
    for (std::uint32_t k = 0; k < whole; ++k) {
        const std::uint8_t* r = records.data() + static_cast<std::size_t>(k) * 12;
        const std::uint32_t word = lw::LoadLE32(r);
        // The first word packs two values: 0x80004000 gives position 0x4000 and midpoint 0x8000.
        auto* stop = new GradientStop{word & 0xFFFF, word >> 16, lw::LoadLE32(r + 4), lw::LoadLE32(r + 8), nullptr};
        (last ? last->next : gradient->m_stops) = stop;
        last = stop;
    }
    return gradient;
}

// Writes the layout that ReadFile expects, including the reserved word, so that value survives
// reading and saving. The content is built in memory first and then replaces the file in one call.
// The modified flag is cleared just on success, so a gradient that failed to save stays marked.
bool Gradients::WriteFile(Gradient* gradient)
{
    if (!gradient)
        return false;
    std::vector<std::uint8_t> bytes{'V', 'M', 'G', 'D'};
    lw::AppendLE32(bytes, static_cast<std::uint32_t>(GetStopCount(gradient)));
    for (const GradientStop* s = gradient->GetFirstStop(); s; s = s->next) {
        lw::AppendLE32(bytes, ((s->midpoint & 0xFFFF) << 16) | (s->position & 0xFFFF));
        lw::AppendLE32(bytes, s->color);
        lw::AppendLE32(bytes, s->reserved);
    }
    const GFileName path = GetFilePath(gradient);
    // Without a user folder there is no gradients folder to write into; the user's folder starts
    // without one.
    const GFileName folder = GradientFolderOf(ToolUserFolder());
    if (!folder.IsEmpty() && !folder.DirExists())
        CreateDirectoryA(folder.c_str(), nullptr);
    if (!folder.IsEmpty() && ReplaceFileContent(path, bytes.data(), bytes.size())) {
        gradient->SetModified(false);
        // A delivered gradient of that name the user removed before is taken over by this file.
        std::vector<GString> removed = ReadRemovedGradientNames();
        if (GradientNameListed(removed, gradient->GetName())) {
            std::erase_if(removed, [&](const GString& name) {
                return lwplatform::EqualsNoCase(name.c_str(), gradient->GetName().c_str());
            });
            WriteRemovedGradientNames(removed);
        }
        return true;
    }
    // The old file stays as it was; the user learns that the gradient was not saved.
    GString text = LoadGStr(kStrGradientFileNotOpened);
    // The path takes the place of the two characters "%s". A text without them is shown unchanged.
    const int at = text.Find("%s");
    if (at >= 0)
        text = text.Left(at) + GString(lwplatform::DisplayPath(path.c_str()).c_str()) + text.Mid(at + 2);
    ShowMessageBox(text, kMsgButtonsOk, kMsgIconWarning, false);
    return false;
}

// A failed write does not stop the others, and that gradient is tried again at the next call
// because it is still marked as modified.
void Gradients::SaveModified()
{
    Settle();
    for (const std::unique_ptr<Gradient>& gradient : m_list)
        if (gradient->IsModified())
            WriteFile(gradient.get());
}

bool Gradients::RemoveFile(const Gradient* gradient)
{
    if (!gradient || ToolUserFolder().IsEmpty())
        return false;
    const GFileName own = GetFilePath(gradient);
    // A file that does not exist is no failure, since a gradient may have no file in the user's
    // folder. If an existing file cannot be deleted, the list of removed names is left untouched.
    if (own.FileExists() && !own.Delete())
        return false;
    // The program folder is not written: a delivered gradient of that name is listed as removed in
    // the user's folder instead.
    const GFileName delivered = GradientFolderOf(ToolProgramFolder());
    if (!delivered.IsEmpty() && GFileName(delivered + gradient->GetName() + ".vmg").FileExists()) {
        std::vector<GString> removed = ReadRemovedGradientNames();
        if (!GradientNameListed(removed, gradient->GetName())) {
            removed.push_back(gradient->GetName());
            return WriteRemovedGradientNames(removed);
        }
    }
    return true;
}

// With no user folder the result is a relative path, so WriteFile and RemoveFile check for the
// folder before they use it.
GFileName Gradients::GetFilePath(const Gradient* gradient)
{
    GFileName path = ToolUserFolder();
    if (!path.IsEmpty())
        path.AddSeparator();
    path += "gradients\\";
    if (gradient)
        path += gradient->GetName();
    path += ".vmg";
    return path;
}

// --- Stop editing -----------------------------------------------------------------------------

int Gradients::GetStopCount(const Gradient* gradient)
{
    int count = 0;
    if (gradient)
        for (const GradientStop* s = gradient->GetFirstStop(); s; s = s->next)
            ++count;
    return count;
}

// Counts k from 0 and gives null when the chain ends before it.
GradientStop* Gradients::GetStop(const Gradient* gradient, unsigned k)
{
    if (!gradient)
        return nullptr;
    GradientStop* stop = gradient->GetFirstStop();
    for (; stop && k > 0; --k)
        stop = stop->next;
    return stop;
}

// The chain has no back links, so it is walked from the start. The first stop, which has no
// predecessor, and a stop of another gradient both give null.
GradientStop* Gradients::FindPrevStop(const Gradient* gradient, const GradientStop* stop)
{
    if (!gradient)
        return nullptr;
    for (GradientStop* s = gradient->GetFirstStop(); s && s->next; s = s->next)
        if (s->next == stop)
            return s;
    return nullptr;
}

// Returns false when there is no gradient or no stop. True does not mean that something was hit:
// with nothing in reach the selection is cleared and the result is still true.
bool Gradients::SelectStopAt(int index, unsigned pos)
{
    Gradient* gradient = GetGradient(index);
    if (!gradient)
        return false;
    GradientStop* segment = FindSegment(gradient, pos);
    if (!segment)
        return false;
    GradientStop* first = gradient->GetFirstStop();
    GradientStop* selected = nullptr;
    if (pos <= first->position) {
        if (GradientDistance(pos, first->position) < kGradientSelectReach)
            selected = first;
    } else {
        const unsigned d1 = GradientDistance(pos, segment->position);
        // After the last stop there is no next one. 0x1FFFF is larger than any distance on the
        // 16-bit axis, so the segment's own stop wins.
        const unsigned d2 = segment->next ? GradientDistance(segment->next->position, pos) : 0x1FFFFu;
        // With stops at 1000 and 2000, pos 1900 is 900 and 100 away and selects the second. At
        // 1500 both are 500 away, and the second is taken again.
        if (d1 < d2) {
            if (d1 < kGradientSelectReach)
                selected = segment;
        } else if (d2 < kGradientSelectReach) {
            selected = segment->next; // a tie goes to the next stop
        }
    }
    gradient->SetSelectedStop(selected);
    return true;
}

bool Gradients::SelectMidpointAt(int index, unsigned pos)
{
    Gradient* gradient = GetGradient(index);
    GradientStop* segment = FindSegment(gradient, pos);
    if (!segment || !segment->next)
        return false;
    const GradientStop* next = segment->next;
    // A segment of no width has no fractions to compare and would divide by zero, so its midpoint
    // is selected directly.
    if (next->position == segment->position) {
        gradient->SetSelectedMidpointStop(segment);
        return true;
    }
    // Signed 64-bit: a position before the first stop lies before its segment.
    const std::int64_t width = static_cast<std::int64_t>(next->position) - segment->position;
    // u is pos as a fraction of the segment, on the same scale as the midpoint. The reach is
    // converted to that scale below: 800 * 65535 = 52428000, which for a segment 16384 wide gives
    // 3199.
    const std::int64_t u = (static_cast<std::int64_t>(pos) - segment->position) * 0xFFFF / width;
    const std::int64_t distance = std::abs(static_cast<std::int64_t>(segment->midpoint) - u);
    // 800 axis units, in the midpoint's fractions of the segment.
    const bool near = width > 0 ? distance < 52428000 / width : distance < 52428000 / -width;
    gradient->SetSelectedMidpointStop(near ? segment : nullptr);
    return true;
}

// Expects the stop whose segment holds pos, as FindSegment finds it; the new stop goes right
// behind it, which keeps the chain sorted. A pos to the left is accepted for the first stop alone.
// A stop from another gradient, or a pos equal to the stop's own, changes nothing.
bool Gradients::InsertStop(Gradient* gradient, GradientStop* stop, unsigned pos)
{
    if (!gradient || !stop || pos == stop->position || !GradientHoldsStop(gradient, stop))
        return false;
    if (pos < stop->position) {
        if (stop != gradient->GetFirstStop())
            return false;
        // The first stop moves to pos; a new stop keeps its old place and colour.
        auto* added = new GradientStop{stop->position, kGradientNewMidpoint, stop->color, 0, stop->next};
        stop->next = added;
        stop->position = pos;
        gradient->SetSelectedStop(stop);
    } else {
        // The colour is sampled before the link and the midpoint change, so the new stop takes the
        // colour the gradient already had at pos.
        auto* added = new GradientStop{pos, kGradientNewMidpoint, Interpolate(stop, pos), 0, stop->next};
        stop->next = added;
        // The old midpoint described the whole segment, which is now split in two, so both halves
        // start with a centred one.
        stop->midpoint = kGradientNewMidpoint;
        gradient->SetSelectedStop(added);
    }
    gradient->SetModified(true);
    return true;
}

void Gradients::MoveSelectedStop(int index, unsigned pos)
{
    Gradient* gradient = GetGradient(index);
    if (!gradient)
        return;
    GradientStop* selected = gradient->GetSelectedStop();
    // Setting the same position again returns here and does not mark the gradient as modified.
    if (selected && selected->position == pos)
        return;
    if (selected) {
        selected->position = pos;
        // The move may carry the stop past its neighbours: with stops at 100, 200 and 300, moving
        // the first to 250 makes it the second. The selection is a pointer to the stop, so it
        // stays on it.
        SortStops(gradient);
    }
    gradient->SetModified(true);
}

void Gradients::SetSelectedMidpoint(int index, unsigned pos)
{
    Gradient* gradient = GetGradient(index);
    if (!gradient)
        return;
    GradientStop* stop = gradient->GetSelectedMidpoint();
    if (stop && stop->next) {
        const GradientStop* next = stop->next;
        // The two clamps also keep the division from meeting a zero width, as every pos falls
        // under one of them when both stops share a position. Between stops at 0x4000 and 0x8000,
        // pos 0x5000 gives 0x1000 * 0xFFFF / 0x4000 = 0x3FFF.
        if (pos <= stop->position)
            stop->midpoint = 0;
        else if (pos >= next->position)
            stop->midpoint = 0xFFFF;
        else
            stop->midpoint = (pos - stop->position) * 0xFFFFu / (next->position - stop->position);
    }
    gradient->SetModified(true);
}

bool Gradients::DeleteStop(Gradient* gradient, GradientStop* stop)
{
    if (!gradient || !stop || !GradientHoldsStop(gradient, stop))
        return false;
    GradientStop* first = gradient->GetFirstStop();
    // The last remaining stop is not deleted, because a gradient keeps at least one, and ReadFile
    // rejects a count of 0.
    if (first == stop && !stop->next)
        return false;
    if (first == stop) {
        gradient->m_stops = stop->next;
    } else {
        GradientStop* prev = FindPrevStop(gradient, stop);
        prev->next = stop->next;
        // The previous stop's segment now reaches to the stop after the deleted one, so its old
        // midpoint no longer fits and is centred.
        prev->midpoint = kGradientNewMidpoint;
    }
    // Neither selection may keep pointing at the deleted stop.
    if (gradient->GetSelectedStop() == stop)
        gradient->SetSelectedStop(nullptr);
    if (gradient->GetSelectedMidpoint() == stop)
        gradient->SetSelectedMidpointStop(nullptr);
    delete stop;
    gradient->SetModified(true);
    return true;
}

// Sorts pointers and links the same stops anew instead of copying them, so pointers to stops, such
// as the selections, stay valid.
void Gradients::SortStops(Gradient* gradient)
{
    if (!gradient || !gradient->m_stops)
        return;
    std::vector<GradientStop*> stops;
    for (GradientStop* s = gradient->m_stops; s; s = s->next)
        stops.push_back(s);
    // The stable sort keeps stops at equal positions in their order, so a hard edge made of two
    // such stops does not swap its colours.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop* a, const GradientStop* b) { return a->position < b->position; });
    for (std::size_t i = 0; i + 1 < stops.size(); ++i)
        stops[i]->next = stops[i + 1];
    // The stop that now comes last may have stood further forward, and its old link would close
    // the chain into a loop.
    stops.back()->next = nullptr;
    gradient->m_stops = stops.front();
}
