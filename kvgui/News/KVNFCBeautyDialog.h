// The LED dialog: a small skinned dialog placed as a child into a window of the program. It holds
// one skinned button, the LED button, which shows the current news item's caption and blinks in
// its category's colour, opens the news centre below itself when clicked, and asks the dialog's
// listeners for its tool-tip text when the pointer rests on it.
#pragma once

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/Controls/KVListener.h"

class CKV_NFCBeautyDialogListener {
public:
    virtual ~CKV_NFCBeautyDialogListener() = default;
    virtual void OnToolTipNeeded(int32_t* controlId) = 0;
};

class CKV_NFCBeautyDialog : public CKV_BeautyDialog, public CListenerAccu<CKV_NFCBeautyDialogListener> {
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kLedButtonId = 1007;

    using LedListeners = CListenerAccu<CKV_NFCBeautyDialogListener>;

    CKV_NFCBeautyDialog();
    ~CKV_NFCBeautyDialog() override;

    void AddLedListener(CKV_NFCBeautyDialogListener* listener) { LedListeners::AddListener(listener); }
    void RemoveLedListener(CKV_NFCBeautyDialogListener* listener) { LedListeners::RemoveListener(listener); }

    // Binds "IDC_BTN_LED" to the button and loads the dialog INI from the folder.
    bool LoadDesign(const char* iniName, const char* folder);
    BOOL OnInitDialog() override;
    // A tip asked for a tool named by its window: every listener is asked with its control id.
    bool OnToolTipNeedText(UINT id, NMHDR* record, LRESULT* result);
    // The LED button's pointer moves and presses, passed on to the dialog's tips.
    void OnButtonMouseMove(CKV_Sender* sender, POINT point) override;
    void OnButtonPressed(CKV_Sender* sender, UINT flags, POINT point) override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RelayToTips(CKV_Sender* sender, UINT message, POINT point);

    KVGuardWord m_tipGuard;
};
