// Text output and measurement: TextOut, ExtTextOut, DrawText and the extent queries. Strings are
// UTF-8; glyphs are drawn through QPainter with the DC's font, colours and alignment.
#include "platform/win32/WinGdiInternal.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>
#include <QThread>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

using namespace lwplatform::gdi;

namespace {

// What the GUI thread keeps of one logical font: its Qt font, its metrics, and the texts measured
// and shaped in it. Text drawn a word or a short label at a time (markup views, lists, menus)
// repeats the same strings in the same few fonts, and shaping them anew for every measurement and
// every drawing is most of the work. Glyph runs hold font engines of the thread that made them,
// so other threads measure and shape for themselves.
// A quick hash for the short texts of the tables below (Qt's own seeded hash costs more than the
// lookups save on words of a few letters); the tables' bounded size bounds a collision's cost.
struct ShortTextHash {
    // FNV-1a over the UTF-16 units. XOR comes before the multiply, so the order of letters counts
    // and "ab" and "ba" hash apart. An empty string hashes to the starting value.
    std::size_t operator()(const QString& s) const noexcept
    {
        std::uint64_t h = 14695981039346656037ull;
        for (const QChar c : s) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return static_cast<std::size_t>(h);
    }
};

struct FontTextTable {
    // The two halves fill independently: PlainWidth sets width, DrawShapedText sets ascent and
    // runs, in whichever order they are first asked. A width of -1 means not measured yet, since 0
    // is a real width. The shaped flag is kept apart from runs because a shaped text may have no
    // runs.
    struct Shaped {
        int width = -1;
        bool shaped = false;
        qreal ascent = 0;
        QList<QGlyphRun> runs;
    };
    static constexpr qsizetype kTextLimit = 4096;   // starts over when full
    static constexpr qsizetype kLongestText = 256;  // longer texts are not kept

    QFont font;
    int ascent = 0;
    int height = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    std::unordered_map<QString, Shaped, ShortTextHash> texts;

    // The entry of a text, or null for a text too long to keep.
    Shaped* Find(const QString& text)
    {
        // Counted in UTF-16 units: 256 units are kept, 257 are not. Callers must handle the null
        // and do the work uncached.
        if (text.size() > kLongestText)
            return nullptr;
        // The count() test lets a full table go on serving texts it already holds; a new text
        // alone empties it. Emptying invalidates the pointers handed out before, so a caller must
        // finish with its entry before the next Find.
        if (static_cast<qsizetype>(texts.size()) >= kTextLimit && !texts.count(text))
            texts.clear();
        // Inserts a blank entry when the text is new. Later insertions do not move it, because
        // unordered_map keeps its elements in place even when it rehashes.
        return &texts[text];
    }
};

// Metrics are copied by value and the table is shared, so a style stays usable for a whole drawing
// call even if GuiFontTable drops its tables meanwhile.
struct TextStyle {
    QFont font;
    int ascent = 0;
    int height = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
    std::shared_ptr<FontTextTable> table; // null off the GUI thread
    std::shared_ptr<PrinterDevice> printer; // text on a printer is measured with its metrics
};

void MeasureFontTable(FontTextTable& t)
{
    const QFontMetrics fm(t.font);
    t.ascent = fm.ascent();
    // Height is the cell without leading. Leading is kept apart and held at 0 or more, so that
    // adding it never makes lines overlap. The average width is at least 1 because eight times it
    // is the tab step, which Width and DrawRun divide by.
    t.height = fm.ascent() + fm.descent();
    t.externalLeading = std::max(0, fm.leading());
    t.aveCharWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('x')));
}

// The GUI thread's table of a logical font (made on first use), or null on another thread.
std::shared_ptr<FontTextTable> GuiFontTable(const LOGFONTA& lf)
{
    // The static tables below have no lock. This test is what keeps them to one thread, so it must
    // stay ahead of any use of them.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    // Kept for the life of the process: its glyph runs must not outlive the font engines.
    static auto* const tables = new QHash<QByteArray, std::shared_ptr<FontTextTable>>;
    // The key is compared and hashed as raw bytes, and the bytes after the face name's terminator
    // may hold anything. Clearing them makes two equal fonts give equal keys. A name that fills
    // the whole array has nothing to clear.
    LOGFONTA key = lf;
    const std::size_t faceLength = strnlen(key.lfFaceName, LF_FACESIZE);
    std::memset(key.lfFaceName + faceLength, 0, LF_FACESIZE - faceLength);
    // Text is mostly drawn in runs of one font: the last one answers without a lookup.
    static LOGFONTA lastKey{};
    static auto* const last = new std::shared_ptr<FontTextTable>;
    if (*last && std::memcmp(&lastKey, &key, sizeof key) == 0)
        return *last;
    const QByteArray id(reinterpret_cast<const char*>(&key), sizeof key);
    std::shared_ptr<FontTextTable> table;
    if (const auto found = tables->constFind(id); found != tables->constEnd()) {
        table = found.value();
    } else {
        // Bounds the number of fonts. Tables still held by a TextStyle or by the last-font slot
        // live on through their shared pointers.
        if (tables->size() >= 256)
            tables->clear();
        table = std::make_shared<FontTextTable>();
        table->font = QFontOf(lf);
        MeasureFontTable(*table);
        tables->insert(id, table);
    }
    // The key and the table must change together, or the shortcut above would answer with another
    // font's table.
    lastKey = key;
    *last = table;
    return table;
}

// Gathers font and metrics from one of three sources: the printer's own metrics, the GUI thread's
// shared table, or a table measured on the spot for another thread. The first and last leave table
// null, which turns off the caches in PlainWidth and DrawShapedText.
std::optional<TextStyle> StyleOf(DC* dc)
{
    if (!EnsureGuiApplication())
        return std::nullopt;
    Font* f = CurrentFont(dc);
    if (dc->printer) {
        TextStyle s;
        s.font = QFontOf(f->lf);
        s.escapement = f->lf.lfEscapement;
        s.printer = dc->printer;
        dc->printer->LineMetrics(s.font, &s.ascent, &s.height);
        // The average width is taken from "x", as in MeasureFontTable, but in the printer's
        // measure: the last cumulative advance, rounded and at least 1. External leading stays 0
        // for a printer.
        const std::vector<double> x = dc->printer->Cumulative(s.font, QStringLiteral("x"));
        s.aveCharWidth = std::max(1, static_cast<int>(x.empty() ? 1 : std::lround(x.back())));
        return s;
    }
    std::shared_ptr<FontTextTable> table = GuiFontTable(f->lf);
    std::optional<FontTextTable> own;
    const FontTextTable* t = table.get();
    if (!t) {
        own.emplace();
        own->font = QFontOf(f->lf);
        MeasureFontTable(*own);
        t = &*own;
    }
    // Moving table hands over ownership without destroying the object, so t still points to live
    // data. With a table of its own, t points into a local, which is why the values are copied
    // into the result.
    return TextStyle{t->font, t->ascent, t->height, t->externalLeading, t->aveCharWidth,
                     static_cast<int>(f->lf.lfEscapement), std::move(table), nullptr};
}

QString Decode(LPCSTR text, qint64 length)
{
    // With a null text or no bytes the result is empty. Otherwise the length rules, not a
    // terminator, so zero bytes inside the text are kept.
    if (!text || length <= 0)
        return QString();
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

// Draws text at its baseline from the kept glyph runs; false when they cannot serve (another
// thread, a long text, or lines drawn under or through the glyphs).
bool DrawShapedText(QPainter& p, const TextStyle& st, QPointF base, const QString& s)
{
    // On false nothing has been drawn, so the caller can fall back to QPainter::drawText with the
    // same baseline. Callers also keep rotated text away from here.
    const QFont& font = st.font;
    if (!st.table || font.underline() || font.strikeOut() || font.overline())
        return false;
    FontTextTable::Shaped* entry = st.table->Find(s);
    if (!entry)
        return false;
    // Laid out once as a single unwrapped line; later drawings replay the runs. If the line is
    // invalid, the flag stays false and the next call tries again.
    if (!entry->shaped) {
        QTextLayout layout(s, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return false;
        entry->ascent = line.ascent();
        entry->runs = layout.glyphRuns();
        entry->shaped = true;
    }
    // Run positions count from the top of the layout, not from the baseline. The line's own ascent
    // is used, as it can differ from the font's when a fallback font supplies glyphs. A baseline
    // at y 20 with an ascent of 12 puts the origin at y 8.
    const QPointF origin(base.x(), base.y() - entry->ascent);
    for (const QGlyphRun& run : entry->runs)
        p.drawGlyphRun(origin, run);
    return true;
}

// Measures on the first request and answers from the table afterwards. Without a table, or for a
// text too long to keep, it measures on each call.
int PlainWidth(const TextStyle& st, const QString& s)
{
    FontTextTable::Shaped* entry = st.table ? st.table->Find(s) : nullptr;
    if (entry && entry->width >= 0)
        return entry->width;
    const int width = QFontMetrics(st.font).horizontalAdvance(s);
    if (entry)
        entry->width = width;
    return width;
}

// Width of a string; with tab expansion each tab moves to the next multiple of 8 average widths.
int Width(const TextStyle& st, const QString& s, bool expandTabs)
{
    // Printer text takes the last cumulative advance, rounded once at the end so that fractions do
    // not add up as errors. Tabs are not expanded on this path, whatever expandTabs says.
    if (st.printer) {
        const std::vector<double> c = st.printer->Cumulative(st.font, s);
        return c.empty() ? 0 : static_cast<int>(std::lround(c.back()));
    }
    if (!expandTabs || !s.contains(QLatin1Char('\t')))
        return PlainWidth(st, s);
    const QFontMetrics fm(st.font);
    const int tab = 8 * st.aveCharWidth;
    int pos = 0;
    const QStringList parts = s.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        pos += fm.horizontalAdvance(parts[i]);
        // Integer division finds the current stop and +1 moves to the next. With an average width
        // of 6 the step is 48: a part ending at 14 jumps to 48, and one ending exactly at 48 jumps
        // to 96. The last part has no tab after it and adds just its width.
        if (i + 1 < parts.size())
            pos = (pos / tab + 1) * tab;
    }
    return pos;
}

void FillBackground(DC* dc, const Target& t, const QRegion& area, COLORREF color)
{
    Brush b;
    b.color = color;
    // Cutting the area to t.allowed keeps the fill inside the region the target may touch, since
    // callers pass boxes computed from text alone.
    FillWithBrush(dc, t, t.allowed.intersected(area), &b);
}

// Draws one run with its top-left cell corner at device point `at`.
void DrawRun(DC* dc, const Target& t, const TextStyle& st, QPoint at, const QString& s, bool expandTabs,
             const std::optional<QRect>& clip, const int* dx = nullptr, int underlineIndex = -1)
{
    TargetPainter tp(t);
    if (!tp.painter)
        return;
    QPainter& p = *tp.painter;
    // Intersecting narrows the clip the painter already has; replacing it would let text out of
    // the target's own limits.
    if (clip)
        p.setClipRect(*clip, Qt::IntersectClip);
    p.setFont(st.font);
    p.setPen(QColorOf(dc->s.textColor));
    const QPointF base(at.x(), at.y() + st.ascent);
    // Escapement counts tenths of a degree counter-clockwise while QPainter turns clockwise, hence
    // the sign: 900 becomes -90 degrees. The two translations make the cell's top-left corner the
    // pivot instead of the painter's origin.
    if (st.escapement != 0) {
        p.translate(at);
        p.rotate(-st.escapement / 10.0);
        p.translate(-at);
    }
    // dx must hold one advance per QChar of s, not per byte; ExtTextOutA converts them before they
    // get here.
    if (dx) {
        // Each character by itself at its advance, drawn as TextOutA draws a single character.
        double x = base.x();
        for (qsizetype i = 0; i < s.size();) {
            // A surrogate pair is one character and has to be drawn whole. Both its advances are
            // still added, the second being 0 when they come from CharAdvances.
            const qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
            const QString one = s.mid(i, n);
            const QPointF at(x, base.y());
            if (st.escapement != 0 || !DrawShapedText(p, st, at, one))
                p.drawText(at, one);
            for (qsizetype k = 0; k < n; ++k)
                x += dx[i + k];
            i += n;
        }
    } else if (expandTabs && s.contains(QLatin1Char('\t'))) {
        // The tab steps here must match those in Width, or the text would not fill the box and
        // alignment computed from its measured width.
        const QFontMetrics fm(st.font);
        const int tab = 8 * st.aveCharWidth;
        int pos = 0;
        const QStringList parts = s.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            p.drawText(QPointF(base.x() + pos, base.y()), parts[i]);
            pos += fm.horizontalAdvance(parts[i]);
            if (i + 1 < parts.size())
                pos = (pos / tab + 1) * tab;
        }
    } else if (st.escapement != 0 || !DrawShapedText(p, st, base, s)) {
        p.drawText(base, s);
    }
    // The mark spans the gap between the widths of the text before and through the character, one
    // pixel high and one pixel under the baseline. It is at least 1 wide so that a character
    // without width still shows it.
    if (underlineIndex >= 0 && underlineIndex < s.size()) {
        const int x0 = at.x() + Width(st, s.left(underlineIndex), expandTabs);
        const int x1 = at.x() + Width(st, s.left(underlineIndex + 1), expandTabs);
        p.fillRect(QRect(x0, at.y() + st.ascent + 1, std::max(1, x1 - x0), 1), QColorOf(dc->s.textColor));
    }
}

// Shared by TextOutA and ExtTextOutA. The rectangle is handled first, then the reference point is
// turned into the cell's top-left corner in logical units, and just that corner is mapped to the
// device. A non-null dx needs one entry per QChar of s.
BOOL TextOutImpl(DC* dc, int x, int y, UINT options, const RECT* rect, const QString& s, const int* dx)
{
    auto st = StyleOf(dc);
    if (!st)
        return FALSE;
    Target t = TargetOf(dc);
    if (!t.valid() && !dc->printer)
        return FALSE;
    std::optional<QRect> clip;
    if (rect) {
        // The right and bottom edges are exclusive, while QRect made from two points includes
        // both. Device corners (10,10) and (30,20) therefore cover pixels 10 to 29 and 10 to 19.
        // An empty or reversed rectangle becomes a null QRect.
        const QPoint a = ToDevice(dc, rect->left, rect->top), b = ToDevice(dc, rect->right, rect->bottom);
        const QRect r = (b.x() > a.x() && b.y() > a.y()) ? QRect(a, QPoint(b.x() - 1, b.y() - 1)) : QRect();
        if (options & ETO_OPAQUE)
            FillBackground(dc, t, QRegion(r), dc->s.bkColor);
        if (options & ETO_CLIPPED)
            clip = r;
    }
    // Must come after the rectangle: ETO_OPAQUE with an empty string is a common way to fill a
    // rectangle, and it succeeds.
    if (s.isEmpty())
        return TRUE;
    int width = 0;
    if (dx) {
        for (qsizetype i = 0; i < s.size(); ++i)
            width += dx[i];
    } else {
        width = Width(*st, s, false);
    }
    const UINT align = dc->s.textAlign;
    const bool updateCp = align & TA_UPDATECP;
    // With TA_UPDATECP the x and y arguments are ignored; the text starts at the DC's current
    // position, which is moved along after drawing.
    QPoint ref = updateCp ? dc->s.position : QPoint(x, y);
    int left = ref.x();
    // TA_CENTER contains the TA_RIGHT bit, so it is compared in full and tested first. For a width
    // of 50 at x 100, centring starts at 75 and right alignment at 50. TA_BASELINE contains
    // TA_BOTTOM in the same way.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    int top = ref.y();
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= st->ascent;
    else if (align & TA_BOTTOM)
        top -= st->height;
    const QPoint at = ToDevice(dc, left, top);
    if (dc->printer) {
        // Each glyph at its advance, the advances mapped like the positions.
        std::vector<double> adv;
        const std::vector<double> c = dx ? std::vector<double>() : dc->printer->Cumulative(st->font, s);
        double previous = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // Cumulative gives running totals, so neighbours are subtracted: 5, 11, 18 become 5,
            // 6, 7. Explicit advances are taken as they are.
            const double a = dx ? dx[i] : c[static_cast<size_t>(i)] - previous;
            if (!dx)
                previous = c[static_cast<size_t>(i)];
            // Outside MM_TEXT, advances are in logical units and scale by viewport over window: 10
            // with extents 600 and 1000 becomes 6.
            adv.push_back(dc->s.mapMode == MM_TEXT ? a : a * dc->s.viewportExt.width() / dc->s.windowExt.width());
        }
        dc->printer->DrawGlyphs(QPointF(at.x(), at.y() + st->ascent), st->font, s, adv, QColorOf(dc->s.textColor));
        if (updateCp && (align & TA_CENTER) != TA_CENTER)
            dc->s.position.rx() += (align & TA_RIGHT) ? -width : width;
        return TRUE;
    }
    // Must precede DrawRun, or it would cover the glyphs. Rotated text gets no background, since
    // the box is upright and would not match it.
    if (dc->s.bkMode == OPAQUE && st->escapement == 0) {
        QRegion box(QRect(at.x(), at.y(), width, st->height));
        if (clip)
            box = box.intersected(*clip);
        FillBackground(dc, t, box, dc->s.bkColor);
    }
    DrawRun(dc, t, *st, at, s, false, clip, dx);
    // The position moves in logical units by the measured width: back for right-aligned text,
    // forward for left-aligned, and not at all for centred text.
    if (updateCp) {
        if ((align & TA_CENTER) == TA_CENTER)
            ;
        else if (align & TA_RIGHT)
            dc->s.position.rx() -= width;
        else
            dc->s.position.rx() += width;
    }
    return TRUE;
}

// Per-character widths (QChar units) of a string drawn with explicit byte-wise advances.
std::vector<int> CharAdvances(const char* text, UINT length, const int* dx)
{
    std::vector<int> out;
    UINT i = 0;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; a byte that cannot start a sequence
        // counts as one character. The cut to the remaining length keeps a truncated last
        // character from reading past the end of dx.
        UINT n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, length - i);
        int adv = 0;
        for (UINT k = 0; k < n; ++k)
            adv += dx[i + k];
        out.push_back(adv);
        if (n == 4)
            out.push_back(0); // a surrogate pair is two QChars
        i += n;
    }
    return out;
}

} // namespace

BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int length)
{
    DC* dc = AsDC(handle);
    // Null text is accepted when the length is 0. The length counts bytes, not characters.
    if (!dc || length < 0 || (!text && length > 0))
        return FALSE;
    return TextOutImpl(dc, x, y, 0, nullptr, Decode(text, length), nullptr);
}

BOOL ExtTextOutA(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const int* dx)
{
    DC* dc = AsDC(handle);
    if (!dc || (!text && length > 0) || length > (1u << 30))
        return FALSE;
    const QString s = Decode(text, length);
    if (dx && length > 0) {
        std::vector<int> adv = CharAdvances(text, length, dx);
        // Malformed UTF-8 can decode to a different number of QChars than CharAdvances counted.
        // Padding with 0 or cutting gives TextOutImpl exactly the s.size() entries it reads.
        adv.resize(static_cast<size_t>(s.size()), 0);
        return TextOutImpl(dc, x, y, options, rect, s, adv.data());
    }
    return TextOutImpl(dc, x, y, options, rect, s, nullptr);
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size)
{
    DC* dc = AsDC(handle);
    if (!dc || !size || length < 0 || (!text && length > 0))
        return FALSE;
    // Tabs are measured unexpanded and escapement has no part in the result. The height is ascent
    // plus descent, without external leading.
    auto st = StyleOf(dc);
    if (!st)
        return FALSE;
    *size = SIZE{Width(*st, Decode(text, length), false), st->height};
    return TRUE;
}

// Both dx and fit count bytes of the UTF-8 string, and dx receives running totals, not single
// widths. If "abc" ends at 4, 9 and 14 and maxExtent is 10, fit is 2, while size still reports the
// full 14. Any of fit, dx and size may be null.
BOOL GetTextExtentExPointA(HDC handle, LPCSTR text, int length, int maxExtent, int* fit, int* dx, SIZE* size)
{
    DC* dc = AsDC(handle);
    if (!dc || length < 0 || (!text && length > 0))
        return FALSE;
    auto st = StyleOf(dc);
    if (!st)
        return FALSE;
    if (st->printer) {
        // Extents from the printer's own advances, counted per byte of the string.
        int fitted = 0;
        int total = 0;
        int i = 0;
        QString sofar;
        while (i < length) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
            n = std::min(n, length - i);
            // Decoding one character at a time splits the bytes as the second pass does, so that
            // pass can find its place in the totals by counting QChars.
            sofar += QString::fromUtf8(text + i, n);
            i += n;
        }
        const std::vector<double> cum = st->printer->Cumulative(st->font, sofar);
        i = 0;
        qsizetype q = 0;
        while (i < length) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
            n = std::min(n, length - i);
            q += n == 4 ? 2 : 1;
            // q counts QChars so far, two for a four-byte character, and the entry before it is
            // the total through this character. It is capped at the last entry when there are
            // fewer totals than expected; with no totals the index is not used.
            const size_t at = static_cast<size_t>(std::min<qsizetype>(q, static_cast<qsizetype>(cum.size())) - 1);
            total = cum.empty() ? 0 : static_cast<int>(std::lround(cum[at]));
            for (int k = 0; k < n; ++k)
                if (dx)
                    dx[i + k] = total;
            if (total <= maxExtent)
                fitted = i + n;
            i += n;
        }
        if (fit)
            *fit = fitted;
        if (size)
            *size = SIZE{total, st->height};
        return TRUE;
    }
    const QFontMetrics fm(st->font);
    int fitted = 0;
    int total = 0;
    int i = 0;
    QString sofar;
    while (i < length) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, length - i);
        sofar += QString::fromUtf8(text + i, n);
        // Measures the whole start of the string again at each character, so kerning and joined
        // shapes count as they do in the full text. The cost grows faster than the length.
        total = fm.horizontalAdvance(sofar);
        // All bytes of one character get the same total, so a caller that cuts by these values
        // does not find a width change inside a character.
        for (int k = 0; k < n; ++k)
            if (dx)
                dx[i + k] = total;
        if (total <= maxExtent)
            fitted = i + n;
        i += n;
    }
    if (fit)
        *fit = fitted;
    if (size)
        *size = SIZE{total, st->height};
    return TRUE;
}

// -------------------------------------------------------------------------------------------
// DrawText

namespace {

// One line as it will be shown. The underline index refers to this text, after prefix marks are
// removed, and -1 means none.
struct LineWinText {
    QString text;
    int underline = -1; // index of the character with the prefix underline
};

// Removes prefix marks: "&&" is "&", "&x" underlines x.
LineWinText StripPrefix(const QString& s, bool process)
{
    LineWinText l;
    if (!process) {
        l.text = s;
        return l;
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size()) {
                ++i;
                // Taken before the character is appended, so it is the index in the stripped text:
                // "Save && &Exit" gives "Save & Exit" with underline 7. When several characters
                // are marked the last one wins, and a lone "&" at the end disappears.
                if (s[i] != QLatin1Char('&'))
                    l.underline = static_cast<int>(l.text.size());
                l.text += s[i];
            }
            continue;
        }
        l.text += s[i];
    }
    return l;
}

const QString kEllipsis = QStringLiteral("...");

// The longest start of s that, followed by "...", fits in width.
QString EndEllipsis(const TextStyle& st, const QString& s, int width, bool tabs)
{
    // Tries the longest start first and drops one unit at a time. At n == 0 the bare "..." is
    // returned even if it is wider than the space, so the result is never empty.
    for (qsizetype n = s.size(); n >= 0; --n) {
        const QString candidate = s.left(n) + kEllipsis;
        if (Width(st, candidate, tabs) <= width || n == 0)
            return candidate;
    }
    return kEllipsis;
}

// Keeps the part after the last path separator and as much of the start as fits.
QString PathEllipsis(const TextStyle& st, const QString& s, int width, bool tabs)
{
    const qsizetype sep = std::max(s.lastIndexOf(QLatin1Char('\\')), s.lastIndexOf(QLatin1Char('/')));
    if (sep < 0)
        return EndEllipsis(st, s, width, tabs);
    // The tail keeps its separator, so "C:\docs\notes.txt" can become "C:\do...\notes.txt".
    // Without a separator the text is shortened at its end.
    const QString tail = s.mid(sep);
    for (qsizetype n = sep; n >= 0; --n) {
        const QString candidate = s.left(n) + kEllipsis + tail;
        if (Width(st, candidate, tabs) <= width)
            return candidate;
    }
    // Even the last part does not fit: shorten it at its end.
    return EndEllipsis(st, kEllipsis + tail, width, tabs);
}

// Fills lines greedily. If "one two" fits and "one two three" does not, the lines are "one two"
// and "three". Empty text still gives one empty line, which keeps its height in DrawTextA.
std::vector<LineWinText> WrapLine(const TextStyle& st, const LineWinText& line, int width, bool tabs)
{
    std::vector<LineWinText> out;
    const QString& s = line.text;
    qsizetype start = 0;
    while (true) {
        // Skip spaces at the start of a wrapped line (not of the first).
        if (!out.empty())
            while (start < s.size() && s[start] == QLatin1Char(' '))
                ++start;
        qsizetype end = start;
        qsizetype lastFit = -1;
        while (end < s.size()) {
            qsizetype wordEnd = end;
            while (wordEnd < s.size() && s[wordEnd] == QLatin1Char(' '))
                ++wordEnd;
            while (wordEnd < s.size() && s[wordEnd] != QLatin1Char(' '))
                ++wordEnd;
            // The lastFit test accepts the first word of a line even when it is too wide. Such a
            // word runs over the width unbroken, and the outer loop is sure to advance.
            if (Width(st, s.mid(start, wordEnd - start), tabs) > width && lastFit >= 0)
                break;
            lastFit = wordEnd;
            end = wordEnd;
        }
        LineWinText l;
        qsizetype shownEnd = end;
        while (shownEnd > start && s[shownEnd - 1] == QLatin1Char(' ') && end < s.size())
            --shownEnd;
        l.text = s.mid(start, shownEnd - start);
        // Moves the index from the whole text to this piece; pieces without the marked character
        // keep -1.
        if (line.underline >= start && line.underline < end)
            l.underline = static_cast<int>(line.underline - start);
        out.push_back(l);
        if (end >= s.size())
            break;
        start = end;
    }
    return out;
}

} // namespace

int DrawTextA(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format)
{
    DC* dc = AsDC(handle);
    if (!dc || !rect || (!text && length != 0))
        return 0;
    auto st = StyleOf(dc);
    if (!st)
        return 0;
    // A negative length means the text ends at its terminator.
    const qint64 len = length < 0 ? (text ? static_cast<qint64>(std::strlen(text)) : 0) : length;
    const QString all = Decode(text, len);
    const bool tabs = format & DT_EXPANDTABS;
    const bool single = format & DT_SINGLELINE;
    const int width = rect->right - rect->left;

    std::vector<QString> raw;
    if (single) {
        QString s = all;
        // Line breaks are removed, not turned into spaces: "a\r\nb" becomes "ab".
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        raw.push_back(s);
    } else {
        QString s = all;
        // The pair must go first, or "\r\n" would turn into two breaks. Empty parts are kept, so
        // blank lines take up height.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& part : s.split(QLatin1Char('\n')))
            raw.push_back(part);
    }
    std::vector<LineWinText> lines;
    const bool prefix = !(format & DT_NOPREFIX);
    for (const QString& r : raw) {
        // Marks are stripped before wrapping and measuring so that "&" adds no width.
        // DT_HIDEPREFIX still strips them and just drops the underline.
        LineWinText l = StripPrefix(r, prefix);
        if (format & DT_HIDEPREFIX)
            l.underline = -1;
        if ((format & DT_WORDBREAK) && !single) {
            for (LineWinText& w : WrapLine(*st, l, width, tabs))
                lines.push_back(w);
        } else {
            lines.push_back(l);
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (LineWinText& l : lines) {
            if (Width(*st, l.text, tabs) <= width)
                continue;
            const QString before = l.text;
            l.text = (format & DT_PATH_ELLIPSIS) ? PathEllipsis(*st, l.text, width, tabs)
                                                 : EndEllipsis(*st, l.text, width, tabs);
            // The mark survives only if the same character is still at its index. "Options" marked
            // at 4 and cut to "Opt..." has a dot there, so the mark is dropped.
            if (l.underline >= 0 && (l.underline >= l.text.size() || l.text[l.underline] != before[l.underline]))
                l.underline = -1;
        }
    }
    const int lineHeight = st->height + ((format & DT_EXTERNALLEADING) ? st->externalLeading : 0);
    const int total = lineHeight * static_cast<int>(lines.size());
    int maxWidth = 0;
    std::vector<int> widths;
    for (const LineWinText& l : lines) {
        widths.push_back(Width(*st, l.text, tabs));
        maxWidth = std::max(maxWidth, widths.back());
    }
    // Returns before a target is needed, so measuring works without one. The left and top edges
    // stay, and the size reflects wrapping and ellipses already applied.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + total;
        return total;
    }

    int y = rect->top;
    // Vertical placement applies to single-line text; other text starts at the top. With top 10,
    // bottom 40 and a line of 16, centring gives y 17 and bottom alignment 24.
    if (single && (format & DT_VCENTER))
        y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rect->bottom - lineHeight;

    Target t = TargetOf(dc);
    if (!t.valid())
        return 0;
    std::optional<QRect> clip;
    if (!(format & DT_NOCLIP)) {
        const QPoint a = ToDevice(dc, rect->left, rect->top), b = ToDevice(dc, rect->right, rect->bottom);
        clip = (b.x() > a.x() && b.y() > a.y()) ? QRect(a, QPoint(b.x() - 1, b.y() - 1)) : QRect();
    }
    TextStyle flat = *st;
    // Just the angle is changed; the copy shares the font table, so DrawRun can still use the kept
    // glyph runs.
    flat.escapement = 0; // DrawText lays text out horizontally
    for (size_t i = 0; i < lines.size(); ++i) {
        const int w = widths[i];
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        const QPoint at = ToDevice(dc, x, y + static_cast<int>(i) * lineHeight);
        // Draws the underline alone, at the place and size DrawRun would use, leaving background
        // and text untouched.
        if (format & DT_PREFIXONLY) {
            if (lines[i].underline >= 0) {
                TargetPainter tp(t);
                if (tp.painter) {
                    if (clip)
                        tp.painter->setClipRect(*clip, Qt::IntersectClip);
                    const int x0 = at.x() + Width(flat, lines[i].text.left(lines[i].underline), tabs);
                    const int x1 = at.x() + Width(flat, lines[i].text.left(lines[i].underline + 1), tabs);
                    tp.painter->fillRect(QRect(x0, at.y() + flat.ascent + 1, std::max(1, x1 - x0), 1),
                                         QColorOf(dc->s.textColor));
                }
            }
            continue;
        }
        if (dc->s.bkMode == OPAQUE) {
            // Covers the line's text width, not the whole rectangle, but its full height including
            // any external leading, so stacked lines show no gaps.
            QRegion box(QRect(at.x(), at.y(), w, lineHeight));
            if (clip)
                box = box.intersected(*clip);
            FillBackground(dc, t, box, dc->s.bkColor);
        }
        if (!lines[i].text.isEmpty())
            DrawRun(dc, t, flat, at, lines[i].text, tabs, clip, nullptr, lines[i].underline);
    }
    // For these placements the result is the distance from the rectangle's top to the text's
    // bottom: 23 for the centred case above, 30 for the bottom one.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return y + lineHeight - rect->top;
    return total;
}
