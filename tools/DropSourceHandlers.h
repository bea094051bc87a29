// The data an object dragged out of a picture window offers: the program's private layer record
// (format 1) and a device-independent bitmap (CF_DIB). Each handler makes its block once, when it
// is built. The drag source fetches the block before the drag starts and the drag then owns it; a
// block that was never fetched is freed with its handler, so a drag that never starts leaks
// nothing.
#pragma once

#include "libs/GCL/GDropSource.h"

namespace LW {
class Layer;
class Picture;
}

class DropSourceBlockHandler : public GDropSourceTypeHandler {
public:
    DropSourceBlockHandler(const DropSourceBlockHandler&) = delete;
    DropSourceBlockHandler& operator=(const DropSourceBlockHandler&) = delete;
    virtual ~DropSourceBlockHandler();
    // The block, handed over: from now on the caller (the drag) owns it.
    HGLOBAL GetData() override;
    bool IsOk() const { return block != nullptr; }

protected:
    explicit DropSourceBlockHandler(HGLOBAL block) : block(block) {}

private:
    HGLOBAL block = nullptr;
    bool fetched = false;
};

// The picture's current layer as the private layer record; ok tells whether it was made.
class DropSourceLWLayer1Handler final : public DropSourceBlockHandler {
public:
    DropSourceLWLayer1Handler(LW::Picture* picture, bool& ok);
    GClipboardFormat GetFormat() override;
};

// The layer's shown pixels as a 32-bit CF_DIB block; ok tells whether it was made.
class DropSourceDIBHandler final : public DropSourceBlockHandler {
public:
    DropSourceDIBHandler(const LW::Layer* layer, bool& ok);
    GClipboardFormat GetFormat() override;
};
