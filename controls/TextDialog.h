// TTextDialog: the small stay-on-top window of the text tool in which the user sets the drop shadow
// and the 3-D bevel of the tool's text style. The dialog edits the tool's style in place: every
// change is written into it at once and applied to the text being edited, so the user sees it
// live, and the style keeps the last values when the window closes. OK only hides the window.
//
// The shadow colour is kept in the style as 0x00RRGGBB; the colour dialog speaks colour
// references. The bevel profile is chosen from a popup menu of the seven profile pictures.
#pragma once

#include "kit/SkinFormKinds.h"

#include <memory>

class GcButton;
class TBitBtn;
class TCheckBox;
class TDirectionControl;
class TGroupBox;
class TImageList;
class TIntEdit;
class TLabel;
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
class TTrackBar;
class TUpDown;
class TextStyleTool;

namespace LW {
struct TextStyle;
}

class TTextDialog : public DialogSkinForm {
public:
    // The window for the tool (not owned; it outlives the dialog). The profile pictures come from
    // the program folder through the current load service.
    TTextDialog(TComponent* owner, TextStyleTool& tool);
    ~TTextDialog() override;
    AnsiString ClassName() const override { return "TTextDialog"; }

    // Record to controls (no change is applied meanwhile), controls to record followed by the
    // tool's ApplyStyle, and the enable states of the shadow and bevel controls.
    void LoadControls();
    void ApplyControls();
    void UpdateEnabled();

    // The handlers (public: the controls' events and the tests call them).
    void FormShow();
    void SBoxClick();
    void BBoxClick();
    void SClrBtnClick();
    void BevelBtnClick();
    void ItemClick(TObject* sender);
    void SDirectionChange();
    void SDirEditChange();
    void BDirectionChange();
    void BDirEditChange();
    // The five bars: the matching edit takes the bar's position, then the record is applied.
    void BarChange(TTrackBar* bar, TIntEdit* edit);
    // The edits beside the bars: the bar takes the edit's value (the bar applies). Width applies
    // on its own as well.
    void EditChange(TIntEdit* edit, TTrackBar* bar);

    GcButton* GetOkButton() const { return m_ok.get(); }
    TImageList* GetImageList() const { return ImageList; }

    TGroupBox* GroupBox2 = nullptr;
    TCheckBox* SBox = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label9 = nullptr;
    TLabel* Label13 = nullptr;
    TLabel* Label14 = nullptr;
    TLabel* Label15 = nullptr;
    TLabel* Label16 = nullptr;
    TLabel* Label17 = nullptr;
    TBitBtn* SClrBtn = nullptr;
    TUpDown* SDistA = nullptr;
    TUpDown* STransEditA = nullptr;
    TUpDown* SSmoothEditA = nullptr;
    TGroupBox* LightBox = nullptr;
    TCheckBox* BBox = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label10 = nullptr;
    TLabel* Label11 = nullptr;
    TLabel* Label12 = nullptr;
    TLabel* Label18 = nullptr;
    TLabel* Label19 = nullptr;
    TLabel* Label20 = nullptr;
    TLabel* Label21 = nullptr;
    TLabel* Label23 = nullptr;
    TLabel* Label24 = nullptr;
    TSpeedButton* BevelBtn = nullptr;
    TTrackBar* BevelWBar = nullptr;
    TTrackBar* BInclBar = nullptr;
    TTrackBar* BDepthBar = nullptr;
    TTrackBar* BGlanzBar = nullptr;
    TTrackBar* BMetalBar = nullptr;
    TImageList* ImageList = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Items[7] = {};

    TIntEdit* SDirEdit = nullptr;
    TIntEdit* SDistEdit = nullptr;
    TIntEdit* STransEdit = nullptr;
    TIntEdit* SSmoothEdit = nullptr;
    TIntEdit* BDirEdit = nullptr;
    TIntEdit* BGlanzEdit = nullptr;
    TIntEdit* BInclEdit = nullptr;
    TIntEdit* BevelWEdit = nullptr;
    TIntEdit* BDepthEdit = nullptr;
    TIntEdit* BMetalEdit = nullptr;
    TDirectionControl* SDirection = nullptr;
    TDirectionControl* BDirection = nullptr;

private:
    void BuildShadowGroup();
    void BuildBevelGroup();
    void BuildEdits();
    void ShowProfile(int profile);
    void PaintSwatch(int color);
    void OkPressed(GcButton* button);

    TextStyleTool& m_tool;
    LW::TextStyle* m_style;
    bool m_updating = false;
    std::unique_ptr<GcButton> m_ok;
};
