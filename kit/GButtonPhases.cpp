/*
 * Keeps fixed sets of owned bitmaps indexed by phase: the setters take over raw pointers, the
 * getters lend them out, and an index outside the set never reaches the array.
 */
#include "kit/GButtonPhases.h"

#include "kit/GBitmap.h"

// Defined here, not in the header, because deleting the held bitmaps needs GBitmap's full type.
GButtonPhases::GButtonPhases() = default;

GButtonPhases::GButtonPhases(const GButtonPhases& other)
{
    for (int i = 0; i < kPhaseCount; ++i) {
        if (other.m_phases[i])
            m_phases[i].reset(other.m_phases[i]->Clone());
    }
}

GButtonPhases::~GButtonPhases() = default;

GBitmap* GButtonPhases::GetPhase(int index) const
{
    return index >= 0 && index < kPhaseCount ? m_phases[index].get() : nullptr;
}

// The bitmap must not be the one already held, as reset would delete it.
void GButtonPhases::SetPhase(int index, GBitmap* bitmap)
{
    if (index < 0 || index >= kPhaseCount) {
        delete bitmap;
        return;
    }
    m_phases[index].reset(bitmap);
}

GBorderPhases::GBorderPhases() = default;

GBorderPhases::~GBorderPhases() = default;

GBitmap* GBorderPhases::GetPhase(int index) const
{
    return index >= 0 && index < kPhaseCount ? m_phases[index].get() : nullptr;
}

void GBorderPhases::SetPhase(int index, GBitmap* bitmap)
{
    if (index < 0 || index >= kPhaseCount) {
        delete bitmap;
        return;
    }
    m_phases[index].reset(bitmap);
}
