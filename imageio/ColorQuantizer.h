// ColorQuantizer: chooses a palette of at most N colours for a picture with an octree over the
// colours of its pixels. Every pixel descends from the root by one bit of each channel per level
// (red bit x 4 + green bit x 2 + blue bit, from the top bit down) to a leaf at the depth of the
// colour bits; whenever the tree holds more leaves than its limit, the most recently created node
// of the deepest level that has reducible nodes is folded into a leaf. The leaves' average colours
// are the palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ColorQuantizer {
public:
    // An empty tree for requestedColours colours with leaves at depth min(colourBits, 8); the tree
    // keeps up to max(requestedColours, 16) leaves.
    ColorQuantizer(unsigned requestedColours, unsigned colourBits);
    ~ColorQuantizer();
    ColorQuantizer(const ColorQuantizer&) = delete;
    ColorQuantizer& operator=(const ColorQuantizer&) = delete;

    // Adds every pixel of a packed device-independent bitmap: a 40-byte header (width at 4,
    // height at 8, bit count at 14, used colours at 32), the colour table (4 bytes an entry:
    // blue, green, red, reserved; used colours 0 means the full table of the bit count), then the
    // rows, each padded to 4 bytes, taken in memory order. 24-bit pixels add alpha 0; palette
    // pixels take the entry's reserved byte as alpha, and an index past the table adds nothing.
    // False, with the tree unchanged, for a bit count other than 1, 4, 8 and 24, or a bitmap that
    // is larger than the bytes given.
    bool ProcessImage(const std::uint8_t* bitmap, std::size_t bytes);

    // Adds the pixels of a top-down picture of 32-bit pixels (blue, green, red, alpha; rows of
    // width x 4 bytes) whose alpha is at least minAlpha, as ProcessImage adds 24-bit pixels
    // (alpha 0) and in its order: the bottom row first. Pixels less opaque than minAlpha add
    // nothing, so the colour transparent areas happen to hold takes no palette entry.
    void ProcessPixels32(const std::uint8_t* pixels, std::uint64_t width, std::uint64_t height, unsigned minAlpha);

    // Writes the palette as entries of blue, green, red, alpha and returns how many it wrote (at
    // most the requested count). The buffer must hold 4 x max(leaf count, requested colours)
    // bytes.
    unsigned GetColorTable(std::uint8_t* palette) const;

    unsigned GetLeafCount() const { return m_leafCount; }

private:
    struct Node;

    // Adds count pixels of one colour and folds the tree back to its limit.
    void AddColor(unsigned red, unsigned green, unsigned blue, unsigned alpha, std::uint64_t count);
    void ReduceTree();

    std::unique_ptr<Node> m_root;
    unsigned m_leafCount = 0;
    std::vector<Node*> m_reducible; // one list head per level 0 .. colour bits
    unsigned m_leafLimit;
    unsigned m_requested;
    unsigned m_colourBits;
};
