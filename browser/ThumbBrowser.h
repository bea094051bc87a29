// The two thumbnail strips of the main window's south panel: the effect browser, a fixed gallery of
// 68 sample pictures of which a click applies the sample's effect to the active picture, and the
// picture browser, one thumbnail per open picture, whose click brings the picture's window to the
// front and which takes layers and bitmaps dropped onto a thumbnail. Both lay their items out in
// rows (TThumbBrowser::Relayout).
//
// What the strips need of the program comes through ThumbBrowserHost (the effect of a sample,
// drawing a picture scaled into a box through the picture renderer, the program folder) and, for
// the picture browser, PicBrowserHost (browser/PicBrowser.h). The program implements both; tests
// use fakes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browser/PicBrowser.h"
#include "kit/GcComponent.h"
#include "kit/SkinFormKinds.h"
#include "libs/GCL/GDropTarget.h"
#include "libs/GCL/GFileName.h"

class GCanvas;

namespace LW {
class Picture;
}

class ThumbBrowserHost {
public:
    // Starts the effect that the effect browser's sample of this index stands for (0: none).
    virtual void ApplyBrowserEffect(int index) = 0;
    // Draws the picture scaled into the box (x, y, width, height) of the canvas, within clip.
    virtual void RenderThumbnail(LW::Picture* picture, GCanvas& canvas, const GRect& clip, int x, int y, int width,
                                 int height) = 0;
    // The program folder with its trailing backslash.
    virtual GFileName GetProgramFolder() = 0;

protected:
    ~ThumbBrowserHost() = default;
};

// The colour of item captions, and of the light rim that keeps an effect sample's caption
// readable on a dark sample.
constexpr COLORREF kThumbCaptionColor = RGB(68, 74, 96);
constexpr COLORREF kThumbCaptionRimColor = RGB(255, 255, 255);

// The caption cut to fit: the text itself when it is at most `width` wide, else the longest
// prefix that with "..." is at most that wide ("..." alone when none is).
GString FitThumbCaption(GCanvas& canvas, const GString& text, int width);

// The size and offset of a picture fitted into a box keeping its aspect (each side at least 1 and
// at most the box), centred.
struct ThumbFit {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
};
ThumbFit FitThumbPicture(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);

// An item of a thumbnail strip: a kit component that draws a picture through the program's
// renderer.
class BrowserItem : public GcComponent {
public:
    BrowserItem(GcContainer* owner, ThumbBrowserHost& host) : GcComponent(owner), m_host(host) {}
    virtual GString GetTitle() = 0;

protected:
    ThumbBrowserHost& m_host;
};

// A sample of the effect browser: its index, its picture (owned) and its caption.
class ThumbBrowserItem : public BrowserItem {
public:
    using BrowserItem::BrowserItem;
    ~ThumbBrowserItem() override;

    // Takes the picture.
    void Init(int index, LW::Picture* picture, const GString& caption);
    void Paint(GCanvas& canvas) override;
    // A press gives the strip the focus, so the wheel scrolls it next.
    void MouseDown(TShiftState shift, const GPoint& point) override;
    void Click(TShiftState shift, const GPoint& point) override;
    GString GetTitle() override { return m_caption; }
    int GetIndex() const { return m_index; }
    LW::Picture* GetPicture() const { return m_picture.get(); }

private:
    int m_index = 0;
    std::unique_ptr<LW::Picture> m_picture;
    GString m_caption;
};

// Drops on a picture's item, handed to the host with the picture, the format and the data's size.
class PicBrowserDropPCLayer1Handler : public GDropTargetTypeHandler {
public:
    explicit PicBrowserDropPCLayer1Handler(PicBrowserHost& host) : m_host(host) {}
    virtual ~PicBrowserDropPCLayer1Handler() = default;
    void SetPicture(LW::Picture* picture) { m_picture = picture; }
    GClipboardFormat GetFormat() override { return GCF_LAYER; }
    void Drop(const void* data, SIZE_T size, const POINTL& point) override;

private:
    PicBrowserHost& m_host;
    LW::Picture* m_picture = nullptr;
};

class PicBrowserDropDIBHandler : public GDropTargetTypeHandler {
public:
    explicit PicBrowserDropDIBHandler(PicBrowserHost& host) : m_host(host) {}
    virtual ~PicBrowserDropDIBHandler() = default;
    void SetPicture(LW::Picture* picture) { m_picture = picture; }
    GClipboardFormat GetFormat() override { return GCF_DIB; }
    void Drop(const void* data, SIZE_T size, const POINTL& point) override;

private:
    PicBrowserHost& m_host;
    LW::Picture* m_picture = nullptr;
};

// An open picture's item: the picture (not owned), framed, with its file name below; highlighted
// while its picture is the active one. The item is its own drop target.
class PicThumbBrowserItem : public BrowserItem, public GDropTarget {
public:
    static constexpr int kMargin = 3;
    static constexpr int kFrame = 3;
    static constexpr int kCaptionHeight = 15;

    PicThumbBrowserItem(GcContainer* owner, ThumbBrowserHost& host, PicBrowserHost& pictures);
    ~PicThumbBrowserItem() override;

    // Adds both handlers and registers the item's window as their drop target.
    void RegisterDrop();
    void Init(LW::Picture* picture);
    void Paint(GCanvas& canvas) override;
    void MouseDown(TShiftState shift, const GPoint& point) override;
    void MouseUp(TShiftState shift, const GPoint& point) override;
    // The picture's file name after the last backslash.
    GString GetTitle() override;

    LW::Picture* GetPicture() const { return m_picture; }
    bool IsHighlighted() const { return m_highlighted; }
    void SetHighlighted(bool highlighted);

private:
    PicBrowserHost& m_pictures;
    LW::Picture* m_picture = nullptr;
    bool m_highlighted = false;
    PicBrowserDropPCLayer1Handler m_layerHandler;
    PicBrowserDropDIBHandler m_dibHandler;
};

// A strip of items laid out in rows, scrolled vertically when they need more than one row.
class TThumbBrowser : public ScrollSkinForm {
public:
    explicit TThumbBrowser(TComponent* owner);
    ~TThumbBrowser() override;
    AnsiString ClassName() const override { return "TThumbBrowser"; }

    // Lays the items out in rows, sets the scroll bar's range to the rows' height (rounded so that
    // the rows scroll whole) and places the items for the bar's position.
    void Relayout();
    void FormResize();
    // Where the rows are scrolled to (0 while they fit).
    int ScrollOffset() const;
    // The height of a row of items with the gaps above and below it: the step the rows scroll by.
    int RowHeight() const;
    // Sizes the window so that the area inside the skin's frame is width x height.
    void SetStripClientSize(int width, int height);

    int ItemCount() const { return static_cast<int>(m_items.size()); }
    BrowserItem* Item(int index) const { return m_items[static_cast<std::size_t>(index)]; }
    int ItemWidth() const { return m_itemWidth; }
    int ItemHeight() const { return m_itemHeight; }

protected:
    // Deletes the items (the subclass's destructor calls it while its own members are alive).
    void DeleteItems();
    // The scroll bar moved (its arrows, track, thumb, or the wheel): the items follow it.
    bool ScrollClient(int dx, int dy) override;
    // The wheel scrolls the rows (a notch, one row) while the strip has the focus, which a click
    // into it gives.
    bool DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) override;
    void WndProc(TMessage& message) override;

    std::vector<BrowserItem*> m_items;
    // Each item's place in the rows, before scrolling.
    std::vector<GPoint> m_places;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    int m_hGap = 0;
    int m_vGap = 0;
};

// The effect browser: the samples "Media\EffectThumbs\000.jpg" to "067.jpg" of the program folder;
// a sample that cannot be loaded gets no item.
class FXBrowser : public TThumbBrowser {
public:
    static constexpr int kSampleCount = 68;
    static constexpr int kItemWidth = 134;
    static constexpr int kItemHeight = 146;

    // `fillNow` false leaves the samples to FillOnce (a start that shows its main window first).
    FXBrowser(TComponent* owner, ThumbBrowserHost& host, bool fillNow = true);
    ~FXBrowser() override;
    AnsiString ClassName() const override { return "FXBrowser"; }

    void Fill();
    // Loads the samples unless they were loaded.
    void FillOnce();
    // The caption of sample index (empty outside 0 to 67).
    static GString CaptionOf(int index);
    // The sample file of an index under the program folder.
    static GFileName SampleFile(const GFileName& programFolder, int index);

private:
    ThumbBrowserHost& m_host;
};

// The picture browser: one item per open picture, the active one highlighted.
class TPicBrowser : public TThumbBrowser, public PicBrowser {
public:
    static constexpr int kItemWidth = 120;
    static constexpr int kItemHeight = 90;
    static constexpr COLORREF kWindowColor = RGB(218, 219, 224);
    static constexpr COLORREF kHighlightColor = RGB(67, 119, 251);

    TPicBrowser(TComponent* owner, ThumbBrowserHost& host, PicBrowserHost& pictures);
    ~TPicBrowser() override;
    AnsiString ClassName() const override { return "TPicBrowser"; }

    void AddPicture(LW::Picture* picture) override;
    void SelectPicture(LW::Picture* picture) override;
    void RemovePicture(LW::Picture* picture) override;
    void UpdatePictureName(LW::Picture* picture) override;

    PicThumbBrowserItem* ItemOf(LW::Picture* picture) const;
    PicThumbBrowserItem* SelectedItem() const { return m_selected; }

private:
    ThumbBrowserHost& m_host;
    PicBrowserHost& m_pictures;
    PicThumbBrowserItem* m_selected = nullptr;
};
