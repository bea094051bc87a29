// Fuzz target: a news item's texts and body as the news centre's list builds its row from them.
// The input is split at zero bytes into title, description, link target, button text and body
// (missing fields are empty). The row's markup is built and laid out as the list draws it; when the
// body does not parse, the row without the body must still build: every item keeps a row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The render target draws text through Qt, which starts fontconfig.
#include "FuzzCheck.h"
#include "FuzzFontconfigLeaks.h"
#include "kvgui/News/KVMarkupFormatter.h"
#include "kvgui/News/KVNewsFeedCenterDlg.h"
#include "platform/win32/WinGdi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static HDC dc = [] {
        lwplatform::EnsureGuiApplication();
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 355;
        info.bmiHeader.biHeight = -70;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        return memory;
    }();
    std::vector<std::string> fields(5);
    std::size_t field = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && field + 1 < fields.size())
            ++field;
        else
            fields[field] += static_cast<char>(data[i]);
    }
    CKV_NewsFeedItem item;
    item.SetTitle(fields[0]);
    item.SetDescription(fields[1]);
    item.SetLinkTarget(fields[2]);
    item.SetButtonText(fields[3]);
    item.SetBody(fields[4]);
    item.SetRead(size % 2 == 0);
    const RECT rect{12, 8, 355, 70};
    SharedRef<IGraphicalEntity> row = BuildNewsRowMarkup(dc, NewsRowMarkup(item, "Link", true), rect);
    if (!row) {
        FuzzCheck(!fields[4].empty());
        row = BuildNewsRowMarkup(dc, NewsRowMarkup(item, "Link", false), rect);
    }
    FuzzCheck(row != nullptr);
    auto target = std::make_shared<GDIRenderTarget>(dc);
    const POINT origin{12, 8};
    row->Draw(target, &origin);
    for (const EntityMouseEvent& event : {EntityMouseEvent{5, 5, 2, 0}, EntityMouseEvent{40, 30, 0, 0}})
        row->OnMouse(&event);
    FuzzCheck(BuildNewsRowMarkup(dc, NewsPlaceholderMarkup(fields[0]), rect) != nullptr);
    return 0;
}
