// Fonts: LOGFONTA records mapped to installed fonts, and text metrics at 96 dpi.
#include "platform/win32/WinFontList.h"
#include "platform/win32/WinGdiInternal.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

using namespace lwplatform::gdi;

namespace lwplatform::gdi {

namespace {

bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Windows face names the code uses and the installed families that stand in for them.
const char* const kSansFaces[] = {"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                                  "Tahoma", "Arial", "Verdana", "Segoe UI", "System", "Helvetica",
                                  "Trebuchet MS", "Small Fonts", "Oskiv Corpid"};
const char* const kSerifFaces[] = {"Times New Roman", "MS Serif", "Times", "Georgia", "Roman"};
const char* const kMonoFaces[] = {"Courier New", "Courier", "Lucida Console", "Fixedsys", "Terminal", "Consolas"};
// The sans family at its heaviest weight.
const char kBlackFace[] = "Arial Black";

QStringList FamiliesFor(const LOGFONTA& lf)
{
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    if (EqualsNoCase(face, kBlackFace))
        return {"DejaVu Sans", "sans-serif"};
    for (const char* n : kSansFaces)
        if (EqualsNoCase(face, n))
            return {"DejaVu Sans", "sans-serif"};
    for (const char* n : kSerifFaces)
        if (EqualsNoCase(face, n))
            return {"DejaVu Serif", "serif"};
    for (const char* n : kMonoFaces)
        if (EqualsNoCase(face, n))
            return {"DejaVu Sans Mono", "monospace"};
    QStringList out;
    if (face[0])
        out << QString::fromUtf8(face);
    // Unknown or empty names: choose by the requested pitch and family.
    const int family = lf.lfPitchAndFamily & 0xF0;
    if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || family == FF_MODERN)
        out << "DejaVu Sans Mono" << "monospace";
    else if (family == FF_ROMAN)
        out << "DejaVu Serif" << "serif";
    else
        out << "DejaVu Sans" << "sans-serif";
    return out;
}

} // namespace

std::vector<std::string> TableFaceNames()
{
    std::vector<std::string> names(std::begin(kSansFaces), std::end(kSansFaces));
    names.insert(names.end(), std::begin(kSerifFaces), std::end(kSerifFaces));
    names.insert(names.end(), std::begin(kMonoFaces), std::end(kMonoFaces));
    names.emplace_back(kBlackFace);
    return names;
}

} // namespace lwplatform::gdi

bool lwplatform::EnsureGuiApplication()
{
    static std::mutex m;
    std::lock_guard lock(m);
    if (QCoreApplication::instance()) {
        const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        gdi::TellFontsAheadGui(gui);
        return gui;
    }
    // Fonts need a GUI application; with no display, run without one.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Without a desktop message bus the toolkit would start one of its own the first time a
    // window is activated (it looks there for an accessibility service): a forked helper and a
    // bus daemon left behind after the program ends, and a start that can hang. The emulated
    // windows offer nothing on that bus, so with none given the program asks for none.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    static int argc = 1;
    static char name[] = "lumidarwell";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    // Numbers stay in the "C" locale whatever the desktop's.
    std::setlocale(LC_NUMERIC, "C");
    gdi::TellFontsAheadGui(true);
    return true;
}

namespace lwplatform::gdi {

namespace {

// The thread that makes the fonts ready (PrepareFontsAhead): it measures a text once the GUI
// application is there. Joined by the first QFontOf outside it, or at the latest when the
// process ends.
struct FontsAhead {
    enum class Gui { Waiting, Ready, None };
    std::mutex mutex;
    std::condition_variable changed;
    Gui gui = Gui::Waiting;
    std::thread thread;
    std::mutex joinMutex; // guards thread
    bool started = false;
    ~FontsAhead()
    {
        TellGui(false);
        Join();
    }
    void TellGui(bool ready)
    {
        std::lock_guard lock(mutex);
        if (gui == Gui::Waiting)
            gui = ready ? Gui::Ready : Gui::None;
        changed.notify_all();
    }
    bool WaitForGui()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return gui != Gui::Waiting; });
        return gui == Gui::Ready;
    }
    void Join()
    {
        std::lock_guard lock(joinMutex);
        if (thread.joinable())
            thread.join();
    }
};
std::atomic<bool> g_fontsAheadPending{false};

FontsAhead& TheFontsAhead()
{
    static FontsAhead ahead;
    return ahead;
}

// Builds the Qt font of a logical font (see QFontOf).
QFont BuildQFontOf(const LOGFONTA& lf)
{
    QFont f;
    f.setFamilies(FamiliesFor(lf));
    f.setStyleHint((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH ? QFont::Monospace : QFont::SansSerif);
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    const int weight = EqualsNoCase(face, kBlackFace) ? FW_HEAVY
                       : lf.lfWeight <= 0            ? FW_NORMAL
                                                      : std::min<LONG>(lf.lfWeight, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferFullHinting);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::NoAntialias);
    // Negative heights give the character (em) height; positive ones the cell height, which
    // includes the internal leading; 0 a default size.
    LONG h = lf.lfHeight;
    if (h == 0)
        h = -12;
    if (h == INT32_MIN)
        h = -12;
    if (h < 0) {
        f.setPixelSize(std::clamp<LONG>(-h, 1, 4096));
    } else {
        const int cell = std::clamp<LONG>(h, 1, 4096);
        f.setPixelSize(cell);
        const int full = QFontMetrics(f).height();
        if (full > 0 && full != cell)
            f.setPixelSize(std::max(1, static_cast<int>(static_cast<qint64>(cell) * cell / full)));
    }
    if (lf.lfWidth > 0) {
        // A requested average width stretches the font.
        const int avg = QFontMetrics(f).averageCharWidth();
        if (avg > 0)
            f.setStretch(static_cast<int>(std::clamp<qint64>(static_cast<qint64>(lf.lfWidth) * 100 / avg, 1, 4000)));
    }
    return f;
}

// Qt fonts already built, by their logical font: text is drawn and measured a run at a time, and
// finding the matching face anew for every run cost more than the drawing itself. A logical font
// always gives the same Qt font, so the cache needs no invalidation; it is emptied when full.
struct QFontCacheOfLogFont {
    std::mutex mutex;
    std::unordered_map<std::string, QFont> fonts;
};

QFontCacheOfLogFont& TheQFontCache()
{
    static QFontCacheOfLogFont cache;
    return cache;
}

constexpr std::size_t kQFontCacheLimit = 512;

} // namespace

void TellFontsAheadGui(bool ready)
{
    if (g_fontsAheadPending.load(std::memory_order_acquire))
        TheFontsAhead().TellGui(ready);
}

void JoinFontsAhead()
{
    if (!g_fontsAheadPending.load(std::memory_order_acquire))
        return;
    TheFontsAhead().Join();
    g_fontsAheadPending.store(false, std::memory_order_release);
}

QFont QFontOf(const LOGFONTA& lf)
{
    EnsureGuiApplication();
    JoinFontsAhead();
    // The key: every field, the face name up to its end (bytes after it do not count).
    LOGFONTA key = lf;
    const std::size_t faceLength = strnlen(key.lfFaceName, LF_FACESIZE);
    std::memset(key.lfFaceName + faceLength, 0, LF_FACESIZE - faceLength);
    std::string id(sizeof key, '\0');
    std::memcpy(id.data(), &key, sizeof key);
    QFontCacheOfLogFont& cache = TheQFontCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        const auto found = cache.fonts.find(id);
        if (found != cache.fonts.end())
            return found->second;
    }
    const QFont f = BuildQFontOf(lf);
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.fonts.size() >= kQFontCacheLimit)
        cache.fonts.clear();
    cache.fonts.emplace(std::move(id), f);
    return f;
}

Font* CurrentFont(DC* dc)
{
    return dc->s.font ? dc->s.font : static_cast<Font*>(Lookup(GetStockObject(SYSTEM_FONT)));
}

} // namespace lwplatform::gdi

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return nullptr;
    auto f = std::make_unique<Font>();
    f->lf = *font;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(std::move(f)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC handle, LPTEXTMETRICA tm)
{
    DC* dc = AsDC(handle);
    if (!dc || !tm || !EnsureGuiApplication())
        return FALSE;
    Font* font = CurrentFont(dc);
    const QFont qf = QFontOf(font->lf);
    const QFontMetrics fm(qf);
    *tm = TEXTMETRICA{};
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = std::max(0, tm->tmHeight - qf.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.horizontalAdvance(QLatin1Char('x'));
    tm->tmMaxCharWidth = std::max(fm.maxWidth(), tm->tmAveCharWidth);
    tm->tmWeight = font->lf.lfWeight <= 0 ? FW_NORMAL : font->lf.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = font->lf.lfItalic;
    tm->tmUnderlined = font->lf.lfUnderline;
    tm->tmStruckOut = font->lf.lfStrikeOut;
    const bool fixed = QFontInfo(qf).fixedPitch();
    // The pitch bit is set for variable-pitch fonts.
    tm->tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                             (font->lf.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = font->lf.lfCharSet;
    return TRUE;
}

int GetTextFaceA(HDC handle, int size, LPSTR name)
{
    DC* dc = AsDC(handle);
    if (!dc || size < 0 || !EnsureGuiApplication())
        return 0;
    const QByteArray family = QFontInfo(QFontOf(CurrentFont(dc)->lf)).family().toUtf8();
    if (!name)
        return static_cast<int>(family.size()) + 1;
    if (size == 0)
        return 0;
    const int n = std::min<int>(size - 1, static_cast<int>(family.size()));
    std::memcpy(name, family.constData(), static_cast<size_t>(n));
    name[n] = 0;
    return n;
}

void lwplatform::PrepareFontsAhead()
{
    FontsAhead& ahead = TheFontsAhead();
    {
        std::lock_guard lock(ahead.mutex);
        if (ahead.started)
            return;
        ahead.started = true;
    }
    LOGFONTA lf{};
    if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf) != sizeof lf)
        return;
    g_fontsAheadPending.store(true, std::memory_order_release);
    try {
        const std::lock_guard lock(ahead.joinMutex);
        ahead.thread = std::thread([lf, &ahead] {
            // The first measurement reads the font configuration, lists the installed fonts,
            // finds the face and opens it. It waits for the GUI application, which also sets the
            // locale that the configuration's numbers are read in. A font of its own, not
            // QFontOf's shared one.
            if (ahead.WaitForGui())
                QFontMetrics(BuildQFontOf(lf)).horizontalAdvance(QStringLiteral("File"));
        });
    } catch (const std::system_error&) {
        // No thread to spare: the first text makes the fonts ready as it always did.
        g_fontsAheadPending.store(false, std::memory_order_release);
    }
}
