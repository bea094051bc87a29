// The program's gradient library: named gradients of colour stops on an axis of 0 to 0xFFFF, read
// from the ".vmg" files of the folder "gradients" under the program folder (delivered with the
// program, never written) and of the folder "gradients" under the user's folder (the ones the
// user saved), sampled by the gradient fill and the effects, drawn by the gradient picker and the
// chooser, and edited stop by stop by the gradient editor. A delivered gradient the user removed
// is listed by name in "removed.ini" of the user's gradients folder (section "Removed", one
// value a name) and left out.
//
// A stop colour holds red in bits 0-7, green in 8-15, blue in 16-23 and the transparency (0 opaque,
// 255 fully transparent) in 24-31.
//
// A ".vmg" file, integers little-endian: the magic "VMGD", the stop count n (32 bits), then n
// records of 12 bytes in list order: position (16 bits), midpoint (16 bits), colour (32 bits),
// reserved (32 bits, carried unchanged). The gradient's name is the file name without ".vmg".
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "document/Gradient.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GStoreFile.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinGdi.h"

// One colour stop; the stops of a gradient form a singly linked list in ascending position.
struct GradientStop {
    std::uint32_t position = 0; // 0 to 0xFFFF
    // Fraction (of 0xFFFF) of the way to the next stop at which both colours mix equally.
    std::uint32_t midpoint = 0;
    std::uint32_t color = 0;
    std::uint32_t reserved = 0; // not interpreted; 0 in stops the program makes
    GradientStop* next = nullptr;
};

class Gradients;

// A named gradient; it owns its stops. Its ColorAt is Gradients::ColorAt of it.
class Gradient : public GradientBase {
public:
    // Longest name in bytes (the name is also the file name without extension).
    static constexpr int kMaxNameLength = 63;

    explicit Gradient(const GString& name = GString());
    ~Gradient() override;

    std::uint32_t ColorAt(int from, int to, int pos) const override;

    const GString& GetName() const { return m_name; }
    // Keeps at most kMaxNameLength bytes, cut before a UTF-8 sequence that would not fit whole.
    void SetName(const GString& name);
    GradientStop* GetFirstStop() const { return m_stops; }
    // Appends a stop after the last one, in no particular order (readers and tests build lists
    // as they stand); returns it.
    GradientStop* AppendStop(std::uint32_t position, std::uint32_t midpoint, std::uint32_t color,
                             std::uint32_t reserved = 0);
    // The editor's selections: the selected stop, and the stop whose following midpoint is
    // selected; null for none.
    GradientStop* GetSelectedStop() const { return m_selectedStop; }
    GradientStop* GetSelectedMidpoint() const { return m_selectedMidpoint; }
    void SetSelectedStop(GradientStop* stop) { m_selectedStop = stop; }
    void SetSelectedMidpointStop(GradientStop* stop) { m_selectedMidpoint = stop; }
    // Set while the gradient differs from its file.
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

private:
    friend class Gradients;

    GString m_name;
    GradientStop* m_stops = nullptr;
    GradientStop* m_selectedStop = nullptr;
    GradientStop* m_selectedMidpoint = nullptr;
    bool m_modified = false;
};

class Gradients {
public:
    // Most stops a file may hold: as many as the axis has positions. A file with more is skipped.
    static constexpr std::uint32_t kMaxStops = 0x10000;

    // Reads the gradients folders (LoadFolder); when nothing was read the library holds the
    // "Default" gradient, and only then.
    Gradients();
    // The same library from the "gradients" folders under the given program and user folders,
    // read on a thread of its own: every use of the library waits until their files are in. The
    // start reads the library this way while the window system starts.
    struct ReadAhead {};
    Gradients(ReadAhead, const GString& programFolder, const GString& userFolder);
    // A deep copy of every gradient of the source (null: an empty library), with its own empty
    // drawing cache. Nothing is read from disk.
    explicit Gradients(const Gradients* source);
    // Frees the gradients and the drawing cache; nothing is written.
    ~Gradients();
    Gradients(const Gradients&) = delete;
    Gradients& operator=(const Gradients&) = delete;

    int GetCount() const
    {
        Settle();
        return static_cast<int>(m_list.size());
    }
    // Entry n; the first entry for any n of 0 or less; null past the end.
    Gradient* GetGradient(int index) const;
    // The entry's index, or the count when it is not in the library (null included).
    int IndexOf(const GradientBase* gradient) const;
    // Takes the gradient and inserts it in name order.
    void Add(Gradient* gradient);
    // Unlinks the gradient at index and hands it to the caller; null when there is none.
    Gradient* Remove(int index);
    // Orders by the case-folded name, byte by byte; equal names keep their order.
    void SortByName();
    // The name a gradient shows: those delivered with the program keep their names in their files
    // (the names identify them) and show a name from the string table; any other name shows as it
    // stands.
    static GString ShownName(const GString& stored);

    // A new "Default" gradient (white fully transparent to black opaque), marked modified.
    static Gradient* NewDefault();
    // A deep copy (name and every stop with all four values), unmodified and unselected; null
    // for null.
    static Gradient* CopyGradient(const Gradient* gradient);

    // The colour at pos of the range from..to; 0 when to < from or the gradient is null.
    static std::uint32_t ColorAt(const Gradient* gradient, unsigned from, unsigned to, unsigned pos);
    // The colour at axis position t within the segment that begins at the stop; 0 for null.
    static std::uint32_t Interpolate(const GradientStop* stop, unsigned t);
    // The stop that begins the segment holding t: the first stop when t lies before it, else the
    // stop s with s.position <= t < next.position, or the last stop; null for null.
    static GradientStop* FindSegment(const Gradient* gradient, unsigned t);

    // Draws gradient index across the rectangle through the display tables (768 bytes: red,
    // green, blue; null draws untranslated), transparent parts over a checkerboard of 8-pixel
    // squares, and copies it to the device context. 0 when there is no gradient at index or the
    // rectangle is empty or inverted (nothing drawn), otherwise non-zero. One drawing bitmap is
    // kept for the library and made anew only when the size changes.
    int Draw(int index, HDC dc, int left, int top, int right, int bottom, const std::uint8_t* tables) const;
    // How many drawing bitmaps the library has made so far.
    int GetDrawingBitmapsMade() const { return m_bitmapsMade; }

    // Reads every "*.vmg" of the program folder's and the user's gradients folders (names
    // beginning with "." skipped) and sorts. A user's gradient replaces the delivered one whose
    // name equals it without regard to case; delivered gradients the user removed are left out.
    // A file of the user's that could not be read whole is told and kept (GStoreFile): never
    // written over by a gradient of its name. A library read ahead tells on the thread that first
    // uses it, never on its reading thread.
    void LoadFolder();
    // The gradient of a file, or null when it cannot be opened, has another magic, a stop count
    // below 1 or above kMaxStops, or holds no whole stop record. A file cut inside its stops gives
    // the stops it holds whole. `how` (may be null) gets how the file was read.
    static Gradient* ReadFile(const GFileName& fileName, GStoreRead* how = nullptr);
    // Writes the gradient's file (GetFilePath, its folder made when missing) through a temporary
    // file that replaces the old one only when written whole. On success clears the modified flag
    // and takes the name off the removed list; on failure (no user folder included) shows message
    // 49624 with the path, keeps the flag and answers false.
    static bool WriteFile(Gradient* gradient);
    // The gradient is gone from the user's library: deletes the user's file of that name and, when
    // the program folder delivers a gradient of that name, lists the name as removed. False
    // without a user folder or when the file or the list could not be changed.
    static bool RemoveFile(const Gradient* gradient);
    // Writes every modified gradient, in index order.
    void SaveModified();
    // The user's folder, "gradients\", the name and ".vmg".
    static GFileName GetFilePath(const Gradient* gradient);

    // Stop editing (the gradient editor). Positions are 0 to 0xFFFF.
    static int GetStopCount(const Gradient* gradient);
    static GradientStop* GetStop(const Gradient* gradient, unsigned k);
    // The stop before it; null for the first stop or one not in the gradient.
    static GradientStop* FindPrevStop(const Gradient* gradient, const GradientStop* stop);
    // Selects the stop within 800 units of pos, or none; false when there is no gradient at index.
    bool SelectStopAt(int index, unsigned pos);
    // Selects the midpoint of pos's segment when it lies within 800 units of pos, else clears the
    // midpoint selection; false when there is no gradient or pos's segment has no next stop.
    bool SelectMidpointAt(int index, unsigned pos);
    // Inserts a stop at pos into the segment that begins at stop (before it when it is the first
    // and pos lies before it) and selects it.
    static bool InsertStop(Gradient* gradient, GradientStop* stop, unsigned pos);
    void MoveSelectedStop(int index, unsigned pos);
    void SetSelectedMidpoint(int index, unsigned pos);
    // Deletes the stop; refuses the only stop and a stop not in the gradient.
    static bool DeleteStop(Gradient* gradient, GradientStop* stop);
    // Orders the stops by position; equal positions keep their order.
    static void SortStops(Gradient* gradient);

private:
    // Waits for the reading thread of a library read ahead; returns at once when there is none.
    void Settle() const;
    void ReadFolders(const GFileName& deliveredFolder, const GFileName& ownFolder, const GFileName& removedFile);
    // Hands the notes of the user's files read by the reading thread to GStoreFile (which tells).
    void DeliverStoreNotes() const;
    void SortList();
    bool PrepareBitmap(int width, int height) const;
    void FreeBitmap() const;

    std::vector<std::unique_ptr<Gradient>> m_list;
    // The drawing cache: a 32-bit bottom-up section of the last drawing's size.
    mutable BITMAPINFO m_info{};
    mutable HBITMAP m_bitmap = nullptr;
    mutable std::uint8_t* m_bits = nullptr;
    mutable int m_bitmapsMade = 0;
    mutable std::mutex m_readerMutex;
    mutable std::thread m_reader;
    mutable std::atomic<bool> m_reading{false};
    // How the user's files that were not read whole were read, until delivered.
    mutable std::mutex m_notesMutex;
    mutable std::vector<std::pair<GFileName, GStoreRead>> m_storeNotes;
};
