/*
 * Builds a colour octree from a picture's pixels and reads a palette out of it. ProcessImage and
 * ProcessPixels32 gather runs of equal colours along a row and pass them to AddColor, which walks
 * or creates the path to a leaf and calls ReduceTree while there are too many leaves.
 * GetColorTable then averages the leaves without changing the tree, so more pixels may be added
 * after it. The order of the pixels matters: a fold depends on which nodes exist and which were
 * created last.
 */
#include "imageio/ColorQuantizer.h"
#include "platform/ByteOrder.h"

#include <algorithm>

// The sums are 64-bit: a picture of more than 16.8 million pixels of one bright colour would
// overflow 32-bit sums and give its leaf a wrong average.
struct ColorQuantizer::Node {
    // An inner node's sums stay zero until ReduceTree folds its children into it; from then on it
    // is a leaf and takes pixels itself, above the full depth.
    bool leaf = false;
    std::uint64_t count = 0;
    std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
    std::unique_ptr<Node> children[8];
    Node* next = nullptr; // the next node of its level's reducible list
};

namespace {

constexpr std::size_t kHeaderBytes = 40;

// One leaf's colour (or a merge of several), as the palette gives it.
struct Entry {
    std::uint64_t count = 0;
    std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
};

} // namespace

// The lists are sized from the parameter, not from m_colourBits, because members are initialised
// in declaration order and m_colourBits comes after m_reducible.
ColorQuantizer::ColorQuantizer(unsigned requestedColours, unsigned colourBits)
    : m_reducible(std::min(colourBits, 8u) + 1, nullptr),
      m_leafLimit(std::max(requestedColours, 16u)),
      m_requested(requestedColours),
      m_colourBits(std::min(colourBits, 8u))
{
}

ColorQuantizer::~ColorQuantizer() = default;

bool ColorQuantizer::ProcessImage(const std::uint8_t* bitmap, std::size_t bytes)
{
    if (!bitmap || bytes < kHeaderBytes)
        return false;
    // Widened to 64 bits so that negating the most negative 32-bit height below cannot overflow.
    const std::int64_t width = lw::LoadLEInt32(bitmap + 4);
    const std::int64_t height = lw::LoadLEInt32(bitmap + 8);
    const unsigned bitCount = bitmap[14] | unsigned(bitmap[15]) << 8;
    const std::uint32_t usedColours = static_cast<std::uint32_t>(lw::LoadLEInt32(bitmap + 32));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return false;
    if (width < 0)
        return false;
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    const std::uint64_t tableEntries = bitCount == 24 ? 0 : usedColours == 0 ? (1u << bitCount) : usedColours;
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, 16 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(bitCount) * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const std::uint64_t available = bytes - kHeaderBytes;
    if (tableEntries > available / 4)
        return false;
    const std::uint64_t pixelBytes = available - tableEntries * 4;
    if (rows != 0 && stride > pixelBytes / rows)
        return false;

    const std::uint8_t* table = bitmap + kHeaderBytes;
    const std::uint8_t* data = table + tableEntries * 4;
    for (std::uint64_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = data + y * stride;
        // Runs of one colour go in at once: a colour met again creates no node, so nothing is
        // folded between its pixels and the result is that of adding them one by one.
        std::uint32_t runColour = 0;
        std::uint64_t runLength = 0;
        const auto flush = [&] {
            if (runLength > 0)
                AddColor(runColour >> 16 & 255, runColour >> 8 & 255, runColour & 255, runColour >> 24, runLength);
            runLength = 0;
        };
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t colour = 0;
            if (bitCount == 24) {
                const std::uint8_t* p = row + 3 * x;
                colour = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
            } else {
                unsigned index = 0;
                if (bitCount == 8)
                    index = row[x];
                else if (bitCount == 4)
                    index = (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
                else
                    index = row[x / 8] >> (7 - x % 8) & 1;
                if (index >= tableEntries)
                    continue;
                const std::uint8_t* e = table + 4 * index;
                colour = std::uint32_t(e[3]) << 24 | std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
            }
            if (runLength > 0 && colour != runColour)
                flush();
            runColour = colour;
            ++runLength;
        }
        flush();
    }
    return true;
}

void ColorQuantizer::ProcessPixels32(const std::uint8_t* pixels, std::uint64_t width, std::uint64_t height,
                                     unsigned minAlpha)
{
    if (!pixels)
        return;
    for (std::uint64_t k = 0; k < height; ++k) {
        // k counts from the bottom, so k = 0 takes the last row in memory; going top-down could
        // fold other nodes and give another palette.
        const std::uint8_t* row = pixels + (height - 1 - k) * width * 4;
        // Runs of one colour at once, as ProcessImage adds them.
        std::uint32_t runColour = 0;
        std::uint64_t runLength = 0;
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 4 * x;
            if (p[3] < minAlpha)
                continue;
            const std::uint32_t colour = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
            if (runLength > 0 && colour != runColour) {
                AddColor(runColour >> 16 & 255, runColour >> 8 & 255, runColour & 255, 0, runLength);
                runLength = 0;
            }
            runColour = colour;
            ++runLength;
        }
        if (runLength > 0)
            AddColor(runColour >> 16 & 255, runColour >> 8 & 255, runColour & 255, 0, runLength);
    }
}

void ColorQuantizer::AddColor(unsigned red, unsigned green, unsigned blue, unsigned alpha, std::uint64_t count)
{
    // slot points at the pointer that owns the current node, first the root, then a child, so a
    // missing node can be created in place wherever the walk stands.
    std::unique_ptr<Node>* slot = &m_root;
    for (unsigned level = 0;; ++level) {
        if (!*slot) {
            *slot = std::make_unique<Node>();
            Node* created = slot->get();
            if (level == m_colourBits) {
                created->leaf = true;
                ++m_leafCount;
            } else {
                created->next = m_reducible[level];
                m_reducible[level] = created;
            }
        }
        Node& node = **slot;
        if (node.leaf) {
            node.count += count;
            node.red += std::uint64_t{red} * count;
            node.green += std::uint64_t{green} * count;
            node.blue += std::uint64_t{blue} * count;
            node.alpha += std::uint64_t{alpha} * count;
            break;
        }
        // The level picks a bit from the top down: for red 200, green 100, blue 50, level 0 sees
        // the bits 1, 0, 0 and takes child 4, level 1 sees 1, 1, 0 and takes child 6.
        const unsigned shift = 7 - level;
        const unsigned index = (red >> shift & 1) << 2 | (green >> shift & 1) << 1 | (blue >> shift & 1);
        slot = &node.children[index];
    }
    // One fold may not be enough: a node with a single child turns into a leaf without lowering
    // the count.
    while (m_leafCount > m_leafLimit)
        ReduceTree();
}

void ColorQuantizer::ReduceTree()
{
    // With no colour bits the root itself is a leaf and there is nothing to fold; m_colourBits - 1
    // would wrap around.
    if (m_colourBits == 0)
        return;
    unsigned level = m_colourBits - 1;
    while (!m_reducible[level] && level > 0)
        --level;
    Node* node = m_reducible[level];
    if (!node)
        return;
    m_reducible[level] = node->next;
    node->next = nullptr;
    // Every deeper list is empty, so the children are leaves and sit in no list.
    unsigned children = 0;
    for (std::unique_ptr<Node>& child : node->children) {
        if (!child)
            continue;
        node->count += child->count;
        node->red += child->red;
        node->green += child->green;
        node->blue += child->blue;
        node->alpha += child->alpha;
        child.reset();
        ++children;
    }
    node->leaf = true;
    // The children go and their parent joins the leaves: folding 3 children lowers the count by 2.
    // children is at least 1, since AddColor gives an inner node a child before any fold runs.
    m_leafCount -= children - 1;
}

unsigned ColorQuantizer::GetColorTable(std::uint8_t* palette) const
{
    std::vector<Entry> leaves;
    leaves.reserve(m_leafCount);
    const auto walk = [&leaves](const Node* node, const auto& self) -> void {
        if (!node)
            return;
        if (node->leaf) {
            leaves.push_back({node->count, node->red, node->green, node->blue, node->alpha});
            return;
        }
        for (const std::unique_ptr<Node>& child : node->children)
            self(child.get(), self);
    };
    // Depth first in child order, so leaves close in the tree end up next to each other; the
    // merging below relies on that.
    walk(m_root.get(), walk);

    // Each leaf's entry is its average colour (integer division).
    for (Entry& e : leaves) {
        e.red /= e.count;
        e.green /= e.count;
        e.blue /= e.count;
        e.alpha /= e.count;
    }
    std::vector<Entry> entries;
    const std::size_t leafCount = leaves.size();
    // From 16 colours up the tree's limit equals the request, so the leaves already fit.
    if (m_requested >= 16 || m_requested >= leafCount) {
        entries = leaves;
    } else {
        // Fewer colours than the tree's smallest limit: neighbouring entries in walk order merge,
        // each channel weighted by the leaves' pixel counts.
        for (std::size_t k = 0; k < m_requested; ++k) {
            Entry merged;
            // The groups cover the leaves without gaps or overlap: 10 leaves for 4 colours give
            // the ranges 0-2, 2-5, 5-7 and 7-10, upper end excluded. There are more leaves than
            // colours here, so no group is empty.
            const std::size_t from = leafCount * k / m_requested;
            const std::size_t to = leafCount * (k + 1) / m_requested;
            for (std::size_t i = from; i < to; ++i) {
                merged.count += leaves[i].count;
                // The leaf sums were already divided down to averages, so each is multiplied by
                // its pixel count again: a leaf of 3 pixels at 100 and one of 1 pixel at 200 merge
                // to 500 / 4 = 125.
                merged.red += leaves[i].red * leaves[i].count;
                merged.green += leaves[i].green * leaves[i].count;
                merged.blue += leaves[i].blue * leaves[i].count;
                merged.alpha += leaves[i].alpha * leaves[i].count;
            }
            if (merged.count > 0) {
                merged.red /= merged.count;
                merged.green /= merged.count;
                merged.blue /= merged.count;
                merged.alpha /= merged.count;
            }
            entries.push_back(merged);
        }
    }

    unsigned written = 0;
    for (const Entry& e : entries) {
        std::uint8_t* out = palette + 4 * written;
        out[0] = static_cast<std::uint8_t>(e.blue);
        out[1] = static_cast<std::uint8_t>(e.green);
        out[2] = static_cast<std::uint8_t>(e.red);
        out[3] = static_cast<std::uint8_t>(e.alpha);
        ++written;
    }
    return written;
}
