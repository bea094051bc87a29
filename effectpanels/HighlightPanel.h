// The highlight (bevel) effect's panel: the light (direction dial and edit, colour, intensity,
// gloss, incidence), the bevel's properties (width, depth, reflection, smoothing) and its edge
// (profile button with a menu of the seven profiles, picture border), and the named presets of the
// effect's preset file with Save and Delete.
//
// The presets are the file's as it is now: the list is read again whenever a window takes the
// panel in, and every save or delete re-reads the file before it writes, so the panels of several
// highlight effects (the layer's and the preview window's copy) never lose each other's presets.
//
// The layout and the parameter each control writes are the panel's rows
// (FxHighlightPanelRows()); the profile button with its menu, the preset list and its buttons are
// made here at their rows' places, and the colour button's swatch is painted here.
#pragma once

#include <memory>

#include "effects/BevelPresets.h"
#include "effects/FxHighlight.h"
#include "effectpanels/PanelBuilder.h"
#include "kit/TEditDlg.h"

class TBitBtn;
class TCheckBox;
class TComboBox;
class TDirectionControl;
class TImageList;
class TIntEdit;
class TLabel;
class TMenuItem;
class TPageControl;
class TPopupMenu;
class TTabSheet;
class TTrackBar;

// The name dialog of a new highlight preset: "Naamloos" to start with, at most 63 characters.
class TPSaveDialog : public TEditDlg {
public:
    static constexpr int kNameBytes = 63;
    explicit TPSaveDialog(TComponent* owner);
    AnsiString ClassName() const override { return "TPSaveDialog"; }
};

class TFxHighlightDlg : public TablePanel {
public:
    static constexpr int kProfileCount = 7;

    explicit TFxHighlightDlg(FxHighlight& effect);
    ~TFxHighlightDlg() override;

    TPageControl* PageControl = nullptr;
    TTabSheet* LightSheet = nullptr;
    TTabSheet* PropertiesSheet = nullptr;
    TTabSheet* EdgeSheet = nullptr;

    TDirectionControl* Direction = nullptr;
    TIntEdit* DirEdit = nullptr;
    TBitBtn* ColorButton = nullptr;
    TTrackBar* EnvBar = nullptr;
    TIntEdit* EnvEdit = nullptr;
    TTrackBar* GlanzBar = nullptr;
    TIntEdit* GlanzEdit = nullptr;
    TTrackBar* InclBar = nullptr;
    TIntEdit* InclEdit = nullptr;

    TTrackBar* BevelWBar = nullptr;
    TIntEdit* BevelWEdit = nullptr;
    TTrackBar* DepthBar = nullptr;
    TIntEdit* DepthEdit = nullptr;
    TTrackBar* MetalBar = nullptr;
    TIntEdit* MetalEdit = nullptr;
    TTrackBar* SmoothBar = nullptr;
    TIntEdit* SmoothEdit = nullptr;

    TBitBtn* BevelBtn = nullptr;
    TImageList* ImageList = nullptr;
    TPopupMenu* ProfileMenu = nullptr;
    TMenuItem* Items[kProfileCount] = {};
    TCheckBox* EdgeBox = nullptr;
    TLabel* NoteLabel = nullptr;

    TLabel* PresetLabel = nullptr;
    TComboBox* PresetList = nullptr;
    TBitBtn* SaveButton = nullptr;
    TBitBtn* DelButton = nullptr;

    void BevelBtnClick();
    void ItemClick(TObject* sender);
    void PresetListChange();
    void SaveButtonClick();
    void DelButtonClick();

    // The list box shows the presets' names; entry n is chosen when it exists (-1: none), and
    // Delete is enabled only for a chosen preset that may be deleted.
    void FillPresetList(int n);
    const BevelPresetList& Presets() const { return m_presets; }

protected:
    void AfterLoad() override;
    void AfterStore(const PanelRow& row) override;

private:
    void ShowColour();
    void ShowProfile(int profile);
    // A window took the panel in: the presets as the file holds them now.
    void PanelShown();

    FxHighlight& m_fx;
    BevelPresetList m_presets;
};

// Installs the highlight effect's panel maker; the removal clears it again.
void RegisterHighlightPanel();
void UnregisterHighlightPanel();
