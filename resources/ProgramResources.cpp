/*
 * Hands the byte arrays linked into the program to the platform layer under the program's module
 * handle. RegisterProgramResources does all the work in the initializer of a function-local static
 * and goes through the string table, dialog language, version, dialogs, cursors, tutor templates,
 * bitmaps and skins in that order. A failing entry does not stop the later ones; it only turns the
 * final answer false. The constant at the end of the file makes the first call during static
 * initialization, and later callers get the stored answer.
 */
#include "resources/ProgramResources.h"

#include "ProductVersion.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinResource.h"

namespace lwres {

// A const object at namespace scope has internal linkage by default, so the definitions of these
// arrays must be extern too or the program does not link. The bounds are unknown here and sizeof
// cannot be used, which is why each array comes with its own size or count.
extern const unsigned char kProgramStrings[];
extern const std::size_t kProgramStringsSize;
extern const EmbeddedResource kProgramDialogs[];
extern const std::size_t kProgramDialogCount;
extern const EmbeddedResource kProgramCursors[];
extern const std::size_t kProgramCursorCount;
// The tutor's dialog templates ("TUTOR_..."), table written by resources/CMakeLists.txt.
std::size_t TutorTemplateTable(const EmbeddedResource*& table);
extern const unsigned char kBitmapSepia[];
extern const std::size_t kBitmapSepiaSize;
extern const unsigned char kBitmapTrackBar_RAIL[];
extern const std::size_t kBitmapTrackBar_RAILSize;
extern const unsigned char kBitmapTrackBar_THUMB[];
extern const std::size_t kBitmapTrackBar_THUMBSize;
extern const unsigned char kBitmapTrackBar_THUMB_GRAD[];
extern const std::size_t kBitmapTrackBar_THUMB_GRADSize;
extern const unsigned char kBitmap_PREV_ZOOMINBM[];
extern const std::size_t kBitmap_PREV_ZOOMINBMSize;
extern const unsigned char kBitmap_PREV_ZOOMOUTBM[];
extern const std::size_t kBitmap_PREV_ZOOMOUTBMSize;
extern const unsigned char kBitmap_PREV_SINGLEBM[];
extern const std::size_t kBitmap_PREV_SINGLEBMSize;
extern const unsigned char kBitmap_PREV_DOUBLEBM[];
extern const std::size_t kBitmap_PREV_DOUBLEBMSize;
extern const unsigned char kBitmapSplash[];
extern const std::size_t kBitmapSplashSize;
extern const unsigned char kBitmapObjectEyes[];
extern const std::size_t kBitmapObjectEyesSize;
extern const unsigned char kBitmapLvUp[];
extern const std::size_t kBitmapLvUpSize;
extern const unsigned char kBitmapLvDown[];
extern const std::size_t kBitmapLvDownSize;
extern const unsigned char kBitmapBrowserMenu[];
extern const std::size_t kBitmapBrowserMenuSize;

namespace {
// A .bmp file's header before the packed DIB that an RT_BITMAP resource holds.
constexpr std::size_t kBmpFileHeader = 14;

// The compiled-in bitmaps, each a .bmp file.
struct EmbeddedBitmap {
    const char* name;
    const unsigned char* file;
    // Bytes of the whole file, the 14 header bytes included: a file of 1078 bytes registers 1064.
    std::size_t size;
};
} // namespace

// The resource skins: descriptors (SKIN_...) and pictures (JPG_...), German as the program's forms.
#define LW_EMBEDDED_SKIN(part)                                                                          \
    extern const unsigned char kSkin_##part[];                                                          \
    extern const std::size_t kSkin_##part##Size;                                                        \
    extern const unsigned char kJpg_##part[];                                                           \
    extern const std::size_t kJpg_##part##Size;
// One use declares four symbols: MAIN gives kSkin_MAIN, kSkin_MAINSize, kJpg_MAIN and
// kJpg_MAINSize. A further skin needs a line here and an entry in the skins array below.
LW_EMBEDDED_SKIN(CONTROLS)
LW_EMBEDDED_SKIN(MAIN)
LW_EMBEDDED_SKIN(PICWIN)
LW_EMBEDDED_SKIN(TUTOR)
#undef LW_EMBEDDED_SKIN

namespace {

// A Windows language identifier: the sublanguage, 1, shifted left by ten bits, plus the primary
// language, 7, gives 0x0407.
constexpr unsigned short kGerman = 0x0407;

} // namespace

// The length goes out through size, and callers must read by it, since nothing here promises a
// terminating zero.
const char* ProgramStringTableText(std::size_t& size)
{
    size = kProgramStringsSize;
    return reinterpret_cast<const char*>(kProgramStrings);
}

bool RegisterProgramResources()
{
    // C++ runs this initializer once, and a second thread arriving meanwhile waits for it to end.
    // Nothing called from the lambda may come back to RegisterProgramResources, because
    // re-entering the initializer is undefined behaviour.
    static const bool clean = [] {
        const HINSTANCE program = GetModuleHandleA(nullptr);
        std::size_t size = 0;
        const char* text = ProgramStringTableText(size);
        // The number of rejected lines is kept until the last statement, so a malformed line does
        // not hold up the other resources.
        const int rejected = lwplatform::RegisterStringTableText(program, text, size);
        // The program's texts are Dutch; the window system's own dialogs speak the same language.
        lwplatform::SetDialogTextLanguage(MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT));
        lwplatform::RegisterVersion(program, lwplatform::ModuleVersion{LW_VERSION_MAJOR, LW_VERSION_MINOR,
                                                                       LW_VERSION_PATCH, LW_VERSION_BUILD});
        bool registered = true;
        for (std::size_t i = 0; i < kProgramDialogCount; ++i) {
            const EmbeddedResource& d = kProgramDialogs[i];
            // The call stands to the left of && so that it runs even after an earlier failure.
            // With the operands swapped, the first failure would skip all the registrations after
            // it.
            registered = lwplatform::RegisterResource(program, RT_DIALOG, d.name, d.language, d.data, d.size) &&
                         registered;
        }
        for (std::size_t i = 0; i < kProgramCursorCount; ++i) {
            const EmbeddedResource& c = kProgramCursors[i];
            registered = lwplatform::RegisterResource(program, RT_GROUP_CURSOR, c.name, c.language, c.data, c.size) &&
                         registered;
        }
        // TutorTemplateTable sets this pointer through its reference parameter and returns the
        // number of entries.
        const EmbeddedResource* tutorTemplates = nullptr;
        const std::size_t tutorTemplateCount = TutorTemplateTable(tutorTemplates);
        for (std::size_t i = 0; i < tutorTemplateCount; ++i) {
            const EmbeddedResource& t = tutorTemplates[i];
            registered = lwplatform::RegisterResource(program, RT_RCDATA, t.name, t.language, t.data, t.size) &&
                         registered;
        }
        const EmbeddedBitmap bitmaps[] = {
            {"BMP_SEPIA", kBitmapSepia, kBitmapSepiaSize},
            {"BMP_TRACKBAR_RAIL", kBitmapTrackBar_RAIL, kBitmapTrackBar_RAILSize},
            {"BMP_TRACKBAR_THUMB", kBitmapTrackBar_THUMB, kBitmapTrackBar_THUMBSize},
            {"BMP_TRACKBAR_THUMB_GRAD", kBitmapTrackBar_THUMB_GRAD, kBitmapTrackBar_THUMB_GRADSize},
            {"PREV_ZOOMINBM", kBitmap_PREV_ZOOMINBM, kBitmap_PREV_ZOOMINBMSize},
            {"PREV_ZOOMOUTBM", kBitmap_PREV_ZOOMOUTBM, kBitmap_PREV_ZOOMOUTBMSize},
            {"PREV_SINGLEBM", kBitmap_PREV_SINGLEBM, kBitmap_PREV_SINGLEBMSize},
            {"PREV_DOUBLEBM", kBitmap_PREV_DOUBLEBM, kBitmap_PREV_DOUBLEBMSize},
            {"BMP_SPLASH", kBitmapSplash, kBitmapSplashSize},
            {"BMP_OBJECT_EYES", kBitmapObjectEyes, kBitmapObjectEyesSize},
            {"BMP_LVUP", kBitmapLvUp, kBitmapLvUpSize},
            {"BMP_LVDOWN", kBitmapLvDown, kBitmapLvDownSize},
            {"BMP_BROWSER_MENU", kBitmapBrowserMenu, kBitmapBrowserMenuSize},
        };
        for (const EmbeddedBitmap& b : bitmaps) {
            // The size test has to come first: the sizes are unsigned, so taking 14 from a file of
            // 10 bytes would wrap to a huge length. A file of 14 bytes or fewer is not registered
            // and makes the result false.
            registered = b.size > kBmpFileHeader &&
                         lwplatform::RegisterResource(program, RT_BITMAP, b.name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                                      b.file + kBmpFileHeader, b.size - kBmpFileHeader) &&
                         registered;
        }
        // Made here, not at namespace scope: registration may run before this file's statics are set.
#define LW_SKIN_ENTRIES(part)                                                                           \
    EmbeddedResource{"SKIN_" #part, kGerman, kSkin_##part, kSkin_##part##Size},                          \
        EmbeddedResource{"JPG_" #part, kGerman, kJpg_##part, kJpg_##part##Size}
        // Each macro use expands to two entries, the descriptor and the picture, so the four parts
        // make eight resources. The part's name is turned into text and joined to the prefix, as
        // in "SKIN_" "MAIN" for SKIN_MAIN.
        const EmbeddedResource skins[] = {LW_SKIN_ENTRIES(CONTROLS), LW_SKIN_ENTRIES(MAIN), LW_SKIN_ENTRIES(PICWIN),
                                          LW_SKIN_ENTRIES(TUTOR)};
#undef LW_SKIN_ENTRIES
        for (const EmbeddedResource& skin : skins)
            registered = lwplatform::RegisterResource(program, RT_RCDATA, skin.name, skin.language, skin.data,
                                                      skin.size) &&
                         registered;
        // Both conditions are needed: one rejected string line answers false even when each
        // resource was registered.
        return rejected == 0 && registered;
    }();
    return clean;
}

namespace {
// Registration at load time, as a module's resources are there from its first instruction.
const bool kRegisteredAtStart = RegisterProgramResources();
} // namespace

} // namespace lwres
