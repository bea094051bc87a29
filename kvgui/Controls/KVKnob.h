// The rotary knob: a skin picture with a needle drawn from its centre. The value runs from 0 to a
// maximum and shows as the needle's angle over 300 degrees (gap at the bottom) or over a full turn.
// Every change goes to the owner window as KVK_MSG_VALUE (wParam the control id, lParam the value):
// posted after mouse changes and the right button, sent after a wheel step.
#pragma once

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KV_DIB.h"

#include <memory>

struct KnobTemplate;

inline constexpr UINT KVK_MSG_VALUE = 0x9004;

class CKV_Knob : public CBaseCtrl {
    DECLARE_DYNCREATE(CKV_Knob)
    DECLARE_MESSAGE_MAP()
public:
    CKV_Knob();
    ~CKV_Knob() override;

    bool ApplyTemplate(CWnd* parent, int id, const KnobTemplate* t);
    void Init(int id, int maximum, int defaultValue, CKV_DIB* image, int value, CWnd* owner, DWORD flags,
              RECT source);
    // False (the old rectangle kept) for a rectangle that does not lie inside the image.
    bool SetBitmap(CKV_DIB* image, const RECT* source);
    void SetColors(COLORREF needle, COLORREF needleAtDefault)
    {
        m_needleColour = needle;
        m_defaultColour = needleAtDefault;
    }
    int SetNeedleReduction(int pixels)
    {
        const int old = m_needleReduction;
        m_needleReduction = pixels;
        return old;
    }
    // Whether dragging may turn the knob toward the cursor.
    virtual bool CanRotate() { return true; }

    int GetValue() const { return m_value; }
    int GetMaximum() const { return m_maximum; }
    int GetDefaultValue() const { return m_defaultValue; }
    int GetRememberedValue() const { return m_remembered; }
    DWORD GetFlags() const { return m_flags; }
    int GetRotationPhase() const { return m_phase; }
    const CKV_DIB* GetImage() const { return m_image.get(); }
    COLORREF GetNeedleColour() const { return m_needleColour; }
    COLORREF GetDefaultNeedleColour() const { return m_defaultColour; }
    int GetNeedleReduction() const { return m_needleReduction; }

    // The needle's angle in degrees for the current value (0 points straight down, clockwise).
    double NeedleDegrees() const;
    // The needle's end point on a client area of the given size.
    POINT NeedleEnd(int clientWidth, int clientHeight) const;
    // Draws the image and, when enabled, the needle.
    void PaintTo(HDC dc);

    void SetControlValue(float value, unsigned, unsigned) override;
    float GetControlValue(unsigned, unsigned) override { return static_cast<float>(m_value); }

private:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnEnableKnob(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM);
    LRESULT OnRButtonDown(WPARAM, LPARAM);
    LRESULT OnWheel(WPARAM, LPARAM);

    void Press(int x, int y);
    void DragStep(int x, int y);
    void Clamp();
    void SetClamped(long long value);
    // More than 1 away from the default value (computed without overflow).
    bool FarFromDefault() const;
    void PostValue();

    int m_id = 0;
    CWnd* m_ownerWindow = nullptr;
    DWORD m_flags = 0;
    int m_transparent = 0;
    int m_dragging = 0;
    int m_maximum = 0;
    int m_value = 0;
    int m_defaultValue = 0;
    int m_remembered = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_phase = 0;
    std::unique_ptr<CKV_DIB> m_image;
    COLORREF m_needleColour = 0xFFFFFF;
    COLORREF m_defaultColour = 0xA0A0A0;
    RECT m_source{};
    int m_needleReduction = 6;
};
