// Text formats: how one text is drawn into a rectangle (font, colour, insets, DrawText flags), and
// sets of texts under integer keys with one format per control state (0 default, 1 highlighted,
// 2 pressed, 3 disabled), drawn together into one rectangle. Owners reach them through the
// interfaces and copy them with Clone.
#pragma once

#include "platform/mfc/CDC.h"
#include "platform/mfc/CString.h"

#include <array>
#include <map>
#include <memory>

class IKVTextFormat {
public:
    virtual ~IKVTextFormat() = default;
    virtual int Draw(CDC* dc, CString text, RECT* rect) = 0;
    virtual IKVTextFormat* Clone() const = 0;
};

class CKVTextFormat : public IKVTextFormat {
public:
    // An all-zero font description, black, no insets, centred on one line with an end ellipsis.
    CKVTextFormat();
    CKVTextFormat(const CKVTextFormat&) = delete;
    CKVTextFormat& operator=(const CKVTextFormat&) = delete;
    ~CKVTextFormat() override;

    // Copies the description; a font object made by an earlier Draw stays in use.
    void SetFont(const LOGFONT& font);
    const LOGFONT& GetFont() const { return m_logFont; }
    void SetColor(COLORREF color) { m_color = color; }
    COLORREF GetColor() const { return m_color; }
    void SetOffset(const RECT& offset) { m_offset = offset; }
    const RECT& GetOffset() const { return m_offset; }
    void SetFormat(UINT format) { m_format = format; }
    UINT GetFormat() const { return m_format; }
    bool HasFontObject() const { return m_font != nullptr; }

    // Shrinks the rectangle in place by the insets and draws the text transparently with the
    // format's font, colour and flags; the DC's font, colour and background mode are restored.
    // DrawText's result, 0 for a null DC or rectangle.
    int Draw(CDC* dc, CString text, RECT* rect) override;
    IKVTextFormat* Clone() const override;

private:
    void MakeFont();

    LOGFONT m_logFont;
    COLORREF m_color = 0;
    RECT m_offset = {0, 0, 0, 0};
    UINT m_format;
    std::unique_ptr<CFont> m_font;
};

class IKVMultipleTextFormat {
public:
    virtual ~IKVMultipleTextFormat() = default;
    virtual bool SetFormat(int key, int state, IKVTextFormat* format) = 0;
    virtual bool SetText(int key, const char* text) = 0;
    virtual bool Draw(CDC* dc, const RECT* rect, int state) = 0;
    virtual IKVMultipleTextFormat* Clone() const = 0;
};

class CKVMultipleTextFormat : public IKVMultipleTextFormat {
public:
    static constexpr int kStates = 4;

    CKVMultipleTextFormat() = default;
    CKVMultipleTextFormat(const CKVMultipleTextFormat&) = delete;
    CKVMultipleTextFormat& operator=(const CKVMultipleTextFormat&) = delete;
    ~CKVMultipleTextFormat() override = default;

    // Takes the format; a format already in the key's slot is destroyed. False (and the format
    // destroyed) for a state outside 0..3; false for a null format.
    bool SetFormat(int key, int state, IKVTextFormat* format) override;
    bool SetText(int key, const char* text) override;
    // Every key in ascending order with its state's format, or its default format when that slot
    // is empty; keys without either are skipped.
    bool Draw(CDC* dc, const RECT* rect, int state) override;
    IKVMultipleTextFormat* Clone() const override;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // The format of a key's slot, or null.
    const IKVTextFormat* GetFormat(int key, int state) const;
    const char* GetText(int key) const;

private:
    struct Entry {
        CString text;
        std::array<std::unique_ptr<IKVTextFormat>, kStates> formats;
    };
    std::map<int, Entry> m_entries;
};

class IKVMultipleTextFormatControl {
public:
    virtual ~IKVMultipleTextFormatControl() = default;
    virtual bool SetText(int key, const char* text) = 0;
};

class CKVMultipleTextFormatControl : public IKVMultipleTextFormatControl {
public:
    CKVMultipleTextFormatControl() = default;
    CKVMultipleTextFormatControl(const CKVMultipleTextFormatControl&) = delete;
    CKVMultipleTextFormatControl& operator=(const CKVMultipleTextFormatControl&) = delete;
    ~CKVMultipleTextFormatControl() override = default;

    // Holds a clone of the set (the caller keeps its own); false for a null set.
    bool SetTextFormats(const IKVMultipleTextFormat* set);
    void ReleaseTextFormats();
    bool SetText(int key, const char* text) override;
    void DrawTexts(CDC* dc, const RECT* rect, int state);
    const IKVMultipleTextFormat* GetTextFormats() const { return m_set.get(); }

private:
    std::unique_ptr<IKVMultipleTextFormat> m_set;
};
