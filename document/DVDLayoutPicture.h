// Pictures opened for a DVD-layout host. The host creates a named event and waits on it; the
// picture signals it when it is destroyed, so the host learns that the user closed the picture.
// The alpha picture (kind 1) holds the host's alpha mask; the background picture (kind 2) holds
// the background and, outside its layer list, a copy of the alpha picture's background that the
// picture window draws over it.
#pragma once

#include <memory>

#include "document/Picture.h"

namespace LW {

// String-table entry of the DVD-layout pictures' name ("DVD-layout").
constexpr int DVDLayoutNameStringId = 50340;

class DVDLayoutPicture : public Picture {
public:
    explicit DVDLayoutPicture(const GSize& size);
    // Signals the event named by SetEventName, when one of that name exists.
    ~DVDLayoutPicture() override;

    void SetEventName(const GString& name) { eventName = name; }
    const GString& GetEventName() const { return eventName; }
    // "DVD-layout", whatever the file name.
    GString GetName() const override;

private:
    GString eventName;
};

class DVDLayoutAlphaPicture : public DVDLayoutPicture {
public:
    // A picture of source's size with source's file name, format and background pixels; nothing
    // else of source is taken. The caller still owns source.
    explicit DVDLayoutAlphaPicture(const Picture& source);
    std::uint8_t GetKind() const override { return 1; }
};

class DVDLayoutBackgroundPicture : public DVDLayoutPicture {
public:
    // Made from background as the alpha picture is; the overlay is a clone of alpha's background
    // layer. The caller still owns both.
    DVDLayoutBackgroundPicture(const Picture& background, const Picture& alpha);
    ~DVDLayoutBackgroundPicture() override;
    std::uint8_t GetKind() const override { return 2; }
    Layer* GetOverlay() const { return overlay.get(); }

private:
    std::unique_ptr<Layer> overlay;
};

} // namespace LW
