// ControlID: the one-byte number naming one control of the main window (toolbar buttons, tool
// buttons, bars, tool windows, menu items). Sessions answer per ControlID whether they enable,
// disable, show or hide the control; the session service composes their answers.
#pragma once

#include <cstdint>

namespace LW {

using ControlID = std::uint8_t;

// The numbers the main window uses. Ranges (tool buttons 9..26, menus) are spelled out where the
// rules of the sessions refer to single controls.
namespace Ctl {
constexpr ControlID NewButton = 0;
constexpr ControlID OpenButton = 1;
constexpr ControlID FileBrowserButton = 2;
constexpr ControlID SaveButton = 3;
constexpr ControlID PrintButton = 4;
constexpr ControlID PicBrowserButton = 7;
constexpr ControlID LayerWinButton = 8;
constexpr ControlID FirstToolButton = 9;   // "Mover"
constexpr ControlID LastToolButton = 26;   // "Pipette"
constexpr ControlID PaintColour = 27;
constexpr ControlID WarpButton = 28;
constexpr ControlID ToolsBar = 29;
constexpr ControlID OneClickBar = 30;
constexpr ControlID EffectsBar = 31;
constexpr ControlID ZoomBar = 32;
constexpr ControlID ToolParamBar = 33;
constexpr ControlID BrushWindow = 34;
constexpr ControlID ObjectManagerWindow = 35;
constexpr ControlID EffectParamPanel = 36;
constexpr ControlID EffectBrowserWindow = 37;
constexpr ControlID PicBrowserWindow = 38;
constexpr ControlID StatusBar = 39;
constexpr ControlID TutorPanel = 40;
constexpr ControlID ImageBrowserWindow = 41;
constexpr ControlID FileNewItem = 42;
constexpr ControlID FileOpenItem = 43;
constexpr ControlID SearchImageMI = 44;
constexpr ControlID MRUFilesMI = 45;
constexpr ControlID PicMergeItem = 46;
constexpr ControlID FileCloseItem = 47;
constexpr ControlID FileSaveItem = 48;
constexpr ControlID FileSaveAsItem = 49;
constexpr ControlID JPEGWizardItem = 50;
constexpr ControlID FileCaptureItem = 51;
constexpr ControlID TWAINItem = 52;
constexpr ControlID BatchItem = 53;
constexpr ControlID PrintItem = 54;
constexpr ControlID LayoutPrintItem = 55;
constexpr ControlID PrefsItem = 56;
constexpr ControlID FileExitItem = 57;
constexpr ControlID CutItem = 61;
constexpr ControlID CopyItem = 62;
constexpr ControlID PasteMenu = 63;
constexpr ControlID PicRotFlipItem = 64;
constexpr ControlID CropToMaskItem = 65;
constexpr ControlID PicResizeItem = 66;
constexpr ControlID PageSizeItem = 67;
constexpr ControlID PicWallpaperItem = 68;
constexpr ControlID AutoContrastMI = 69;
constexpr ControlID AutoColorMI = 70;
constexpr ControlID HistogramItem = 71;
constexpr ControlID PicInfoItem = 72;
constexpr ControlID ObjCreateItem = 73;
constexpr ControlID MaskToObjItem = 74;
constexpr ControlID PicToObjItem = 75;
constexpr ControlID DuplObjItem = 76;
constexpr ControlID DelObjItem = 77;
constexpr ControlID ObjOrderItem = 78;
constexpr ControlID MergeObjItem = 79;
constexpr ControlID MergeAllObjItem = 80;
constexpr ControlID ObjRotItem = 81;
constexpr ControlID ObjFlipItem = 82;
constexpr ControlID ObjSkewItem = 83;
constexpr ControlID ObjVignetteItem = 84;
constexpr ControlID ObjShadowItem = 85;
constexpr ControlID SelectAllMI = 86;
constexpr ControlID DelMaskItem = 87;
constexpr ControlID MaskInvertItem = 88;
constexpr ControlID MaskOfObjItem = 89;
constexpr ControlID MaskMaxItem = 90;
constexpr ControlID MaskMinItem = 91;
constexpr ControlID MaskVignetteItem = 92;
constexpr ControlID MaskLoadItem = 93;
constexpr ControlID MaskSaveItem = 94;
constexpr ControlID RepeatEffectItem = 95;
constexpr ControlID EffectItems = 96;
constexpr ControlID PluginMenu = 97;
constexpr ControlID ZoomInItem = 98;
constexpr ControlID ZoomOutItem = 99;
constexpr ControlID AdaptWindowSizeMI = 100;
constexpr ControlID ViewAllItem = 101;
constexpr ControlID Zoom100MI = 102;
constexpr ControlID FullScreenItem = 103;
constexpr ControlID PicWinsMI = 104;
constexpr ControlID ArrangeWindowsMI = 105;
constexpr ControlID BrowserItem = 106;
constexpr ControlID ToolsToolBarMI = 107;
constexpr ControlID ToolParamsMI = 108;
constexpr ControlID StandardToolBarMI = 109;
constexpr ControlID OneClickToolBarMI = 110;
constexpr ControlID EffectsToolBarMI = 111;
constexpr ControlID ZoomToolBarMI = 112;
constexpr ControlID EffectTwMI = 113;
constexpr ControlID ObjectManagerTwMI = 114;
constexpr ControlID BrushTwMI = 115;
constexpr ControlID PicBrowserTwMI = 116;
constexpr ControlID EffectBrowserTwMI = 117;
constexpr ControlID StatusBarMI = 118;
constexpr ControlID OpenTutorMI = 119;   // the Tasks menu's first item
constexpr ControlID TutorTasksMI = 120;  // every further item of the Tasks menu
constexpr ControlID AutoUpdateMI = 121;
constexpr ControlID PicCaptionButtons = 123;
constexpr ControlID MenuShortcuts = 124;
constexpr ControlID UndoRedoButtons = 125;
}  // namespace Ctl

// The kinds a session answers with GetKind.
enum class SessionKind : std::uint8_t {
    Default = 0,
    FullScreen = 2,
    TutorMenu = 3,
    DefaultModal = 4,
    TutorPage = 5,
    Effect = 6,
    Paint = 7,
    TextTool = 8,
    Lasso = 9,
    Crop = 11,
    Tool = 12,
};

// The controls the main window asks the enabled question for, and those it asks the shown
// question for.
bool IsEnableQueried(ControlID id);
bool IsVisibilityQueried(ControlID id);

}  // namespace LW
