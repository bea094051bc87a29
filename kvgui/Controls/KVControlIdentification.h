// The identification part that every skinned control and skinned dialog carries: a uniform way,
// for code that only knows a window, to redraw the control, read and set a value, copy a short tag
// between controls and notify linked controls.
#pragma once

#include <cstddef>
#include <vector>

class CIKV_ControlIdentification {
public:
    static constexpr std::size_t kTextSize = 260;

    CIKV_ControlIdentification() = default;
    CIKV_ControlIdentification(const CIKV_ControlIdentification&) = delete;
    CIKV_ControlIdentification& operator=(const CIKV_ControlIdentification&) = delete;
    virtual ~CIKV_ControlIdentification() = default;

    virtual void SetControlValue(float value, unsigned index, unsigned component);
    virtual float GetControlValue(unsigned index, unsigned component);
    virtual void OnLinkedControlChanged(CIKV_ControlIdentification* source, int a, int b);
    // Redraws the window this object is combined with (invalidate, erase, update now); 0 when it
    // is combined with none.
    virtual int Redraw(int unused);

    // Copies at most 259 bytes of the text (never cutting a UTF-8 sequence) and answers the
    // stored length plus one; null counts as empty.
    int SetTag(const char* text);
    // Copies the tag with its terminator into a buffer of `size` bytes (at most size - 1 bytes of
    // it, never cutting a UTF-8 sequence); answers the full tag's length plus one.
    int GetTag(char* destination, std::size_t size = kTextSize) const;
    const char* GetTagText() const { return m_tag; }

    // Linked controls are notified in registration order; a control is registered once.
    void AddLinkedControl(CIKV_ControlIdentification* control);
    void RemoveLinkedControl(CIKV_ControlIdentification* control);
    unsigned GetLinkedControlCount() const { return static_cast<unsigned>(m_linked.size()); }
    // Calls OnLinkedControlChanged on every linked control; a call from inside one returns at once.
    void NotifyLinkedControls(CIKV_ControlIdentification* source, int a, int b);

private:
    char m_tag[kTextSize] = {};
    std::vector<CIKV_ControlIdentification*> m_linked;
    bool m_notifying = false;
};
