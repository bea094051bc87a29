// Animated icons: a small picture drawn in a corner of a control from a horizontal strip of equally
// wide frames, advanced by the control window's timer 6238. A control derives from
// CKVAnimatedIconControl, which makes the icon on first use and gives it the control's window for
// the timer and for invalidation.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "platform/mfc/CDC.h"

#include <memory>

class CKV_DIB;
class CKVAnimatedIconControl;

inline constexpr UINT_PTR kIconTimerId = 6238;

class IKVAnimatedIcon {
public:
    virtual ~IKVAnimatedIcon() = default;
    virtual int SetBitmap(CKV_DIB* bitmap, const RECT* part, unsigned frameCount) = 0;
    virtual CKV_DIB* GetBitmap() = 0;
    virtual unsigned GetFrameCount() = 0;
    virtual RECT SetOffset(const RECT& insets) = 0;
    virtual RECT GetOffset() = 0;
    virtual unsigned SetFrame(unsigned frame) = 0;
    virtual unsigned GetFrame() = 0;
    virtual void Draw(CDC* dc) = 0;
    virtual UINT_PTR GetTimerId() = 0;
    virtual int SetAnimation(const IconAnimationSpec* animation) = 0;
    virtual UINT_PTR Start() = 0;
    virtual void Stop(int reset) = 0;
    virtual void NextFrame() = 0;
};

class CKVAnimatedIcon : public IKVAnimatedIcon {
public:
    explicit CKVAnimatedIcon(CKVAnimatedIconControl* control);
    ~CKVAnimatedIcon() override;

    // A copy of the part of the bitmap; 0 (and no strip) for a missing argument or a part outside it.
    int SetBitmap(CKV_DIB* bitmap, const RECT* part, unsigned frameCount) override;
    CKV_DIB* GetBitmap() override { return m_strip.get(); }
    unsigned GetFrameCount() override { return m_frameCount; }
    RECT SetOffset(const RECT& insets) override;
    RECT GetOffset() override { return m_offset; }
    unsigned SetFrame(unsigned frame) override;
    unsigned GetFrame() override { return m_frame; }
    // The current frame at the top left of the icon rectangle, magenta left out; nothing for a
    // frame at or beyond the frame count.
    void Draw(CDC* dc) override;
    UINT_PTR GetTimerId() override { return m_timerId; }
    // Accepted when first <= last and both are below the frame count.
    int SetAnimation(const IconAnimationSpec* animation) override;
    UINT_PTR Start() override;
    void Stop(int reset) override;
    void NextFrame() override;

    const IconAnimationSpec& GetAnimation() const { return m_animation; }

private:
    CKVAnimatedIconControl* m_control;
    std::unique_ptr<CKV_DIB> m_strip;
    RECT m_offset{0, 0, 0, 0};
    unsigned m_frameCount = 0;
    unsigned m_frame = 0;
    unsigned m_cyclesDone = 0;
    IconAnimationSpec m_animation;
    UINT_PTR m_timerId = 0;
};

class IKVAnimatedIconControl {
public:
    virtual ~IKVAnimatedIconControl() = default;
};

class CKVAnimatedIconControl : public IKVAnimatedIconControl {
public:
    CKVAnimatedIconControl() = default;
    CKVAnimatedIconControl(const CKVAnimatedIconControl&) = delete;
    CKVAnimatedIconControl& operator=(const CKVAnimatedIconControl&) = delete;
    ~CKVAnimatedIconControl() override;

    virtual int SetIconBitmap(CKV_DIB* bitmap, const RECT* part, unsigned frameCount);
    virtual CKV_DIB* GetIconBitmap();
    virtual unsigned GetIconFrameCount();
    virtual RECT SetIconOffset(const RECT& insets);
    virtual RECT GetIconOffset();
    virtual unsigned SetIconFrame(unsigned frame);
    virtual unsigned GetIconFrame();
    // The window's client rectangle shrunk by the icon's insets; 0 without window or icon.
    virtual int GetIconRect(RECT* out);
    virtual int InvalidateIcon();
    virtual UINT_PTR SetIconTimer(UINT_PTR id, UINT elapse);
    virtual BOOL KillIconTimer(UINT_PTR id);
    virtual int SetIconAnimation(const IconAnimationSpec* animation);
    virtual UINT_PTR StartIconAnimation();
    virtual void StopIconAnimation(int reset);
    virtual IKVAnimatedIcon* CreateIcon();

    void DrawIcon(CDC* dc);
    // Advances the icon when the timer is its own.
    void OnIconTimer(UINT_PTR id);
    IKVAnimatedIcon* GetIcon() const { return m_icon.get(); }

private:
    IKVAnimatedIcon* Icon();
    HWND Window();

    std::unique_ptr<IKVAnimatedIcon> m_icon;
};
