// The panorama dialog: pictures from a list of open pictures and picture files are appended left to
// right to a merge list; for each neighbouring pair the user sets the horizontal overlap, the
// vertical offset and the cross-fade band, and a preview shows the merge live. The caller merges
// the list (Picture::CreatePanorama) after OK.
//
// The preview's row function has no context of its own, so the merge list, the view record and the
// current link are kept at file level: one panorama dialog exists at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/SkinFormKinds.h"
#include "platform/win32/WinTypes.h"
#include "panorama/ShellPanoramaPorts.h"

class GcButton;
class TCallbackPreview;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TIntEdit;
class TFileListView;
class TLabel;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TTrackBar;
class TUpDown;

class TMergeImagesDialog : public ResizeSkinForm, public MergeImagesPort {
public:
    // The open pictures the list offers (none without a source).
    using PictureSource = std::function<std::vector<LW::Picture*>()>;

    TMergeImagesDialog(TComponent* owner, PictureSource openPictures = {});
    ~TMergeImagesDialog() override;
    AnsiString ClassName() const override { return "TMergeImagesDialog"; }

    int ShowModal() override { return RunModal(); }
    const LW::MergeElemVector& GetMergeList() const override;
    bool IsCropChecked() const override;

    // For the tutor: no OK and Cancel buttons; the page ends the dialog with CloseOk or CloseCancel.
    void PrepareEmbedded();
    void CloseOk();
    void CloseCancel();

    void FormShow();
    void FormClose();
    void ThumbViewChange();
    void ThumbViewDblClick();
    void LinkBoxChange();
    void HorzBarChange();
    void HorzEditChange();
    void HorzEditAClick();
    void VertBarChange();
    void VertEditChange();
    void VertEditAClick();
    void GradientWBarChange();
    void GradientWEditChange();
    void GradientPosBarChange();
    void GradientPosEditChange();
    void ZoomInButtonClick();
    void ZoomOutButtonClick();
    void CallbackPreviewMouseMove(TShiftState shift, int x, int y);
    void CallbackPreviewMouseUp();
    bool CallbackPreviewDragOver(TObject* source) const;
    void CallbackPreviewDragDrop(TObject* source);

    // The thumbnail list: the open pictures when the dialog is shown, and files added to it. A file
    // already listed is not added twice.
    void AddListFile(const std::string& path);
    void AddPicture(LW::Picture* picture);
    // False when the file gave no element (unreadable, no pixels, or too large).
    bool AddFile(const std::string& path);
    void RebuildRemoveMenu();
    void RemoveMenuItemClick(int index);
    // A picture closes: its elements and its list entry go, each as a removal does.
    void PictureClosing(LW::Picture* picture);
    void RefreshControls();
    void ClampScroll();
    void BrowseClick();

    // The current link: 1-based index of the right element of the chosen pair (0: none).
    static int CurrentLink();
    // The view: zoom step and scroll offsets.
    static int ZoomStep();
    static int ScrollX();
    static int ScrollY();
    static void SetScroll(int x, int y);

    TGroupBox* Preview = nullptr;
    TCallbackPreview* CallbackPreview = nullptr;
    TPanel* Panel1 = nullptr;
    TSpeedButton* ZoomInButton = nullptr;
    TSpeedButton* ZoomOutButton = nullptr;
    TGroupBox* OverlappingBox = nullptr;
    TComboBox* LinkBox = nullptr;
    TTrackBar* HorzBar = nullptr;
    TIntEdit* HorzEdit = nullptr;
    TUpDown* HorzEditA = nullptr;
    TTrackBar* VertBar = nullptr;
    TIntEdit* VertEdit = nullptr;
    TUpDown* VertEditA = nullptr;
    TTrackBar* GradientWBar = nullptr;
    TIntEdit* GradientWEdit = nullptr;
    TTrackBar* GradientPosBar = nullptr;
    TIntEdit* GradientPosEdit = nullptr;
    TGroupBox* ImgBox = nullptr;
    TFileListView* ThumbView = nullptr;
    TCheckBox* CropBox = nullptr;
    TPopupMenu* RemoveMenu = nullptr;
    std::unique_ptr<GcButton> BrowseButton;
    std::unique_ptr<GcButton> AddButton;
    std::unique_ptr<GcButton> RemoveButton;
    std::unique_ptr<GcButton> OkButton;
    std::unique_ptr<GcButton> CancelButton;

private:
    void ButtonClick(GcButton* button);
    // After an element changed: scroll clamp and redraw.
    void ElementChanged();
    void Redraw();
    void ResizeScratch();
    void SetBandPosEnabled();
    void RemoveAt(int index);
    LW::MergeElem* RightElement() const;

    LW::MergeElemVector* m_list = nullptr;
    PictureSource m_openPictures;
    // The device context the open pictures' thumbnail descriptions are made on.
    HDC m_thumbDC = nullptr;
    int m_dragX;
    int m_dragY;
};

// The preview's row function: the merged row at the view under display row `row`, through the
// display gamma, top byte 0.
void PanoramaPreviewRow(int row, std::uint32_t* pixels);
