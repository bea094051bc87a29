// ConvolutionPresets: the user's named kernels of the convolution effect, each a name and a
// parameter set with the effect's keys "Kernel", "Divisor" and "Bias". They live in
// "fx\filtermatrix.dat" below the folder given (the program gives the user's own folder, since
// the program folder may not be writable): records of 368 bytes one after another, no header,
// little-endian:
//   0    char[256]  name, zero-padded (a name of 256 bytes has no zero)
//   256  int32[25]  kernel, row by row
//   356  int32      divisor
//   360  int32      bias
//   364  4 bytes    reserved, written 0, not read
// Several panels may hold lists at once, so every change re-reads the file before it writes it
// whole, through a temporary file renamed over the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GString.h"

struct ConvolutionPreset {
    GString name;
    GParamSet params; // what the effect's SetParams takes
};

class ConvolutionPresets {
public:
    static constexpr std::size_t kRecordSize = 368;
    static constexpr std::size_t kNameSize = 256;

    explicit ConvolutionPresets(const GFileName& folder);

    // The list becomes the file's records in file order; a trailing part shorter than a record is
    // left out. A missing or unreadable file gives an empty list. A file that is there but cannot
    // be read, or is cut inside a record, is never written over (GStoreFile): the user is told
    // once, and the next change first sets it aside.
    void Load();
    // Re-reads the file, appends a preset of that name holding the parameters' "Kernel", "Divisor"
    // and "Bias", and writes the file (creating the "fx" folder when it is missing). False when the
    // file cannot be written; the list then holds what the file holds.
    bool Add(const GString& name, const GParamSet& params);
    // Re-reads the file, takes out the first preset equal (name and values) to entry `index` of
    // the list as it stood, and writes the file; an index outside the list takes nothing out and
    // still writes. False when the file cannot be written.
    bool Remove(int index);

    const std::vector<ConvolutionPreset>& Presets() const { return presets; }
    // The names in list order, joined with line breaks: the items of the panel's preset box.
    GString ItemsText() const;
    GFileName FileName() const;

    // The presets of a file's bytes. Names stop at their first zero byte and their line breaks
    // become spaces (a name must stay one item of the box); weights and the bias are held in
    // -255..255 and the divisor in 1..255, the panel's ranges.
    static std::vector<ConvolutionPreset> Parse(const unsigned char* bytes, std::size_t size);
    // The file's bytes of a list; names longer than 256 bytes are cut.
    static std::vector<unsigned char> Serialize(const std::vector<ConvolutionPreset>& list);

private:
    bool Save(const std::vector<ConvolutionPreset>& list);

    GFileName folder;
    std::vector<ConvolutionPreset> presets;
};
