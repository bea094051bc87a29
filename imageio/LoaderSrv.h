// LoaderSrv: the one road from a picture file to an LW::Picture and back. It owns the codec pool
// and drives GImage: header read, a picture with one object per further layer, the pixel read
// straight into the layers' memory, the edit sidecar; on saving it describes the picture to the
// codec, asks the user about what the format cannot keep and writes. It also answers the format
// queries of the file dialogs, reads headers and previews for thumbnails, and reads and writes
// selection-mask files (".vmm": "VMMF", width and height as big-endian 16-bit numbers, a 0 byte,
// then one byte a pixel, rows top-down).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "document/GImageFormat.h"
#include "document/GProgressListener.h"
#include "document/OperationServices.h"
#include "imageio/GImageLoader.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"

class GImage;
class GImageLoaderPool;
class GParamSet;
class GStream;
class Thumbnail;

namespace LW {
class Picture;
}

// String-table entries of the service's questions and messages.
constexpr int LayersLostStringId = 49854;
constexpr int GreyOnlyStringId = 50317;
constexpr int Max256ColoursStringId = 50319;
constexpr int Max255SideStringId = 50320;
constexpr int ExifLostStringId = 50321;
constexpr int ContinueQuestionStringId = 50318;
constexpr int MaskFormatStringId = 49491;
constexpr int LoadErrorStringId = 49490;

// The service is also the picture operations' mask loader (installed by its owner).
// Why a save failed, in the user's words: from the host's error number where a system call
// failed (no right to write, disk full, no such folder, a bad name ...), else from the codec's
// status (no memory, the format cannot hold the picture).
GString SaveFailureReason(int hostError, std::uint8_t status);

class LoaderSrv : public LW::MaskLoader {
public:
    // Load results.
    enum : std::uint8_t { Loaded = 0, Unsupported = 1, Failed = 2, Cancelled = 3 };

    LoaderSrv();
    LoaderSrv(const LoaderSrv&) = delete;
    LoaderSrv& operator=(const LoaderSrv&) = delete;
    virtual ~LoaderSrv();

    // What the last Load met, for telling the user: the image's status where it failed (ImgOk
    // when it did not fail there), the format of the codec that tried the file (none when no
    // codec took it), whether the header had been read, and the pixel read's defect when the
    // file's data ended early or was damaged and the picture holds only what could be read.
    struct LoadReport {
        GImageStatus status = 0;
        GImageFormat format = ImageFormatNone;
        bool headerRead = false;
        GImageLoader::ReadDefect defect;
    };
    const LoadReport& GetLastLoadReport() const { return m_lastLoad; }

    // Reads the file into a new picture of the kind (3 and 4 the editor pictures, others plain),
    // handed to the caller in picture; empty unless the result is Loaded (GetLastLoadReport says
    // why). progress reports to the service's listener; decoderParams (may be null) are merged
    // into the codec's load set.
    std::uint8_t Load(const GFileName& fileName, std::unique_ptr<LW::Picture>& picture, std::uint8_t kind,
                      bool readExif, bool progress, const GParamSet* decoderParams);
    // A picture of a known format from the stream's position, flattened, owned by the caller;
    // empty when it could not be read.
    std::unique_ptr<LW::Picture> LoadStream(GStream& stream, GImageFormat format);
    // Header, and with pixels a reduced copy at most maxSize into buffer (maxSize.cx pixels a
    // row), both of the picture as Load makes it (upright by its EXIF orientation when the EXIF
    // setting is on). True when the file was understood and has a layer.
    bool LoadThumbnail(const GFileName& fileName, Thumbnail& thumbnail, bool pixels, const GSize& maxSize,
                       std::uint32_t* buffer);
    // Saved (0), Failed (2) or Cancelled (3) when a question was declined. encoderParams (may
    // be null) are merged into the codec's save set. Only the picture's modified flag changes:
    // it is cleared when the file written is the picture's own (its file name), never for a copy
    // written under another name.
    std::uint8_t Save(const GFileName& fileName, LW::Picture& picture, GImageFormat format,
                      const GParamSet* encoderParams);
    // What the user is told about the last save of Save that failed: the file's name and why
    // (SaveFailureReason); the general save error when no save failed.
    GString GetSaveFailureMessage() const;
    // Why the last save of Save failed, alone (SaveFailureReason); empty when no save failed.
    GString GetSaveFailureReason() const;
    // A new image (owned by the caller) with a fresh codec of the format describing the
    // picture's layers (only the background with firstLayerOnly).
    GImage* PictureToImage(const LW::Picture& picture, GImageFormat format, bool firstLayerOnly);

    ImageFormatVector GetFormats() const;
    GString GetFormatName(GImageFormat format) const;
    GString GetExtensions(GImageFormat format) const;
    GString GetDefaultExtension(GImageFormat format) const;
    bool IsReadable(GImageFormat format) const;
    bool IsWritable(GImageFormat format) const;
    bool HasEncoderOptions(GImageFormat format) const;
    bool KeepsLayers(GImageFormat format) const;
    // The registered codec's save set, shared; null without one.
    GParamSet* GetEncoderParams(GImageFormat format) const;
    // Shows the format's encoder dialog on a copy of its save set, which replaces the set on OK.
    // True whenever a dialog was shown. The owner window is not used.
    bool EditEncoderOptions(GImageFormat format, void* owner = nullptr);

    bool LoadMask(const GFileName& fileName, LW::Picture* picture);
    bool LoadMask(const GFileName& fileName, LW::Picture& picture) override;
    bool SaveMask(const GFileName& fileName, const LW::Picture* picture);

    GImageLoaderPool& GetPool() { return *m_pool; }
    ProgressListener& GetProgressListener() { return m_progress; }

    // The usage-counter key: prefix + the ASCII letters and digits of the file's extension in
    // upper case; empty when the extension has none.
    static GString UsageKey(const char* prefix, const GFileName& fileName);

private:
    // Builds the picture of the kind for the image's layers and points the descriptions at its
    // layers; null when it cannot be made.
    static std::unique_ptr<LW::Picture> BuildPicture(GImage& image, std::uint8_t kind);
    // Runs the decoder dialog for a format with a load set: false when it was not confirmed.
    bool PrepareDecoder(GImage& image, const GParamSet* decoderParams);
    // Asks the limit questions and applies the fixes: Loaded to go on, else Failed or Cancelled.
    std::uint8_t MeetLimits(std::unique_ptr<GImage>& image, const LW::Picture& picture, GImageFormat format,
                            const GParamSet* encoderParams, std::unique_ptr<LW::Picture>& copy);
    void CountUsage(const char* prefix, const GFileName& fileName) const;

    std::unique_ptr<GImageLoaderPool> m_pool;
    ProgressListener m_progress;
    LoadReport m_lastLoad;
    // The last failed save: the file, the host's error number (0: none) and the codec's status.
    struct SaveFailure {
        GFileName fileName;
        int hostError = 0;
        std::uint8_t status = 0;
    };
    std::optional<SaveFailure> m_lastSaveFailure;
};
