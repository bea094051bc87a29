/*
 * Supplies what a thumbnail list shows for an entry: texts, sort order, preview bitmap and hint.
 * FileDesc stands for a shell item and gets its data from the disk, the loader and the EXIF tags;
 * EditorFileDesc takes its dimensions and resolution from a picture object instead. LoadInfo comes
 * first, since it fills the header data without which FileDesc::MakeThumbnail refuses to work;
 * DrawThumbnail then needs the bitmap MakeThumbnail created. Both classes share the comparison,
 * the bitmap handling and the drawing in FileDescBase.
 */
#include "imageio/FileDesc.h"

#include "document/Picture.h"
#include "imageio/DescriptION.h"
#include "imageio/ExifTags.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "imageio/PidlHelpers.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinDate.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

#include <cmath>
#include <cstdio>
#include <typeinfo>

namespace {

constexpr int kInfoLineHeight = 12;
// The literal is split after \xB6 because a hex escape takes in every hex digit that follows, and
// the next letters are f.
constexpr const char* kOpenedMark = "\n [ Ge\xC3\xB6" "ffnet ]";

// The tags of the EXIF summary; those marked optional only when their value text is not empty.
struct SummaryTag {
    std::uint16_t tag;
    bool optional;
};
// Serves as a filter only: the order of the summary lines comes from the tag table, which is
// sorted by number.
constexpr SummaryTag kSummaryTags[] = {
    {270, true},    {271, false},   {272, false},   {305, false},   {306, false},   {315, true},   {33432, true},
    {33434, false}, {33437, false}, {34855, false}, {37380, false}, {37383, false}, {37385, false}, {37386, false},
};

// Folding the case makes the text comparisons in Compare ignore upper and lower case.
std::string Lower(const AnsiString& text)
{
    return lwplatform::FoldCase(text.str());
}

// 1 when a is smaller, -1 when greater, 0 when equal.
template <class T>
int Order(const T& a, const T& b)
{
    return a < b ? 1 : (b < a ? -1 : 0);
}

// The high half is widened to 64 bits before the shift; a high part of 1 and a low part of 0 mean
// 4294967296 bytes.
std::uint64_t SizeOf(const WIN32_FIND_DATAA& find)
{
    return (std::uint64_t{find.nFileSizeHigh} << 32) | find.nFileSizeLow;
}

std::uint64_t WriteTimeOf(const WIN32_FIND_DATAA& find)
{
    return (std::uint64_t{find.ftLastWriteTime.dwHighDateTime} << 32) | find.ftLastWriteTime.dwLowDateTime;
}

// A zero time, as left by a failed file search, gives the empty text, and so does a failed
// conversion. Otherwise the UTC file time is shown as local time in the user's short date format,
// without seconds.
AnsiString DateText(const FILETIME& time)
{
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0)
        return AnsiString();
    FILETIME local;
    SYSTEMTIME system;
    if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &system))
        return AnsiString();
    char date[80];
    char clock[80];
    if (!::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &system, nullptr, date, sizeof date) ||
        !::GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &system, nullptr, clock, sizeof clock))
        return AnsiString();
    return AnsiString(date) + " " + clock;
}

AnsiString SizeText(const WIN32_FIND_DATAA& find)
{
    const std::uint64_t bytes = SizeOf(find);
    // Whole kilobytes, rounded down, except that a file of 1 to 1023 bytes shows 1 instead of 0.
    // An empty file shows 0, and 3000 bytes show 2.
    const std::uint64_t kilobytes = bytes >= 1 && bytes < 1024 ? 1 : bytes / 1024;
    return AnsiString(LoadGStr(SizeTextStringId).Replace("%d", GString(std::to_string(kilobytes).c_str())).c_str());
}

AnsiString DpiText(double x, double y)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2f; %.2f ", x, y);
    return AnsiString(text) + LoadGStr(DpiStringId).c_str();
}

AnsiString Dimensions(int width, int height, const char* colors)
{
    char text[64];
    std::snprintf(text, sizeof text, "%dx%dx%s", width, height, colors);
    return AnsiString(text);
}

// The depth a file's picture has once loaded, by the depth its header gives: 16-bit samples are
// read as 8-bit ones, so 48 bits a pixel load as 24 and 64 (with alpha) as 32.
int LoadedDepthOfFileDesc(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 48: return 24;
    case 64: return 32;
    default: return bitsPerPixel;
    }
}

// The picture's width and height with the colour name of its loaded depth.
AnsiString ImageDimensionsOfFileDesc(const Thumbnail& thumbnail)
{
    // The depth is mapped first because ColorNameOfDepth has no name for 48 or 64 bits. A 640 by
    // 480 picture with 48 bits becomes 24 and reads "640x480x16M".
    return Dimensions(thumbnail.width, thumbnail.height, ColorNameOfDepth(LoadedDepthOfFileDesc(thumbnail.bitsPerPixel)));
}

} // namespace

const char* ColorNameOfDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return "2";
    case 2: return "4";
    case 4: return "16";
    case 8: return "256";
    case 15: return "32k";
    case 16: return "64k";
    case 24:
    case 32: return "16M";
    default: return "?";
    }
}

int FileDescBase::Compare(const FileDescBase* other, unsigned criterion, bool forward) const
{
    // Returned before the direction is applied, so the parent entry stays in front whichever way
    // the list is sorted.
    if (m_displayName == "..")
        return -1;
    if (other->m_displayName == "..")
        return 1;
    int c = 0;
    if (m_isFolder != other->m_isFolder) {
        c = m_isFolder ? -1 : 1;
    } else {
        const Thumbnail* a = GetThumbnail();
        const Thumbnail* b = other->GetThumbnail();
        // Picture sizes and depths are compared only between objects of the same dynamic class
        // that both have a thumbnail; other pairs count as equal for those criteria.
        const bool sameClass = typeid(*this) == typeid(*other) && a && b;
        switch (criterion) {
        case scrName: c = Order(Lower(m_displayName), Lower(other->m_displayName)); break;
        case scrFileSize: c = Order(SizeOf(m_find), SizeOf(other->m_find)); break;
        case scrType: c = Order(Lower(GetTypeText()), Lower(other->GetTypeText())); break;
        case scrDate: c = Order(WriteTimeOf(m_find), WriteTimeOf(other->m_find)); break;
        case scrMedia: c = Order(Lower(GetDimensionsText()), Lower(other->GetDimensionsText())); break;
        case scrImgWidth: c = sameClass ? Order(a->width, b->width) : 0; break;
        case scrImgHeigth: c = sameClass ? Order(a->height, b->height) : 0; break;
        case scrImgSize:
            // The product is taken in 64 bits: 50000 x 50000 is 2500000000, more than a 32-bit int
            // holds.
            c = sameClass ? Order(std::int64_t{a->width} * a->height, std::int64_t{b->width} * b->height) : 0;
            break;
        case scrImgBPP: c = sameClass ? Order(a->bitsPerPixel, b->bitsPerPixel) : 0; break;
        case scrDesc: c = Order(Lower(GetDescription()), Lower(other->GetDescription())); break;
        default: return 0;
        }
    }
    // Order gives 1 for the smaller value, so the sign is turned for a forward sort: "a" against
    // "b" gives 1 and is returned as -1, which puts "a" first.
    return forward ? -c : c;
}

// Refuses while a bitmap exists, so ReleaseDib must come before a second call. Either everything
// is set up or, on failure, the parts already made are released. The header memory stays locked
// until ReleaseDib.
bool FileDescBase::CreateDib(int width, int height)
{
    if (m_bitmap || width <= 0 || height <= 0)
        return false;
    m_header = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER));
    auto* header = m_header ? static_cast<BITMAPINFOHEADER*>(::GlobalLock(m_header)) : nullptr;
    if (!header) {
        ReleaseDib();
        return false;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // A negative height makes the rows run from top to bottom, so m_bits begins with the top row.
    // With 32 bits a pixel there is no padding between rows.
    header->biHeight = -height;
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = ::CreateDIBSection(m_dc, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<std::uint32_t*>(bits);
    if (!m_bitmap || !m_bits) {
        ReleaseDib();
        return false;
    }
    return true;
}

// Works on a partly built state as well, which CreateDib uses on its error paths. m_bits points
// into the bitmap's own memory, so it is only reset, never freed.
void FileDescBase::ReleaseDib()
{
    if (m_header) {
        ::GlobalUnlock(m_header);
        ::GlobalFree(m_header);
        m_header = nullptr;
    }
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_bits = nullptr;
}

// Draws the bitmap centred in the cell, a one-pixel frame around it and, if wanted, a line of text
// above. Returns false and draws nothing while there is no bitmap or thumbnail data.
bool FileDescBase::DrawPreview(int left, int top, int right, int bottom, bool selected, bool infoLine, HDC dc,
                               const AnsiString& info) const
{
    const Thumbnail* thumb = GetThumbnail();
    if (!m_bitmap || !thumb)
        return false;
    const int pw = thumb->previewWidth;
    const int ph = thumb->previewHeight;
    // With left 0, right 100 and a preview 80 wide, x is 10.
    const int x = static_cast<int>(std::trunc((right - left - pw) * 0.5 + left));
    const int freeTop = infoLine ? top + kInfoLineHeight : top;
    // The info line takes its 12 pixels off the top before centring: for top 0, bottom 112 and a
    // preview 80 high, y is (112 - 12 - 80) / 2 + 12 = 22.
    const int y = static_cast<int>(std::trunc((bottom - freeTop - ph) * 0.5 + freeTop));
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = ::SelectObject(memory, m_bitmap);
    ::BitBlt(dc, x, y, pw, ph, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldBitmap);
    ::DeleteDC(memory);

    HPEN black = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    // The black pen draws the top edge from right to left and then the left edge; the white pen
    // goes on along the bottom and up the right. LineTo leaves out its end point, so each line
    // starts on the corner the one before left open. The old pen must be selected again before the
    // two are deleted.
    HGDIOBJ oldPen = ::SelectObject(dc, black);
    ::MoveToEx(dc, x + pw, y - 1, nullptr);
    ::LineTo(dc, x - 1, y - 1);
    ::LineTo(dc, x - 1, y + ph);
    ::SelectObject(dc, white);
    ::LineTo(dc, x + pw, y + ph);
    ::LineTo(dc, x + pw, y - 1);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(black);
    ::DeleteObject(white);

    if (infoLine) {
        RECT box = {left + 1, top + 1, right - 1, top + kInfoLineHeight};
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor = selected ? ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT)) : 0;
        ::DrawTextA(dc, info.c_str(), -1, &box, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
        if (selected)
            ::SetTextColor(dc, oldColor);
        ::SetBkMode(dc, oldMode);
    }
    return true;
}

// Takes ownership of relative but only reads folder. The old lists are freed first, so neither
// argument may point into them.
void FileDescBase::TakeNewIdLists(LPCITEMIDLIST folder, LPITEMIDLIST relative)
{
    FreePidl(m_absolute);
    FreePidl(m_relative);
    m_relative = relative;
    m_absolute = ConcatPidl(folder, relative);
}

// The object keeps child itself and frees it in the destructor, so the caller must not free it;
// parent is only used to build the absolute list.
FileDesc::FileDesc(HDC dc, LPCITEMIDLIST parent, LPITEMIDLIST child) : FileDescBase(dc)
{
    m_relative = child;
    m_absolute = ConcatPidl(parent, child);
}

FileDesc::~FileDesc()
{
    ReleaseDib();
    FreePidl(m_absolute);
    FreePidl(m_relative);
}

AnsiString FileDesc::GetPath() const
{
    return AnsiString(lwplatform::PathOfIdList(m_absolute));
}

void FileDesc::LoadInfo()
{
    // With SHGFI_PIDL the first argument is an item ID list, not a path, hence the cast. If the
    // call fails, the icon index keeps its value.
    if (::SHGetFileInfoA(reinterpret_cast<LPCSTR>(m_absolute), 0, &m_shellInfo, sizeof m_shellInfo,
                         SHGFI_PIDL | SHGFI_TYPENAME | SHGFI_SYSICONINDEX))
        m_iconIndex = m_shellInfo.iIcon;
    const AnsiString path = GetPath();
    ReadFileInfo(path);
    if (DescriptION* descriptions = GetCurrentDescriptION())
        m_description = descriptions->GetDescription(path);
    m_notLoaded = false;
}

void FileDesc::ReadFileInfo(const AnsiString& path)
{
    WIN32_FIND_DATAA find{};
    HANDLE search = ::FindFirstFileA(path.c_str(), &find);
    // Only the first match is wanted, so the search is closed at once. On failure the zeroed
    // structure makes the item a non-folder with no date or size text.
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
    else
        find = WIN32_FIND_DATAA{};
    m_find = find;
    m_isFolder = (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    m_dateText = DateText(find.ftLastWriteTime);
    m_sizeText = m_isFolder || search == INVALID_HANDLE_VALUE ? AnsiString() : SizeText(find);
    LoaderSrv* loader = GetCurrentLoaderSrv();
    if (m_isFolder || search == INVALID_HANDLE_VALUE || !loader)
        return;
    // The old preview belongs to the earlier file contents. Dropping it also lets MakeThumbnail
    // run again, as that refuses while a bitmap exists.
    ReleaseDib();
    m_thumbnail.Clear();
    m_hasImageInfo = false;
    m_isJpeg = false;
    // This call passes no pixel buffer and a zero size; MakeThumbnail calls again with the
    // bitmap's memory. m_hasImageInfo turns true only after this succeeds.
    if (!loader->LoadThumbnail(GFileName(path.c_str()), m_thumbnail, false, GSize(0, 0), nullptr))
        return;
    m_formatName = AnsiString(loader->GetFormatName(m_thumbnail.format).c_str());
    m_hasImageInfo = true;
    m_isJpeg = m_thumbnail.format == ImageFormatJPEG;
}

// Needs a width from ReadFileInfo and no existing bitmap. After that it returns true even when the
// bitmap or the preview could not be made, and the EXIF summary is read in either case.
bool FileDesc::MakeThumbnail(int width, int height)
{
    if (m_thumbnail.width == 0 || m_bitmap)
        return false;
    const AnsiString path = GetPath();
    LoaderSrv* loader = GetCurrentLoaderSrv();
    if (CreateDib(width, height) && loader) {
        loader->LoadThumbnail(GFileName(path.c_str()), m_thumbnail, true, GSize(width, height), m_bits);
        LoaderShell* shell = GetLoaderShell();
        if (const std::uint8_t* gamma = shell ? shell->GetDisplayGammaTables() : nullptr) {
            for (int y = 0; y < m_thumbnail.previewHeight; ++y) {
                // Rows are width pixels apart, the width of the bitmap, although the preview may
                // fill only part of each.
                auto* row = reinterpret_cast<std::uint8_t*>(m_bits + static_cast<std::size_t>(y) * width);
                for (int x = 0; x < m_thumbnail.previewWidth; ++x) {
                    std::uint8_t* p = row + 4 * x;
                    // Pixels lie in memory as blue, green, red and an unused byte, while the table
                    // holds 256 entries each for red, green and blue in that order. Blue therefore
                    // starts at 512 and green at 256.
                    p[0] = gamma[512 + p[0]];
                    p[1] = gamma[256 + p[1]];
                    p[2] = gamma[p[2]];
                }
            }
        }
    }
    ReadExifSummary(path);
    return true;
}

// Reads the file afresh through its own stream. The member is assigned only once the whole text is
// built, so a missing EXIF block or a caught exception leaves the earlier summary in place. These
// failures don't reach MakeThumbnail, since the summary is an extra.
void FileDesc::ReadExifSummary(const AnsiString& path)
{
    std::unique_ptr<GFileStream> stream = OpenFileStream(GFileName(path.c_str()), 0, 0);
    if (!stream)
        return;
    try {
        ExifTags tags;
        if (!tags.Read(*stream))
            return;
        GString summary;
        for (const auto& [number, tag] : tags.GetMainTable()) {
            for (const SummaryTag& wanted : kSummaryTags) {
                if (wanted.tag != number || (wanted.optional && tag->GetValue().IsEmpty()))
                    continue;
                // Each line starts with its own newline, so the finished summary begins with one.
                summary += "\n";
                summary += tag->GetName();
                summary += ": ";
                summary += tag->GetValue();
            }
        }
        m_exifSummary = summary;
    } catch (const GExFileStreamError&) {
    } catch (const GExNoMemory&) {
    }
}

bool FileDesc::DrawThumbnail(int left, int top, int right, int bottom, bool selected, bool infoLine, HDC dc)
{
    return DrawPreview(left, top, right, bottom, selected, infoLine, dc, ImageDimensionsOfFileDesc(m_thumbnail));
}

AnsiString FileDesc::GetDimensionsText() const
{
    if (m_thumbnail.width == 0)
        return AnsiString();
    return ImageDimensionsOfFileDesc(m_thumbnail) + " " + m_formatName;
}

// Before LoadInfo has run, the hint is just the display name. Each later part is added only when
// its data is there.
AnsiString FileDesc::GetHint() const
{
    AnsiString hint = m_displayName;
    if (m_notLoaded)
        return hint;
    if (!m_isFolder)
        hint += "\n" + m_sizeText;
    if (m_hasImageInfo)
        hint += "\n" + GetDimensionsText();
    if (m_thumbnail.xResolution != 0)
        hint += "\n" + DpiText(m_thumbnail.xResolution, m_thumbnail.yResolution);
    if (!m_description.IsEmpty())
        hint += "\n" + m_description;
    // Together with the newline the summary begins with, this one leaves a blank line above the
    // EXIF part.
    if (!m_exifSummary.IsEmpty())
        hint += "\n" + AnsiString(m_exifSummary.c_str());
    return hint;
}

EditorFileDesc::~EditorFileDesc()
{
    ReleaseDib();
}

// No file is looked up here: date and size stay empty, and m_hasImageInfo is set so that GetHint
// adds the dimensions.
void EditorFileDesc::LoadInfo()
{
    m_iconIndex = 0;
    m_dateText = AnsiString();
    m_sizeText = AnsiString();
    m_isFolder = false;
    m_hasImageInfo = true;
    m_isJpeg = false;
    m_notLoaded = false;
}

// Only creates the bitmap; unlike FileDesc, nothing is loaded into it here.
bool EditorFileDesc::MakeThumbnail(int width, int height)
{
    return CreateDib(width, height);
}

// The info line uses the size held in m_thumbnail, while GetDimensionsText asks the picture
// itself.
bool EditorFileDesc::DrawThumbnail(int left, int top, int right, int bottom, bool selected, bool infoLine, HDC dc)
{
    return DrawPreview(left, top, right, bottom, selected, infoLine, dc,
                       Dimensions(m_thumbnail.width, m_thumbnail.height, "16M"));
}

AnsiString EditorFileDesc::GetDimensionsText() const
{
    if (!m_picture)
        return AnsiString();
    return Dimensions(m_picture->GetWidth(), m_picture->GetHeight(), "16M");
}

AnsiString EditorFileDesc::GetHint() const
{
    AnsiString hint = m_displayName;
    if (m_notLoaded)
        return hint;
    hint += kOpenedMark;
    if (m_hasImageInfo)
        hint += "\n" + GetDimensionsText();
    if (m_picture)
        hint += "\n" + DpiText(m_picture->GetXResolution(), m_picture->GetYResolution());
    return hint;
}
