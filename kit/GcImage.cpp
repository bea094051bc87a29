/*
 * Draws a bitmap at the component's top left corner and tracks whether it has to delete it. A
 * bitmap from the constructor or SetBitmap stays the caller's; LoadFile builds its own from a
 * decoded picture, passes it through SetBitmap and then claims it.
 */
#include "kit/GcImage.h"

#include "document/Picture.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GBitmap.h"
#include "kit/GCanvas.h"

#include <tinyxml.h>

#include <memory>

GcImage::GcImage(GcContainer* owner, GBitmap* bitmap) : GcComponent(owner), m_bitmap(bitmap)
{
    if (bitmap)
        SetSize(bitmap->GetWidth(), bitmap->GetHeight());
}

GcImage::~GcImage()
{
    if (m_ownsBitmap)
        delete m_bitmap;
}

void GcImage::SetBitmap(GBitmap* bitmap)
{
    // A bitmap handed in afterwards is the caller's: keeping an earlier LoadFile's owns flag would
    // have it deleted twice.
    if (m_ownsBitmap && bitmap != m_bitmap)
        delete m_bitmap;
    m_ownsBitmap = false;
    m_bitmap = bitmap;
    if (bitmap)
        SetFixedSize(GSize(bitmap->GetWidth(), bitmap->GetHeight()));
    Invalidate();
}

void GcImage::LoadFile(const GString& fileName)
{
    m_fileName = fileName;
    std::unique_ptr<LoaderSrv> own;
    LoaderSrv* service = GetCurrentLoaderSrv();
    if (!service) {
        // Without a current load service a temporary one serves this call and is destroyed on
        // return.
        own = std::make_unique<LoaderSrv>();
        service = own.get();
    }
    std::unique_ptr<LW::Picture> loaded;
    if (service->Load(m_fileName, loaded, 0, false, false, nullptr) != LoaderSrv::Loaded || !loaded)
        return;
    SetBitmap(new GBitmap(loaded.get()));
    // SetBitmap clears the flag, so it is set afterwards; in the other order the new bitmap would
    // never be deleted.
    m_ownsBitmap = true;
}

bool GcImage::LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components)
{
    if (!GcComponent::LoadFromXml(element, components))
        return false;
    if (const char* file = element.Attribute("file"))
        LoadFile(GFileName(GString(file)));
    return true;
}

void GcImage::Paint(GCanvas& canvas)
{
    if (m_bitmap)
        canvas.DrawBitmap(GPoint(0, 0), *m_bitmap);
}
