/*
 * Loads picture files into LW::Picture and saves them back through the codecs of m_pool. A load
 * makes two passes with one GImage: the header read fills the layer descriptions, BuildPicture
 * makes layers of those sizes and points the descriptions at their bits, and the pixel read then
 * fills them. A save goes the other way: it describes the picture's layers in a GImage, asks about
 * what the format cannot hold, and then writes. m_lastLoad and m_lastSaveFailure keep the outcome
 * for the messages. The mask functions store a selection in a small file of their own format,
 * without a codec.
 */
#include "imageio/LoaderSrv.h"

#include "document/EditorPictures.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "document/Thumbnail.h"
#include "imageio/ExifTags.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoader.h"
#include "imageio/GImageLoaderPCD.h"
#include "imageio/GImageLoaderPool.h"
#include "imageio/Jpx.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSettings.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStream.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinBusy.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The kinds NewPicture knows; every other value gives a plain picture.
constexpr std::uint8_t kEditorKind = 3;
constexpr std::uint8_t kTemplateKind = 4;
constexpr std::uint8_t kScaleInterpolation = 2;
constexpr int kMaxIconSide = 256;
constexpr char kMaskMagic[4] = {'V', 'M', 'M', 'F'};
// Four bytes of magic, width and height of two bytes each, and a last byte that SaveMask writes as
// 0 and ReadMaskHeader does not check.
constexpr int kMaskHeaderBytes = 9;
constexpr std::int32_t kMaxMaskSide = 65535;
// The general save error, and the failed save with the file and the reason; the reason when no
// system call failed (the codec could not write the picture).
constexpr int kSaveErrorStringIdOfLoader = 49495;
constexpr int kSaveFailedStringId = 50760;
constexpr int kSaveNotEncodedStringId = 50761;
// The reasons of a failed save the system names, in the user's words.
constexpr int kSaveNoWriteRightStringId = 50790;
constexpr int kSaveDiskFullStringId = 50791;
constexpr int kSaveNoFolderStringId = 50792;
constexpr int kSaveBadNameStringId = 50793;
constexpr int kSaveFolderOfNameStringId = 50794;
constexpr int kSaveNoMemoryStringId = 50795;
constexpr int kSaveWriteFailedStringId = 50796;
constexpr int kSaveOtherErrorStringId = 50797;
constexpr int kSaveReadOnlyMediumStringId = 50957;

// A read's progress: handed on to the shown progress when there is one, each report also a tick of
// the long work (the program stays on the screen while the read takes long).
class ReadProgressOfLoaderSrv final : public GProgressListener {
public:
    // The shown progress is not owned and may be null; the ticks go out either way.
    explicit ReadProgressOfLoaderSrv(GProgressListener* shown) : m_shown(shown) {}

    void Begin(unsigned total) override
    {
        if (m_shown)
            m_shown->Begin(total);
        lwplatform::BusyWork::TickCurrent();
    }
    void Step(unsigned done) override
    {
        if (m_shown)
            m_shown->Step(done);
        lwplatform::BusyWork::TickCurrent();
    }
    void End() override
    {
        if (m_shown)
            m_shown->End();
    }

private:
    GProgressListener* m_shown;
};

// Load's holder and the picture are both given this function, so the block is freed the same way
// whichever of them has it at the end.
void DeleteExifTags(ExifTags* tags)
{
    delete tags;
}

bool ReadExifSetting()
{
    const LoaderSettings* settings = GetLoaderSettings();
    return !settings || settings->ReadExif();
}

bool JpxSetting()
{
    const LoaderSettings* settings = GetLoaderSettings();
    return !settings || settings->Jpx();
}

void ShowError(int stringId)
{
    if (LoaderShell* shell = GetLoaderShell())
        shell->ShowErrorBox(LoadGStr(stringId));
}

// The picture of the kind; null when its memory cannot be had.
std::unique_ptr<LW::Picture> NewPicture(std::uint8_t kind, const GSize& size)
{
    try {
        if (kind == kEditorKind)
            return std::make_unique<LW::GcEditorPicture>(size);
        if (kind == kTemplateKind)
            return std::make_unique<LW::TemplateEditorPicture>(size);
        return std::make_unique<LW::Picture>(size);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Makes the layer's own bits the target of the pixel read. The description only borrows them, so
// it is good for as long as the layer lives and keeps its pixel map.
void PointAtLayer(GLayerDesc& desc, LW::Layer& layer)
{
    desc.bitsPerPixel = 32;
    desc.pixels = reinterpret_cast<std::uint8_t*>(layer.GetPixMap()->GetBits());
}

// Appends an object for each description after the first. False when one cannot be made; the
// objects made so far belong to the picture.
bool AddObjects(GImage& image, LW::Picture& picture)
{
    GLayerDescs& layers = image.GetLayers();
    // Description 0 is the background, which the picture brings with it.
    for (std::size_t i = 1; i < layers.size(); ++i) {
        GLayerDesc& desc = layers[i];
        std::unique_ptr<LW::Object> object;
        try {
            object = std::make_unique<LW::Object>(GPoint(desc.x, desc.y),
                                                  GSize(static_cast<int>(desc.width), static_cast<int>(desc.height)),
                                                  &picture, desc.name);
        } catch (const GExNoMemory&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        // A layer without bits would leave the pixel read with no place to write to.
        if (!object->GetPixMap() || !object->GetPixMap()->GetBits())
            return false;
        object->SetVisible(desc.visible != 0);
        object->SetMixTransp(desc.transparency);
        object->SetMixOp(static_cast<std::uint8_t>(desc.blendMode));
        PointAtLayer(desc, *object);
        // Inserting at the current count keeps the layers in the order of their descriptions. The
        // picture owns the object once the insert has succeeded, so the pointer is released after
        // it; a refused object is deleted here.
        if (!picture.InsertLayer(object.get(), picture.GetLayerCount()))
            return false;
        object.release();
    }
    return true;
}

// A kind that the chain does not name gets the text about lost layers, as LayersLost itself does.
GString LimitQuestion(std::uint8_t kind, const GString& extension)
{
    int id = LayersLostStringId;
    if (kind == GEncodingLimit::GreyOnly)
        id = GreyOnlyStringId;
    else if (kind == GEncodingLimit::Max256Colours)
        id = Max256ColoursStringId;
    else if (kind == GEncodingLimit::Max255Side)
        id = Max255SideStringId;
    else if (kind == GEncodingLimit::ExifLost)
        id = ExifLostStringId;
    return LoadGStr(id).Replace("%s", extension) + " " + LoadGStr(ContinueQuestionStringId);
}

// Without a shell the answer is No, so a save that meets a limit then ends as Cancelled.
bool AskYes(const GString& question)
{
    LoaderShell* shell = GetLoaderShell();
    return shell && shell->ShowMessageBox(question, LoaderShell::kButtonsYesNo, LoaderShell::kIconWarning) ==
                        LoaderShell::kAnswerYes;
}

// The formats whose files take the picture's EXIF data along: JPEG and PNG the whole record, TIFF
// the camera's and photographer's texts and the dates in fields of its own.
bool KeepsExifData(GImageFormat format)
{
    return format == ImageFormatJPEG || format == ImageFormatPNG || format == ImageFormatTIFF;
}

// The size whose longer side is 256, each side at least 1.
GSize IconSize(const GSize& size)
{
    // The product is made in 64 bits, as a side times 256 can overflow an int. 1024 x 300 gives
    // 256 x 75; 2000 x 3 would give a height of 0 and gets 1. The longer side must not be 0.
    const std::int64_t longer = std::max(size.cx, size.cy);
    const auto scaled = [longer](int side) {
        return static_cast<int>(std::max<std::int64_t>(1, std::int64_t{side} * kMaxIconSide / longer));
    };
    return GSize(scaled(size.cx), scaled(size.cy));
}

// Lays the caller's values over those of the codec in this image. With a null set on either side
// the codec keeps what it has.
void MergeEncoderParams(GImage& image, const GParamSet* encoderParams)
{
    if (GParamSet* params = image.GetEncoderParams(); params && encoderParams)
        params->Merge(encoderParams);
}

bool ReadMaskHeader(GStream& stream, std::int32_t& width, std::int32_t& height)
{
    std::uint8_t header[kMaskHeaderBytes];
    if (stream.Read(header, kMaskHeaderBytes) != kMaskHeaderBytes)
        return false;
    // The sides are stored high byte first: 0x01 0x40 is 320. They are set before the magic is
    // checked, so they count only when the answer is true.
    width = lw::LoadBE16(header + 4);
    height = lw::LoadBE16(header + 6);
    return std::equal(std::begin(kMaskMagic), std::end(kMaskMagic), header) && width != 0 && height != 0;
}

} // namespace

LoaderSrv::LoaderSrv() : m_pool(std::make_unique<GImageLoaderPool>(GString())) {}

LoaderSrv::~LoaderSrv() = default;

// Keeps only ASCII letters and digits of the extension, so that a file name cannot bring other
// characters into a counter's name: prefix "LoadFileFormat" and extension "jpeg" give
// "LoadFileFormatJPEG". An extension with none of them gives an empty key, which CountUsage skips.
GString LoaderSrv::UsageKey(const char* prefix, const GFileName& fileName)
{
    const GString extension = fileName.GetExtension();
    GString kept;
    for (int i = 0; i < extension.GetLength(); ++i) {
        const char c = extension[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            kept += c;
    }
    if (kept.IsEmpty())
        return kept;
    return GString(prefix) + kept.ToUpper();
}

void LoaderSrv::CountUsage(const char* prefix, const GFileName& fileName) const
{
    LoaderShell* shell = GetLoaderShell();
    if (!shell)
        return;
    const GString key = UsageKey(prefix, fileName);
    if (!key.IsEmpty())
        shell->CountUsage(key);
}

// Makes the picture with the size of the first description and one object for each further one,
// and ties every description to its layer's bits. On null the layers made so far are gone while
// descriptions may still point at them, so the image must not be used for a pixel read afterwards.
std::unique_ptr<LW::Picture> LoaderSrv::BuildPicture(GImage& image, std::uint8_t kind)
{
    if (image.GetLayerCount() < 1)
        return nullptr;
    GLayerDesc& first = image.GetLayers()[0];
    std::unique_ptr<LW::Picture> picture =
        NewPicture(kind, GSize(static_cast<int>(first.width), static_cast<int>(first.height)));
    if (!picture || !picture->GetBackground()->GetPixMap() || !picture->GetBackground()->GetPixMap()->GetBits())
        return nullptr;
    PointAtLayer(first, *picture->GetBackground());
    if (!AddObjects(image, *picture))
        return nullptr;
    return picture;
}

// Runs between the header read and the making of the picture, because the decoder's values can
// change the picture's size. False means that the user did not confirm the dialog. The image must
// describe at least one layer, which Load checks beforehand.
bool LoaderSrv::PrepareDecoder(GImage& image, const GParamSet* decoderParams)
{
    GParamSet* params = image.GetDecoderParams();
    if (!params)
        return true;
    if (decoderParams)
        params->Merge(decoderParams);
    if (image.GetFormat() != ImageFormatPCD)
        return true;
    // The dialog works on a copy, so a cancelled one leaves the codec's values as they were.
    std::unique_ptr<GParamSet> copy(params->Clone());
    if (LoaderDialogs* dialogs = GetLoaderDialogs()) {
        if (dialogs->RunDecoderDialog(ImageFormatPCD, *copy) != LoaderDialogs::Confirmed)
            return false;
        *params = *copy;
    }
    std::int32_t resolution = 0;
    params->GetInt("Resolution", resolution);
    GLayerDesc& first = image.GetLayers()[0];
    // A portrait pack describes its picture turned; the chosen size turns with it.
    const int rotation = first.height > first.width ? 1 : 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // BuildPicture takes the picture's size from this description, so the chosen resolution has to
    // be entered here first. When no size is found for it, the size from the header stands.
    if (GImageLoaderPCD::ResolutionSize(resolution, rotation, width, height)) {
        first.width = width;
        first.height = height;
    }
    return true;
}

// The caller's picture is emptied at the start and filled by the last step, so it is null after
// every result but Loaded. Unsupported comes from the header read alone; later refusals answer
// Failed and leave the finer reason in m_lastLoad.status.
std::uint8_t LoaderSrv::Load(const GFileName& fileName, std::unique_ptr<LW::Picture>& picture, std::uint8_t kind,
                             bool readExif, bool progress, const GParamSet* decoderParams)
{
    picture.reset();
    GTmpWaitCursor waitCursor;
    // A read that takes long shows the wait cursor and its progress and keeps the windows painted;
    // the user's clicks and keys meanwhile are refused (the picture is not made yet).
    std::optional<lwplatform::BusyWork> busy(std::in_place);
    std::unique_ptr<GImage> image(m_pool->NewImage());
    // Both the caller and the user's setting must want the EXIF data.
    image->SetReadExif(readExif && ReadExifSetting());
    const GImageStatus status = image->Load(fileName);
    // The report starts afresh, so the defect of an earlier load cannot show up in the messages
    // for this one.
    m_lastLoad = LoadReport();
    m_lastLoad.status = status;
    m_lastLoad.format = image->GetLoader() ? image->GetLoader()->GetFormat() : GImageFormat(ImageFormatNone);
    m_lastLoad.headerRead = status == ImgOk;
    // Until a picture takes it over, the block the header read made is the service's.
    std::unique_ptr<ExifTags, void (*)(ExifTags*)> exif(image->GetExif(), DeleteExifTags);
    // Detaches the block from the image, so that just one owner is left to free it on the early
    // returns below.
    image->SetExif(nullptr);
    if (status != ImgOk)
        return status == ImgUnsupported ? Unsupported : Failed;
    if (image->GetLayerCount() < 1)
        return Failed;
    // The decoder's dialog is the user's time, not the read's.
    busy.reset();
    if (!PrepareDecoder(*image, decoderParams))
        return Cancelled;
    busy.emplace();
    // A read that would be refused before its first row is refused before the picture is made.
    m_lastLoad.status = image->CheckPixelRead(fileName);
    if (m_lastLoad.status != ImgOk)
        return Failed;

    std::unique_ptr<LW::Picture> made = BuildPicture(*image, kind);
    if (!made)
        return Failed;
    // The picture takes the tags together with the function that frees them.
    made->SetExifTags(exif.release(), DeleteExifTags);
    made->SetFileName(fileName);
    // Set up even when no progress is to be shown, since its steps also tick the long work.
    ReadProgressOfLoaderSrv readProgress(progress ? &m_progress : nullptr);
    image->SetProgressListener(&readProgress);
    m_lastLoad.status = image->ReadPixels(fileName);
    if (m_lastLoad.status != ImgOk)
        return Failed;
    // A read can end with ImgOk and still have met damage. The defect is kept so that
    // DamagedFileQuestion can ask whether the part that was read is wanted.
    if (const GImageLoader* codec = image->GetLoader())
        m_lastLoad.defect = codec->GetReadDefect();

    if (JpxSetting()) {
        auto sidecar = std::make_unique<JPX>(fileName);
        // The edits are applied to finished pixels, hence after the pixel read. The picture takes
        // the sidecar over first, and the plain pointer stays usable because the picture now holds
        // the object. A sidecar that cannot be read is dropped and the picture opens without it.
        if (sidecar->Read()) {
            JPX* applied = sidecar.get();
            made->SetJpx(sidecar.release());
            applied->ApplyToPicture(*made);
        }
    }
    made->SetFormat(image->GetFormat());
    const std::uint32_t x = image->GetXResolution();
    const std::uint32_t y = image->GetYResolution();
    // A resolution of 0 means that none is known; 72 takes its place for each axis by itself.
    made->SetResolution(x ? x : 72, y ? y : 72);
    made->SetActiveIndex(0);

    LoaderShell* shell = GetLoaderShell();
    // Pictures from these two folders of the program are not counted as use of a format by the
    // user. Without a shell the folder is empty, and CountUsage then does nothing anyway.
    const GString folder = shell ? GString(shell->GetProgramFolder()) : GString();
    if (fileName.Find(folder + "skins\\wl\\") < 0 && fileName.Find(folder + "Media\\") < 0)
        CountUsage("LoadFileFormat", fileName);
    // Comes after the sidecar and the setters, so that nothing they did counts as an unsaved edit.
    made->SetModified(false);
    picture = std::move(made);
    return Loaded;
}

// Loads from the stream's current position, with no dialog, sidecar or usage count. Null stands
// for every failure, and m_lastLoad is left as it was.
std::unique_ptr<LW::Picture> LoaderSrv::LoadStream(GStream& stream, GImageFormat format)
{
    std::unique_ptr<GImage> image(m_pool->NewImage());
    // The picture may lie in the middle of a larger stream. One that begins at byte 1000 is sought
    // back to 1000 before the check and again before the pixel read, since each pass starts at the
    // header.
    const std::int32_t start = stream.Tell();
    // A read that would be refused, or that its bytes cannot fill, takes no picture first.
    if (image->LoadStream(stream, format) != ImgOk || !stream.Seek(start, 0)
        || image->CheckPixelReadStream(stream) != ImgOk)
        return nullptr;
    std::unique_ptr<LW::Picture> made = BuildPicture(*image, 0);
    if (!made || !stream.Seek(start, 0) || image->ReadPixelsStream(stream) != ImgOk)
        return nullptr;
    made->SetFormat(image->GetFormat());
    // Layers of the file are merged, so the caller gets a picture of one layer.
    made->Flatten();
    made->SetModified(false);
    return made;
}

// Fills the thumbnail's facts from the header pass without making a picture. With pixels asked
// for, the same call is also given the box and the caller's buffer for the small copy.
bool LoaderSrv::LoadThumbnail(const GFileName& fileName, Thumbnail& thumbnail, bool pixels, const GSize& maxSize,
                              std::uint32_t* buffer)
{
    thumbnail.Clear();
    lwplatform::BusyWork busy;
    std::unique_ptr<GImage> image(m_pool->NewImage());
    ThumbnailRequest request;
    request.boxWidth = maxSize.cx;
    request.boxHeight = maxSize.cy;
    request.buffer = buffer;
    // Read as an open reads it: a picture that opens upright by its EXIF orientation gives its
    // upright size and an upright copy.
    image->SetReadExif(ReadExifSetting());
    const GImageStatus status = image->Load(fileName, pixels ? &request : nullptr);
    // The tags are of no further use here; the holder frees them on each way out.
    const std::unique_ptr<ExifTags> exif(image->GetExif());
    image->SetExif(nullptr);
    // Copied before the status is looked at, so these two fields are set even when the answer is
    // false.
    if (pixels) {
        thumbnail.previewWidth = request.resultWidth;
        thumbnail.previewHeight = request.resultHeight;
    }
    if (status != ImgOk || image->GetLayerCount() < 1)
        return false;
    const GLayerDesc& first = image->GetLayers()[0];
    thumbnail.width = static_cast<std::int32_t>(first.width);
    thumbnail.height = static_cast<std::int32_t>(first.height);
    // Handed on as found, without the 72 that Load puts in place of 0.
    thumbnail.xResolution = image->GetXResolution();
    thumbnail.yResolution = image->GetYResolution();
    thumbnail.bitsPerPixel = BitsPerPixelOfColorMode(image->GetColorMode());
    thumbnail.format = image->GetFormat();
    return true;
}

// The caller owns the returned image, but its descriptions point into the picture's layers. The
// picture must therefore outlive the image's use and keep its pixel maps until the save is done.
GImage* LoaderSrv::PictureToImage(const LW::Picture& picture, GImageFormat format, bool firstLayerOnly)
{
    std::unique_ptr<GImage> image(m_pool->NewImage());
    image->SetFormat(format);
    image->SetResolution(static_cast<std::uint32_t>(picture.GetXResolution()),
                         static_cast<std::uint32_t>(picture.GetYResolution()));
    const int count = firstLayerOnly ? 1 : picture.GetLayerCount();
    for (int i = 0; i < count; ++i) {
        const LW::Layer* layer = picture.GetLayer(i);
        GLayerDesc desc;
        desc.width = static_cast<std::uint32_t>(layer->GetWidth());
        desc.height = static_cast<std::uint32_t>(layer->GetHeight());
        desc.name = layer->GetName();
        desc.visible = layer->IsVisible() ? 1 : 0;
        desc.x = layer->GetPosition().x;
        desc.y = layer->GetPosition().y;
        desc.transparency = layer->GetMixTransp();
        desc.blendMode = layer->GetMixOp();
        desc.bitsPerPixel = 32;
        desc.pixels = reinterpret_cast<std::uint8_t*>(layer->GetPixMap()->GetBits());
        image->AddLayer(desc);
    }
    return image.release();
}

// Loaded means here that the save may go on, Cancelled that the user said No, and Failed that a
// limit could not be met. The user's picture is not changed: what must be converted is converted
// in copy, and image is then rebuilt from it. The caller has to keep copy, because the new image
// points into its layers.
std::uint8_t LoaderSrv::MeetLimits(std::unique_ptr<GImage>& image, const LW::Picture& picture, GImageFormat format,
                                   const GParamSet* encoderParams, std::unique_ptr<LW::Picture>& copy)
{
    GEncodingLimits limits;
    image->GetEncodingLimits(limits);
    const ExifTags* exif = picture.GetExifTags();
    // An EXIF block that holds nothing raises no question.
    if (exif && !exif->IsEmpty() && !KeepsExifData(format))
        limits.push_back({GEncodingLimit::ExifLost, 1});
    const GString extension = GetDefaultExtension(format);
    for (const GEncodingLimit& limit : limits) {
        if (!AskYes(LimitQuestion(limit.kind, extension)))
            return Cancelled;
        // The codec does this conversion itself, so the user's Yes is all that is needed.
        if (limit.codecConverts)
            continue;
        // Only flattening and shrinking can be done here; any other limit left to this function
        // ends the save.
        if (limit.kind != GEncodingLimit::LayersLost && limit.kind != GEncodingLimit::Max255Side)
            return Failed;
        try {
            // Cloned at the first limit that needs it; later limits go on working with the same
            // copy.
            if (!copy)
                copy.reset(picture.Clone());
        } catch (const GExNoMemory&) {
            return Failed;
        } catch (const std::bad_alloc&) {
            return Failed;
        }
        // Both changes can add up: a picture of two layers and 1000 x 500 that meets both limits
        // ends as one layer of 256 x 128.
        const bool fixed = limit.kind == GEncodingLimit::LayersLost
                               ? copy->Flatten()
                               : copy->ScaleDirect(IconSize(copy->GetSize()), kScaleInterpolation);
        if (!fixed)
            return Failed;
        // The rebuilt image has a fresh codec: the caller's values go into its set again.
        image.reset(PictureToImage(*copy, format, false));
        MergeEncoderParams(*image, encoderParams);
    }
    return Loaded;
}

// Writes the picture in the given format. Conversions are made in a copy, so the picture itself
// changes in its modified flag at most. A Cancelled from MeetLimits leaves the failure entry made
// at the start in place.
std::uint8_t LoaderSrv::Save(const GFileName& fileName, LW::Picture& picture, GImageFormat format,
                             const GParamSet* encoderParams)
{
    GTmpWaitCursor waitCursor;
    // Until the file is written, a failure is this save's.
    m_lastSaveFailure = SaveFailure{fileName, 0, ImgNoCodec};
    if (!m_pool->HasFormat(format))
        return Failed;
    // A name the host cannot take (its path has no host form) names no file at all.
    if (fileName.IsEmpty()) {
        // EINVAL leads SaveFailureReason to the text about a bad name.
        m_lastSaveFailure = SaveFailure{fileName, EINVAL, ImgReadWriteError};
        return Failed;
    }
    std::unique_ptr<GImage> image(PictureToImage(picture, format, false));
    MergeEncoderParams(*image, encoderParams);
    // Declared out here because it must live until the write is done: after a conversion the
    // image's pixels are those of this copy.
    std::unique_ptr<LW::Picture> copy;
    const std::uint8_t walk = MeetLimits(image, picture, format, encoderParams, copy);
    if (walk != Loaded)
        return walk;

    image->SetProgressListener(&m_progress);
    // Lent to the image for the write and taken back right after it; the tags stay the picture's.
    image->SetExif(picture.GetExifTags());
    const GImageStatus status = image->Save(fileName);
    image->SetExif(nullptr);
    if (status != ImgOk) {
        // The system's error is fetched at once, while it still belongs to this write.
        m_lastSaveFailure = SaveFailure{fileName, LastReplaceError(), status};
        return Failed;
    }
    m_lastSaveFailure.reset();
    // Only a save into the picture's own file makes it unmodified: a copy written elsewhere (the
    // wallpaper, an export, a capture's file of another name) leaves the edits still unsaved.
    if (fileName == picture.GetFileName())
        picture.SetModified(false);
    if (JpxSetting()) {
        // Load looks for a sidecar beside the picture, so one left over from before would be
        // applied to the newly written pixels. For photo.jpg this is photo.jpx.
        GFileName sidecar = fileName;
        sidecar.SetExtension("jpx");
        if (sidecar.FileExists())
            sidecar.Delete();
    }
    CountUsage("SaveFileFormat", fileName);
    return 0;
}

// The system's error number decides when there is one, since it says more than the codec's status;
// the status is asked when the number is 0.
GString SaveFailureReason(int hostError, std::uint8_t status)
{
    switch (hostError) {
    case 0:
        break;
    case EROFS:
        // No right would help: the medium takes no writes at all.
        return LoadGStr(kSaveReadOnlyMediumStringId);
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return LoadGStr(kSaveNoWriteRightStringId);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return LoadGStr(kSaveDiskFullStringId);
    case ENOENT:
        return LoadGStr(kSaveNoFolderStringId);
    // Either a part of the path is a file and not a folder, or the name itself belongs to a
    // folder.
    case ENOTDIR:
    case EISDIR:
        return LoadGStr(kSaveFolderOfNameStringId);
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return LoadGStr(kSaveBadNameStringId);
    case ENOMEM:
        return LoadGStr(kSaveNoMemoryStringId);
    case EIO:
        return LoadGStr(kSaveWriteFailedStringId);
    default: {
        // A rarer reason keeps its number, so that it can still be looked up.
        GString text;
        text.Format(LoadGStr(kSaveOtherErrorStringId).c_str(), hostError);
        return text;
    }
    }
    switch (status) {
    case ImgNoMemory:
    case ImgNoPixelMemory:
        return LoadGStr(kSaveNoMemoryStringId);
    case ImgReadWriteError:
    case ImgKitWriteError:
        return LoadGStr(kSaveWriteFailedStringId);
    // ImgNoCodec, the status Save begins with, ends up here.
    default:
        return LoadGStr(kSaveNotEncodedStringId);
    }
}

GString LoaderSrv::GetSaveFailureMessage() const
{
    // Nothing is recorded after a successful save; the general text then names no file.
    if (!m_lastSaveFailure)
        return LoadGStr(kSaveErrorStringIdOfLoader);
    const GString why = SaveFailureReason(m_lastSaveFailure->hostError, m_lastSaveFailure->status);
    GString text;
    text.Format(LoadGStr(kSaveFailedStringId).c_str(),
                lwplatform::DisplayPath(m_lastSaveFailure->fileName.c_str()).c_str(), why.c_str());
    return text;
}

// Gives the reason without the file name, and an empty text, not the general one, when no failure
// is recorded.
GString LoaderSrv::GetSaveFailureReason() const
{
    return m_lastSaveFailure ? SaveFailureReason(m_lastSaveFailure->hostError, m_lastSaveFailure->status) : GString();
}

ImageFormatVector LoaderSrv::GetFormats() const
{
    return m_pool->GetFormats();
}

GString LoaderSrv::GetFormatName(GImageFormat format) const
{
    GString name;
    m_pool->GetName(format, name);
    return name;
}

GString LoaderSrv::GetExtensions(GImageFormat format) const
{
    GString extensions;
    m_pool->GetExtensions(format, extensions);
    return extensions;
}

// Takes the first of the list parted by semicolons: "jpg;jpeg" gives "jpg", and a single extension
// is returned whole.
GString LoaderSrv::GetDefaultExtension(GImageFormat format) const
{
    const GString extensions = GetExtensions(format);
    const int end = extensions.Find(";");
    return end < 0 ? extensions : extensions.Left(end);
}

bool LoaderSrv::IsReadable(GImageFormat format) const
{
    // Starts as false, so a format for which the pool sets nothing counts as not readable. The
    // queries below follow the same pattern.
    bool value = false;
    m_pool->IsReadable(format, value);
    return value;
}

bool LoaderSrv::IsWritable(GImageFormat format) const
{
    bool value = false;
    m_pool->IsWritable(format, value);
    return value;
}

bool LoaderSrv::HasEncoderOptions(GImageFormat format) const
{
    bool value = false;
    m_pool->HasSaveParams(format, value);
    // BMP is reported as having no options even when its codec has parameters.
    return value && format != ImageFormatBMP;
}

bool LoaderSrv::KeepsLayers(GImageFormat format) const
{
    bool value = false;
    m_pool->KeepsLayers(format, value);
    return value;
}

GParamSet* LoaderSrv::GetEncoderParams(GImageFormat format) const
{
    return m_pool->GetSaveParams(format);
}

// False means that there was nothing to show: no parameters, no dialogs installed or no dialog for
// this format. A cancelled dialog still answers true.
bool LoaderSrv::EditEncoderOptions(GImageFormat format, void* /*owner*/)
{
    GParamSet* params = GetEncoderParams(format);
    LoaderDialogs* dialogs = GetLoaderDialogs();
    if (!params || !dialogs)
        return false;
    // Edited as a copy and written back on Confirmed, so a cancel changes nothing in the set that
    // GetEncoderParams hands out.
    std::unique_ptr<GParamSet> copy(params->Clone());
    const int result = dialogs->RunEncoderDialog(format, *copy);
    if (result == LoaderDialogs::NoDialog)
        return false;
    if (result == LoaderDialogs::Confirmed)
        *params = *copy;
    return true;
}

// Replaces the picture's selection with the mask in the file. The whole file is read into a
// separate channel first, so every failure leaves the old selection as it was.
bool LoaderSrv::LoadMask(const GFileName& fileName, LW::Picture* picture)
{
    if (!picture)
        return false;
    GTmpWaitCursor waitCursor;
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream) {
        ShowError(LoadErrorStringId);
        return false;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!ReadMaskHeader(*stream, width, height)) {
        // The particular reason is shown first, then the general load error.
        ShowError(MaskFormatStringId);
        ShowError(LoadErrorStringId);
        return false;
    }
    // The samples must all be there before memory is taken for them: a lying header on a short
    // file allocates nothing.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width);
    // One byte per sample, so 320 x 200 needs 64000 bytes after the header. The product is made in
    // 64 bits, as 65535 x 65535 does not fit a signed 32-bit number.
    if (!StreamHolds(*stream, rowBytes * static_cast<std::uint64_t>(height))) {
        ShowError(LoadErrorStringId);
        return false;
    }
    std::unique_ptr<PixChannel> mask;
    try {
        // Either exception leaves mask null, and the test below reports it.
        mask = std::make_unique<PixChannel>(GSize(width, height));
    } catch (const GExNoMemory&) {
    } catch (const std::bad_alloc&) {
    }
    if (!mask) {
        ShowError(LoadErrorStringId);
        return false;
    }
    // Rows follow each other without padding, both in the file and in the channel, so the step is
    // the width itself.
    unsigned char* row = mask->GetBits();
    for (std::int32_t y = 0; y < height; ++y, row += rowBytes) {
        if (stream->Read(row, width) != width) {
            ShowError(LoadErrorStringId);
            return false;
        }
    }
    Selection* selection = picture->GetSelection();
    // Cleared first, because a mask smaller than the picture covers only its own rectangle and old
    // samples would remain around it. The bounds are worked out last, from the new samples.
    selection->Clear();
    selection->CopyRect(*mask, GRect(0, 0, width, height), GPoint(0, 0));
    selection->UpdateBounds();
    return true;
}

bool LoaderSrv::LoadMask(const GFileName& fileName, LW::Picture& picture)
{
    return LoadMask(fileName, &picture);
}

// Writes the selection as one byte per sample, in the layout LoadMask reads. Without a selection
// there is nothing to write and the answer is false.
bool LoaderSrv::SaveMask(const GFileName& fileName, const LW::Picture* picture)
{
    if (!picture || !picture->HasSelection())
        return false;
    const std::int32_t width = picture->GetWidth();
    const std::int32_t height = picture->GetHeight();
    // The header holds 16-bit sides; a larger picture would read back as another size.
    if (width > kMaxMaskSide || height > kMaxMaskSide)
        return false;
    std::unique_ptr<PixChannel> mask;
    try {
        mask = std::make_unique<PixChannel>(GSize(width, height));
    } catch (const GExNoMemory&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The selection's size is taken separately from the picture's, so samples that the copy does
    // not reach have to be 0, not whatever the memory held.
    mask->FillRect(GRect(0, 0, width, height), 0);
    const Selection* selection = picture->GetSelection();
    mask->CopyRect(*selection, GRect(0, 0, selection->GetWidth(), selection->GetHeight()), GPoint(0, 0));

    GFileName target = fileName;
    // Whatever extension the caller gave is replaced by vmm.
    target.SetExtension("vmm");
    GSaveFile stream;
    if (!stream.Open(target))
        return false;
    // The counterpart of ReadMaskHeader, high byte first: a width of 1000 is written as 3 and 232.
    const std::uint8_t header[kMaskHeaderBytes] = {
        'V', 'M', 'M', 'F', static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
        static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height), 0};
    bool ok = stream.Write(header, kMaskHeaderBytes) == kMaskHeaderBytes;
    const unsigned char* row = mask->GetBits();
    for (std::int32_t y = 0; ok && y < height; ++y, row += width)
        ok = stream.Write(row, width) == width;
    return stream.Commit();
}
