// The print layout's thumbnail list and what comes from it onto the page: the editor's open pictures
// listed beside the files, thumbnails dropped onto the page, and the arrangement of boxes in a grid
// of rows and columns over the content area.
#include "print/LayoutPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "browser/FileListView.h"
#include "document/OperationServices.h"
#include "imageio/FileDesc.h"
#include "kit/GCanvas.h"
#include "kit/GcButton.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinUser.h"
#include "print/LayoutPrintHost.h"

namespace {

// Accepts both kinds of slash and returns what follows the last one. A path without a slash comes
// back whole; one that ends in a slash gives an empty name.
std::string FileNamePartLayoutPrintThumbs(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Half a spacing in page pixels, truncated; a length no page could have gives none.
int HalfSpacingLayoutPrintThumbs(double pixels)
{
    // The limit keeps the cast within int's range. A spacing of 25.9 becomes 25 and then 12.
    if (!std::isfinite(pixels) || std::fabs(pixels) > 1e9)
        return 0;
    return static_cast<int>(pixels) / 2;
}

// An item whose text, image and report texts the list view asks of its description.
void SetCallbacksLayoutPrintThumbs(TFileListView* list, TListItem* item)
{
    // The texts are set by window messages, so a list without a window is left as it is.
    if (!list->HandleAllocated())
        return;
    const int row = item->Index();
    LVITEMA entry{};
    entry.mask = LVIF_TEXT | LVIF_IMAGE;
    entry.iItem = row;
    entry.pszText = LPSTR_TEXTCALLBACKA;
    entry.iImage = I_IMAGECALLBACK;
    SendMessageA(list->Handle(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&entry));
    // Starts at 1 because column 0 is the item's own text, set by the message above.
    for (int sub = 1; sub < kFileColumnCount; ++sub) {
        LVITEMA text{};
        text.iSubItem = sub;
        text.pszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(list->Handle(), LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text));
    }
}

} // namespace

// Takes the pictures from the installed host; without one nothing is listed.
void TLayoutPrint::ListEditorPictures(TFileListView* list, HDC dc)
{
    if (LayoutPrintHost* host = GetLayoutPrintHost())
        ListEditorPictures(list, dc, host->OpenPictures());
}

// Adds one item for each picture that is not null. Without a host the items still appear, but
// their thumbnails are not drawn.
void TLayoutPrint::ListEditorPictures(TFileListView* list, HDC dc, const std::vector<LW::Picture*>& pictures)
{
    LayoutPrintHost* host = GetLayoutPrintHost();
    if (!list)
        return;
    const int tw = list->ThumbWidth(), th = list->ThumbHeight();
    for (LW::Picture* picture : pictures) {
        if (!picture)
            continue;
        // The smart pointer owns the description until release() hands it to the list item, so
        // nothing leaks if a step before that throws.
        auto desc = std::make_unique<EditorFileDesc>(dc);
        desc->SetDisplayName(FileNamePartLayoutPrintThumbs(picture->GetFileName().c_str()).c_str());
        desc->SetPicture(picture);
        desc->LoadInfo();
        desc->MakeThumbnail(tw, th);
        Thumbnail& record = desc->GetThumbnailRecord();
        // The record is filled in after LoadInfo and MakeThumbnail, so these sizes are the ones
        // that stand. The host draws at the fitted size, not at the full thumbnail size.
        record.width = picture->GetWidth();
        record.height = picture->GetHeight();
        const GSize fitted = FitThumbnailSize(record.width, record.height, tw, th);
        record.previewWidth = fitted.cx;
        record.previewHeight = fitted.cy;
        if (host && desc->GetBitmap()) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, desc->GetBitmap());
            GCanvas canvas(memory);
            host->RenderThumbnail(picture, canvas, GRect(0, 0, fitted.cx, fitted.cy), 0, 0, fitted.cx, fitted.cy);
            // Finishes GDI's queued drawing before the bitmap leaves the device context.
            GdiFlush();
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        TListItem* item = list->Items()->Add();
        item->SetData(desc.release());
        SetCallbacksLayoutPrintThumbs(list, item);
    }
}

// Arranging works on the selected thumbnails, so its button is enabled only while there is a
// selection.
void TLayoutPrint::ThumbViewChange()
{
    // The fourth skinned button is "Arrangeren".
    if (buttons.size() > 3)
        buttons[3]->SetEnabled(thumbList && thumbList->SelCount() > 0);
}

bool TLayoutPrint::ThumbViewDragOver(TObject*) const { return false; }

// The null test matters: without it a null source would match a list that does not exist yet.
bool TLayoutPrint::PreviewBoxDragOver(TObject* source) const { return source != nullptr && source == thumbList; }

// Whether a box was added is judged by the growth of the list, and the new box is taken from its
// end. Null means that nothing was added, for instance when the item has neither kind of
// description. The box stays owned by the list.
PrintImgDef* TLayoutPrint::AddThumbnailBox(TListItem* item, int x, int y, bool select)
{
    const std::size_t before = boxes.size();
    FileDescBase* desc = TFileListView::DescOf(item);
    if (auto* editor = dynamic_cast<EditorFileDesc*>(desc)) {
        AddEditorPictureBox(editor->GetPicture(), x, y, select);
    } else if (auto* file = dynamic_cast<FileDesc*>(desc)) {
        AddFileBox(file->GetPath().c_str(), file->GetDescription().c_str(), x, y, select);
    }
    return boxes.size() > before ? boxes.back().get() : nullptr;
}

void TLayoutPrint::PreviewBoxDragDrop(TObject* source, int x, int y)
{
    // PreviewBoxDragOver comes first because it also proves that thumbList is not null.
    if (!PreviewBoxDragOver(source) || thumbList->SelCount() < 1)
        return;
    {
        GTmpWaitCursor wait;
        // A single thumbnail lands at the drop point and is selected. With several, the drop point
        // is ignored and they go into the grid.
        if (thumbList->SelCount() == 1)
            AddThumbnailBox(thumbList->Selected(), x, y, true);
        else
            AddSelectedThumbnails();
    }
    Invalidate();
}

// Cells are numbered along each row, then downwards. In a 1000 x 800 area at (0, 0) with 2
// columns, 2 lines and spacings of 20 pixels, cell 3 is (510, 410, 990, 790). Half the spacing
// comes off each side, so neighbours lie a full spacing apart. Cell 4 would start a third row,
// below the area.
RECT TLayoutPrint::ArrangeCell(std::size_t k) const
{
    const RECT c = GetContentRect();
    const int columns = std::max(1, settings.OrderColumns), lines = std::max(1, settings.OrderLines);
    const int hs = HalfSpacingLayoutPrintThumbs(UnitToDevice(settings.OrderHorz, settings.OrderUnit, true));
    const int vs = HalfSpacingLayoutPrintThumbs(UnitToDevice(settings.OrderVert, settings.OrderUnit, false));
    const int cellW = (c.right - c.left) / columns, cellH = (c.bottom - c.top) / lines;
    // The row may run far below the page; the sums stay in 64 bits until they are stored.
    const std::int64_t row = static_cast<std::int64_t>(k / static_cast<std::size_t>(columns));
    const std::int64_t column = static_cast<std::int64_t>(k % static_cast<std::size_t>(columns));
    const std::int64_t left = c.left + column * cellW, top = c.top + row * cellH;
    auto clampInt = [](std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, -2147483647, 2147483647)); };
    return RECT{clampInt(left + hs), clampInt(top + vs), clampInt(left + cellW - hs), clampInt(top + cellH - vs)};
}

// New boxes take the cells after those already on the page; existing boxes are not moved.
void TLayoutPrint::AddSelectedThumbnails()
{
    if (!thumbList)
        return;
    const int n = thumbList->SelCount();
    if (n < 1)
        return;
    std::unique_ptr<LW::ProgressDialog> progress(LW::CreateProgressDialog());
    if (progress) {
        progress->SetCaption("");
        progress->SetMaximum(n);
        progress->Show();
    }
    for (TListItem* item = thumbList->GetNextItem(nullptr, sdAll, isSelected); item;
         item = thumbList->GetNextItem(item, sdAll, isSelected)) {
        // A thumbnail that yields no box uses up no cell, but the progress still advances. The box
        // is made at (0, 0) unselected, since its cell is only known once it is in the list.
        if (PrintImgDef* box = AddThumbnailBox(item, 0, 0, false)) {
            const RECT cell = ArrangeCell(boxes.size() - 1);
            FitBoxIntoCell(box, cell.left, cell.top, cell.right, cell.bottom);
        }
        Invalidate();
        if (progress)
            progress->Advance(1);
    }
    // Selecting once after the loop leaves the last box selected.
    if (!boxes.empty())
        SelectBox(boxes.back().get());
}

void TLayoutPrint::ArrangeSelected()
{
    {
        GTmpWaitCursor wait;
        AddSelectedThumbnails();
    }
    Invalidate();
}

// Fits the boxes again in list order. A single box gets the whole content area, without grid or
// spacing.
void TLayoutPrint::RearrangeAll()
{
    if (boxes.empty())
        return;
    if (boxes.size() == 1) {
        const RECT c = GetContentRect();
        FitBoxIntoCell(boxes.front().get(), c.left, c.top, c.right, c.bottom);
    } else {
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const RECT cell = ArrangeCell(k);
            FitBoxIntoCell(boxes[k].get(), cell.left, cell.top, cell.right, cell.bottom);
        }
    }
    Invalidate();
}
