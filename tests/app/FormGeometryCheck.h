// The geometry of a shown form, checked control by control: every visible control lies inside the
// visible part of its parent and under no sibling; no window of the form drawn above it in the
// window order (a docked bar, a button row, a control of another parent) and no window the form owns
// covers it, and no ancestor that does not scroll cuts it; a label's text keeps a few pixels from
// the control beside it; every caption, label, field value at its widest plausible value
// (four-digit sizes, 255, 100 %) and list item fits its control; the form itself lies inside the
// screen's work area. Each failure is one line naming the control by its path of names (class
// names where a control has none), so a sweep over many forms reports them all.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit/GcButton.h"
#include "kit/GcCheckBox.h"
#include "kit/GcEdit.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

namespace {

// A screen DC with the control's font selected, as the controls measure their own texts.
class FormGeometryMeasure {
public:
    explicit FormGeometryMeasure(TControl& control) : m_dc(GetDC(nullptr))
    {
        m_old = SelectObject(m_dc, control.Font()->Handle());
    }
    ~FormGeometryMeasure()
    {
        SelectObject(m_dc, m_old);
        ReleaseDC(nullptr, m_dc);
    }
    FormGeometryMeasure(const FormGeometryMeasure&) = delete;
    FormGeometryMeasure& operator=(const FormGeometryMeasure&) = delete;
    // The rectangle DrawText takes for the text with the flags, broken within `width` when the
    // flags ask for it.
    RECT Calc(const std::string& text, UINT flags, int width = 0)
    {
        RECT rect{0, 0, width, 0};
        DrawTextA(m_dc, text.c_str(), static_cast<int>(text.size()), &rect, flags | DT_CALCRECT | DT_NOPREFIX);
        return rect;
    }

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// The width of the text's widest line in the control's font.
int FormGeometryTextWidth(TControl& control, const AnsiString& text)
{
    FormGeometryMeasure measure(control);
    int widest = 0;
    std::string line;
    const std::string all = std::string(text.c_str()) + "\n";
    for (char c : all) {
        if (c == '\n' || c == '\r') {
            if (!line.empty()) {
                const RECT r = measure.Calc(line, DT_SINGLELINE);
                widest = std::max(widest, static_cast<int>(r.right - r.left));
            }
            line.clear();
        } else {
            line += c;
        }
    }
    return widest;
}

// The height the text takes broken at blanks within the width, in the control's font.
int FormGeometryWrappedHeight(TControl& control, const AnsiString& text, int width)
{
    FormGeometryMeasure measure(control);
    const RECT r = measure.Calc(text.c_str(), DT_WORDBREAK, width);
    return r.bottom - r.top;
}

// A caption without its accelerator marks ("&&" stays one "&").
AnsiString FormGeometryShownText(const AnsiString& caption)
{
    std::string shown;
    const std::string text(caption.c_str());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return AnsiString(shown.c_str());
}

std::string FormGeometryName(TControl& control)
{
    if (!control.Name().IsEmpty())
        return control.Name().c_str();
    std::string name = control.ClassName().c_str();
    if (auto* host = dynamic_cast<XCustomControl*>(&control); host && host->GetComponent()) {
        const GcComponent* component = host->GetComponent();
        if (!component->GetName().IsEmpty())
            return std::string(component->GetName().c_str());
        if (!component->GetCaption().IsEmpty())
            return name + " \"" + component->GetCaption().c_str() + "\"";
    }
    if (!control.Caption().IsEmpty())
        name += " \"" + std::string(control.Caption().c_str()) + "\"";
    return name;
}

// The widest text a number field may show: its range's ends, sizes at most four digits wide.
std::vector<AnsiString> FormGeometryWidestNumbers(double min, double max, bool whole)
{
    std::vector<AnsiString> texts;
    for (double v : {std::max(min, -999.0), std::min(max, 9999.0)}) {
        char text[32];
        if (whole || v == std::floor(v))
            std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
        else
            std::snprintf(text, sizeof text, "%.2f", v);
        texts.emplace_back(text);
    }
    return texts;
}

class FormGeometryCheck {
public:
    // Checks the form (shown) and everything in it; the failures are appended to `out`, each on a
    // line of its own, headed by `formName`.
    void CheckForm(TForm& form, const std::string& formName)
    {
        m_form = formName;
        texts.emplace_back(formName, std::string(form.Caption().c_str()));
        RECT area{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        if (form.Left() < area.left || form.Top() < area.top || form.Left() + form.Width() > area.right ||
            form.Top() + form.Height() > area.bottom)
            Fail(formName, "the window (" + Rect(form.Left(), form.Top(), form.Width(), form.Height()) +
                               ") runs past the work area " + Rect(area.left, area.top, area.right - area.left,
                                                                   area.bottom - area.top));
        CheckChildren(form, formName);
        CheckCovering(form, form, formName);
    }

    // Checks what lies inside one part of a form (a docked panel, say) as CheckForm does; what
    // covers it may be anything of its form.
    void CheckPart(TWinControl& part, const std::string& partName)
    {
        CheckChildren(part, partName);
        TWinControl* top = &part;
        while (top->Parent())
            top = top->Parent();
        CheckCovering(*top, part, partName);
    }

    // The least room in pixels between a label's text and the control beside it in its row.
    static constexpr int kLabelGap = 2;

    // Controls whose path (form name, then control names joined by "/") ends in one of these are
    // passed over with their contents; each comes with its reason in the test.
    std::function<bool(const std::string& path)> excused;

    std::vector<std::string> failures;
    // Every text the checked controls show (captions, list items), each with its control's path,
    // for the language check.
    std::vector<std::pair<std::string, std::string>> texts;

private:
    static std::string Rect(int left, int top, int width, int height)
    {
        return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
               std::to_string(height);
    }
    void Fail(const std::string& path, const std::string& what) { failures.push_back(path + ": " + what); }

    static bool Shown(TControl& control) { return control.Visible(); }

    // Where a control draws: a one-line label only as far as its text reaches (from its left, or
    // ending at its right edge, or about its centre), a check box or radio button to the end of
    // its caption; every other control its whole rectangle.
    static TRect Drawn(TControl& control)
    {
        TRect r(control.Left(), control.Top(), control.Left() + control.Width(), control.Top() + control.Height());
        if (auto* label = dynamic_cast<TLabel*>(&control); label && !label->WordWrap()) {
            const int text = std::min(FormGeometryTextWidth(control, FormGeometryShownText(label->Caption())), r.right - r.left);
            if (label->Alignment() == taRightJustify)
                r.left = r.right - text;
            else if (label->Alignment() == taCenter)
                r.left += (r.right - r.left - text) / 2;
            r.right = r.left + text;
        } else if (auto* wrapped = dynamic_cast<TLabel*>(&control)) {
            // A label of several lines down to its last line.
            r.bottom = std::min<int>(r.bottom, r.top + FormGeometryWrappedHeight(control, FormGeometryShownText(wrapped->Caption()),
                                                                              control.Width()));
        } else if (auto* box = dynamic_cast<TCheckBox*>(&control); box && !box->WordWrap()) {
            r.right = std::min<int>(r.right, r.left + TCheckBox::CaptionLeft +
                                                 FormGeometryTextWidth(control, FormGeometryShownText(box->Caption())) + 2);
        } else if (auto* radio = dynamic_cast<TRadioButton*>(&control)) {
            r.right = std::min<int>(r.right, r.left + TCheckBox::CaptionLeft +
                                                 FormGeometryTextWidth(control, FormGeometryShownText(radio->Caption())) + 2);
        }
        return r;
    }

    // A control drawn as a frame or a line under others: group boxes, panels, bevels, shapes and
    // tab sheets hold what lies wholly inside them.
    static bool Holds(TControl& outer, TControl& inner)
    {
        const bool frame = dynamic_cast<TCustomGroupBox*>(&outer) || dynamic_cast<TBevel*>(&outer) ||
                           dynamic_cast<TShape*>(&outer) || dynamic_cast<TCustomPanel*>(&outer) ||
                           dynamic_cast<TImage*>(&outer);
        return frame && inner.Left() >= outer.Left() && inner.Top() >= outer.Top() &&
               inner.Left() + inner.Width() <= outer.Left() + outer.Width() &&
               inner.Top() + inner.Height() <= outer.Top() + outer.Height();
    }

    // One control of a top-level window as the window system draws it: its place in the window
    // order (the index among its parent's child windows at each level from the top-level window
    // down, 0 the topmost; a control without a window of its own draws on its parent under every
    // child window), where it draws on the screen and what of that its ancestors' client areas show.
    struct Drawing {
        TControl* control = nullptr;
        std::vector<int> order;
        TRect rect;
        TRect visible;
        std::string path;
    };

    static TRect ScreenRect(HWND window, bool client)
    {
        RECT r{};
        if (client) {
            GetClientRect(window, &r);
            POINT origin{0, 0};
            ClientToScreen(window, &origin);
            return TRect(origin.x, origin.y, origin.x + r.right, origin.y + r.bottom);
        }
        GetWindowRect(window, &r);
        return TRect(r.left, r.top, r.right, r.bottom);
    }
    static TRect Intersect(const TRect& a, const TRect& b)
    {
        return TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom));
    }
    static bool Empty(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }
    static std::string Rect(const TRect& r) { return Rect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

    // Whether the window shows what lies past its client area by scrolling to it.
    static bool Scrolls(TWinControl& control)
    {
        return dynamic_cast<TScrollBox*>(&control) != nullptr;
    }

    // The shown controls of the window `parent` (drawn at `order`, its client area on the screen
    // clipped to what its ancestors show: `shows`), appended to `out`.
    void CollectDrawings(TWinControl& parent, const std::vector<int>& order, const TRect& shows,
                         const std::string& path, std::vector<Drawing>& out)
    {
        int index = 0;
        for (HWND child = GetWindow(parent.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++index) {
            TWinControl* control = TWinControl::FindControl(child);
            if (!control || control->Parent() != &parent || !IsWindowVisible(child))
                continue;
            Drawing d;
            d.control = control;
            d.order = order;
            d.order.push_back(index);
            d.rect = ScreenRect(child, false);
            d.visible = Intersect(d.rect, shows);
            d.path = path + "/" + FormGeometryName(*control);
            if (excused && excused(d.path))
                continue;
            out.push_back(d);
            CollectDrawings(*control, d.order, Scrolls(*control) ? Intersect(ScreenRect(child, true), shows)
                                                                 : Intersect(ScreenRect(child, true), d.visible),
                            d.path, out);
        }
        const TRect client = ScreenRect(parent.Handle(), true);
        for (int i = 0; i < parent.ControlCount(); ++i) {
            TControl* control = parent.Controls(i);
            if (dynamic_cast<TWinControl*>(control) || !Shown(*control))
                continue;
            Drawing d;
            d.control = control;
            d.order = order;
            d.order.push_back(1 << 20);
            const TRect drawn = Drawn(*control);
            d.rect = TRect(client.left + drawn.left, client.top + drawn.top, client.left + drawn.right,
                           client.top + drawn.bottom);
            d.visible = Intersect(d.rect, shows);
            d.path = path + "/" + FormGeometryName(*control);
            if (!(excused && excused(d.path)))
                out.push_back(d);
        }
    }

    // Every control of `top` inside `part` (the whole form when they are one) is checked against
    // every window drawn above it that is not its ancestor, its child or its sibling (siblings
    // are compared in CheckChildren), and against the windows `top` owns that stand above it.
    void CheckCovering(TWinControl& top, TWinControl& part, const std::string& partName)
    {
        if (!top.HandleAllocated() || !IsWindowVisible(top.Handle()))
            return;
        std::vector<Drawing> all;
        const TRect topClient = ScreenRect(top.Handle(), true);
        CollectDrawings(top, {}, topClient, partName, all);
        std::vector<int> partOrder;
        for (const Drawing& d : all)
            if (d.control == &part)
                partOrder = d.order;
        const auto inside = [&](const Drawing& d) {
            return &part == &top || (!partOrder.empty() && d.order.size() > partOrder.size() &&
                                     std::equal(partOrder.begin(), partOrder.end(), d.order.begin()));
        };
        // The windows the form owns in front of it (floating panes, tool windows).
        std::vector<std::pair<TRect, std::string>> owned;
        for (HWND w = GetWindow(top.Handle(), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
            if (!IsWindowVisible(w) || GetWindow(w, GW_OWNER) != top.Handle())
                continue;
            TWinControl* control = TWinControl::FindControl(w);
            owned.emplace_back(ScreenRect(w, false), control ? FormGeometryName(*control) : std::string("a window"));
        }
        for (const Drawing& lower : all) {
            if (!inside(lower) || Empty(lower.visible))
                continue;
            // What its ancestors cut off: a window that does not scroll shows all it holds.
            if (lower.visible.left != lower.rect.left || lower.visible.top != lower.rect.top ||
                lower.visible.right != lower.rect.right || lower.visible.bottom != lower.rect.bottom) {
                bool scrolled = false;
                for (TWinControl* p = lower.control->Parent(); p && !scrolled; p = p->Parent())
                    scrolled = Scrolls(*p);
                if (!scrolled && !dynamic_cast<TBevel*>(lower.control))
                    Fail(lower.path, "shows only " + Rect(lower.visible) + " of " + Rect(lower.rect) +
                                         ": its parents cut it");
            }
            for (const Drawing& upper : all) {
                const std::size_t common = std::min(upper.order.size(), lower.order.size());
                std::size_t level = 0;
                while (level < common && upper.order[level] == lower.order[level])
                    ++level;
                // Ancestors, children and siblings are not compared here.
                if (level == common || (level + 1 == upper.order.size() && level + 1 == lower.order.size()))
                    continue;
                if (upper.order[level] >= lower.order[level])
                    continue;
                if (dynamic_cast<TBevel*>(upper.control))
                    continue;
                const TRect both = Intersect(upper.visible, lower.visible);
                if (Empty(both))
                    continue;
                Fail(lower.path, "lies under " + upper.path + " (" + Rect(lower.visible) + " and " +
                                     Rect(upper.visible) + ")");
                break;
            }
            for (const auto& [rect, name] : owned) {
                if (!Empty(Intersect(rect, lower.visible))) {
                    Fail(lower.path, "lies under the window " + name + " (" + Rect(rect) + ")");
                    break;
                }
            }
        }
    }

    // A one-line label's text at least kLabelGap pixels from the controls beside it in its row.
    void CheckGaps(const std::vector<TControl*>& shown, const std::string& path)
    {
        for (TControl* control : shown) {
            auto* label = dynamic_cast<TLabel*>(control);
            if (!label || label->WordWrap() || FormGeometryShownText(label->Caption()).IsEmpty())
                continue;
            const TRect text = Drawn(*label);
            for (TControl* other : shown) {
                if (other == control || dynamic_cast<TBevel*>(other) || Holds(*other, *control))
                    continue;
                const TRect r = Drawn(*other);
                if (std::min(r.bottom, text.bottom) <= std::max(r.top, text.top))
                    continue;
                const int gap = std::max(r.left - text.right, text.left - r.right);
                if (gap < 0 || gap >= kLabelGap)
                    continue;
                const std::string where = path + "/" + FormGeometryName(*control);
                if (excused && (excused(where) || excused(path + "/" + FormGeometryName(*other))))
                    continue;
                Fail(where, "its text ends " + std::to_string(gap) + " pixels from " + FormGeometryName(*other) +
                                " (" + Rect(text) + " and " + Rect(r) + ")");
            }
        }
    }

    void CheckChildren(TWinControl& parent, const std::string& path)
    {
        // Tab sheets: every page is shown in turn, so the hidden ones are checked too.
        if (auto* pages = dynamic_cast<TPageControl*>(&parent)) {
            TTabSheet* active = pages->ActivePage();
            for (int i = 0; i < pages->PageCount(); ++i) {
                TTabSheet* sheet = pages->Pages(i);
                pages->SetActivePage(sheet);
                CheckOne(*sheet, parent, path);
            }
            pages->SetActivePage(active);
            return;
        }
        std::vector<TControl*> shown;
        for (int i = 0; i < parent.ControlCount(); ++i) {
            TControl* control = parent.Controls(i);
            if (Shown(*control))
                shown.push_back(control);
        }
        for (TControl* control : shown)
            CheckOne(*control, parent, path);
        CheckGaps(shown, path);
        // No two siblings overlap, but where one is a frame holding the other.
        if (dynamic_cast<TScrollBox*>(&parent))
            return;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                TControl& a = *shown[i];
                TControl& b = *shown[j];
                const TRect ra = Drawn(a);
                const TRect rb = Drawn(b);
                const int w = std::min(ra.right, rb.right) - std::max(ra.left, rb.left);
                const int h = std::min(ra.bottom, rb.bottom) - std::max(ra.top, rb.top);
                if (w <= 0 || h <= 0 || Holds(a, b) || Holds(b, a) || dynamic_cast<TBevel*>(&a) ||
                    dynamic_cast<TBevel*>(&b))
                    continue;
                const std::string pa = path + "/" + FormGeometryName(a);
                const std::string pb = path + "/" + FormGeometryName(b);
                if (excused && (excused(pa) || excused(pb)))
                    continue;
                Fail(pa, "overlaps " + FormGeometryName(b) + " (" +
                             Rect(ra.left, ra.top, ra.right - ra.left, ra.bottom - ra.top) + " and " +
                             Rect(rb.left, rb.top, rb.right - rb.left, rb.bottom - rb.top) + ")");
            }
        }
    }

    void CheckOne(TControl& control, TWinControl& parent, const std::string& parentPath)
    {
        const std::string path = parentPath + "/" + FormGeometryName(control);
        if (excused && excused(path))
            return;
        // Inside the visible part of the parent (a scroll box scrolls to what lies past its edge).
        const bool scrolls = dynamic_cast<TScrollBox*>(&parent) != nullptr;
        if (!scrolls && !dynamic_cast<TBevel*>(&control) &&
            (control.Left() < 0 || control.Top() < 0 || control.Left() + control.Width() > parent.ClientWidth() ||
             control.Top() + control.Height() > parent.ClientHeight()))
            Fail(path, "lies at " + Rect(control.Left(), control.Top(), control.Width(), control.Height()) +
                           ", past its parent's " + std::to_string(parent.ClientWidth()) + "x" +
                           std::to_string(parent.ClientHeight()));
        CheckText(control, path);
        if (auto* inner = dynamic_cast<TWinControl*>(&control))
            CheckChildren(*inner, path);
    }

    void TextFits(TControl& control, const std::string& path, const AnsiString& caption, int room,
                  bool wrap = false, int height = 0)
    {
        const AnsiString text = FormGeometryShownText(caption);
        if (text.IsEmpty())
            return;
        if (wrap) {
            const int needed = FormGeometryWrappedHeight(control, text, room);
            if (needed > height)
                Fail(path, "\"" + std::string(text.c_str()) + "\" needs " + std::to_string(needed) + " of " +
                               std::to_string(height) + " pixels in height");
            return;
        }
        const int width = FormGeometryTextWidth(control, text);
        if (width > room)
            Fail(path, "\"" + std::string(text.c_str()) + "\" is " + std::to_string(width) + " wide in " +
                           std::to_string(room));
    }

    void CollectTexts(TControl& control, const std::string& path)
    {
        const auto keep = [&](const AnsiString& text) {
            if (!text.IsEmpty())
                texts.emplace_back(path, std::string(text.c_str()));
        };
        if (!dynamic_cast<TCustomEdit*>(&control))
            keep(control.Caption());
        if (auto* combo = dynamic_cast<TCustomComboBox*>(&control))
            for (int i = 0; i < combo->Items()->Count(); ++i)
                keep(combo->Items()->Strings(i));
        if (auto* list = dynamic_cast<TCustomListBox*>(&control))
            for (int i = 0; i < list->Items()->Count(); ++i)
                keep(list->Items()->Strings(i));
        if (auto* host = dynamic_cast<XCustomControl*>(&control); host && host->GetComponent()) {
            GcComponent* component = host->GetComponent();
            if (auto* label = dynamic_cast<GcLabel*>(component))
                keep(AnsiString(label->GetLabelText().c_str()));
            else if (auto* button = dynamic_cast<GcButton*>(component))
                keep(AnsiString(button->GetButtonCaption().c_str()));
            else
                keep(AnsiString(component->GetCaption().c_str()));
            keep(AnsiString(component->GetHint().c_str()));
        }
    }

    void CheckText(TControl& control, const std::string& path)
    {
        CollectTexts(control, path);
        if (auto* label = dynamic_cast<TLabel*>(&control)) {
            TextFits(control, path, label->Caption(), label->Width(), label->WordWrap(), label->Height());
        } else if (auto* box = dynamic_cast<TCheckBox*>(&control)) {
            TextFits(control, path, box->Caption(), box->Width() - TCheckBox::CaptionLeft, box->WordWrap(),
                     box->Height());
        } else if (auto* radio = dynamic_cast<TRadioButton*>(&control)) {
            TextFits(control, path, radio->Caption(), radio->Width() - TCheckBox::CaptionLeft);
        } else if (auto* button = dynamic_cast<TBitBtn*>(&control)) {
            const int glyph = button->Glyph() && button->Glyph()->Width() > 0 ? button->Glyph()->Width() + 4 : 0;
            TextFits(control, path, button->Caption(), button->Width() - 8 - glyph);
        } else if (auto* speed = dynamic_cast<TSpeedButton*>(&control)) {
            const int glyph = speed->Glyph() && speed->Glyph()->Width() > 0 ? speed->Glyph()->Width() + 4 : 0;
            TextFits(control, path, speed->Caption(), speed->Width() - 4 - glyph);
        } else if (auto* group = dynamic_cast<TCustomGroupBox*>(&control)) {
            TextFits(control, path, group->Caption(), group->Width() - 16);
        } else if (auto* whole = dynamic_cast<TIntEdit*>(&control)) {
            for (const AnsiString& value : FormGeometryWidestNumbers(whole->Min(), whole->Max(), true))
                TextFits(control, path, value, whole->ClientWidth() - 2);
        } else if (auto* real = dynamic_cast<TFloatEdit*>(&control)) {
            for (float v : {real->Min(), real->Max()})
                TextFits(control, path, TFloatEdit::FormatValue(std::clamp(v, -999.0f, 9999.0f)),
                         real->ClientWidth() - 2);
        } else if (auto* edit = dynamic_cast<XEdit*>(&control)) {
            if (auto* number = dynamic_cast<GcNumEdit*>(edit->GetEdit())) {
                for (const AnsiString& value : FormGeometryWidestNumbers(number->GetMin(), number->GetMax(), false))
                    TextFits(control, path, value, edit->ClientWidth() - 2);
            }
        } else if (auto* combo = dynamic_cast<TCustomComboBox*>(&control)) {
            const int room = combo->Width() - GetSystemMetrics(SM_CXVSCROLL) - 6;
            for (int i = 0; i < combo->Items()->Count(); ++i)
                TextFits(control, path, combo->Items()->Strings(i), room);
        } else if (auto* list = dynamic_cast<TCustomListBox*>(&control)) {
            for (int i = 0; i < list->Items()->Count(); ++i)
                TextFits(control, path, list->Items()->Strings(i), list->ClientWidth() - 4);
        } else if (auto* host = dynamic_cast<XCustomControl*>(&control)) {
            GcComponent* component = host->GetComponent();
            if (auto* label = dynamic_cast<GcLabel*>(component); label && label->GetCaptionPicture()) {
                const int width = label->GetCaptionPicture()->Width();
                const int height = label->GetCaptionPicture()->Height();
                if (width > host->Width() || height > host->Height())
                    Fail(path, "the caption \"" + std::string(label->GetLabelText().c_str()) + "\" takes " +
                                   std::to_string(width) + "x" + std::to_string(height) + " of " +
                                   std::to_string(host->Width()) + "x" + std::to_string(host->Height()));
            } else if (auto* gcButton = dynamic_cast<GcButton*>(component)) {
                TextFits(control, path, AnsiString(gcButton->GetButtonCaption().c_str()), host->Width() - 6);
            }
        }
    }

    std::string m_form;
};

} // namespace
