// The update hand-off: the usage log is packed for the outside updater, what the updater needs is
// written into a named shared block, the updater ("Updater" in the program folder) is started and
// the main window disabled until the updater answers with command 100 (update finished: the
// program closes) or 101 (cancelled: it carries on). An updater that ends without answering ends
// the hand-off as 101.
#pragma once

#include "libs/GCL/GSharedMemory.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>

// What the hand-off needs of the main window.
class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    virtual HWND GetWindowHandle() const = 0;
    virtual void EnableMainWindow(bool enabled) = 0;
    // The application brought to the front.
    virtual void BringToFront() = 0;
    // Closes the main window.
    virtual void EndExternalSession() = 0;
    // How a hand-off ended when it did not end the program, for the user to hear of it: the
    // updater could not be started, or it ended without updating anything.
    enum class Outcome { NotStarted, NothingUpdated };
    virtual void TellUpdateOutcome(Outcome) {}
};

// The block the updater reads, "Lumidarwell-Updater" with 4104 user bytes: four 1024-byte text
// slots (update-check address, program name, program title, program path), the main window handle
// and the process id. Core keeps it while a hand-off is under way.
struct AutoUpdateSharedData {
    static constexpr const char* kName = "Lumidarwell-Updater";
    static constexpr int kSize = 4104;
    static constexpr std::size_t kSlotSize = 1024;
    static constexpr std::size_t kAddressOffset = 0;
    static constexpr std::size_t kProgramNameOffset = 1024;
    static constexpr std::size_t kTitleOffset = 2048;
    static constexpr std::size_t kProgramPathOffset = 3072;
    static constexpr std::size_t kWindowOffset = 4096;
    static constexpr std::size_t kProcessIdOffset = 4100;

    // Opens or creates the block (zeroed when created); throws GExSharedMemory when it cannot.
    AutoUpdateSharedData();
    ~AutoUpdateSharedData();
    AutoUpdateSharedData(const AutoUpdateSharedData&) = delete;
    AutoUpdateSharedData& operator=(const AutoUpdateSharedData&) = delete;

    // Zeroes the 4104 bytes under the lock.
    void Clear();
    // Writes the layout under the lock; a text longer than its slot keeps 1023 bytes, cut at a
    // character boundary. False when the block cannot be locked.
    bool Fill(const GString& programName, const GString& title, const GString& programPath, const GString& address,
              HWND window, std::uint32_t processId);

    // Watches the started updater (the handle becomes this object's): when it ends while this
    // block is still kept, the host's hand-off is ended as by command 101.
    void WatchUpdater(HANDLE process, UpdateHost& host);

    GSharedMemory block;
    HANDLE updater = nullptr;
    UpdateHost* host = nullptr;
    UINT_PTR watchTimer = 0;
};

class AutoUpdate {
public:
    // The check address the updater is told: "Install.cfg" [Web] UpdateUrl, by default kDefaultUrl.
    static constexpr const char* kDefaultUrl = "https://update.example.org/ap/misc_scripts/crm/vcheck.php";

    explicit AutoUpdate(UpdateHost& host);
    ~AutoUpdate() = default;
    AutoUpdate(const AutoUpdate&) = delete;
    AutoUpdate& operator=(const AutoUpdate&) = delete;

    // The hand-off. Needs the global Core; without a block nothing happens. A block left from an
    // earlier hand-off is deleted first; when the updater does not start, the new block is deleted
    // at once and the window stays enabled.
    void Run();

    const GString& GetAddress() const { return m_address; }

    // The updater's answer (100 with close, 101 without) or its silent end: the block is deleted,
    // the main window enabled and brought to the front, and with close the main window closes.
    static void End(UpdateHost& host, bool close);

    // Writes "crm.dat" beside "crm.ini" in the folder (Windows form, trailing backslash), holding
    // that one file at compression level 9. False when the archive could not be written.
    static bool PackUsageLog(const GString& folder);

private:
    UpdateHost& m_host;
    GString m_address;
};
