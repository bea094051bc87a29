/*
 * Turns markup elements into entities and text formats. CreateEntity picks the entity class from
 * the element name, ApplyFormat writes an element's formatting into the caller's EntityFormat, and
 * ApplyEntity runs ApplyFormat first and then completes a hyperlink. The mapper keeps no state of
 * its own: what one element changes reaches another only through the format the caller hands on.
 * ParseInt, ToLower and ParseColor do the text conversions underneath.
 */
#include "kvgui/News/KVMarkupLanguage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

using common::general::io::XMLNode;
namespace vocab = markupvocabulary;

int32_t ParseInt(const std::string& text, int hexadecimal)
{
    // Text that does not start with a number gives 0. The 64-bit result leaves room for the clamp:
    // "5000000000" is read in full and comes back as 2147483647.
    const long long value = std::strtoll(text.c_str(), nullptr, hexadecimal == 1 ? 16 : 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::string ToLower(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        // Only the ASCII letters are mapped, whatever the locale; other bytes pass unchanged.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

EntityColor ParseColor(const std::string& text)
{
    if (text.empty())
        return EntityColor{};
    if (text.find('#') != std::string::npos && text.size() == 7) {
        // Reads two hex digits at a fixed offset: "#ff8000" gives "ff", "80" and "00", so 255, 128
        // and 0.
        auto part = [&](size_t at) { return static_cast<uint8_t>(ParseInt(text.substr(at, 2), 1) & 0xFF); };
        return EntityColor{part(1), part(3), part(5)};
    }
    const std::string lower = ToLower(text);
    if (lower == "blue")
        return EntityColor{0, 0, 255};
    if (lower == "red")
        return EntityColor{255, 0, 0};
    if (lower == "green")
        return EntityColor{0, 255, 0};
    return EntityColor{};
}

namespace {

std::string MarkupAttribute(const XMLNode& node, const char* name)
{
    std::string n = name;
    return node.GetAttribute(n);
}

} // namespace

SharedRef<IGraphicalEntity> XAMLLanguageMapper::CreateEntity(const std::string& name)
{
    const std::string lower = ToLower(name);
    if (lower == vocab::kTextBlock)
        return std::make_shared<SimpleString>();
    if (lower == vocab::kLineBreak)
        return std::make_shared<SpecialCharacter>(SpecialCharacter::kLineBreak);
    if (lower == vocab::kHyperLink)
        return std::make_shared<HyperLink>();
    // Bold, italic and unknown elements make no entity, so callers must expect null; bold and
    // italic act through ApplyFormat alone.
    return nullptr;
}

SharedRef<IGraphicalEntity> XAMLLanguageMapper::CreateEntity(const SharedRef<XMLNode>& node)
{
    return CreateEntity(node ? node->GetName() : std::string());
}

void XAMLLanguageMapper::ApplyFormat(const SharedRef<XMLNode>& node, EntityFormat* format)
{
    if (!node || !format)
        return;
    const std::string name = node->GetName();
    if (name == vocab::kTextBlock) {
        const std::string weight = MarkupAttribute(*node, vocab::kFontWeight);
        if (!weight.empty() && weight == vocab::kBoldValue)
            format->weight = 700;
        const std::string family = MarkupAttribute(*node, vocab::kFontFamily);
        if (!family.empty())
            format->faceName = family;
        const std::string size = MarkupAttribute(*node, vocab::kFontSize);
        // The sign survives the clamp: "-12" stays -12, while "9999" becomes 500. A missing
        // attribute keeps the height already in the format.
        if (!size.empty())
            format->height = std::clamp(ParseInt(size, 0), -vocab::kMaxFontHeight, vocab::kMaxFontHeight);
        const std::string foreground = MarkupAttribute(*node, vocab::kForeground);
        if (!foreground.empty())
            format->color = ParseColor(foreground);
    } else if (name == vocab::kHyperLink) {
        format->underline = 1;
    } else if (name == vocab::kItalic) {
        format->italic = 1;
    } else if (name == vocab::kBold) {
        format->weight = 700;
    }
}

void XAMLLanguageMapper::ApplyEntity(const SharedRef<IGraphicalEntity>& entity, const SharedRef<XMLNode>& node,
                                     EntityFormat* format)
{
    ApplyFormat(node, format);
    if (!entity || !node || !format || node->GetName() != vocab::kHyperLink)
        return;
    auto* link = dynamic_cast<HyperLink*>(entity.get());
    if (!link)
        return;
    link->SetNavigateURL(MarkupAttribute(*node, vocab::kNavigateURL));
    link->SetText(MarkupAttribute(*node, vocab::kContent));
    // Set after ApplyFormat so that links are blue whatever colour was inherited. SetFormat comes
    // last, when the format holds both the underline and the colour.
    format->color = EntityColor{0, 0, 255};
    link->SetFormat(format);
}

void XAMLLanguageMapper::GetAlignment(const SharedRef<XMLNode>& node, int* horizontal, int*)
{
    if (!node || !horizontal || node->GetName() != vocab::kTextBlock)
        return;
    // The numbers match SimpleFormatter's kLeft, kCentre and kRight. A missing or unknown value
    // leaves the caller's alignment as it was, and the vertical one is not touched.
    const std::string value = MarkupAttribute(*node, vocab::kTextAlignment);
    if (value == vocab::kCenter)
        *horizontal = 1;
    else if (value == vocab::kRight)
        *horizontal = 2;
    else if (value == vocab::kLeft)
        *horizontal = 0;
}
