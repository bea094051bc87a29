/*
 * Reads a picture's sidecar file into a set of values and applies them to a layered picture or to
 * a bare pixel buffer. Read must succeed first, since the apply calls work from the stored values
 * alone. Both apply paths share one template for crop and rotation, then hand the resulting pixels
 * to the corrections runner, so the red-eye rectangles are taken in the coordinates of the cropped
 * and rotated picture. A description is placed on layered pictures only, as a separate text layer
 * that the corrections do not touch.
 */
#include "imageio/Jpx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "document/GProgressListener.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/TextObject.h"
#include "imageio/GImageLimits.h"
#include "imageio/LoaderSettings.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GWindows1252.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinProfile.h"

namespace {

// The sidecar's text with one open, at most maxBytes of it; false when it cannot be opened or holds
// more (one byte more than allowed tells a file that is too long from one that just fits).
bool ReadSidecarText(const GFileName& fileName, std::size_t maxBytes, std::string& text)
{
    // Sharing for writing lets the open succeed while another program still holds the file open
    // for writing.
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text.assign(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        DWORD read = 0;
        // Each request is held to 1 MB, so the cast to DWORD cannot lose bits whatever maxBytes
        // is.
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(text.size() - got, 1u << 20));
        // ReadFile reports the end of the file as success with 0 bytes; without that test the loop
        // would not end for a file shorter than the buffer.
        if (!::ReadFile(file, text.data() + got, ask, &read, nullptr) || read == 0)
            break;
        got += read;
    }
    ::CloseHandle(file);
    if (got > maxBytes)
        return false;
    text.resize(got);
    return true;
}

// A real of the sidecar; a value that is not finite takes the default.
double ReadReal(const GIniFile& ini, const char* section, const char* key, double def)
{
    const double value = ini.ReadDouble(section, key, def);
    return std::isfinite(value) ? value : def;
}

// A colour written with "%x": start stays unless the text is not empty and begins with a hex
// number. Only the three bytes of a packed colour are kept.
int ReadColor(const GIniFile& ini, const char* section, const char* key, const char* def, int start)
{
    const GString text = ini.ReadString(section, key, def);
    const char* begin = text.c_str();
    char* end = nullptr;
    // With base 16 an optional "0x" is accepted and reading stops at the first character that is
    // no hex digit: "28a0ff" gives 0x28A0FF. A number too large for the type saturates to all
    // ones, which the mask below turns into 0xFFFFFF.
    const unsigned long value = std::strtoul(begin, &end, 16);
    if (text.IsEmpty() || end == begin)
        return start;
    return static_cast<int>(value & 0xFFFFFFu);
}

GString ReadText(const GIniFile& ini, const char* section, const char* key, const char* def)
{
    const GString raw = ini.ReadString(section, key, def);
    return OutsideTextToUtf8(raw.c_str(), raw.GetLength());
}

// One integer of "%i" (decimal, 0x hexadecimal or 0 octal, after blanks), saturated to int.
bool ParseInt(const char*& p, int& out)
{
    char* end = nullptr;
    // strtoll saturates to the range of long long by itself, so the clamp below sees a number of
    // the right sign even for endless digits. Base 0 makes "010" read as 8.
    const long long v = std::strtoll(p, &end, 0);
    if (end == p)
        return false;
    out = static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    p = end;
    return true;
}

// "%i,%i,%i,%i": four integers separated by commas.
bool ParseRect(const GString& text, JpxRect& rect)
{
    const char* p = text.c_str();
    int* fields[4] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    for (int k = 0; k < 4; ++k) {
        // The comma must follow the number at once, while blanks after it are passed over by
        // strtoll: "1, 2,3,4" is read, "1 ,2,3,4" is refused. At the end of the text the
        // terminating zero is no comma, so p is not read beyond it. Text after the fourth number
        // is ignored.
        if (k > 0 && *p++ != ',')
            return false;
        if (!ParseInt(p, *fields[k]))
            return false;
    }
    return true;
}

// Exchanges the lowest and the highest of the three bytes of a packed colour.
std::int32_t SwapRedBlue(int color)
{
    // 0x28A0FF becomes 0xFFA028; applying it twice gives the colour back.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// The angle brought into 0 <= angle < 360; an angle that is not finite is no rotation.
double ReduceAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    // fmod keeps the sign of its first argument: -450 gives -90, which the next step turns into
    // 270.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which has to count as 0 to keep the
    // range half open.
    return a >= 360.0 ? a - 360.0 : a;
}

// The crop and the rotation on a picture or on a pixel map.
struct PictureGeometry {
    // A reference, so the copy of this struct that CropAndRotate takes by value still changes the
    // caller's picture.
    LW::Picture& picture;
    GSize Size() const { return picture.GetSize(); }
    bool Crop(const GRect& r) { return picture.CropDirect(r); }
    bool FlipVertical() { return picture.FlipVerticalDirect(); }
    bool FlipHorizontal() { return picture.FlipHorizontalDirect(); }
    bool Rotate90() { return picture.Rotate90Direct(); }
    bool Rotate(double radians) { return picture.RotateDirect(1, 0, radians); }
};

// Offers the same calls as PictureGeometry, so that CropAndRotate compiles for either target.
struct MapGeometry {
    PixMapARGB32& map;
    GSize Size() const { return map.GetSize(); }
    bool Crop(const GRect& r) { return map.Crop(r); }
    bool FlipVertical() { return map.FlipVertical(); }
    bool FlipHorizontal() { return map.FlipHorizontal(); }
    bool Rotate90() { return map.Rotate90(); }
    bool Rotate(double radians) { return map.Rotate(true, radians, 0, 100, GColor(0, 0, 0, 255), nullptr); }
};

// Crops and rotates as the values ask; true when something changed.
template <class Target>
bool CropAndRotate(const JpxValues& v, Target target)
{
    bool changed = false;
    const std::int64_t W = target.Size().cx;
    const std::int64_t H = target.Size().cy;
    // The fractions span the first to the last column, not the width: for W = 101, 0.25 and 0.75
    // give columns 25 and 75, and the crop below keeps 51 columns, its right bound being 76.
    std::int64_t l = static_cast<std::int64_t>((W - 1) * v.cropLeft);
    std::int64_t t = static_cast<std::int64_t>((H - 1) * v.cropTop);
    std::int64_t r = static_cast<std::int64_t>((W - 1) * v.cropRight);
    std::int64_t b = static_cast<std::int64_t>((H - 1) * v.cropBottom);
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    const bool inside = l >= 0 && r <= W - 1 && t >= 0 && b <= H - 1;
    const bool whole = l == 0 && t == 0 && r == W - 1 && b == H - 1;
    // A range of a single column or row is no crop, and one that covers the whole picture is
    // skipped, so that default values report no change.
    if (r - l > 0 && b - t > 0 && inside && !whole) {
        // Columns l to r and rows t to b, both included.
        changed = target.Crop(GRect(static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
                                    static_cast<std::int32_t>(r + 1), static_cast<std::int32_t>(b + 1)));
    }
    // The rotation follows the crop, because the crop fractions refer to the picture as it stood
    // before turning.
    const double angle = ReduceAngle(v.rotation);
    if (angle == 0.0)
        return changed;
    // Quarter and half turns move whole pixels, so they are told apart by exact comparison; 89.999
    // takes the general rotation.
    if (angle == 90.0) {
        // A quarter turn between two vertical flips is the quarter turn the other way, so this
        // undoes what Rotate90 alone does for 270 degrees.
        target.FlipVertical();
        target.Rotate90();
        target.FlipVertical();
    } else if (angle == 180.0) {
        target.FlipVertical();
        target.FlipHorizontal();
    } else if (angle == 270.0) {
        target.Rotate90();
    } else {
        target.Rotate(angle * std::numbers::pi / 180.0);
    }
    return true;
}

bool ImportDescription()
{
    const LoaderSettings* settings = GetLoaderSettings();
    // Without settings the description is imported.
    return settings ? settings->JpxImportDescription() : true;
}

// The direction of the shadow offset in whole degrees clockwise from straight up.
int ShadowDirection(int hor, int vert)
{
    // The angle is first measured from the rightward axis towards positive vert, which points
    // down, and brought into one full turn by quadrant. The offset (1, 1) gives 45 degrees, (1,
    // -1) gives 315 and (0, -1) gives 270. A horizontal offset of 0 is handled apart, as it would
    // divide by zero; (0, 0) then counts as straight down.
    const double pi = std::numbers::pi;
    double angle = hor == 0 ? pi / 2 : std::atan(static_cast<double>(vert) / hor);
    if (vert < 0 && hor > 0)
        angle += 2 * pi;
    if (vert < 0 && hor == 0)
        angle += pi;
    if (hor < 0)
        angle += pi;
    // Adding 90 moves the zero from right to up: (1, 1) becomes 135, and (1, -1) becomes 405, then
    // 45. The angle before it is below 360, so one subtraction is enough.
    int degrees = static_cast<int>(angle / (2 * pi) * 360 + 90);
    if (degrees >= 360)
        degrees -= 360;
    return degrees;
}

} // namespace

JPX::JPX(const GFileName& pictureFileName) : m_fileName(pictureFileName)
{
    m_fileName.SetExtension("jpx");
}

bool JPX::Read()
{
    // The attributes reject a missing file, a directory or an oversized file before anything is
    // opened. ReadSidecarText applies the bound again, since the file may grow between the two
    // calls.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(m_fileName.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    if (size > kMaxFileBytes)
        return false;

    // The file is read once, within the bound, and every key answered from that reading by the
    // profile engine.
    std::string text;
    if (!ReadSidecarText(m_fileName, kMaxFileBytes, text))
        return false;
    // This must be a named object that lives until the last key is read: declared before ini, it
    // is also destroyed after it.
    const lwplatform::ProfileReadScope readOnce(m_fileName.c_str(), text);
    const GIniFile ini(m_fileName);
    JpxValues& v = m_values;
    v.gamma = ini.ReadInt("BrightnessTrafos", "Gamma", 0);
    v.contrast = ini.ReadInt("BrightnessTrafos", "Contrast", 0);
    v.brightness = ini.ReadInt("BrightnessTrafos", "Brightness", 0);
    v.selectiveBrightnessType = ini.ReadInt("SelBrightness", "Type", 0);
    v.colorCorrectionAngle = ini.ReadInt("ColorCorrection", "Angle", 0);
    v.colorCorrectionStrength = ini.ReadInt("ColorCorrection", "Strength", 0);

    // Crop fractions are held to 0..1 here, so the columns and rows computed from them stay inside
    // the picture.
    v.cropLeft = std::clamp(ReadReal(ini, "Detail", "Left", 0.0), 0.0, 1.0);
    v.cropTop = std::clamp(ReadReal(ini, "Detail", "Top", 0.0), 0.0, 1.0);
    v.cropRight = std::clamp(ReadReal(ini, "Detail", "Right", 1.0), 0.0, 1.0);
    v.cropBottom = std::clamp(ReadReal(ini, "Detail", "Bottom", 1.0), 0.0, 1.0);
    v.rotation = ReadReal(ini, "Detail", "Rotation", 0.0);

    v.redEyes.clear();
    for (int n = 0; n < kMaxRedEyes; ++n) {
        GString key;
        key.Format("RE_Rect%d", n);
        const GString text = ini.ReadString("RedEyeProcessing", key.c_str(), "");
        // The first missing or empty key ends the list, so rectangles numbered after a gap are not
        // seen. A key whose text does not parse is skipped without ending it.
        if (text.IsEmpty())
            break;
        JpxRect rect;
        // Only the form is checked here; whether the rectangle fits is decided by the corrections,
        // which know the picture's size.
        if (ParseRect(text, rect))
            v.redEyes.push_back(rect);
    }

    v.description = ReadText(ini, "Description", "Comment", "");
    v.fontName = ReadText(ini, "Description", "Font", "Comic Sans MS");
    v.fontSize = ini.ReadInt("Description", "Fontsize", 160);
    v.effects = ini.ReadInt("Description", "Effects", 1);
    v.useShadow = ini.ReadBool("Description", "UseShadow", false);
    v.shadowOffsetHorizontal = ini.ReadInt("Description", "ShadowOffsetHOR", 1);
    v.shadowOffsetVertical = ini.ReadInt("Description", "ShadowOffsetVERT", 1);
    v.posX = ReadReal(ini, "Description", "PosX", 0.5);
    // PosY counts from the bottom edge upwards, so the default 0 puts the description at the
    // bottom.
    v.posY = ReadReal(ini, "Description", "PosY", 0.0);
    // Two defaults apply: a missing key is read as "28a0ff", while a key whose text is no hex
    // number gives 0xFFFFFF.
    v.textColor = ReadColor(ini, "Description", "Color", "28a0ff", 0xFFFFFF);
    v.shadowColor = ReadColor(ini, "Description", "ShadowColor", "000000", 0);

    v.useColorPalette = ini.ReadBool("ColorPalette", "bUseColorPalette", false);
    const GString palette = ini.ReadString("ColorPalette", "ColorPalette", "");
    v.paletteMode = palette == "Sepia" ? 2 : palette == "BlackWhite" ? 1 : 0;

    v.doBlurSharpen = ini.ReadBool("Blur_Sharp", "bDoBlurSharp", false);
    v.blurSharpenAmount = ini.ReadInt("Blur_Sharp", "Parameter", 0);

    v.useAutoLevel = ini.ReadBool("AutoLevel", "UseAutoLevel", false);
    v.useAutoContrast = ini.ReadBool("AutoLevel", "UseAutoKontrast", false);
    v.blueMin = ini.ReadInt("AutoLevel", "alBMin", 0);
    v.greenMin = ini.ReadInt("AutoLevel", "alGMin", 0);
    v.redMin = ini.ReadInt("AutoLevel", "alRMin", 0);
    v.blueMax = ini.ReadInt("AutoLevel", "alBMax", 255);
    v.greenMax = ini.ReadInt("AutoLevel", "alGMax", 255);
    v.redMax = ini.ReadInt("AutoLevel", "alRMax", 255);

    v.doWhiteBalance = ini.ReadBool("WhiteBalance", "bDoWhiteBalance", false);
    v.whiteBalanceTarget = ReadColor(ini, "WhiteBalance", "TargetClr", "ffffff", 0xFFFFFF);
    return true;
}

bool JPX::ApplyToPicture(LW::Picture& picture)
{
    // This has to precede the corrections, which take the background's size and pixels afterwards.
    CropAndRotate(m_values, PictureGeometry{picture});
    // The corrections go straight into the background's pixels, with the colours and the opaque
    // alpha that a working bitmap written back would give them.
    if (PixMapARGB32* map = picture.GetBackground()->GetPixMap(); map && map->GetBytes())
        RunJpxCorrections(m_values, map->GetBits(), map->GetWidth(), map->GetHeight(), 255);
    if (ImportDescription())
        PlaceDescription(picture);
    SetMainProgress(0, 1);
    return true;
}

bool JPX::ApplyToBuffer(std::int32_t& width, std::int32_t& height, void*& buffer)
{
    // Returning here also leaves the fourth bytes untouched, unlike a run with neutral values.
    if (!buffer || CheckImageSize(width, height) != ImgOk)
        return true;
    PixMapARGB32 map(buffer, width, height);
    // Any change leads to a new block, even a half turn that keeps the size. Without one, the
    // corrections run in the caller's own block.
    if (map.GetBytes() && CropAndRotate(m_values, MapGeometry{map})) {
        // Widened before multiplying, so that the byte count is not computed in int.
        const std::size_t bytes = static_cast<std::size_t>(map.GetWidth()) * map.GetHeight() * 4;
        // GPTR asks for fixed memory, for which the handle and the pointer are the same value.
        HGLOBAL block = GlobalAlloc(GPTR, bytes);
        // Thrown before buffer, width and height are assigned, so the caller still holds its old
        // block and size.
        if (!block)
            throw GExNoMemory();
        void* to = GlobalLock(block);
        std::memcpy(to, map.GetBytes(), bytes);
        buffer = to;
        width = map.GetWidth();
        height = map.GetHeight();
    }
    RunJpxCorrections(m_values, static_cast<std::uint32_t*>(buffer), width, height, 0);
    SetMainProgress(0, 1);
    return true;
}

void JPX::PlaceDescription(LW::Picture& picture) const
{
    const JpxValues& v = m_values;
    if (v.description.IsEmpty())
        return;
    // In 64 bits the product of width and font size below cannot overflow: a width of 1040 with
    // size 160 gives a height of 1040 * 160 / 5200 = 32.
    const std::int64_t W = picture.GetWidth();
    const std::int64_t H = picture.GetHeight();
    // A height of at least 1 also keeps the bounds of the font height's clamp in order.
    if (W <= 0 || H <= 0)
        return;
    LW::TextStyle style;
    style.alignment = 1;
    style.textColor = SwapRedBlue(v.textColor);
    style.shadowOn = v.useShadow ? 1 : 0;
    // The distance of the offset, doubled, within the style's range.
    const double hor = v.shadowOffsetHorizontal;
    const double vert = v.shadowOffsetVertical;
    // The offset (1, 1) gives 2.83, cut to 2; (30, 40) gives exactly the limit of 100. The offsets
    // were made doubles first, because their squares could overflow an int.
    style.shadowDistance = static_cast<std::int32_t>(std::min(std::trunc(2 * std::sqrt(hor * hor + vert * vert)), 100.0));
    style.shadowDirection = ShadowDirection(v.shadowOffsetHorizontal, v.shadowOffsetVertical);
    style.shadowTransparency = 25;
    style.shadowColor = SwapRedBlue(v.shadowColor);
    style.shadowSoftness = 8;
    style.bevelOn = 0;
    style.bevelProfile = 0;
    style.bevelDirection = 0;
    style.bevelWidth = 4;
    style.bevelInclination = 15;
    style.bevelDepth = 60;
    style.bevelGloss = 100;
    style.bevelMetal = 0;
    // A character height relative to the picture width, within 1 .. the picture's height.
    const std::int64_t fontHeight = std::clamp<std::int64_t>(W * v.fontSize / 5200, 1, H);

    std::unique_ptr<LW::TextObject> text;
    try {
        text = std::make_unique<LW::TextObject>(&style, v.description, v.fontName, -static_cast<int>(fontHeight),
                                                GPoint(0, 0), &picture);
    } catch (const GExNoMemory&) {
        return; // the description is left out; the corrections stand
    }
    // A text without area is dropped here, freed by its unique_ptr, before the picture knows of
    // it.
    if (static_cast<std::int64_t>(text->GetWidth()) * text->GetHeight() == 0)
        return;
    LW::TextObject* object = text.get();
    if (!picture.InsertLayer(object, picture.GetLayerCount()))
        return;
    // Ownership is given up only once the insertion has succeeded; on a refusal the unique_ptr
    // still frees the object.
    text.release();
    // The crop comes before the size is read, so the description is centred and limited by its
    // content, not by the box it was made with.
    object->CropToContent();
    picture.SetActiveIndex(0);
    object->SetName(v.description);
    const double w = object->GetWidth();
    const double h = object->GetHeight();
    auto place = [](double at, double room) { return at < 0 ? 0.0 : std::min(at, room); };
    // The position names the text's centre: with W = 1000, w = 200 and PosX 0.5 the left edge is
    // 500 - 100 = 400; PosX 1 gives 900, held to 800 so the text ends at the picture's edge.
    const double left = place(std::trunc(W * v.posX - std::trunc(w / 2)), static_cast<double>(W) - w);
    // With H = 800, h = 40 and PosY 0 the top is 800 - 20 = 780, held to 760, which rests the text
    // on the bottom edge.
    const double top = place(std::trunc((1 - v.posY) * H - std::trunc(h / 2)), static_cast<double>(H) - h);
    object->SetPosition(GPoint(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)), true);
}
