// GcImage: shows a picture, given as a GBitmap or loaded from a picture file.
#pragma once

#include "libs/GCL/GFileName.h"
#include "kit/GcComponent.h"

class GcImage : public GcComponent {
public:
    // Keeps the bitmap (may be null) without owning it; with one, takes its size.
    GcImage(GcContainer* owner, GBitmap* bitmap);
    ~GcImage() override;

    // The common attributes, then "file" through LoadFile; a file that cannot be loaded still
    // gives true.
    bool LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components) override;
    void Paint(GCanvas& canvas) override;

    // Deletes the bitmap it owns and keeps the caller's, not owned; with one, fixes the size to it.
    void SetBitmap(GBitmap* bitmap);
    // Loads the picture file through the load service; on success the image shows (and owns) the
    // background layer's pixels, otherwise nothing changes.
    void LoadFile(const GString& fileName);

    GBitmap* GetBitmap() const { return m_bitmap; }
    bool OwnsBitmap() const { return m_ownsBitmap; }
    const GFileName& GetFileName() const { return m_fileName; }

private:
    GBitmap* m_bitmap = nullptr;
    bool m_ownsBitmap = false;
    GFileName m_fileName;
};
