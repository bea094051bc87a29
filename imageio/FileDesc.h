// File descriptors: the information record behind one entry of a thumbnail list. FileDesc
// describes a file or folder on disk (name, size, type, date, image size and depth, resolution,
// description, EXIF summary, preview), EditorFileDesc a picture open in the editor. Both draw
// their preview as a thumbnail, give a hint text and compare with each other for sorting.
#pragma once

#include <cstdint>

#include "document/Thumbnail.h"
#include "libs/GCL/GString.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinShellItems.h"

namespace LW {
class Picture;
}

// The sort criteria of the file list view.
enum GFileSortCriterion : unsigned {
    scrNone = 0,
    scrName = 1,
    scrFileSize = 2,
    scrType = 3,
    scrDate = 4,
    scrMedia = 5,
    scrImgWidth = 6,
    scrImgHeigth = 7,
    scrImgSize = 8,
    scrImgBPP = 9,
    scrDesc = 10,
};

constexpr int SizeTextStringId = 50265;
constexpr int DpiStringId = 50371;

// The colour name of a depth: "2", "4", "16", "256", "32k", "64k", "16M" (24 and 32), else "?".
const char* ColorNameOfDepth(int bitsPerPixel);

class FileDescBase {
public:
    explicit FileDescBase(HDC dc) : m_dc(dc) {}
    FileDescBase(const FileDescBase&) = delete;
    FileDescBase& operator=(const FileDescBase&) = delete;
    virtual ~FileDescBase() = default;

    virtual void LoadInfo() {}
    virtual bool MakeThumbnail(int /*width*/, int /*height*/) { return false; }
    virtual bool DrawThumbnail(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/, bool /*selected*/,
                               bool /*infoLine*/, HDC /*dc*/)
    {
        return false;
    }
    virtual AnsiString GetSizeText() const { return AnsiString(); }
    virtual AnsiString GetTypeText() const { return AnsiString(); }
    virtual AnsiString GetDateText() const { return AnsiString(); }
    virtual AnsiString GetDimensionsText() const { return AnsiString(); }
    virtual AnsiString GetDescription() const { return AnsiString(); }
    virtual AnsiString GetHint() const { return AnsiString(); }
    // Negative when this entry sorts first: ".." first in both directions, folders after files
    // ascending (forward) and before them descending, then the criterion's key.
    virtual int Compare(const FileDescBase* other, unsigned criterion, bool forward) const;

    void SetDisplayName(const AnsiString& name) { m_displayName = name; }
    const AnsiString& GetDisplayName() const { return m_displayName; }
    // The item was renamed: takes the new relative list (owned from now on) and joins it to the
    // folder's absolute list; the old lists are freed. LoadInfo reads the facts again.
    void TakeNewIdLists(LPCITEMIDLIST folder, LPITEMIDLIST relative);
    bool IsLoaded() const { return !m_notLoaded; }
    bool HasImageInfo() const { return m_hasImageInfo; }
    bool IsJpeg() const { return m_isJpeg; }
    bool IsFolder() const { return m_isFolder; }
    int GetIconIndex() const { return m_iconIndex; }
    DWORD GetAttributes() const { return m_find.dwFileAttributes; }
    // The item's absolute id list (null when the descriptor has none).
    LPCITEMIDLIST GetAbsoluteList() const { return m_absolute; }
    const WIN32_FIND_DATAA& GetFindData() const { return m_find; }
    // The image information (picture size, depth, preview size); null for none.
    virtual const Thumbnail* GetThumbnail() const { return nullptr; }
    HBITMAP GetBitmap() const { return m_bitmap; }
    std::uint32_t* GetBits() const { return m_bits; }

protected:
    // The empty 32-bit top-down DIB section of the size on the stored DC; false when one exists
    // or it cannot be made.
    bool CreateDib(int width, int height);
    void ReleaseDib();
    // Centres the preview in the box, frames it and writes the info line.
    bool DrawPreview(int left, int top, int right, int bottom, bool selected, bool infoLine, HDC dc,
                     const AnsiString& info) const;

    WIN32_FIND_DATAA m_find{};
    SHFILEINFOA m_shellInfo{};
    std::uint32_t* m_bits = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGLOBAL m_header = nullptr;
    HDC m_dc = nullptr;
    LPITEMIDLIST m_absolute = nullptr;
    LPITEMIDLIST m_relative = nullptr;
    AnsiString m_displayName;
    AnsiString m_formatName;
    AnsiString m_dateText;
    AnsiString m_sizeText;
    AnsiString m_description;
    int m_iconIndex = 0;
    bool m_notLoaded = true;
    bool m_hasImageInfo = false;
    bool m_isJpeg = false;
    bool m_isFolder = false;
};

class FileDesc : public FileDescBase {
public:
    // Takes the child list; the absolute list joins parent and child.
    FileDesc(HDC dc, LPCITEMIDLIST parent, LPITEMIDLIST child);
    ~FileDesc() override;

    void LoadInfo() override;
    // Find data, date and size texts, and (with the load service) the image header.
    void ReadFileInfo(const AnsiString& path);
    bool MakeThumbnail(int width, int height) override;
    bool DrawThumbnail(int left, int top, int right, int bottom, bool selected, bool infoLine, HDC dc) override;
    AnsiString GetSizeText() const override { return m_sizeText; }
    AnsiString GetTypeText() const override { return AnsiString(m_shellInfo.szTypeName); }
    AnsiString GetDateText() const override { return m_dateText; }
    AnsiString GetDimensionsText() const override;
    AnsiString GetDescription() const override { return m_description; }
    AnsiString GetHint() const override;
    const Thumbnail* GetThumbnail() const override { return &m_thumbnail; }
    const GString& GetExifSummary() const { return m_exifSummary; }
    AnsiString GetPath() const;
    // The EXIF summary of the file, as MakeThumbnail reads it after the preview.
    void ReadExifSummary(const AnsiString& path);

private:
    Thumbnail m_thumbnail;
    GString m_exifSummary;
};

class EditorFileDesc : public FileDescBase {
public:
    explicit EditorFileDesc(HDC dc) : FileDescBase(dc) {}
    ~EditorFileDesc() override;

    void LoadInfo() override;
    bool MakeThumbnail(int width, int height) override;
    bool DrawThumbnail(int left, int top, int right, int bottom, bool selected, bool infoLine, HDC dc) override;
    AnsiString GetDimensionsText() const override;
    AnsiString GetDescription() const override { return m_description; }
    AnsiString GetHint() const override;
    const Thumbnail* GetThumbnail() const override { return &m_thumbnail; }

    void SetPicture(LW::Picture* picture) { m_picture = picture; }
    LW::Picture* GetPicture() const { return m_picture; }
    void SetDescription(const AnsiString& text) { m_description = text; }
    Thumbnail& GetThumbnailRecord() { return m_thumbnail; }

private:
    LW::Picture* m_picture = nullptr;
    Thumbnail m_thumbnail;
};
