/*
 * Makes, fills and frees the one image list an object holds; a new list is made only after
 * DeleteImageList has dropped the old one.
 */
#include "platform/mfc/CImageList.h"

#include "platform/win32/WinResource.h"

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    DeleteImageList();
    m_hImageList = ::ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

BOOL CImageList::Create(HINSTANCE module, LPCSTR bitmapName, int cx, int grow, COLORREF mask)
{
    HBITMAP bitmap = ::LoadBitmapA(module, bitmapName);
    // A bitmap that cannot be loaded leaves the present list as it was.
    if (!bitmap)
        return FALSE;
    BITMAP info{};
    ::GetObjectA(bitmap, sizeof info, &info);
    // The strip is cut by width: a 64 x 16 bitmap with cx 16 gives four pictures, each 16 high.
    const bool made = Create(cx, info.bmHeight, ILC_COLOR24 | ILC_MASK, 0, grow) && Add(bitmap, mask) >= 0;
    ::DeleteObject(bitmap);
    // If only Add failed, an empty list is still held here.
    if (!made)
        DeleteImageList();
    return made;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    ::ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return TRUE;
}
