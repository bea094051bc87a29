// TPicInfoDialog: facts about a picture (file name and type, size, resolution, whether it is
// saved, whether it has a selection, how many objects it has) and its EXIF data on a second page.
// It edits nothing.
#pragma once

#include "libs/GCL/GString.h"
#include "kit/SkinFormKinds.h"

class LoaderSrv;
class ModalResultButton;
class TGroupBox;
class TLabel;
class TPageControl;
class TStringGrid;
class TTabSheet;

namespace LW {
class Picture;
}

// The label text for a file path within about limit characters (UTF-8 characters, never split):
// a long file name gives "..." and its last limit + 3 characters; else a path of at most limit + 9
// characters (all that the cut form would show) stays whole; else its first 3 characters, "..." and
// its last limit + 6.
GString ShortenPath(const GString& path, int limit);

class TPicInfoDialog : public DialogSkinForm {
public:
    // The picture is not owned; the load service (for format names) defaults to the program's.
    TPicInfoDialog(TComponent* owner, LW::Picture* picture, LoaderSrv* loader = nullptr);
    ~TPicInfoDialog() override;
    AnsiString ClassName() const override { return "TPicInfoDialog"; }

    // Fills the pages from the picture; without a picture the dialog closes at once.
    void FormShow();

    static constexpr int kPathLimit = 30;

    TPageControl* PageControl;
    TTabSheet* TabSheet1;
    TTabSheet* TabSheet2;
    TLabel* FileName;
    TLabel* DataType;
    TLabel* Size;
    TLabel* Resolution;
    TLabel* Saved;
    TLabel* Mask;
    TLabel* Objects;
    TStringGrid* ExifGrid;
    ModalResultButton* OkButton;

private:
    TGroupBox* AddGroup(int id, int left, int top, int width, int height);
    TLabel* AddRow(TGroupBox* box, const AnsiString& caption, int top, int valueLeft, int valueWidth, int valueHeight);
    void FillExif();

    LW::Picture* m_picture;
    LoaderSrv* m_loader;
};
