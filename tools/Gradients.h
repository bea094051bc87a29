// The gradient library as the settings use it: entries by index and the index of an entry.
#pragma once

class GradientBase;

class Gradients {
public:
    virtual ~Gradients() = default;
    // Entry n; the first entry for any n of 0 or less; null past the end.
    virtual const GradientBase* GetGradient(int index) const = 0;
    // The entry's index, or the number of entries when it is not in the library.
    virtual int IndexOf(const GradientBase* gradient) const = 0;
};
