// The two kinds of phase sets a skin hands out. A button-phases set holds five bitmaps (phase 0 to
// 4); which phase a control shows in which state is the control's matter. A border-phases set holds
// two bitmaps: phase 0 for an active window, phase 1 for an inactive one. Each set owns its
// bitmaps; a phase may be null (a set made by turning another keeps only phases 0 to 2).
#pragma once

#include <array>
#include <memory>

class GBitmap;

class GButtonPhases {
public:
    static constexpr int kPhaseCount = 5;

    GButtonPhases();
    // A deep copy: each phase bitmap is copied.
    GButtonPhases(const GButtonPhases& other);
    GButtonPhases& operator=(const GButtonPhases&) = delete;
    virtual ~GButtonPhases();

    // The phase bitmap (owned by the set); null for a missing phase or an index outside 0..4.
    GBitmap* GetPhase(int index) const;
    // Takes ownership of the bitmap (null allowed), deleting the one held so far; for an index
    // outside 0..4 the bitmap is deleted and the set stays as it was.
    void SetPhase(int index, GBitmap* bitmap);

private:
    std::array<std::unique_ptr<GBitmap>, kPhaseCount> m_phases;
};

class GBorderPhases {
public:
    static constexpr int kPhaseCount = 2;

    GBorderPhases();
    GBorderPhases(const GBorderPhases&) = delete;
    GBorderPhases& operator=(const GBorderPhases&) = delete;
    virtual ~GBorderPhases();

    // Phase 0 active, phase 1 inactive; null outside 0..1 or when missing.
    GBitmap* GetPhase(int index) const;
    // As GButtonPhases::SetPhase, for indexes 0..1.
    void SetPhase(int index, GBitmap* bitmap);

private:
    std::array<std::unique_ptr<GBitmap>, kPhaseCount> m_phases;
};
