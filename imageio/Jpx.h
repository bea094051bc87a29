// JPX: the edit sidecar of a picture file, the INI file with the picture's name and the extension
// "jpx" that another program writes beside it. It describes corrections to apply whenever the
// picture is shown: a crop and a rotation, red-eye rectangles, a palette, levels, white balance,
// blur or sharpening, gamma, contrast, brightness, colour correction and a description placed on
// the picture as a text layer. This program only reads sidecars.
//
// The file comes from elsewhere, so reading it is bounded: a sidecar over kMaxFileBytes is not
// read, at most kMaxRedEyes red-eye keys are looked at, reals that are not finite take their
// defaults, and every size computed from the values is limited before it is used.
#pragma once

#include <cstdint>

#include "document/PictureSidecar.h"
#include "imageio/JpxCorrections.h"
#include "libs/GCL/GFileName.h"

namespace LW {
class Picture;
}

class JPX : public PictureSidecar {
public:
    static constexpr std::uint64_t kMaxFileBytes = 256u << 10;
    static constexpr int kMaxRedEyes = 256;

    // The sidecar of the picture file: its name with the extension replaced by (or given) "jpx".
    // Nothing is read yet.
    explicit JPX(const GFileName& pictureFileName);
    ~JPX() override = default;

    // False when the sidecar does not exist (or is no readable file of at most kMaxFileBytes);
    // otherwise reads every key, missing keys taking their defaults.
    bool Read();

    // Crop and rotation, the corrections on the background layer, then (when the setting is on)
    // the description as a text layer, and the progress display reset. True.
    bool ApplyToPicture(LW::Picture& picture);

    // Applies the sidecar to a buffer of width x height pixels of 4 bytes, rows top-down. When
    // the crop or the rotation changes the size, a new zero-filled global block of the new size
    // receives the result and replaces buffer, width and height; the old block stays the
    // caller's to free. The fourth byte of every pixel becomes 0. True; a buffer that is null or
    // of a size no picture may have is left as it is.
    bool ApplyToBuffer(std::int32_t& width, std::int32_t& height, void*& buffer);

    const GFileName& GetFileName() const { return m_fileName; }
    const JpxValues& Values() const { return m_values; }

private:
    void PlaceDescription(LW::Picture& picture) const;

    JpxValues m_values;
    GFileName m_fileName;
};
