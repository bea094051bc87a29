#include "effectpanels/PanelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/DirectionControl.h"
#include "controls/ReadIntEdit.h"
#include "effects/InternEffect.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace {

// A flag held for a scope and given back on every way out.
class PanelBuilderFlag {
public:
    explicit PanelBuilderFlag(bool& flag) : m_flag(flag), m_before(flag) { flag = true; }
    ~PanelBuilderFlag() { m_flag = m_before; }
    PanelBuilderFlag(const PanelBuilderFlag&) = delete;
    PanelBuilderFlag& operator=(const PanelBuilderFlag&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

// The lines of a string-table text (CR LF or LF between them).
std::vector<std::string> PanelBuilderLines(int text)
{
    std::vector<std::string> lines;
    const GString all = LoadGStr(text);
    std::string line;
    for (const char c : std::string(all.c_str())) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The caption a row shows: its literal, or its text with the colon it asks for.
AnsiString PanelBuilderText(const PanelRow& row)
{
    if (row.literal)
        return row.literal;
    if (!row.text)
        return "";
    GString text = LoadGStr(row.text);
    if (row.colon)
        text += ":";
    return text.c_str();
}

// A speed button's picture: a page with the corner of its value turned (2 top left, 0 top right,
// 1 bottom right, 3 bottom left).
void DrawPanelCornerGlyph(TBitmap& glyph, int corner)
{
    glyph.SetWidth(16);
    glyph.SetHeight(16);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(0x00FF00FF)); // transparent
    canvas->FillRect(TRect(0, 0, 16, 16));
    canvas->Brush()->SetColor(static_cast<TColor>(0x00FFFFFF));
    canvas->FillRect(TRect(2, 2, 14, 14));
    canvas->Brush()->SetColor(static_cast<TColor>(0x00404040));
    const bool right = corner == 0 || corner == 1;
    const bool bottom = corner == 1 || corner == 3;
    for (int i = 0; i < 6; ++i) {
        const int y = bottom ? 13 - i : 2 + i;
        const int from = right ? 8 + i : 2;
        const int to = right ? 14 : 8 - i;
        canvas->FillRect(TRect(from, y, to, y + 1));
    }
    // The transparent colour is the bottom-left pixel: keep it outside the page.
    canvas->Brush()->SetColor(static_cast<TColor>(0x00FF00FF));
    canvas->FillRect(TRect(0, 15, 1, 16));
}

} // namespace

// ---- TablePanel ---------------------------------------------------------------------------------

TablePanel::TablePanel(InternEffect& effect, std::unique_ptr<PanelParams> params, const PanelSpec& spec)
    : InternEffectPanel(nullptr, effect), m_spec(spec), m_params(std::move(params))
{
    Build();
}

TablePanel::~TablePanel() = default;

void TablePanel::Build()
{
    SetClientWidth(m_spec.clientWidth);
    SetClientHeight(m_spec.clientHeight);
    SetCaption(m_spec.caption ? AnsiString(LoadGStr(m_spec.caption).c_str()) : AnsiString(GetEffect().GetName().c_str()));
    m_controls.assign(m_spec.rows.size(), nullptr);
    m_editPositions.assign(m_spec.rows.size(), 0);
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i)
        MakeRow(i);
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(m_controls[i]);
        if (control && m_spec.rows[i].tabOrder >= 0)
            control->SetTabOrder(m_spec.rows[i].tabOrder);
    }
}

std::size_t TablePanel::RowIndex(const char* name) const
{
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i)
        if (std::strcmp(m_spec.rows[i].name, name) == 0)
            return i;
    return m_spec.rows.size();
}

const PanelRow* TablePanel::FindRow(const char* name) const
{
    const std::size_t i = RowIndex(name);
    return i < m_spec.rows.size() ? &m_spec.rows[i] : nullptr;
}

void TablePanel::AdoptCustom(const char* name, TControl* control)
{
    const std::size_t at = RowIndex(name);
    if (at >= m_spec.rows.size() || m_spec.rows[at].kind != PanelKind::Custom)
        return;
    m_controls[at] = control;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i)
        if (m_spec.rows[i].tabOrder >= 0 && dynamic_cast<TWinControl*>(m_controls[i]))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return m_spec.rows[a].tabOrder < m_spec.rows[b].tabOrder; });
    for (const std::size_t i : order)
        static_cast<TWinControl*>(m_controls[i])->SetTabOrder(m_spec.rows[i].tabOrder);
}

TControl* TablePanel::Control(const char* name) const
{
    return ControlAt(RowIndex(name));
}

void TablePanel::RowRange(std::size_t row, int& min, int& max) const
{
    const PanelRow& r = m_spec.rows[row];
    min = r.min;
    max = r.max;
    if (!r.ownRange && r.HasParam() && m_params->Range(r.param, min, max) && r.kind == PanelKind::IntEdit && r.scale > 1) {
        min /= r.scale;
        max /= r.scale;
    }
    // A float bar's positions are the panel range times its scale.
    double low = 0;
    double high = 0;
    if (r.kind == PanelKind::FloatBar && !r.ownRange && r.HasParam() && m_params->FloatRange(r.param, low, high)) {
        min = static_cast<int>(std::lround(low * r.scale));
        max = static_cast<int>(std::lround(high * r.scale));
    }
}

void TablePanel::MakeRow(std::size_t i)
{
    const PanelRow& row = m_spec.rows[i];
    TWinControl* parent = this;
    if (row.parent) {
        if (auto* box = dynamic_cast<TWinControl*>(Control(row.parent)))
            parent = box;
    }
    int min = 0;
    int max = 0;
    RowRange(i, min, max);
    TControl* made = nullptr;
    switch (row.kind) {
    case PanelKind::Label: {
        auto* label = new TLabel(this);
        label->SetParent(parent);
        if (row.widen) {
            // Sized to the text first, then widened.
            label->SetBounds(row.left, row.top, 8, row.height);
            label->SetCaption(PanelBuilderText(row));
            label->SetWidth(row.width);
            made = label;
            break;
        }
        if (row.width > 0) {
            label->SetAutoSize(false);
            label->SetBounds(row.left, row.top, row.width, row.height);
        } else {
            label->SetBounds(row.left, row.top, 8, row.height);
        }
        if (row.right)
            label->SetAlignment(taRightJustify);
        label->SetCaption(PanelBuilderText(row));
        // A label boxed after its text keeps the box its row gives, AutoSize on.
        if (row.boxAfterText) {
            label->SetAutoSize(true);
            label->SetBounds(row.left, row.top, row.width, row.height);
        }
        made = label;
        break;
    }
    case PanelKind::Bar:
    case PanelKind::VertBar:
    case PanelKind::FloatBar: {
        auto* bar = new TTrackBar(this);
        bar->SetParent(parent);
        if (row.kind == PanelKind::VertBar)
            bar->SetOrientation(trVertical);
        bar->SetBounds(row.left, row.top, row.width, row.height);
        bar->SetRange(min, max);
        if (row.frequency > 0) {
            bar->SetFrequency(row.frequency);
        } else {
            bar->SetTickStyle(tsNone);
        }
        if (row.pageSize > 0)
            bar->SetPageSize(row.pageSize);
        if (row.lineSize > 0)
            bar->SetLineSize(row.lineSize);
        HideTrackBarSelection(bar->Handle());
        bar->OnChange = [this, i](TObject*) { RowChanged(i); };
        made = bar;
        break;
    }
    case PanelKind::IntEdit: {
        auto* edit = new TIntEdit(this);
        edit->SetParent(parent);
        edit->SetBounds(row.left, row.top, row.width, row.height);
        edit->SetMin(min);
        edit->SetMax(max);
        m_editPositions[i] = edit->Position();
        edit->OnChange = [this, i](TObject*) { RowChanged(i); };
        made = edit;
        break;
    }
    case PanelKind::CheckBox: {
        auto* box = new TCheckBox(this);
        box->SetParent(parent);
        box->SetBounds(row.left, row.top, row.width, row.height);
        box->SetCaption(PanelBuilderText(row));
        box->OnClick = [this, i](TObject*) { RowChanged(i); };
        made = box;
        break;
    }
    case PanelKind::ComboList: {
        auto* combo = new TComboBox(this);
        combo->SetParent(parent);
        combo->SetStyle(csDropDownList);
        combo->SetBounds(row.left, row.top, row.width, row.height);
        // One item per line, added one by one.
        for (const std::string& line : PanelBuilderLines(row.text))
            combo->Items()->Add(line.c_str());
        // The open list's length, when the row gives one.
        if (row.dropDown > 0)
            combo->SetDropDownCount(row.dropDown);
        combo->OnChange = [this, i](TObject*) { RowChanged(i); };
        made = combo;
        break;
    }
    case PanelKind::RadioGroup: {
        auto* group = new TRadioGroup(this);
        group->SetParent(parent);
        group->SetBounds(row.left, row.top, row.width, row.height);
        // The frame's caption, when the row gives one.
        if (row.caption)
            group->SetCaption(LoadGStr(row.caption).c_str());
        for (const std::string& line : PanelBuilderLines(row.text))
            group->Items()->Add(line.c_str());
        group->SetItemIndex(0);
        group->OnClick = [this, i](TObject*) { RowChanged(i); };
        made = group;
        break;
    }
    case PanelKind::Radio: {
        auto* radio = new TRadioButton(this);
        radio->SetParent(parent);
        radio->SetBounds(row.left, row.top, row.width, row.height);
        radio->SetCaption(PanelBuilderText(row));
        radio->OnClick = [this, i](TObject*) { RowChanged(i); };
        made = radio;
        break;
    }
    case PanelKind::SpeedButton: {
        auto* button = new TSpeedButton(this);
        button->SetParent(parent);
        button->SetBounds(row.left, row.top, row.width, row.height);
        button->SetGroupIndex(row.group);
        TBitmap glyph;
        DrawPanelCornerGlyph(glyph, row.value);
        button->SetGlyph(glyph);
        button->OnClick = [this, i](TObject*) { RowChanged(i); };
        made = button;
        break;
    }
    case PanelKind::GroupBox: {
        auto* box = new TGroupBox(this);
        box->SetParent(parent);
        box->SetBounds(row.left, row.top, row.width, row.height);
        box->SetCaption(PanelBuilderText(row));
        made = box;
        break;
    }
    case PanelKind::ColorButton: {
        auto* button = new TBitBtn(this);
        button->SetParent(parent);
        button->SetBounds(row.left, row.top, row.width, row.height);
        TBitmap glyph;
        glyph.SetWidth(25);
        glyph.SetHeight(17);
        glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(0x00C0C0C0));
        glyph.Canvas()->FillRect(TRect(0, 0, 25, 17));
        glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(0));
        glyph.Canvas()->FillRect(TRect(2, 1, 23, 16));
        button->SetGlyph(glyph);
        button->OnClick = [this, i](TObject*) { ColorClicked(i); };
        made = button;
        break;
    }
    case PanelKind::Memo: {
        auto* memo = new TMemo(this);
        memo->SetParent(parent);
        memo->SetBorderStyle(bsNoBorder);
        memo->SetReadOnly(true);
        memo->SetTabStop(false);
        memo->SetColor(Color());
        memo->SetBounds(row.left, row.top, row.width, row.height);
        for (const std::string& line : PanelBuilderLines(row.text))
            memo->Lines()->Add(line.c_str());
        made = memo;
        break;
    }
    case PanelKind::Dial: {
        auto* dial = new TDirectionControl(this);
        dial->SetParent(parent);
        dial->SetBounds(row.left, row.top, row.width, row.height);
        dial->OnChange = [this, i](TObject*) { RowChanged(i); };
        made = dial;
        break;
    }
    case PanelKind::FloatEdit: {
        auto* edit = new TFloatEdit(this);
        edit->SetParent(parent);
        edit->SetBounds(row.left, row.top, row.width, row.height);
        double low = min;
        double high = max;
        if (!row.ownRange && row.HasParam())
            m_params->FloatRange(row.param, low, high);
        edit->SetMin(static_cast<float>(low));
        edit->SetMax(static_cast<float>(high));
        edit->OnChange = [this, i](TObject*) { RowChanged(i); };
        made = edit;
        break;
    }
    case PanelKind::TextEdit: {
        auto* edit = new TEdit(this);
        edit->SetParent(parent);
        edit->SetBounds(row.left, row.top, row.width, row.height);
        edit->OnChange = [this, i](TObject*) { RowChanged(i); };
        made = edit;
        break;
    }
    case PanelKind::Pages: {
        auto* pages = new TPageControl(this);
        pages->SetParent(parent);
        pages->SetBounds(row.left, row.top, row.width, row.height);
        // Wrapped tabs, when the row asks for them.
        if (row.multiLine)
            pages->SetMultiLine(true);
        made = pages;
        break;
    }
    case PanelKind::Sheet: {
        auto* sheet = new TTabSheet(this);
        auto* pages = dynamic_cast<TPageControl*>(Control(row.parent));
        if (pages) {
            sheet->SetPageControl(pages);
            if (!pages->ActivePage())
                pages->SetActivePage(sheet);
        }
        sheet->SetCaption(PanelBuilderText(row));
        made = sheet;
        break;
    }
    case PanelKind::Custom:
        // The panel's own code makes it (AdoptCustom).
        break;
    }
    m_controls[i] = made;
}

std::int64_t TablePanel::RowValue(std::size_t i) const
{
    const PanelRow& row = m_spec.rows[i];
    TControl* control = m_controls[i];
    switch (row.kind) {
    case PanelKind::Bar:
    case PanelKind::VertBar:
    case PanelKind::FloatBar:
        return static_cast<TTrackBar*>(control)->Position();
    case PanelKind::IntEdit:
        return static_cast<std::int64_t>(static_cast<TIntEdit*>(control)->Position()) * row.scale;
    case PanelKind::CheckBox:
        return static_cast<TCheckBox*>(control)->Checked() ? 1 : 0;
    case PanelKind::ComboList:
        return static_cast<TComboBox*>(control)->ItemIndex();
    case PanelKind::RadioGroup:
        return static_cast<TRadioGroup*>(control)->ItemIndex();
    case PanelKind::Radio:
    case PanelKind::SpeedButton:
        return row.value;
    case PanelKind::Dial:
        return static_cast<TDirectionControl*>(control)->GetDirection() % 36000;
    default:
        return 0;
    }
}

void TablePanel::ShowRow(std::size_t i, std::int64_t value)
{
    PanelBuilderFlag mirror(m_mirroring);
    SetRow(i, value);
}

void TablePanel::SetRow(std::size_t i, std::int64_t value)
{
    const PanelRow& row = m_spec.rows[i];
    TControl* control = m_controls[i];
    const int shown = static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    switch (row.kind) {
    case PanelKind::Bar:
    case PanelKind::VertBar:
        static_cast<TTrackBar*>(control)->SetPosition(shown);
        break;
    case PanelKind::IntEdit:
        static_cast<TIntEdit*>(control)->SetPosition(shown / row.scale);
        m_editPositions[i] = static_cast<TIntEdit*>(control)->Position();
        break;
    case PanelKind::CheckBox:
        static_cast<TCheckBox*>(control)->SetChecked(value != 0);
        break;
    case PanelKind::ComboList:
        static_cast<TComboBox*>(control)->SetItemIndex(shown);
        break;
    case PanelKind::RadioGroup:
        static_cast<TRadioGroup*>(control)->SetItemIndex(shown);
        break;
    case PanelKind::Radio:
        if (shown == row.value)
            static_cast<TRadioButton*>(control)->SetChecked(true);
        break;
    case PanelKind::SpeedButton:
        if (shown == row.value)
            static_cast<TSpeedButton*>(control)->SetDown(true);
        break;
    case PanelKind::ColorButton:
        PaintSwatch(i);
        break;
    case PanelKind::Dial:
        static_cast<TDirectionControl*>(control)->SetDirection(shown);
        break;
    // The float rows show their parameter as it stands, not the whole number passed.
    case PanelKind::FloatEdit:
        if (row.HasParam())
            static_cast<TFloatEdit*>(control)->SetPosition(static_cast<float>(m_params->GetFloat(row.param)));
        break;
    case PanelKind::FloatBar:
        if (row.HasParam())
            static_cast<TTrackBar*>(control)->SetPosition(
                static_cast<int>(std::trunc(m_params->GetFloat(row.param) * row.scale)));
        break;
    case PanelKind::TextEdit:
        static_cast<TEdit*>(control)->SetText(IntToStr(shown));
        break;
    default:
        break;
    }
}

void TablePanel::PaintSwatch(std::size_t i)
{
    auto* button = dynamic_cast<TBitBtn*>(m_controls[i]);
    if (!button || !m_spec.rows[i].HasParam())
        return;
    const auto colour = static_cast<std::uint32_t>(m_params->Get(m_spec.rows[i].param));
    TBitmap glyph;
    glyph.Assign(*button->Glyph());
    PaintColorSwatch(glyph, colour & 0xFFFFFFu);
    button->SetGlyph(glyph);
}

void TablePanel::LoadControls()
{
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i) {
        const PanelRow& row = m_spec.rows[i];
        // The handlers run (and store nothing while loading): the rows the load leaves follow.
        if (row.HasParam() && row.loaded && m_params->Has(row.param))
            SetRow(i, m_params->Get(row.param));
    }
    AfterLoad();
}

void TablePanel::RowChanged(std::size_t i)
{
    if (m_mirroring || i >= m_spec.rows.size())
        return;
    const PanelRow& row = m_spec.rows[i];
    if (!row.HasParam())
        return;
    int typed = 0; // a TextEdit's value as read
    if (IsLoading()) {
        // Controls the load leaves follow this one's value.
        const std::int64_t value = RowValue(i);
        for (std::size_t j = 0; j < m_spec.rows.size(); ++j)
            if (j != i && !m_spec.rows[j].loaded && row.SameParam(m_spec.rows[j]))
                ShowRow(j, value);
        return;
    }
    if (row.kind == PanelKind::FloatEdit || row.kind == PanelKind::FloatBar) {
        StoreFloatRow(i);
        return;
    }
    switch (row.kind) {
    case PanelKind::IntEdit: {
        // A text that is no number puts the edit back on the number it showed and still raises
        // the change: only a number that differs from the one shown before is an edit.
        const int position = static_cast<TIntEdit*>(m_controls[i])->Position();
        const bool same = position == m_editPositions[i];
        m_editPositions[i] = position;
        if (same || (row.rule == PanelEditRule::Modified && !static_cast<TCustomEdit*>(m_controls[i])->Modified()))
            return;
        break;
    }
    case PanelKind::Radio:
        // Only the button that became checked stores.
        if (!static_cast<TRadioButton*>(m_controls[i])->Checked())
            return;
        break;
    case PanelKind::SpeedButton:
        if (!static_cast<TSpeedButton*>(m_controls[i])->Down())
            return;
        break;
    case PanelKind::ComboList:
    case PanelKind::RadioGroup:
        if (RowValue(i) < 0)
            return;
        break;
    case PanelKind::TextEdit: {
        // The repair written back into the edit raises its change again: that one stores nothing.
        bool modified = false;
        {
            PanelBuilderFlag reading(m_mirroring);
            int min = 0;
            int max = 0;
            RowRange(i, min, max);
            modified = ReadIntEdit(static_cast<TEdit*>(m_controls[i]), typed, min, max, row.value);
        }
        if (!modified)
            return;
        break;
    }
    default:
        break;
    }
    m_params->Set(row.param, row.kind == PanelKind::TextEdit ? typed : RowValue(i));
    const std::int64_t stored = m_params->Get(row.param);
    for (std::size_t j = 0; j < m_spec.rows.size(); ++j)
        if (j != i && row.SameParam(m_spec.rows[j]))
            ShowRow(j, stored);
    AfterStore(row);
    NotifyChanged();
}

void TablePanel::StoreFloatRow(std::size_t i)
{
    const PanelRow& row = m_spec.rows[i];
    // A float edit stores the number it shows after every change of its text; a bar its position
    // divided by its scale.
    if (row.kind == PanelKind::FloatEdit)
        m_params->SetFloat(row.param, static_cast<TFloatEdit*>(m_controls[i])->Position());
    else
        m_params->SetFloat(row.param, static_cast<TTrackBar*>(m_controls[i])->Position() * (1.0 / std::max(row.scale, 1)));
    for (std::size_t j = 0; j < m_spec.rows.size(); ++j)
        if (j != i && row.SameParam(m_spec.rows[j]))
            ShowRow(j, m_params->Get(row.param));
    AfterStore(row);
    NotifyChanged();
}

void TablePanel::ColorClicked(std::size_t i)
{
    if (IsLoading() || i >= m_spec.rows.size())
        return;
    const PanelRow& row = m_spec.rows[i];
    if (!row.HasParam())
        return;
    const auto current = static_cast<std::uint32_t>(m_params->Get(row.param));
    std::uint32_t chosen = 0;
    if (!PickColor(current & 0xFFFFFFu, chosen))
        return;
    // The alpha byte the row asks for goes with the chosen colour.
    const std::uint32_t stored = (chosen & 0xFFFFFFu) | (static_cast<std::uint32_t>(row.value & 0xFF) << 24);
    m_params->Set(row.param, stored);
    if (row.reloadAll)
        UpdateControls();
    else
        PaintSwatch(i);
    AfterStore(row);
    NotifyChanged();
}
