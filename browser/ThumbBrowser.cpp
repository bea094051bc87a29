/*
 * Fills, lays out, scrolls and paints two strips of thumbnails. Fill and AddPicture append items
 * to m_items; Relayout turns that order into unscrolled places in m_places, sets the scroll bar's
 * range and moves the items, and ScrollClient moves them again from the same places. Painting fits
 * pictures and captions into an item and leaves the drawing of the picture to the host, which also
 * receives clicks and drops. The two vectors are read by the same index, so a change to m_items
 * must be followed by Relayout.
 */
#include "browser/ThumbBrowser.h"

#include <algorithm>
#include <cstdio>

#include "document/Picture.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GCanvas.h"
#include "kit/SkinScrollBar.h"
#include "kit/XCustomControl.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinPath.h"

namespace {

constexpr GMouseCursorIcon kThumbHandCursor = -4;
constexpr GMouseCursorIcon kThumbNoCursor = -7;
// The caption's top above the effect item's bottom.
constexpr int kThumbCaptionRise = 14;
// The room kept clear left and right of an effect item's caption: its light rim and a gap, so the
// captions of neighbouring items (which stand edge to edge) never run into each other.
constexpr int kThumbCaptionMargin = 4;
// The room a row keeps free for the vertical scroll bar.
constexpr int kThumbRowSlack = 15;

// The string and suffix (0: none) of each effect sample's caption.
struct ThumbSampleCaption {
    int stringId;
    int suffix;
};
// The position is the sample index, which also numbers the image file and is what a click passes
// to the host, so entries can't be reordered alone. Too few entries would still compile and leave
// string 0 at the end.
constexpr ThumbSampleCaption kThumbSampleCaptions[FXBrowser::kSampleCount] = {
    {49875, 0}, {49350, 0}, {49435, 0}, {49475, 0}, {49526, 0}, {49541, 0}, {49558, 0}, {49755, 0}, {49784, 0},
    {49913, 0}, {49965, 0}, {50085, 0}, {50084, 1}, {50084, 2}, {49340, 0}, {49408, 1}, {49408, 2}, {49660, 0},
    {49670, 0}, {49674, 0}, {49673, 0}, {49761, 0}, {49770, 0}, {49861, 0}, {49862, 1}, {49862, 2}, {49862, 3},
    {49885, 1}, {49885, 2}, {49886, 0}, {49934, 0}, {50040, 0}, {50059, 1}, {50059, 2}, {50062, 0}, {50070, 0},
    {50092, 0}, {50172, 0}, {50212, 0}, {50211, 0}, {49976, 0}, {49561, 0}, {50004, 0}, {49348, 0}, {49626, 0},
    {49914, 0}, {49950, 0}, {49507, 0}, {49741, 0}, {49743, 0}, {49749, 0}, {49936, 0}, {49938, 0}, {49937, 0},
    {50215, 0}, {49770, 0}, {49369, 0}, {49415, 0}, {49653, 0}, {49888, 0}, {50086, 0}, {50194, 0}, {49294, 0},
    {49530, 0}, {49531, 0}, {49619, 0}, {49967, 0}, {50176, 0},
};

// A COLORREF keeps red in its lowest byte, so the macros take the channels apart rather than
// passing the value on.
GColor ThumbColor(COLORREF color)
{
    return GColor(GetRValue(color), GetGValue(color), GetBValue(color), 0);
}

} // namespace

// Tries prefixes from the longest down, so the first one that fits is the longest. Each step
// measures the text anew, with the dots included.
GString FitThumbCaption(GCanvas& canvas, const GString& text, int width)
{
    if (canvas.GetTextWidth(text) <= width)
        return text;
    const std::string whole = text.c_str();
    // UTF-8 continuation bytes have the form 10xxxxxx. For a two-byte letter C3 A9 the cut between
    // the bytes is skipped, because the byte after the cut is A9.
    for (std::size_t length = whole.size(); length > 0; --length) {
        // Cut on character boundaries only.
        if (length < whole.size() && (static_cast<unsigned char>(whole[length]) & 0xC0) == 0x80)
            continue;
        const GString candidate((whole.substr(0, length) + "...").c_str());
        if (canvas.GetTextWidth(candidate) <= width)
            return candidate;
    }
    return "...";
}

// Compares the aspect ratios by cross multiplication, without fractions. A 400 x 300 picture in a
// 108 x 63 box gives 108 * 300 = 32400 against 400 * 63 = 25200, so the height limits: 84 x 63 at
// x 12, y 0.
ThumbFit FitThumbPicture(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight)
{
    ThumbFit fit;
    // Without a usable size the fit stays at its default 1 x 1 and is only centred, which also
    // keeps the divisions below from dividing by zero.
    if (boxWidth <= 0 || boxHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        fit.x = std::max(0, (boxWidth - 1) / 2);
        fit.y = std::max(0, (boxHeight - 1) / 2);
        return fit;
    }
    // Products in 64 bits: a very wide picture overflows int.
    const auto bw = static_cast<std::int64_t>(boxWidth), bh = static_cast<std::int64_t>(boxHeight);
    const auto pw = static_cast<std::int64_t>(pictureWidth), ph = static_cast<std::int64_t>(pictureHeight);
    std::int64_t tw = 0, th = 0;
    if (bw * ph > pw * bh) {
        tw = pw * bh / ph;
        th = bh;
    } else {
        tw = bw;
        th = bw * ph / pw;
    }
    // The division can round a thin side down to 0: 5000 x 20 in 108 x 63 gives a height of 108 *
    // 20 / 5000 = 0, raised here to 1.
    fit.width = static_cast<int>(std::clamp<std::int64_t>(tw, 1, bw));
    fit.height = static_cast<int>(std::clamp<std::int64_t>(th, 1, bh));
    fit.x = (boxWidth - fit.width) / 2;
    fit.y = (boxHeight - fit.height) / 2;
    return fit;
}

// ---- The effect sample ------------------------------------------------------------------------

ThumbBrowserItem::~ThumbBrowserItem() = default;

// Owns the picture from here on; the caption serves as the hint too, so a caption cut short in
// Paint can still be read in full. Index 0 stands for no effect and gets a different cursor,
// though Click reports it like the others.
void ThumbBrowserItem::Init(int index, LW::Picture* picture, const GString& caption)
{
    m_index = index;
    m_picture.reset(picture);
    m_caption = caption;
    SetHint(caption);
    SetCursor(index == 0 ? kThumbNoCursor : kThumbHandCursor);
}

void ThumbBrowserItem::Paint(GCanvas& canvas)
{
    const int w = GetWidth(), h = GetHeight();
    if (m_picture)
        m_host.RenderThumbnail(m_picture.get(), canvas, canvas.GetClipBox(), 0, 0, w, h);
    // An item 134 wide leaves 126 for the caption; a text 80 wide then starts at 4 + 46 / 2 = 27.
    // Text wider than the room starts at the margin.
    const int room = std::max(0, w - 2 * kThumbCaptionMargin);
    const GString text = FitThumbCaption(canvas, m_caption, room);
    const int x = kThumbCaptionMargin + std::max(0, room - canvas.GetTextWidth(text)) / 2;
    // The caption lies on the sample itself: a light rim around the dark letters keeps it readable
    // on dark samples as on light ones.
    const GPoint at(x, h - kThumbCaptionRise);
    // Eight light copies, each shifted by one pixel, form the rim. They must come before the dark
    // text, which would otherwise be covered.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                canvas.DrawText(text, GPoint(at.x + dx, at.y + dy), ThumbColor(kThumbCaptionRimColor));
    canvas.DrawText(text, at, ThumbColor(kThumbCaptionColor));
}

void ThumbBrowserItem::MouseDown(TShiftState shift, const GPoint& point)
{
    BrowserItem::MouseDown(shift, point);
    if (XCustomControl* host = GetHost(); host && host->HandleAllocated() && ::GetFocus() != host->Handle())
        ::SetFocus(host->Handle());
}

// Passes the sample's index, not its position in the strip: the two differ once a sample failed to
// load.
void ThumbBrowserItem::Click(TShiftState shift, const GPoint& point)
{
    BrowserItem::Click(shift, point);
    m_host.ApplyBrowserEffect(m_index);
}

// ---- Drops on a picture -----------------------------------------------------------------------

void PicBrowserDropPCLayer1Handler::Drop(const void* data, SIZE_T size, const POINTL&)
{
    // The handlers are registered before Init gives them a picture, so a drop without one is
    // ignored. The host's result isn't used.
    if (m_picture)
        m_host.DropOnPicture(m_picture, GCF_LAYER, data, size);
}

void PicBrowserDropDIBHandler::Drop(const void* data, SIZE_T size, const POINTL&)
{
    if (m_picture)
        m_host.DropOnPicture(m_picture, GCF_DIB, data, size);
}

// ---- The picture's item -----------------------------------------------------------------------

PicThumbBrowserItem::PicThumbBrowserItem(GcContainer* owner, ThumbBrowserHost& host, PicBrowserHost& pictures)
    : BrowserItem(owner, host), m_pictures(pictures), m_layerHandler(pictures), m_dibHandler(pictures)
{
}

PicThumbBrowserItem::~PicThumbBrowserItem()
{
    // Unregisters while the two handlers, members of this item, still exist; they are destroyed
    // after this body.
    Revoke();
}

void PicThumbBrowserItem::RegisterDrop()
{
    // The drop target gets the addresses of member handlers, so they live exactly as long as the
    // item.
    AddHandler(&m_layerHandler);
    AddHandler(&m_dibHandler);
    RegisterDropTarget(*this);
}

void PicThumbBrowserItem::Init(LW::Picture* picture)
{
    // The picture must be set before the hint, because GetTitle reads it. It isn't owned, so
    // RemovePicture has to be called before the picture is deleted.
    m_picture = picture;
    SetHint(GetTitle());
    SetCursor(kThumbHandCursor);
    m_layerHandler.SetPicture(picture);
    m_dibHandler.SetPicture(picture);
}

GString PicThumbBrowserItem::GetTitle()
{
    if (!m_picture)
        return GString();
    const std::string name = m_picture->GetFileName().c_str();
    // "C:\pics\a.jpg" gives "a.jpg"; a name without a backslash is used whole.
    const std::size_t slash = name.find_last_of('\\');
    return GString((slash == std::string::npos ? name : name.substr(slash + 1)).c_str());
}

void PicThumbBrowserItem::SetHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    Invalidate();
}

void PicThumbBrowserItem::Paint(GCanvas& canvas)
{
    const int w = GetWidth(), h = GetHeight();
    const int m = kMargin, f = kFrame, c = kCaptionHeight;
    // What remains for the picture after margin and frame on both sides and the caption: 120 x 90
    // gives 108 x 63. The framed picture then ends at 63 + 12 = 75 at most, just where the caption
    // starts.
    const int bw = w - 2 * m - 2 * f, bh = h - 2 * m - 2 * f - c;
    const ThumbFit fit =
        FitThumbPicture(bw, bh, m_picture ? m_picture->GetWidth() : 0, m_picture ? m_picture->GetHeight() : 0);
    // Painted from the outside in: background, highlight, white mat, picture. With the picture at
    // 84 x 63 and x 12, the highlight starts at 12, the mat at 15 and the picture at 18.
    canvas.FillRect(GRect(0, 0, w, h), ThumbColor(TPicBrowser::kWindowColor));
    if (m_highlighted)
        canvas.FillRect(GRect(fit.x, fit.y, fit.x + fit.width + 2 * m + 2 * f, fit.y + fit.height + 2 * m + 2 * f),
                        ThumbColor(TPicBrowser::kHighlightColor));
    canvas.FillRect(GRect(fit.x + f, fit.y + f, fit.x + f + fit.width + 2 * m, fit.y + f + fit.height + 2 * m),
                    GColor(255, 255, 255, 255));
    if (m_picture)
        m_host.RenderThumbnail(m_picture, canvas, canvas.GetClipBox(), fit.x + m + f, fit.y + m + f, fit.width,
                               fit.height);
    const GString title = GetTitle();
    GString text = title;
    if (canvas.GetTextWidth(title) >= w - 10)
        text = FitThumbCaption(canvas, title, w);
    const int textWidth = canvas.GetTextWidth(text);
    canvas.DrawText(text, GPoint(std::max(0, (w - textWidth) / 2), h - c), ThumbColor(kThumbCaptionColor));
}

// The inherited handling is left out on purpose of the override: a press does nothing here, and
// the picture is activated on release.
void PicThumbBrowserItem::MouseDown(TShiftState, const GPoint&)
{
}

void PicThumbBrowserItem::MouseUp(TShiftState, const GPoint&)
{
    if (m_picture)
        m_pictures.ActivatePicture(m_picture);
}

// ---- The strip --------------------------------------------------------------------------------

TThumbBrowser::TThumbBrowser(TComponent* owner) : ScrollSkinForm(owner)
{
    SetBorderIcons(0);
    SetStripClientSize(244, 213);
    // Assigned after the first sizing, so layout by this handler starts with later size changes.
    OnResize = [this](TObject*) { FormResize(); };
}

TThumbBrowser::~TThumbBrowser()
{
    DeleteItems();
}

void TThumbBrowser::DeleteItems()
{
    // The list is emptied before the first delete, so code that runs during the deletes finds no
    // dying items. A second call, as from the base destructor after a subclass's, does nothing.
    std::vector<BrowserItem*> items;
    items.swap(m_items);
    for (BrowserItem* item : items)
        delete item;
}

void TThumbBrowser::SetStripClientSize(int width, int height)
{
    SetSize(GSize(width + GetFrameWidth(true), height + GetFrameHeight(true)));
}

void TThumbBrowser::FormResize()
{
    Relayout();
}

// Places the items from left to right and starts a new row when the next one would reach into the
// scroll bar's room. With items 134 wide and no gaps, a width of 283 holds two per row, since 283
// - 134 - 15 = 134; a width of 282 holds one.
void TThumbBrowser::Relayout()
{
    int x = m_hGap, y = m_vGap;
    const int width = GetClientWidth();
    m_places.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (width - m_itemWidth - kThumbRowSlack < x) {
            x = m_hGap;
            y += 2 * m_vGap + m_itemHeight;
        }
        m_places.emplace_back(x, y);
        x += 2 * m_hGap + m_itemWidth;
    }
    if (SkinScrollBar* bar = GetVertScrollBar()) {
        // Still on the first row: nothing to scroll. The disabled bar makes ScrollOffset return 0,
        // so an old position has no effect.
        if (y == m_vGap) {
            bar->SetEnabled(false);
        } else {
            // The rows scroll whole: the range goes past the last row so far that every position
            // the bar can reach shows a row at the top, the last one included.
            const int content = y + m_itemHeight;
            const int view = GetClientHeight();
            const int row = RowHeight();
            const int beyond = std::max(0, content - view);
            // Rounds the part beyond the view up to whole rows. Three rows of 146 in a view of 200
            // give a content of 438 and 238 beyond, rounded to 292, so the range is 492 and the
            // last position, 492 - 200 = 292, is the top of the third row.
            const int range = content > view ? view + (beyond + row - 1) / row * row : content;
            bar->SetEnabled(true);
            // The old position is rounded down to a row start, so the top row stays whole after a
            // resize or a removal.
            bar->SetRange(range, bar->GetPosition() / row * row);
        }
    }
    // The items stand where the bar, now ranged, is scrolled to.
    const int offset = ScrollOffset();
    for (std::size_t i = 0; i < m_items.size() && i < m_places.size(); ++i)
        m_items[i]->MoveTo(m_places[i].x, m_places[i].y - offset);
}

int TThumbBrowser::ScrollOffset() const
{
    const SkinScrollBar* bar = GetVertScrollBar();
    return bar && bar->IsEnabled() && bar->IsShown() ? std::max(0, bar->GetPosition()) : 0;
}

int TThumbBrowser::RowHeight() const
{
    return std::max(1, 2 * m_vGap + m_itemHeight);
}

bool TThumbBrowser::ScrollClient(int, int dy)
{
    // A scroll that stops between two rows goes on to the next row in its direction (the arrows
    // and the thumb move by pixels): a row never stands cut at the top.
    if (SkinScrollBar* bar = GetVertScrollBar(); bar && bar->IsEnabled() && bar->IsShown() && dy != 0) {
        const int row = RowHeight();
        const int position = bar->GetPosition();
        // A negative dy moves on to later rows and rounds up, a positive one rounds down. With
        // rows of 146, position 150 becomes 292 or 146.
        const int whole = dy < 0 ? (position + row - 1) / row * row : position / row * row;
        if (position >= 0 && whole != position)
            bar->SetRange(bar->GetRange(), whole);
    }
    const int offset = ScrollOffset();
    // Starts from the stored places rather than shifting by dy, so errors can't add up. Both sizes
    // are checked because m_items can be longer than m_places until Relayout has run.
    for (std::size_t i = 0; i < m_items.size() && i < m_places.size(); ++i)
        m_items[i]->MoveTo(m_places[i].x, m_places[i].y - offset);
    Invalidate();
    return true;
}

bool TThumbBrowser::DoMouseWheel(TShiftState shift, int delta, TPoint mousePos)
{
    if (ScrollSkinForm::DoMouseWheel(shift, delta, mousePos))
        return true;
    const SkinScrollBar* bar = GetVertScrollBar();
    if (!bar || !bar->IsEnabled() || !bar->IsShown() || delta == 0)
        return false;
    // A notch (120) turned away from the user shows the row below.
    const int row = RowHeight();
    // Multiplies before dividing, in 64 bits, so part notches count: a delta of 60 with rows of
    // 146 asks for -73, and ScrollClient then goes on to the row's edge.
    ScrollBy(0, static_cast<int>(-static_cast<long long>(delta) * row / WHEEL_DELTA));
    return true;
}

void TThumbBrowser::WndProc(TMessage& message)
{
    // A click into the strip gives it the focus, so the wheel then scrolls it.
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_RBUTTONDOWN) && HandleAllocated() && ::GetFocus() != Handle())
        ::SetFocus(Handle());
    ScrollSkinForm::WndProc(message);
}

// ---- The effect browser -----------------------------------------------------------------------

FXBrowser::FXBrowser(TComponent* owner, ThumbBrowserHost& host, bool fillNow) : TThumbBrowser(owner), m_host(host)
{
    SetCaption(LoadGStr(49424));
    m_itemWidth = kItemWidth;
    m_itemHeight = kItemHeight;
    // One row of samples shows whole, captions included.
    SetStripClientSize(244, kItemHeight);
    if (fillNow)
        Fill();
}

void FXBrowser::FillOnce()
{
    // An empty strip counts as not loaded, so if no sample could be loaded the next call tries
    // again. Fill itself appends without checking.
    if (m_items.empty())
        Fill();
}

FXBrowser::~FXBrowser()
{
    // Must happen here: the items refer to the host, and the base destructor runs after this
    // class's members are gone.
    DeleteItems();
}

GString FXBrowser::CaptionOf(int index)
{
    if (index < 0 || index >= kSampleCount)
        return GString();
    const ThumbSampleCaption& c = kThumbSampleCaptions[index];
    // Samples that share a string are told apart by the suffix: index 12 gives string 50084
    // followed by " (1)".
    GString caption = LoadGStr(c.stringId);
    if (c.suffix)
        caption = caption + (" (" + std::to_string(c.suffix) + ")").c_str();
    return caption;
}

GFileName FXBrowser::SampleFile(const GFileName& programFolder, int index)
{
    char name[32] = {};
    // Index 7 gives "Media\EffectThumbs\007.jpg", 26 characters, within the buffer. The folder
    // must bring its own trailing backslash.
    std::snprintf(name, sizeof name, "Media\\EffectThumbs\\%03d.jpg", index);
    return GFileName((std::string(programFolder.c_str()) + name).c_str());
}

void FXBrowser::Fill()
{
    LoaderSrv* loader = GetCurrentLoaderSrv();
    const GFileName folder = m_host.GetProgramFolder();
    for (int index = 0; index < kSampleCount; ++index) {
        std::unique_ptr<LW::Picture> picture;
        if (loader)
            loader->Load(SampleFile(folder, index), picture, 0, false, false, nullptr);
        // A missing loader or a failed load leaves the picture null and the sample is skipped. The
        // others keep their own index: without sample 3, the fourth item has index 4.
        if (!picture)
            continue;
        auto* item = new ThumbBrowserItem(nullptr, m_host);
        item->SetBounds(0, 0, kItemWidth, kItemHeight);
        AttachComponent(item);
        item->Init(index, picture.release(), CaptionOf(index));
        item->Show();
        m_items.push_back(item);
    }
    Relayout();
}

// ---- The picture browser ----------------------------------------------------------------------

TPicBrowser::TPicBrowser(TComponent* owner, ThumbBrowserHost& host, PicBrowserHost& pictures)
    : TThumbBrowser(owner), m_host(host), m_pictures(pictures)
{
    SetCaption(LoadGStr(50278));
    // The items fill their background with the same colour, so they blend into the gaps between
    // them.
    SetColor(static_cast<TColor>(kWindowColor));
    m_itemWidth = kItemWidth;
    m_itemHeight = kItemHeight;
    m_hGap = 5;
    m_vGap = 5;
    // One row with its gaps: 90 + 2 * 5 = 100.
    SetStripClientSize(244, 100);
}

TPicBrowser::~TPicBrowser()
{
    m_selected = nullptr;
    DeleteItems();
}

PicThumbBrowserItem* TPicBrowser::ItemOf(LW::Picture* picture) const
{
    for (BrowserItem* item : m_items) {
        // The cast holds because AddPicture is the place where this strip gets its items, and it
        // makes them of this type.
        auto* pictureItem = static_cast<PicThumbBrowserItem*>(item);
        if (pictureItem->GetPicture() == picture)
            return pictureItem;
    }
    return nullptr;
}

void TPicBrowser::AddPicture(LW::Picture* picture)
{
    if (!picture)
        return;
    auto* item = new PicThumbBrowserItem(nullptr, m_host, m_pictures);
    item->SetBounds(0, 0, kItemWidth, kItemHeight);
    // Hidden until Relayout has given it a place, so it doesn't show at the corner first.
    item->Hide();
    AttachComponent(item);
    item->RegisterDrop();
    item->Init(picture);
    // Must precede SelectPicture, which finds the item by searching this list.
    m_items.push_back(item);
    SelectPicture(picture);
    Relayout();
    item->Show();
}

// A null or unknown picture leaves nothing selected, since AddPicture takes no null picture and
// the search then finds no item.
void TPicBrowser::SelectPicture(LW::Picture* picture)
{
    if (m_selected)
        m_selected->SetHighlighted(false);
    m_selected = ItemOf(picture);
    if (m_selected)
        m_selected->SetHighlighted(true);
}

void TPicBrowser::RemovePicture(LW::Picture* picture)
{
    PicThumbBrowserItem* item = ItemOf(picture);
    if (item) {
        // Taken out of the list and the selection before the delete, so neither keeps a pointer to
        // a deleted item.
        m_items.erase(std::find(m_items.begin(), m_items.end(), item));
        if (item == m_selected)
            m_selected = nullptr;
        delete item;
    }
    Relayout();
}

void TPicBrowser::UpdatePictureName(LW::Picture* picture)
{
    PicThumbBrowserItem* item = ItemOf(picture);
    if (!item)
        return;
    // The hint is a stored copy and has to be set again; the caption isn't stored, so a repaint is
    // enough to read the file name anew.
    item->SetHint(GString(lwplatform::DisplayPath(picture->GetName().c_str()).c_str()));
    item->Invalidate();
}
