// GcEdit: the kit's one-line text edit. The component draws a skinned frame (the controls skin's
// "NeSolo..." pieces round a white inside) and hosts a VCL edit without a border, XEdit, inside it
// at (5, 5); the text lives in that edit only. XEdit offers every key to the component before the
// edit sees it: a subclass (the number edit) answers true from KeyDown, KeyPress or KeyUp to
// swallow the key. Every change of the edit's text, the program's included, calls TextChanged.
//
// The host edit is a VCL child of the component's host control: when that host dies with its own
// VCL parent, the edit dies with it and the component forgets it (GetHostEdit answers null).
#pragma once

#include "libs/GCL/GString.h"
#include "kit/GcComponent.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

class GcEdit;

class XEdit : public TEdit {
public:
    // No VCL owner, no automatic selection on focus, no automatic sizing, no border; the window
    // procedure replaced by WindowProcHook.
    explicit XEdit(GcEdit* edit);
    ~XEdit() override;
    AnsiString ClassName() const override { return "XEdit"; }

    GcEdit* GetEdit() const { return m_edit; }
    // The component lets go of its edit (it is about to delete it itself).
    void DetachEdit() { m_edit = nullptr; }

private:
    // WM_KEYDOWN, WM_KEYUP and WM_CHAR (its low byte) go to the component first; one it swallows
    // ends with result 0. Everything else goes to the saved window procedure.
    void WindowProcHook(TMessage& message);

    GcEdit* m_edit;
    TWndMethod m_savedWindowProc;
};

class GcEdit : public GcComponent {
public:
    // Creates the host edit inside the component's host and sizes the component 30 x 23.
    explicit GcEdit(GcContainer* owner);
    // Takes the host edit out of the layout parent's embedded controls and deletes it.
    ~GcEdit() override;
    // Sets the host edit's modified flag, then its text (the component's own caption stays).
    void SetCaption(const GString& caption) override;
    void Paint(GCanvas& canvas) override;
    // The host edit at (5, 5), width = component width - 10 (at least 0), height 13.
    void Resized() override;

    // Called after every change of the host edit's text; nothing here.
    virtual void TextChanged();
    // A key of the host edit (virtual-key code, or the typed character); true swallows it. False
    // here: every key reaches the edit.
    virtual bool KeyDown(int key);
    virtual bool KeyPress(char key);
    virtual bool KeyUp(int key);

    // The host edit (null once its VCL parent destroyed it).
    XEdit* GetHostEdit() const;
    // The host edit's text (empty without it).
    GString GetEditText() const;

private:
    XEdit* m_hostEdit = nullptr;
    std::shared_ptr<const bool> m_hostEditAlive;
};
