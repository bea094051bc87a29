// The codecs' option dialogs: six encoder dialogs (JPEG, GIF, TIFF, PSD, TGA, PNM) and the Photo CD
// decoder dialog. Each edits a copy of one codec's parameter set that its caller hands it and writes
// it only on OK (ParamsDialog). KitLoaderDialogs installs them as the load service's dialogs.
#pragma once

#include "controls/ParamsDialog.h"
#include "imageio/LoaderServices.h"

class TBitBtn;
class TCheckBox;
class TGroupBox;
class TIntEdit;
class TLabel;
class TRadioButton;
class TRadioGroup;
class TTrackBar;

// "Quality" 1..100 on a track bar with a numeric edit beside it, "Progressive" and "HoldExif".
class TLoaderJPGEncOptsDlg : public ParamsDialog {
public:
    TLoaderJPGEncOptsDlg(TComponent* owner, GParamSet& params);
    AnsiString ClassName() const override { return "TLoaderJPGEncOptsDlg"; }

    TGroupBox* GroupBox = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TTrackBar* QualityBar = nullptr;
    TIntEdit* QualityEdit = nullptr;
    TCheckBox* ProgressiveBox = nullptr;
    TCheckBox* ExifBox = nullptr;

protected:
    void WriteParams() override;
};

// "Compression" as the index of a radio group. A stored value beyond the items checks none; OK
// without a choice writes back the value read.
class CompressionGroupDialog : public ParamsDialog {
public:
    AnsiString ClassName() const override { return "CompressionGroupDialog"; }
    TRadioGroup* GetGroup() const { return m_group; }

protected:
    CompressionGroupDialog(TComponent* owner, GParamSet& params, const GString& caption, int groupCaptionId,
                           int itemsId, int groupHeight, int buttonsTop);
    void WriteParams() override;

    TRadioGroup* m_group = nullptr;
    std::int32_t m_read = 0;
};

// Items shown as uncompressed, LZW, run-length: the item index is the stored value, and the
// codec writes 1 as LZW and 2 as run-length.
class TLoaderGIFEncOptsDlg : public CompressionGroupDialog {
public:
    TLoaderGIFEncOptsDlg(TComponent* owner, GParamSet& params);
    AnsiString ClassName() const override { return "TLoaderGIFEncOptsDlg"; }

    TRadioGroup* TypeGroup = nullptr;
    // The form's own buttons: captioned, never shown (the kit buttons serve).
    TBitBtn* OkButton = nullptr;
    TBitBtn* CancelButton = nullptr;
};

class TLoaderTIFEncOptsDlg : public CompressionGroupDialog {
public:
    TLoaderTIFEncOptsDlg(TComponent* owner, GParamSet& params);
    AnsiString ClassName() const override { return "TLoaderTIFEncOptsDlg"; }

    TRadioGroup* Compression = nullptr;
};

class TLoaderPSDEncOptsDlg : public CompressionGroupDialog {
public:
    TLoaderPSDEncOptsDlg(TComponent* owner, GParamSet& params);
    AnsiString ClassName() const override { return "TLoaderPSDEncOptsDlg"; }

    TRadioGroup* TypeGroup = nullptr;
};

// "Compression" 1 as a checked box; OK writes 0 or 1 only.
class TLoaderTGAEncOptsDlg : public ParamsDialog {
public:
    TLoaderTGAEncOptsDlg(TComponent* owner, GParamSet& params);
    AnsiString ClassName() const override { return "TLoaderTGAEncOptsDlg"; }

    TCheckBox* RleBox = nullptr;

protected:
    void WriteParams() override;
};

// "BinaryEncoding" as item 1 of two; greymap or pixmap texts.
class TLoaderPNMEncOptsDlg : public ParamsDialog {
public:
    TLoaderPNMEncOptsDlg(TComponent* owner, GParamSet& params, bool greymap);
    AnsiString ClassName() const override { return "TLoaderPNMEncOptsDlg"; }

    TRadioGroup* TypeGroup = nullptr;

protected:
    void WriteParams() override;
};

// "Resolution" 1..5 as five radio buttons. "LimitResolution" (a pack without the two highest
// resolutions) disables Res4 and Res5, and then OK writes at most 3.
class TLoaderPCDDecOptsDlg : public ParamsDialog {
public:
    TLoaderPCDDecOptsDlg(TComponent* owner, GParamSet& params);
    AnsiString ClassName() const override { return "TLoaderPCDDecOptsDlg"; }

    TGroupBox* GroupBox = nullptr;
    TRadioButton* Res[5] = {};

protected:
    void WriteParams() override;

private:
    bool m_limited = false;
};

// Runs the dialogs above for the load service: the Photo CD decoder dialog, and the encoder
// dialog of GIF, JPEG, PPM, PGM, PSD, TGA and TIFF. Owner: none.
class KitLoaderDialogs : public LoaderDialogs {
public:
    int RunDecoderDialog(GImageFormat format, GParamSet& params) override;
    int RunEncoderDialog(GImageFormat format, GParamSet& params) override;
};

// The process's dialogs, installed into the load service (the previous ones are returned).
LoaderDialogs* InstallKitLoaderDialogs();
