// Fuzz target: bytes as a news item's markup, end to end: the XML reader on the raw text (every
// node's name, value and a few attributes), then the entity builder, the line formatter and the
// GDI render target on a small DC, and pointer events over the laid-out tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The render target draws text through Qt, which starts fontconfig.
#include "FuzzFontconfigLeaks.h"
#include "kvgui/News/KVEntityBuilder.h"
#include "kvgui/News/KVMarkupFormatter.h"
#include "platform/win32/WinGdi.h"

namespace {

using common::general::io::XMLNode;
using common::general::io::XMLReader;

// Walks every node without recursion, reading what the builder reads.
void WalkAll(XMLReader& reader)
{
    std::vector<SharedRef<XMLNode>> todo;
    auto first = std::make_shared<XMLNode>();
    if (!reader.GetFirstChild(XMLNode(), *first))
        return;
    todo.push_back(first);
    while (!todo.empty()) {
        SharedRef<XMLNode> node = todo.back();
        todo.pop_back();
        do {
            (void)node->GetName();
            (void)node->GetValue();
            std::string attribute = "fontsize";
            (void)node->GetAttribute(attribute);
            if (node->HasChildNodes()) {
                auto child = std::make_shared<XMLNode>();
                if (reader.GetFirstChild(*node, *child))
                    todo.push_back(child);
            }
        } while (reader.GetNextSibling(node, node));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static HDC dc = [] {
        lwplatform::EnsureGuiApplication();
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 120;
        info.bmiHeader.biHeight = -60;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        return memory;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    XMLReader reader;
    try {
        reader.LoadXML(text);
        WalkAll(reader);
    } catch (const DefaultException&) {
        (void)reader.GetParseErrorText();
    }

    try {
        EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 1);
        SharedRef<IGraphicalEntity> root = builder.generateEntities(text);
        auto target = std::make_shared<GDIRenderTarget>(dc);
        auto layout = std::make_shared<FormattingEntity>();
        const RECT rect{4, 4, 116, 56};
        layout->Format(root, target, &rect);
        const POINT origin{4, 4};
        layout->Draw(target, &origin);
        for (const EntityMouseEvent& event : {EntityMouseEvent{5, 5, 2, 0}, EntityMouseEvent{20, 10, 0, 0},
                                              EntityMouseEvent{60, 30, 2, 0}}) {
            layout->OnMouse(&event);
        }
        layout->Format(root, target, &rect);
    } catch (const DefaultException&) {
    }
    return 0;
}
