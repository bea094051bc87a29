// The painterly effect's panel: its 25 parameters on seven sheets (brush, size, direction, colour,
// transparency, paper, presets), previews of the brush and paper bitmaps with buttons that load
// other bitmaps, and the preset list with Save (name dialog) and Delete.
//
// The layout and what each bar, edit, list and radio button stores are the panel's rows
// (FxPennoraPanelRows()); the previews, the load, colour and preset buttons and the preset list
// are made here at their rows' places.
//
// Bitmaps are only ever replaced through the effect (LoadBrush, LoadPaper, LoadListPreset), which
// hands out maps that never change: a preview render that is reading the old map keeps it.
#pragma once

#include <cstdint>

#include "effects/FxPennora.h"
#include "effectpanels/PanelBuilder.h"
#include "kit/TEditDlg.h"

class TBitBtn;
class TComboBox;
class TImage;
class TIntEdit;
class TPageControl;
class TRadioButton;
class TTabSheet;
class TTrackBar;

// The name dialog of a new painterly preset: "Naamloos" to start with, at most 64 characters (the
// name becomes the preset's file name).
class TFxPennoraSaveDlg : public TEditDlg {
public:
    static constexpr int kNameChars = 64;
    explicit TFxPennoraSaveDlg(TComponent* owner);
    AnsiString ClassName() const override { return "TFxPennoraSaveDlg"; }
};

class TFxPennoraDlg : public TablePanel {
public:
    explicit TFxPennoraDlg(FxPennora& effect);
    ~TFxPennoraDlg() override;

    // A track bar with the number edit beside it (no edit for the three colour variations).
    struct BarRow {
        TTrackBar* bar = nullptr;
        TIntEdit* edit = nullptr;
        std::int32_t PennoraParams::*field = nullptr;
    };
    enum Row {
        Density, BrushRelief, PlaceHorz, PlaceVert, SizeMin, SizeMax, SizeVar, OrientMin, OrientMax, OrientVar,
        Hue, Sat, Bright, TranspMin, TranspMax, TranspVar, PaperRelief, RowCount
    };
    BarRow Rows[RowCount];

    TPageControl* PageControl = nullptr;
    TTabSheet* BrushSheet = nullptr;
    TTabSheet* SizeSheet = nullptr;
    TTabSheet* DirectionSheet = nullptr;
    TTabSheet* ColorSheet = nullptr;
    TTabSheet* TranspSheet = nullptr;
    TTabSheet* PaperSheet = nullptr;
    TTabSheet* PresetSheet = nullptr;

    TImage* BrushPreview = nullptr;
    TBitBtn* LoadButton = nullptr;
    TImage* PaperPreview = nullptr;
    TBitBtn* LoadPButton = nullptr;
    // PlaceType, SizeType, OrientType, TranspType.
    TComboBox* PlaceTypeList = nullptr;
    TComboBox* SizeTypeList = nullptr;
    TComboBox* OrientTypeList = nullptr;
    TComboBox* TranspTypeList = nullptr;
    TRadioButton* BrushColor1 = nullptr; // "Van afbeelding": BrushType 0
    TRadioButton* BrushColor2 = nullptr; // "Gekozen verf": BrushType 1
    TBitBtn* BrushColorButton = nullptr;
    TRadioButton* PaperColor1 = nullptr; // "Gekozen verf": BgType 0
    TRadioButton* PaperColor2 = nullptr; // "Van afbeelding": BgType 1
    TBitBtn* PaperColorButton = nullptr;
    TComboBox* PresetList = nullptr;
    TBitBtn* DelButton = nullptr;
    TBitBtn* SaveButton = nullptr;

    void BrushColorButtonClick();
    void PaperColorButtonClick();
    void LoadButtonClick();
    void LoadPButtonClick();
    void FillPresetList();
    void PresetListChange();
    void SaveButtonClick();
    void DelButtonClick();

    // The previews as drawn from the effect's maps.
    void DrawBrushPreview();
    void DrawPaperPreview();

protected:
    void AfterLoad() override;

private:
    // The panel's own controls at their Custom rows.
    TBitBtn* MakeButton(const char* name, const GString& caption);
    TImage* MakePreview(const char* name);
    // A colour button's answer stored in the parameter of its row.
    void PickRowColour(const char* name, TBitBtn* button);
    void ShowColour(TBitBtn* button, std::int32_t colour);
    // The open dialog in a default folder; the name to store (bare inside that folder), or empty
    // when cancelled.
    GString ChooseBitmap(const GString& folderName);

    FxPennora& m_fx;
};

// Installs the painterly effect's panel maker; the removal clears it again.
void RegisterPennoraPanel();
void UnregisterPennoraPanel();
