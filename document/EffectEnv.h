// EffectEnv: what an effect may ask of the program (display tables, progress, colour and gradient
// choice, string-table texts) without talking to its windows. Every effect holds one EffectEnvStd
// by value; the preview box reaches an effect's environment the same way.
#pragma once

#include <atomic>
#include <cstdint>

class EffectEnv {
public:
    // The display-gamma tables: 3 x 256 bytes, red, then green, then blue. Shared and read-only.
    virtual const std::uint8_t* GetDisplayTables() = 0;
    // Reports done of total to the progress display.
    virtual void Progress(std::int32_t done, std::int32_t total) = 0;
    virtual bool IsAborted() = 0;
    // Lets the user choose a colour (0xAARRGGBB in and out).
    virtual std::uint32_t PickColor(std::uint32_t color) = 0;
    // Lets the user choose a gradient; fills the 256 colours in place, or leaves them.
    virtual void PickGradient(std::uint32_t colors[256]) = 0;
    // A string-table text.
    virtual const char* LoadString(int id) = 0;

protected:
    ~EffectEnv() = default;
};

// The program's environment: progress to the main window's progress bar (until reporting is
// stopped for good), the colour and gradient dialogs and the display tables through the effect
// host (LW::EffectHost), texts from the string table.
class EffectEnvStd : public EffectEnv {
public:
    EffectEnvStd() = default;
    EffectEnvStd(const EffectEnvStd&) = delete;
    EffectEnvStd& operator=(const EffectEnvStd&) = delete;

    // The host's tables; without a host (or when it has none) the identity tables.
    const std::uint8_t* GetDisplayTables() override;
    // SetMainProgress(done, total) while reporting; nothing after StopReporting.
    void Progress(std::int32_t done, std::int32_t total) override;
    // Effects never stop early.
    bool IsAborted() override { return false; }
    // The host's colour dialog, preset with the colour's red, green and blue: on OK the chosen
    // colour with alpha 0xFF, otherwise the colour unchanged (alpha included). Without a host the
    // colour unchanged.
    std::uint32_t PickColor(std::uint32_t color) override;
    // The host's gradient dialog: on OK with a gradient, entry i becomes its colour at i x 257 on
    // the scale 0..65535; otherwise (or without a host) the colours stay as they are.
    void PickGradient(std::uint32_t colors[256]) override;
    // The text copied into one shared 256-byte buffer (at most 255 bytes); every call overwrites
    // the text of the previous one. Main thread only.
    const char* LoadString(int id) override;
    virtual ~EffectEnvStd() = default;

    // Clears the reporting flag for good.
    void StopReporting() { reporting.store(false, std::memory_order_relaxed); }
    bool IsReporting() const { return reporting.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> reporting{true};
};
