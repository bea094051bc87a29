// GcComboBox: the kit's drop-down list. The component hosts a VCL combo box, XComboBox, that fills
// it while it is shown; while no panel shows it the host sits on the hidden parking panel
// (KitShellServices.h). Owners place the component, call UnparkHost when it is to be shown and
// ParkHost when the panel that shows it goes away.
//
// Change notification: the user's choice of an item calls the change callback with the component
// at once. In the editable style, text typed into the field calls it once the user is done with
// it: on Enter, or when the focus leaves the box, and only when the text was edited since the last
// notification (each key on its own notifies nothing). SetItemIndex with notify false passes
// nothing on, whatever the host reports meanwhile.
//
// The host's VCL parent destroys it when it is destroyed itself (the component's host control, or
// the parking panel): the component then forgets it and its operations do nothing (or answer
// empty).
#pragma once

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GString.h"
#include "kit/GcComponent.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

class XComboBox : public TComboBox {
public:
    // No VCL owner.
    XComboBox();
    ~XComboBox() override;
    AnsiString ClassName() const override { return "XComboBox"; }

    // Typing in the field of the drop-down style: while set, it takes the place of OnChange for it.
    TNotifyEvent OnEditChange;
    // The user is done with the field: Enter while the list is closed, or the focus leaving the
    // box (not for the box's own field or list).
    TNotifyEvent OnEditEnd;

protected:
    void WndProc(TMessage& message) override;

private:
    // The window is this box, its field or its list.
    bool IsOwnWindow(HWND window);

    // A choice was made in the open list (reported done when the list closes).
    bool m_chosen = false;
};

class GcComboBox : public GcComponent {
public:
    using ChangeCallback = GFunctorBase1_void<GcComboBox*>;

    // The host combo box: drop-down list style, 20 lines in the open list, parked; no items, no
    // selection, no callback.
    explicit GcComboBox(GcContainer* owner);
    // Takes the host out of the layout parent's embedded controls, deletes it, then the callback.
    ~GcComboBox() override;
    // Editable style: the host's text. List style: selects (notifying) the first item equal to the
    // text byte for byte; nothing when none is.
    void SetCaption(const GString& caption) override;
    // The host at (0, 0) with the component's size.
    void Resized() override;
    void EnabledChanged() override;

    // Deletes the callback held so far and keeps the new one (may be null).
    void SetOnChange(ChangeCallback* callback);
    // Replaces the items by the lines of the text (lines end at "\r\n", "\n" or "\r").
    void SetItemsText(const GString& text);
    // The items, each followed by "\r\n".
    GString GetItemsText() const;
    void AddItem(const GString& item);
    // Nothing for an index that names no item.
    void DeleteItem(int index);
    void ClearItems();
    int GetItemCount() const;
    // -1 when nothing is selected.
    int GetItemIndex() const;
    // Selects the item (an index that names none selects nothing). With notify false no change
    // notification passes meanwhile; with notify true a selection that changed calls the change
    // callback (the host reports the user's choices only).
    void SetItemIndex(int index, bool notify);
    // The host's current text (empty when it has none).
    GString GetText() const;
    // True: drop-down with an edit field; false: drop-down list.
    void SetEditable(bool editable);
    void SetSorted(bool sorted);
    void SetAutoComplete(bool autoComplete);
    void SetAutoDropDown(bool autoDropDown);
    void SetDropDownCount(int count);
    void SetItemHeight(int height);
    // The parking panel becomes the host's VCL parent again.
    void ParkHost();
    // The component's own host control becomes the host's VCL parent (when it is not already).
    void UnparkHost();

    // The host combo box (null once its VCL parent destroyed it).
    XComboBox* GetHostComboBox() const;

private:
    void HostChanged();
    void HostEditEnded();

    XComboBox* m_hostComboBox = nullptr;
    std::shared_ptr<const bool> m_hostAlive;
    std::unique_ptr<ChangeCallback> m_onChange;
    bool m_notificationSuppressed = false;
    // The field's text was typed since the last notification.
    bool m_editPending = false;
};
