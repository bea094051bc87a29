// The main menu as one compiled-in table: every item with its level, caption string, "..." suffix,
// shortcut, handler, state at start, hint and tag, in menu order. Building the menu creates the
// items from the table and binds their handlers; the texts are set from the string table.
#include "app/MainForm.h"

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinUser.h"

#include <string_view>

// Keeps the main menu as constant data and turns it into live menu items. BuildMenu walks the rows
// once, hangs each new item under the latest item one level up, and notes every row with its item
// in m_menuItems. SetMenuTexts and FindMenuItem work from that list, so BuildMenu has to run
// first; until SetMenuTexts has run, the items have no texts except the separators' dashes.
// SetMenuTexts also fills in the two mask file dialogs that BuildMenu creates. OpenRecentFile
// stands apart from the table: it opens a file by name and brings its window to the front.
enum class Start : std::uint8_t { Normal, Hidden, Disabled };

// The rows are plain constants that are never changed after start; what changes at run time lives
// in the menu item made from the row. The fields are filled by position in the table, so a new
// field in the middle shifts the values of every row.
struct TMainForm::MenuRow {
    // Becomes the item's component name and is the key FindMenuItem searches by. It must be
    // unique, separators included, because the search stops at the first match.
    const char* name;
    // BuildMenu uses this as an index into an array of three, so only 0 to 2 are possible. A row
    // may be at most one level deeper than the row before it.
    int level;      // 0: a menu of the menu bar; 1: its item; 2: an item of that item's submenu
    // Several rows may share one string: 49175 is the caption of both Pic90LeftItem and
    // Obj90LeftItem. A caption therefore doesn't identify an item; the name does.
    int caption;    // string id; 0 for a separator
    // Kept apart from the string because the same string is used both ways: 49517 gets the dots in
    // PicRotateItem and goes without them in ObjRotFreeItem.
    bool dots;      // "..." follows the string
    // A virtual-key code combined with modifier bits, as in scCtrl | 'N'; scNone means no
    // shortcut. Letters have to be capitals, since the key code of a letter key is its capital's
    // character code: a small 'n' has the value of the decimal key on the number pad.
    TShortCut shortCut;
    // Handler for rows that need no sender. If a row had both kinds of handler, BuildMenu would
    // bind this one and ignore the other; no row sets both.
    void (TMainForm::*click)();
    // Handler for rows that share one method and must be told apart by the item that was clicked.
    // OnAssiMIClick serves nineteen rows, which carry the tags 1 to 19; PicWallpaperCenterClick
    // serves three rows whose tags are all 0, so there the tag doesn't distinguish them.
    void (TMainForm::*clickWithSender)(TObject*);
    // Applied once, when the item is created. SetMenuTexts doesn't touch it, so setting the texts
    // again leaves the item's current visible and enabled state alone.
    Start start;
    // Goes before hintText: when this isn't 0, the fixed text is ignored.
    int hint;              // string id, or 0
    // Shown exactly as written here, without a look-up in the string table, so it stays the same
    // whatever strings are loaded. Only the four window arranging rows use it.
    const char* hintText;  // a fixed hint, or null
    // Copied to the item unchanged, where a handler that receives the sender can read it. 0 is the
    // plain default.
    int tag;
};

namespace {

using MenuTableRow = TMainForm::MenuRow;

// The order of the rows is the order in the menus, and it also decides the nesting: a row belongs
// to the nearest row above it that is one level up. Moving a level 1 row that has level 2 rows
// below it means moving those with it. BuildMenu keeps the addresses of these rows, so the table
// must live as long as the window; as a constant at namespace scope it does. The names
// FileExitItem and HelpAboutItem must remain, because SetMenuTexts looks them up without a check.
const MenuTableRow kMenuRows[] = {
    {"FileMI", 0, 49356, false, scNone, &TMainForm::FileMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"FileNewItem", 1, 49790, false, scCtrl | 'N', &TMainForm::FileNew1Execute, nullptr, Start::Normal, 0, nullptr, 0},
    {"FileOpenItem", 1, 49856, true, scCtrl | 'O', &TMainForm::FileOpen1Execute, nullptr, Start::Normal, 0, nullptr, 0},
    {"SearchImageMI", 1, 49412, true, scNone, &TMainForm::SearchImageItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"MRUFilesMI", 1, 49676, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"N17", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"N16", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"FileCloseItem", 1, 49989, false, scNone, &TMainForm::FileClose1Execute, nullptr, Start::Normal, 0, nullptr, 0},
    {"FileSaveItem", 1, 50032, false, scCtrl | 'S', &TMainForm::FileSaveItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"FileSaveAsItem", 1, 50034, false, scCtrl | 'U', &TMainForm::FileSaveAsItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"JPEGWizardItem", 1, 49522, true, scAlt | 'I', &TMainForm::JPEGWizardItemClick, nullptr, Start::Normal, 50037, nullptr, 0},
    {"N18", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PicMergeItem", 1, 49880, true, scNone, &TMainForm::PicMergeItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N32", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"FileCaptureItem", 1, 50000, true, scNone, &TMainForm::FileCaptureItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N19", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"TWAINItem", 1, 50093, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"SelectSourceItem", 2, 49919, false, scCtrl | scShift | 'Q', &TMainForm::SelectSourceItemClick, nullptr, Start::Normal, 49920, nullptr, 0},
    {"ScanItem", 2, 49440, false, scCtrl | 'Q', &TMainForm::ScanItemClick, nullptr, Start::Normal, 49441, nullptr, 0},
    {"N20", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"BatchItem", 1, 50046, true, scNone, &TMainForm::BatchItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N4", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PrintItem", 1, 49401, true, scCtrl | 'P', &TMainForm::PrintItemClick, nullptr, Start::Normal, 49403, nullptr, 0},
    {"LayoutPrintItem", 1, 49745, true, scNone, &TMainForm::LayoutPrintItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N13", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PrefsItem", 1, 49217, true, scNone, &TMainForm::PrefsItemClick, nullptr, Start::Normal, 49457, nullptr, 0},
    {"N3", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"N30", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"FileExitItem", 1, 49273, false, scNone, &TMainForm::FileExit1Execute, nullptr, Start::Normal, 49274, nullptr, 0},
    {"EditMI", 0, 49272, false, scNone, &TMainForm::EditMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"UndoItem", 1, 49969, false, scCtrl | 'Z', &TMainForm::UndoItemClick, nullptr, Start::Disabled, 0, nullptr, 0},
    {"RedoItem", 1, 50187, false, scCtrl | 'Y', &TMainForm::RedoItemClick, nullptr, Start::Disabled, 0, nullptr, 0},
    {"N21", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"CutItem", 1, 49257, false, scCtrl | 'X', &TMainForm::CutItemClick, nullptr, Start::Normal, 49258, nullptr, 0},
    {"CopyItem", 1, 49654, false, scCtrl | 'C', &TMainForm::EditCopy1Execute, nullptr, Start::Normal, 49657, nullptr, 0},
    {"PasteMenu", 1, 49436, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PasteObjItem", 2, 49219, false, scCtrl | 'V', &TMainForm::EditPaste1Execute, nullptr, Start::Normal, 49220, nullptr, 0},
    {"PastePicItem", 2, 49602, false, scCtrl | scShift | 'V', &TMainForm::PastePicItemClick, nullptr, Start::Normal, 49603, nullptr, 0},
    {"PastePicObjItem", 2, 49221, false, scNone, &TMainForm::PastePicObjItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"PictureMI", 0, 49297, false, scNone, &TMainForm::PictureMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"PicRotFlipItem", 1, 49397, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PicRotateItem", 2, 49517, true, scCtrl | 'R', &TMainForm::PicRotateItemClick, nullptr, Start::Normal, 49395, nullptr, 0},
    {"Pic90LeftItem", 2, 49175, false, scShift | 'W', &TMainForm::Pic90LeftItemClick, nullptr, Start::Normal, 49176, nullptr, 0},
    {"Pic90RightItem", 2, 49177, false, scShift | 'R', &TMainForm::Pic90RightItemClick, nullptr, Start::Normal, 49178, nullptr, 0},
    {"Pic180Item", 2, 49179, false, scShift | 'E', &TMainForm::Pic180ItemClick, nullptr, Start::Normal, 49180, nullptr, 0},
    {"N2", 2, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PicFlipHorzItem", 2, 49585, false, scCtrl | 'M', &TMainForm::PicFlipHorzItemClick, nullptr, Start::Normal, 49587, nullptr, 0},
    {"PicFlipVertItem", 2, 50147, false, scCtrl | 'J', &TMainForm::PicFlipVertItemClick, nullptr, Start::Normal, 50149, nullptr, 0},
    {"CropToMaskItem", 1, 49284, false, scShift | 'C', &TMainForm::CropToMaskItemClick, nullptr, Start::Normal, 49285, nullptr, 0},
    {"PicResizeItem", 1, 50015, true, scShift | 'S', &TMainForm::PicResizeItemClick, nullptr, Start::Normal, 50017, nullptr, 0},
    {"PageSizeItem", 1, 50005, true, scShift | 'P', &TMainForm::PageSizeItemClick, nullptr, Start::Normal, 50009, nullptr, 0},
    {"N10", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PicWallpaperItem", 1, 49218, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PicWallpaperCenter", 2, 50214, false, scNone, nullptr, &TMainForm::PicWallpaperCenterClick, Start::Normal, 0, nullptr, 0},
    {"PicWallpaperTile", 2, 49783, false, scNone, nullptr, &TMainForm::PicWallpaperCenterClick, Start::Normal, 0, nullptr, 0},
    {"PicWallpaperStretch", 2, 50061, false, scNone, nullptr, &TMainForm::PicWallpaperCenterClick, Start::Normal, 0, nullptr, 0},
    {"N9", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"AutoContrastMI", 1, 50294, false, scNone, &TMainForm::AutoContrastMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"AutoColorMI", 1, 50295, false, scNone, &TMainForm::OnAutoColorMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N15", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"HistogramItem", 1, 49574, true, scCtrl | 'H', &TMainForm::HistogramItemClick, nullptr, Start::Normal, 49576, nullptr, 0},
    {"PicInfoItem", 1, 49321, true, scNone, &TMainForm::PicInfoItemClick, nullptr, Start::Normal, 49322, nullptr, 0},
    {"LayerMI", 0, 49816, false, scNone, &TMainForm::LayerMIClick, nullptr, Start::Normal, 0, nullptr, 1800},
    {"ObjCreateItem", 1, 49468, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"MaskToObjItem", 2, 49247, false, scCtrl | VK_UP, &TMainForm::MaskToObjItemClick, nullptr, Start::Normal, 49823, nullptr, 0},
    {"PicToObjItem", 2, 49246, false, scNone, &TMainForm::PicToObjItemClick, nullptr, Start::Normal, 49821, nullptr, 0},
    {"DuplObjItem", 1, 49409, false, scCtrl | 'D', &TMainForm::DuplObjItemClick, nullptr, Start::Normal, 49827, nullptr, 0},
    {"DelObjItem", 1, 49700, false, VK_DELETE, &TMainForm::DelObjItemClick, nullptr, Start::Normal, 49837, nullptr, 0},
    {"N7", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"ObjOrderItem", 1, 49227, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"ObjUpItem", 2, 49777, false, scShift | VK_PRIOR, &TMainForm::ObjUpItemClick, nullptr, Start::Normal, 49839, nullptr, 0},
    {"ObjDownItem", 2, 49773, false, scShift | VK_NEXT, &TMainForm::ObjDownItemClick, nullptr, Start::Normal, 49838, nullptr, 0},
    {"ObjOneUpItem", 2, 49451, false, scCtrl | VK_PRIOR, &TMainForm::ObjOneUpItemClick, nullptr, Start::Normal, 49832, nullptr, 0},
    {"ObjOneDownItem", 2, 49452, false, scCtrl | VK_NEXT, &TMainForm::ObjOneDownItemClick, nullptr, Start::Normal, 49831, nullptr, 0},
    {"MergeObjItem", 1, 49432, false, scCtrl | VK_DOWN, &TMainForm::MergeObjItemClick, nullptr, Start::Normal, 49829, nullptr, 0},
    {"MergeAllObjItem", 1, 49209, false, scCtrl | scShift | VK_DOWN, &TMainForm::MergeAllObjItemClick, nullptr, Start::Normal, 49214, nullptr, 0},
    {"N8", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"ObjRotItem", 1, 49392, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"Obj90LeftItem", 2, 49175, false, scNone, &TMainForm::Obj90LeftItemClick, nullptr, Start::Normal, 49818, nullptr, 0},
    {"Obj90RightItem", 2, 49177, false, scNone, &TMainForm::Obj90RightItemClick, nullptr, Start::Normal, 49819, nullptr, 0},
    {"Obj180RotItem", 2, 49179, false, scNone, &TMainForm::Obj180RotItemClick, nullptr, Start::Normal, 49817, nullptr, 0},
    {"ObjRotFreeItem", 2, 49517, false, scNone, &TMainForm::ObjRotFreeItemClick, nullptr, Start::Normal, 49825, nullptr, 0},
    {"ObjFlipItem", 1, 50038, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"ObjFlipHorzItem", 2, 49582, false, scNone, &TMainForm::ObjFlipHorzItemClick, nullptr, Start::Normal, 49833, nullptr, 0},
    {"ObjFlipVertItem", 2, 50144, false, scNone, &TMainForm::ObjFlipVertItemClick, nullptr, Start::Normal, 49845, nullptr, 0},
    {"ObjSkewItem", 1, 49785, false, scNone, &TMainForm::ObjSkewItemClick, nullptr, Start::Normal, 49840, nullptr, 0},
    {"ObjVignetteItem", 1, 50157, true, scNone, &TMainForm::ObjVignetteItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"ObjShadowItem", 1, 49984, true, scAlt | 'S', &TMainForm::ObjShadowItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"SelectionMI", 0, 49260, false, scNone, &TMainForm::SelectionMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"SelectAllMI", 1, 50347, false, scNone, &TMainForm::SelectAllMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"DelMaskItem", 1, 49725, false, scShift | VK_DELETE, &TMainForm::DelMaskMIClick, nullptr, Start::Normal, 49726, nullptr, 0},
    {"MaskInvertItem", 1, 49728, false, scCtrl | 'I', &TMainForm::InvertMaskMIClick, nullptr, Start::Normal, 49729, nullptr, 0},
    {"N34", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"MaskOfObjItem", 1, 49724, false, scNone, &TMainForm::MaskOfObjItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"MaskMaxItem", 1, 49263, false, scNone, &TMainForm::MaskMaxItemClick, nullptr, Start::Normal, 49735, nullptr, 0},
    {"MaskMinItem", 1, 49264, false, scNone, &TMainForm::MaskMinItemClick, nullptr, Start::Normal, 49736, nullptr, 0},
    {"MaskVignetteItem", 1, 50157, true, scNone, &TMainForm::MaskVignetteItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"MaskLoadItem", 1, 49730, true, scNone, &TMainForm::MaskLoadItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"MaskSaveItem", 1, 49737, false, scNone, &TMainForm::MaskSaveItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"EffectsMI", 0, 49426, false, scNone, &TMainForm::EffectsMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"ViewMI", 0, 49229, false, scNone, &TMainForm::ViewMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"ZoomInItem", 1, 49443, false, scNone, &TMainForm::ZoomInItemClick, nullptr, Start::Normal, 49444, nullptr, 0},
    {"ZoomOutItem", 1, 49266, false, scNone, &TMainForm::ZoomOutItemClick, nullptr, Start::Normal, 49267, nullptr, 0},
    {"AdaptWindowSizeMI", 1, 50292, false, scNone, &TMainForm::AdaptWindowSizeMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N29", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"ViewAllItem", 1, 49529, false, VK_F10, &TMainForm::ViewAllItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"Zoom100MI", 1, 50277, false, scCtrl | scAlt | '0', &TMainForm::Zoom100ButtonClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N27", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"FullScreenItem", 1, 50162, false, VK_F9, &TMainForm::FullScreenItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"WindowsMI", 0, 49497, false, scNone, &TMainForm::WindowsMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"PicWinsMI", 1, 50278, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"ArrangeWindowsMI", 1, 49227, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"CascadeFramesMI", 2, 50099, false, scNone, &TMainForm::CascadeFramesMIClick, nullptr, Start::Normal, 0, "Toont de vensters overlappend", 0},
    {"TileFramesHorzMI", 2, 49783, false, scNone, &TMainForm::TileFramesHorzMIClick, nullptr, Start::Normal, 0, "Toont de vensters naast elkaar", 0},
    {"TileFramesVertMI", 2, 50119, false, scNone, &TMainForm::TileFramesVertMIClick, nullptr, Start::Normal, 0, "Toont de vensters onder elkaar", 0},
    {"TileFramesMatrixMI", 2, 50370, false, scNone, &TMainForm::TileFramesMatrixMIClick, nullptr, Start::Normal, 0, "Schikt de pictogrammen", 0},
    {"N24", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"BrowserItem", 1, 49360, false, scCtrl | 'B', &TMainForm::BrowserItemClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N23", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"ToolsToolBarMI", 1, 50186, false, scNone, &TMainForm::ToolsToolBarMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"ToolParamsMI", 1, 50291, false, scNone, &TMainForm::ToolParamsMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N28", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"StandardToolBarMI", 1, 50044, false, scNone, &TMainForm::StandardToolBarMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"OneClickToolBarMI", 1, 50374, false, scNone, &TMainForm::OneClickTooBarMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"EffectsToolBarMI", 1, 49426, false, scNone, &TMainForm::EffectsToolBarMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"ZoomToolBarMI", 1, 50220, false, scNone, &TMainForm::ZoomToolBarMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N11", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"EffectTwMI", 1, 49420, false, scNone, &TMainForm::EffectTwMIClick, nullptr, Start::Hidden, 0, nullptr, 0},
    {"ObjectManagerTwMI", 1, 49855, false, scNone, &TMainForm::ObjectManagerTwMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"BrushTwMI", 1, 49891, false, scNone, &TMainForm::BrushTwMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N22", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"PicBrowserTwMI", 1, 50293, false, scNone, &TMainForm::PicBrowserTwMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"EffectBrowserTwMI", 1, 49424, false, scNone, &TMainForm::EffectBrowserTwMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N1", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"StatusBarMI", 1, 50056, false, scNone, &TMainForm::StatusBarMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"TasksMI", 0, 49240, false, scNone, &TMainForm::TasksMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"OpenTutorMI", 1, 49241, false, scNone, &TMainForm::OpenTutorMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"N31", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"Tutor01MI", 1, 50279, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"Tutor0101MI", 2, 49968, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 1},
    {"Tutor0102MI", 2, 49317, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 2},
    {"Tutor0103MI", 2, 49316, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 3},
    {"Tutor0104MI", 2, 49332, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 4},
    {"Tutor02MI", 1, 50280, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"Tutor0201MI", 2, 49880, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 5},
    {"Tutor0202MI", 2, 49887, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 6},
    {"Tutor0203MI", 2, 49283, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 7},
    {"Tutor0204MI", 2, 49374, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 8},
    {"Tutor0205MI", 2, 49333, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 9},
    {"Tutor0206MI", 2, 49639, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 10},
    {"Tutor03MI", 1, 50281, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"Tutor0301MI", 2, 49662, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 11},
    {"Tutor0302MI", 2, 49606, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 12},
    {"Tutor0303MI", 2, 50332, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 13},
    {"Tutor0304MI", 2, 49914, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 14},
    {"Tutor04MI", 1, 49744, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"Tutor0401MI", 2, 49301, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 15},
    {"Tutor0402MI", 2, 49308, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 16},
    {"Tutor0403MI", 2, 49300, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 17},
    {"Tutor0404MI", 2, 49307, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 18},
    {"Tutor0405MI", 2, 50007, false, scNone, nullptr, &TMainForm::OnAssiMIClick, Start::Normal, 0, nullptr, 19},
    {"HelpMI", 0, 49562, false, scNone, &TMainForm::HelpMIClick, nullptr, Start::Normal, 0, nullptr, 0},
    {"Hilfethemen1", 1, 49563, false, VK_F1, &TMainForm::Hilfethemen1Click, nullptr, Start::Normal, 49564, nullptr, 0},
    {"N26", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"OnlineWorkshopsMI", 1, 49863, true, scNone, &TMainForm::OnOnlineWorkshopsClick, nullptr, Start::Hidden, 0, nullptr, 0},
    {"N33", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"AutoUpdateMI", 1, 50341, true, scNone, &TMainForm::OnAutoUpdateClick, nullptr, Start::Hidden, 0, nullptr, 0},
    {"N14", 1, 0, false, scNone, nullptr, nullptr, Start::Normal, 0, nullptr, 0},
    {"HelpAboutItem", 1, 50097, true, scNone, &TMainForm::HelpAbout1Execute, nullptr, Start::Normal, 50098, nullptr, 0},
};

} // namespace

// Meant to run once per window. A second run would add a second set of pairs to m_menuItems behind
// the first, and FindMenuItem would go on returning the items of the first menu.
void TMainForm::BuildMenu()
{
    // The window is the owner of the menu, of the items and of the two dialogs below, so they are
    // freed with it and nothing here deletes them.
    MainMenu1 = new TMainMenu(this);
    // parents[n] is where a row of level n is added. Traced on the scan items: FileMI (0) goes
    // into the menu bar and becomes parents[1]; TWAINItem (1) goes under FileMI and becomes
    // parents[2]; SelectSourceItem and ScanItem (2) go under TWAINItem. The next level 1 row, N20,
    // is added to FileMI again and replaces parents[2].
    TMenuItem* parents[3] = {MainMenu1->Items(), nullptr, nullptr};
    // Taken by reference on purpose: the address of the row is stored at the end of the loop, and
    // the address of a copy would be dangling after each pass.
    for (const MenuTableRow& row : kMenuRows) {
        auto* item = new TMenuItem(this);
        item->SetName(row.name);
        // A caption of "-" is what makes a menu item a separator. Every other item starts empty
        // and gets its text in SetMenuTexts, which skips the rows with caption 0 and so leaves the
        // dash in place.
        item->SetCaption(row.caption ? "" : "-");
        item->SetShortCut(row.shortCut);
        // Set for every row, also for those whose handler takes no sender; these simply carry the
        // value.
        item->SetTag(row.tag);
        // A hidden item is still created and added at its place, so it can be shown later without
        // rebuilding the menu. Hidden and disabled are independent on the item: a row that starts
        // hidden is enabled, and one that starts disabled is visible.
        item->SetVisible(row.start != Start::Hidden);
        item->SetEnabled(row.start != Start::Disabled);
        // The table holds plain member pointers, which know no window; the lambda ties them to
        // this one. It captures the pointer's value, not the row. A row with neither handler
        // leaves OnClick unset, as for separators and for items such as PasteMenu that just hold a
        // submenu.
        if (row.click)
            item->OnClick = [this, click = row.click](TObject*) { (this->*click)(); };
        else if (row.clickWithSender)
            item->OnClick = [this, click = row.clickWithSender](TObject* sender) { (this->*click)(sender); };
        // The parent must exist already: the first row has to be level 0, and a level 2 row needs
        // a level 1 row of its own menu above it. parents[2] isn't cleared when a new menu starts,
        // so a level 2 row directly after a level 0 row would end up in a submenu of the menu
        // before.
        parents[row.level]->Add(item);
        // Level 2 is the deepest, and without this test such a row would write past the end of the
        // array. A deeper level would need a larger array as well as a new limit here.
        if (row.level < 2)
            parents[row.level + 1] = item;
        // The pair links the live item to its constant row, so the texts can be set later, and
        // again, from the string ids. The list keeps the order of the table.
        m_menuItems.emplace_back(&row, item);
    }

    // Created here without filter and title, since those are texts and come from SetMenuTexts.
    // That method uses both dialogs without a check, so they must exist before it runs.
    MaskLoadDlg = new TOpenDialog(this);
    // Filter entries count from 1, so this preselects the second entry of the filter string that
    // SetMenuTexts assigns. Reordering the entries of that string changes the preselected file
    // type.
    MaskLoadDlg->FilterIndex = 2;
    // The assignment replaces the dialog's default options instead of adding to them.
    // ofFileMustExist makes the dialog refuse a typed name that has no file, which suits loading;
    // the save dialog below keeps its defaults, because its file usually doesn't exist yet.
    MaskLoadDlg->Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing;
    MaskSaveDlg = new TSaveDialog(this);
}

// Loads every caption and hint anew and overwrites what the items hold, so it can be called again
// when the strings have changed. The general pass over the table comes first, then the texts that
// need more than a plain string. A caption or hint that other code has set on an item with a
// string id of its own is lost by a repeated call.
void TMainForm::SetMenuTexts()
{
    for (const auto& [row, item] : m_menuItems) {
        // Id 0 marks a separator, whose dash must stay. For FileOpenItem the caption becomes
        // string 49856 followed by "...", for FileNewItem it is string 49790 alone.
        if (row->caption)
            item->SetCaption(LoadRStr(row->caption) + (row->dots ? "..." : ""));
        // Rows with neither an id nor a fixed text are left as they are; an empty hint is not
        // written to them.
        if (row->hint)
            item->SetHint(LoadRStr(row->hint));
        else if (row->hintText)
            item->SetHint(row->hintText);
    }
    // Has to follow the loop, which has just given this item the raw string 49274 as its hint; in
    // the other order the loop would overwrite the formatted text. The result of the search is
    // used unchecked, so the row must be in the table under this very name.
    FindMenuItem("FileExitItem")->SetHint(Core::FormatWithTitle(49274, true, true).c_str());
    // Replaces the whole caption, including the dots the loop appended for this row, which is why
    // they are added again here. The item's hint, string 50098, stays as the loop set it.
    FindMenuItem("HelpAboutItem")->SetCaption(AnsiString(Core::FormatWithTitle(50097, true, false).c_str()) + "...");

    // This is the string that the FilterIndex of 2 set in BuildMenu refers to. Loading and saving
    // have separate filter strings, 49207 and 49514, so a file type added to one doesn't appear in
    // the other.
    MaskLoadDlg->Filter = Core::FormatWithTitle(49207).c_str();
    MaskLoadDlg->Title = LoadRStr(49734);
    MaskSaveDlg->Filter = Core::FormatWithTitle(49514).c_str();
    // The same string as the caption of MaskSaveItem, so a change to that text shows in both
    // places. The load dialog has a title string of its own, 49734, different from its menu item's
    // 49730.
    MaskSaveDlg->Title = LoadRStr(49737);
}

// Searches the names of the table rows one after the other, case-sensitively, not the captions,
// which depend on the loaded strings. The name must not be null. Before BuildMenu has run the list
// is empty and every search gives null. Items added to the menus by other means are not in the
// list and can't be found here.
TMenuItem* TMainForm::FindMenuItem(const char* name) const
{
    // The view makes this a comparison of the characters. Without it two char pointers would be
    // compared by address, and equal names from different places could fail to match.
    for (const auto& [row, item] : m_menuItems)
        if (std::string_view(row->name) == name)
            return item;
    // An unknown or misspelled name ends here and not in an error, so a caller has to check the
    // result unless the name is certain to be in the table.
    return nullptr;
}

// Takes the name by itself and not a position in the list, so a list that is reordered by the
// opening doesn't matter here. An empty name does nothing.
void TMainForm::OpenRecentFile(const GString& fileName)
{
    // The open routine reports a file that is gone by its name and takes it out of the list, and
    // puts an opened file at the top. A window that shows the file already is only raised by it:
    // the entry makes it the active window as well, so that the commands act on the picture chosen.
    if (fileName.IsEmpty())
        return;
    // Null means there is no window to bring forward, and the method ends without further action.
    TPicFrame* frame = OpenPictureFile(fileName);
    // The active window is asked for only after the opening, so the comparison sees any change the
    // opening made. If the window is active already, it isn't activated a second time; without a
    // frame panel the file stays open and activation is skipped.
    if (frame && FramePanel && frame != GetActiveFrame())
        FramePanel->ActivateFrame(frame);
}
