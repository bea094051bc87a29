/*
 * Wraps a native image list whose handle is made lazily: Handle() creates it, and Add and
 * AddMasked go through Handle(). Changing the size or the masking drops the handle, so the
 * pictures go with it and the next use builds an empty list with the new settings. Count, Draw,
 * GetBitmap and Clear work only on a handle that already exists. Changes are reported through
 * OnChange until destruction starts.
 */
#include "platform/vcl/ImgList.h"

namespace {

constexpr TColor kGreyedColor = clSystemColor | COLOR_BTNSHADOW;

} // namespace

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

TImageList::TImageList(int width, int height, TComponent* owner) : TComponent(owner)
{
    SetSize(width, height);
}

TImageList::~TImageList()
{
    MarkDestroying();
    FreeHandle();
}

void TImageList::FreeHandle()
{
    // Sharing is tested when the handle is let go, not when it was set, so the flag must fit the
    // handle held at that moment.
    if (m_handle && !m_shareImages)
        ImageList_Destroy(m_handle);
    m_handle = nullptr;
}

void TImageList::Changed()
{
    if (Destroying())
        return;
    // The call goes through a copy, so a handler that assigns OnChange does not replace the
    // callable it is running in.
    const TNotifyEvent handler = OnChange;
    if (handler)
        handler(this);
}

void TImageList::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    m_width = width;
    m_height = height;
    FreeHandle();
    Changed();
}

void TImageList::SetMasked(bool masked)
{
    if (masked == m_masked)
        return;
    m_masked = masked;
    FreeHandle();
    Changed();
}

void TImageList::SetBkColor(TColor color)
{
    if (color == m_bkColor)
        return;
    // Only Draw reads this colour, so the handle and its pictures stay.
    m_bkColor = color;
    Changed();
}

HIMAGELIST TImageList::Handle()
{
    if (!m_handle)
        m_handle = ImageList_Create(m_width, m_height, ILC_COLOR32 | (m_masked ? ILC_MASK : 0), 4, 4);
    return m_handle;
}

void TImageList::SetHandle(HIMAGELIST handle)
{
    if (handle == m_handle)
        return;
    FreeHandle();
    m_handle = handle;
    int cx = 0;
    int cy = 0;
    // Setting null, or a handle whose size cannot be read, keeps the previous width and height.
    if (handle && ImageList_GetIconSize(handle, &cx, &cy)) {
        m_width = cx;
        m_height = cy;
    }
    Changed();
}

int TImageList::Count() const
{
    return m_handle ? ImageList_GetImageCount(m_handle) : 0;
}

int TImageList::Add(TBitmap* image, TBitmap* mask)
{
    if (!image || !image->Handle())
        return -1;
    const int index = ImageList_Add(Handle(), image->Handle(), mask ? mask->Handle() : nullptr);
    if (index >= 0)
        Changed();
    return index;
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor)
{
    if (!image || !image->Handle())
        return -1;
    // ColorToRGB turns system colours into the plain COLORREF that the native call compares with
    // pixels.
    const int index = ImageList_AddMasked(Handle(), image->Handle(), ColorToRGB(maskColor));
    if (index >= 0)
        Changed();
    return index;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled)
{
    if (!canvas || !m_handle || index < 0 || index >= Count())
        return;
    HDC dc = canvas->Handle();
    if (!dc)
        return;
    if (!enabled) {
        DrawGreyed(dc, x, y, index);
        return;
    }
    const COLORREF background = m_bkColor == clNone ? CLR_NONE : ColorToRGB(m_bkColor);
    ImageList_DrawEx(m_handle, index, dc, x, y, 0, 0, background, CLR_DEFAULT, ILD_NORMAL);
}

// The picture's opaque pixels (black in its mask) in one colour.
void TImageList::DrawGreyed(HDC dc, int x, int y, int index)
{
    // The mask is drawn into a scratch bitmap of one picture's size and then read back pixel by
    // pixel.
    TBitmap mask(m_width, m_height);
    if (!ImageList_Draw(m_handle, index, mask.Canvas()->Handle(), 0, 0, m_masked ? ILD_MASK : ILD_IMAGE))
        return;
    if (!m_masked) {
        // Without masks every pixel counts as opaque, so black over the whole scratch bitmap greys
        // the full rectangle.
        mask.Canvas()->Brush()->SetColor(clBlack);
        mask.Canvas()->FillRect(TRect(0, 0, m_width, m_height));
    }
    const COLORREF greyed = ColorToRGB(kGreyedColor);
    for (int row = 0; row < m_height; ++row) {
        // Pixels are read as four bytes each, so column 3 starts at byte 12; one byte is enough to
        // tell black from white.
        const auto* pixels = static_cast<const BYTE*>(mask.ScanLine(row));
        for (int column = 0; column < m_width; ++column)
            if (pixels[column * 4] < 128)
                SetPixelV(dc, x + column, y + row, greyed);
    }
}

void TImageList::GetBitmap(int index, TBitmap* image)
{
    if (!image || index < 0 || index >= Count())
        return;
    if (!image->SetSize(m_width, m_height))
        return;
    Draw(image->Canvas(), 0, 0, index);
}

void TImageList::Clear()
{
    if (!m_handle || Count() == 0)
        return;
    ImageList_Remove(m_handle, -1);
    Changed();
}
