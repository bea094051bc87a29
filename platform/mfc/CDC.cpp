#include "platform/mfc/CDC.h"

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    const BOOL deleted = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return deleted;
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    DeleteObject();
    m_hObject = object;
    return object != nullptr;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font)
{
    return Attach(font ? ::CreateFontIndirectA(font) : nullptr);
}

BOOL CDC::Attach(HDC dc)
{
    m_hDC = dc;
    return dc != nullptr;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
}
