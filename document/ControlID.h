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
constexpr ControlID FileCloseItem = 47;
constexpr ControlID FileSaveItem = 48;
constexpr ControlID FileSaveAsItem = 49;
constexpr ControlID JPEGWizardItem = 50;
constexpr ControlID FileExitItem = 57;
constexpr ControlID CutItem = 61;
constexpr ControlID CopyItem = 62;
constexpr ControlID PasteMenu = 63;
constexpr ControlID CropToMaskItem = 65;
constexpr ControlID MaskToObjItem = 74;
constexpr ControlID DuplObjItem = 76;
constexpr ControlID DelObjItem = 77;
constexpr ControlID ObjOrderItem = 78;
constexpr ControlID MergeObjItem = 79;
constexpr ControlID MergeAllObjItem = 80;
constexpr ControlID SelectAllMI = 86;
constexpr ControlID DelMaskItem = 87;
constexpr ControlID MaskOfObjItem = 89;
constexpr ControlID MaskSaveItem = 94;
constexpr ControlID ZoomInItem = 98;
constexpr ControlID FullScreenItem = 103;
constexpr ControlID PicWinsMI = 104;
constexpr ControlID StatusBarMI = 118;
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
