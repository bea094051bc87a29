// Work a reader does beyond reading its bytes, counted on the calling thread: the pixels its
// run-length runs visit, the rows its PNG icon entries decode, the shapes a metafile hands to its
// drawing library with the pixels they cover and the steps its rasterizer takes over their
// outlines, the characters it lays out, the rows a JPEG decode gives out, the pixels a PNG read
// converts, those a TIFF's reduced copy decodes in bands and those an edit sidecar's corrections
// visit. Readers bound this work by what their files hold; the counts let tests and benchmarks
// check those bounds without a clock. Each count is also a tick of the long work running on the
// thread (lwplatform::BusyWork), so a long read keeps the program on the screen.
#pragma once

#include <cstdint>

namespace readwork {

enum Kind : int {
    RunPixels,                 // pixels visited by run-length decoding
    PngEntryRows,              // rows decoded from the PNG entries of icons (trials included)
    MetafileShapes,            // shapes drawn (of an enhanced metafile: records)
    MetafileShapesLeftOut,     // shapes (records) left out once the drawing's work was spent
    MetafilePixels,            // pixels the drawn shapes cover, as estimated before drawing
    MetafileCharactersLaidOut, // characters whose place on their line was worked out
    MetafileCharactersDrawn,   // characters drawn
    MetafileGlyphsMeasured,    // glyphs loaded from a font to measure a metafile's strings
    JpegRowsDecoded,           // rows a JPEG decode gave out (reduced, full or trial)
    PngPixelsConverted,        // pixels a PNG read turned into 32-bit pixels
    MetafileRasterSteps,       // steps of the rasterizer over the drawn outlines, as estimated
    TiffBandPixels,            // pixels a TIFF's reduced copy decoded in bands (whole strips or tiles)
    SidecarPixels,             // pixels an edit sidecar's corrections visit (a pass over a picture counts its area)
    KindCount
};

// Adds to this thread's count.
void Add(Kind kind, std::uint64_t amount);

// This thread's count since it started.
std::uint64_t Total(Kind kind);

} // namespace readwork
