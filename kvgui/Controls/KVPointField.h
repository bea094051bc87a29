// The point field: a two-dimensional point editor. Points with real x (input range) and y (output
// range) are shown as pictures on a plotting rectangle; the user picks the nearest point with the
// mouse or a joystick, drags it (when every vote agrees), resets it by double-click and nudges its
// wheel counter; the owner hears of it through the listeners, an optional callback object and
// window messages to the parent. An information box shows the picked point's texts.
#pragma once

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVListener.h"
#include "kvgui/Skin/KV_DIB.h"

#include <array>
#include <vector>

class IJoystickDevice;

inline constexpr UINT KVPF_MSG_CURSOR = 0x476;
inline constexpr UINT KVPF_MSG_RIGHTCLICK = 0x5400;
inline constexpr UINT_PTR KVPF_TIMER_JOYSTICK = 666;
inline constexpr UINT KVPF_JOYSTICK_PERIOD = 50; // milliseconds between two polls

// The painting stages; with the multi-layer model each is drawn into a layer of its own.
enum : DWORD {
    KVPF_LAYER_BACKGROUND = 0x1, // background picture, background listeners and callbacks
    KVPF_LAYER_MIDDLE = 0x2,     // the middle callback or hook
    KVPF_LAYER_POINTS = 0x4,     // the points' pictures and their draw notifications
    KVPF_LAYER_INFO = 0x8,       // the info box and the overlay listeners
    KVPF_LAYER_FOREGROUND = 0x10 // the foreground callback or hook and the joystick cross
};

struct PointFieldPoint {
    double x = 0.0, y = 0.0;
    double resetX = 0.0, resetY = 0.0;
    int picture = 0; // 1-based; 0 or beyond the pictures: drawn without one
    int hidden = 0;
    int wheelCounter = 0;
    std::array<std::array<char, 64>, 5> texts{};
    BYTE picked = 0;
    BYTE flags = 0x4 | 0x8; // 0x2 not pickable, 0x4 movable by mouse, 0x8 movable by joystick
    UINT priority = 1;
    int orderKey = 0;
    int userData = 0;
};

class PointFieldCallback {
public:
    virtual ~PointFieldCallback() = default;
    virtual void CbDrawForeground(CDC*) {}
    virtual void CbDrawMiddle(int, CDC*) {}
    virtual void CbDrawBackground(int, CDC*) {}
    virtual void CbDrawPoint(int, int, int, CDC*) {}
    virtual bool CbCanMovePoint(int, const double*) { return true; }
    virtual void CbPointMoved(int) {}
    virtual void CbPointPressed(int, int, int, int) {}
    virtual void CbRightClick(int, int, int, int) {}
    virtual void CbPointReleased(int, int, int) {}
    virtual void CbUnused() {}
    virtual void CbCursor(int, int, int) {}
};

class CKV_PointFieldListener : public CKV_Listener {
public:
    virtual void OnPointPressed(CKV_Sender*, int /*flags*/, int /*x*/, int /*y*/, int /*index*/) {}
    virtual void OnPointRightClick(CKV_Sender*, int, int, int, int) {}
    virtual void OnPointReleased(CKV_Sender*, int, int, int) {}
    virtual void OnPointCursor(CKV_Sender*, int /*x*/, int /*y*/, int /*index*/) {}
    virtual void OnDrawPoint(CKV_Sender*, int /*userData*/, int, int, CDC*) {}
    virtual void OnDrawOverlay(CKV_Sender*, CDC*) {}
    virtual void OnDrawBackground(RECT*, CDC*) {}
    virtual bool OnCanMovePoint(CKV_Sender*, int, const double*) { return true; }
    virtual bool OnPointMoved(CKV_Sender*, int) { return true; }
    virtual void OnDrawLayer(RECT*, CDC*) {}
};

enum : uint32_t {
    KVPF_EVENT_PRESSED = 0x1,
    KVPF_EVENT_RIGHTCLICK = 0x2,
    KVPF_EVENT_RELEASED = 0x4,
    KVPF_EVENT_CURSOR = 0x8,
    KVPF_EVENT_DRAWPOINT = 0x10,
    KVPF_EVENT_OVERLAY = 0x20,
    KVPF_EVENT_LAYER = 0x40,
    KVPF_EVENT_BACKGROUND = 0x80,
    KVPF_EVENT_CANMOVE = 0x100,
    KVPF_EVENT_MOVED = 0x200,
};

class CKV_PointFieldListenerAccu : public CKV_ListenerAccu {
protected:
    KVGuardWord m_pointGuard;
};

class CKV_PointField : public CBaseCtrl, public CKV_PointFieldListenerAccu {
    DECLARE_DYNCREATE(CKV_PointField)
    DECLARE_MESSAGE_MAP()
public:
    using DrawFunction = void (*)(int, CDC*);

    CKV_PointField() : CKV_PointField(0, nullptr, nullptr) {}
    CKV_PointField(int userValue, DrawFunction function, PointFieldCallback* callback);
    ~CKV_PointField() override;

    // Set-up (the ranges and rectangles refuse what would divide by zero).
    void SetPoints(const std::vector<PointFieldPoint>& points);
    int AddPoint(const PointFieldPoint& point);
    bool SetInputRange(double minimum, double maximum);
    bool SetOutputRange(double minimum, double maximum);
    bool SetPlotRect(const RECT& r);
    void SetDragRect(const RECT& r) { m_dragRect = r; }
    void SetCatchRadius(int radius) { m_radius = radius; }
    void SetFlags(DWORD flags) { m_flags = flags; }
    void EnableInfoBox(bool on) { m_infoBox = on; }
    void EnableRightClick(bool on) { m_rightClick = on; }
    void SetInfoColours(COLORREF background, COLORREF text)
    {
        m_infoBackground = background;
        m_infoText = text;
    }
    void SetBackgroundColour(COLORREF colour) { m_background = colour; }
    // The joystick's raw axis ranges (0 to 65535 until set); equal ends make its moves ignored.
    void SetJoystickRange(int xMin, int xMax, int yMin, int yMax)
    {
        m_joyRange = {xMin, xMax, yMin, yMax};
    }
    // The order in which the multi-layer model composes its five layers, bottom first: each of the
    // five stage bits once (else refused). Back to front by default.
    bool SetLayerOrder(const std::array<DWORD, 5>& order);
    const std::array<DWORD, 5>& GetLayerOrder() const { return m_layerOrder; }
    // Polls the attached joystick device on timer 666 every period milliseconds; false when no
    // device is attached or the window does not exist. Stopping releases the device.
    bool StartJoystickPolling(UINT period = KVPF_JOYSTICK_PERIOD);
    void StopJoystickPolling();
    bool IsJoystickPolling() const { return m_polling; }
    // Takes joystick 1's messages from the window system (false when no joystick is attached or
    // another window holds it), or gives them up.
    bool CaptureJoystick(bool on);
    // The pixel the joystick points at (where its cross is drawn and a joystick move goes).
    POINT JoystickPixel() const;
    // Pictures by number (1-based) with their hotspots; not owned.
    void SetPictures(const std::vector<CKV_DIB*>& pictures, const std::vector<POINT>& hotspots);

    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    const PointFieldPoint& GetPoint(int i) const { return m_points[static_cast<std::size_t>(i)]; }
    int GetPicked() const { return m_picked; }
    DWORD GetFlags() const { return m_flags; }

    POINT ValueToPixel(double x, double y) const;
    void PixelToValue(int px, int py, double* x, double* y) const;
    // The nearest pickable point to the pixel (-1 when none is within reach); stores it as picked
    // and, unless a joystick is active, puts the cursor on it and the pixel into *at.
    int Pick(POINT* at);
    void SetPoint(int index, double x, double y);

    // Draws the field into dc (client coordinates).
    void PaintTo(CDC* dc);

    virtual bool DrawForeground(CDC*) { return false; }
    virtual bool DrawBackgroundHook(CDC*) { return false; }
    virtual bool DrawMiddleHook(CDC*) { return false; }
    virtual bool CanMovePoint(int, const double*) { return true; }
    virtual bool OnSelectionChanged(int) { return true; }
    virtual bool DrawInfoBox(CDC* dc);

    void SetControlValue(float value, unsigned index, unsigned component) override;
    float GetControlValue(unsigned index, unsigned component) override;

    // The info box's rectangle for the last picked point (empty when none is).
    RECT InfoBoxRect() const;

private:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM);
    LRESULT OnRButtonDown(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnWheel(WPARAM, LPARAM);
    LRESULT OnJoyMove(WPARAM, LPARAM);
    LRESULT OnJoyButtonDown(WPARAM, LPARAM);
    LRESULT OnJoyButtonUp(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM, LPARAM);
    void PollJoystick();
    void DrawStage(DWORD stage, CDC* dc);
    void DrawJoystickCross(HDC dc) const;

    CKV_Sender Sender();
    void Release(bool buttonUp, HWND newCapture, POINT at);
    // Moves the picked point toward the pixel when the votes agree; the notifications follow
    // either way.
    void MovePicked(POINT at, bool byJoystick);
    void CursorNotifications(int x, int y, int index);
    void PostCursor(WPARAM index);
    void SendCursor(WPARAM index);
    int PickNearest(POINT p, bool moveCursor, POINT* at);

    int m_userValue = 0;
    DrawFunction m_function = nullptr;
    PointFieldCallback* m_callback = nullptr;
    DWORD m_flags = 0;
    bool m_infoBox = false, m_rightClick = false, m_reverse = false;
    double m_xMin = 0.0, m_xMax = 100.0, m_yMin = 0.0, m_yMax = 100.0;
    int m_yMode = 1; // mapping works only while the output mode is 1
    RECT m_plot{0, 0, 100, 100};
    RECT m_dragRect{0, 0, 100, 100};
    std::vector<PointFieldPoint> m_points;
    int m_picked = -1;
    std::vector<CKV_DIB*> m_pictures;
    std::vector<POINT> m_hotspots;
    int m_radius = 100;
    COLORREF m_infoBackground = 0xFFFFFF, m_infoText = 0xFFFFFF, m_background = 0;
    bool m_joystickActive = false;
    float m_joyX = 0.0f, m_joyY = 0.0f;
    bool m_polling = false;
    std::array<int, 4> m_joyRange{0, 65535, 0, 65535};
    IJoystickDevice* m_device = nullptr;
    int m_lastJoyX = -1, m_lastJoyY = -1; // raw position of the last poll (-1: none yet)
    bool m_lastJoyButton = false;
    std::array<DWORD, 5> m_layerOrder{KVPF_LAYER_BACKGROUND, KVPF_LAYER_MIDDLE, KVPF_LAYER_POINTS, KVPF_LAYER_INFO,
                                      KVPF_LAYER_FOREGROUND};
};
