// The library framework's image list: owns one image list of the window system.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/win32/WinImageList.h"

class CImageList : public CObject {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() override { DeleteImageList(); }

    // An empty list of cx x cy pictures.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // The pictures of a bitmap resource of the module, side by side, with the mask colour made
    // transparent. False when the resource cannot be loaded.
    BOOL Create(HINSTANCE module, LPCSTR bitmapName, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();

    int Add(HBITMAP bitmap, COLORREF mask) { return ::ImageList_AddMasked(m_hImageList, bitmap, mask); }
    int Add(HICON icon) { return ::ImageList_AddIcon(m_hImageList, icon); }
    int GetImageCount() const { return m_hImageList ? ::ImageList_GetImageCount(m_hImageList) : 0; }
    HICON ExtractIcon(int index) const { return ::ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    HIMAGELIST m_hImageList = nullptr;
};
