// The class library's image list over the window system's image lists: pictures of one size, with
// masks when Masked, drawn on a canvas. A list that shares its handle (ShareImages, such as the
// system's small-icon list) never destroys it.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinImageList.h"

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);
    TImageList(int width, int height, TComponent* owner = nullptr);
    ~TImageList() override;
    AnsiString ClassName() const override { return "TImageList"; }

    // The size of each picture (16 x 16 by default). A new size empties the list.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetWidth(int width) { SetSize(width, m_height); }
    void SetHeight(int height) { SetSize(m_width, height); }
    void SetSize(int width, int height);
    // Pictures with masks (on by default). A change empties the list.
    bool Masked() const { return m_masked; }
    void SetMasked(bool masked);
    // The colour drawn under the masked pixels; clNone leaves the target there.
    TColor BkColor() const { return m_bkColor; }
    void SetBkColor(TColor color);

    int Count() const;
    // Adds the pictures of the image (as many as its width holds) with the mask's transparency
    // (null: opaque); the index of the first, or -1.
    int Add(TBitmap* image, TBitmap* mask);
    // Adds the pictures of the image whose pixels of maskColor become transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    // Draws picture index with its top-left corner at (x, y); a disabled picture is drawn greyed
    // (its opaque pixels in the button shadow colour).
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    // Resizes the bitmap to the list's size and draws picture index on it.
    void GetBitmap(int index, TBitmap* image);
    void Clear();

    // The list's handle, made on first use. Setting one takes it (the old list is destroyed unless
    // shared) and takes its picture size.
    HIMAGELIST Handle();
    void SetHandle(HIMAGELIST handle);
    bool HandleAllocated() const { return m_handle != nullptr; }
    // A shared handle is never destroyed by the list.
    bool ShareImages() const { return m_shareImages; }
    void SetShareImages(bool share) { m_shareImages = share; }

    // After pictures are added or removed or the list is replaced.
    TNotifyEvent OnChange;

private:
    void FreeHandle();
    void Changed();
    void DrawGreyed(HDC dc, int x, int y, int index);

    HIMAGELIST m_handle = nullptr;
    int m_width = 16;
    int m_height = 16;
    bool m_masked = true;
    bool m_shareImages = false;
    TColor m_bkColor = clNone;
};
