// The gradient library as the settings use it: entries by index and the index of an entry.
#pragma once

class Gradient;

class Gradients {
public:
    virtual ~Gradients() = default;
    // Entry n; the first entry for any n of 0 or less; null past the end.
    virtual const Gradient* GetGradient(int index) const = 0;
    // The entry's index, or the number of entries when it is not in the library.
    virtual int IndexOf(const Gradient* gradient) const = 0;
};
