/*
 * Builds a dialog from template bytes and hands its components to the owning code. The bytes are
 * turned into UTF-8, checked for nesting depth and parsed; the inherited LoadFromXml then walks
 * the Dialog element and fills the map of components by name. BindComponents copies pointers out
 * of that map, so names must be registered and the template loaded before it runs. Parse failures
 * travel as exceptions up to LoadTemplate, which turns them into false.
 */
#include "kit/GcDialog.h"

#include "libs/GCL/GDebug.h"
#include "kit/GcButton.h"
#include "kit/GcCheckBox.h"
#include "kit/GcComboBox.h"
#include "kit/GcImage.h"
#include "kit/GcNumEdit.h"
#include "kit/GcPanel.h"
#include "kit/GcTextBlock.h"
#include "kit/GcTextLink.h"
#include "kit/GcTrackBar.h"
#include "platform/win32/WinResource.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

const char* const kSourceFileGcDialog = "..\\..\\..\\libs\\GUI\\GcDialog";
// Deeper nesting than any dialog has; it keeps the parser's recursion (one level per element)
// bounded on outside text.
constexpr int kMaxNesting = 64;

// The encoding the XML declaration at the start names ("" without one).
std::string DeclaredEncoding(std::string_view text)
{
    if (text.substr(0, 5) != "<?xml")
        return {};
    // Without a closing "?>" the find gives npos, and the declaration then runs to the end of the
    // text.
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    const std::size_t open = declaration.find_first_of("\"'", at);
    if (open == std::string_view::npos)
        return {};
    // The value ends at the same kind of quote that opened it, so the other kind may stand inside.
    const std::size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos)
        return {};
    std::string name(declaration.substr(open + 1, close - open - 1));
    // Only ASCII letters are raised, whatever the locale, so that "utf-8" compares equal to
    // "UTF-8".
    for (char& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return name;
}

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is 14, so
        // 3; 0xF0 >> 3 is 30, so 4. A continuation byte such as 0xA9 in lead position gives 0 and
        // fails.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        // The length test also keeps the reads of text[i + k] below inside the text.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += length;
    }
    return true;
}

// The end of the markup that starts at `at` (just after its "<" and the opener), or npos.
std::size_t SkipTo(std::string_view text, std::size_t at, std::string_view end)
{
    const std::size_t found = text.find(end, at);
    return found == std::string_view::npos ? found : found + end.size();
}

// False when elements nest deeper than kMaxNesting. Markup is followed closely enough for the
// count never to fall short of the real depth (quoted attribute values, comments, CDATA and
// processing instructions are stepped over); text the parser rejects anyway may be over-counted.
bool NestingBounded(std::string_view text)
{
    int depth = 0;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (rest.substr(0, 4) == "<!--")
            i = SkipTo(text, i + 4, "-->");
        else if (rest.substr(0, 9) == "<![CDATA[")
            i = SkipTo(text, i + 9, "]]>");
        else if (rest.substr(0, 2) == "<?" || rest.substr(0, 2) == "<!")
            i = SkipTo(text, i + 2, ">");
        else if (rest.substr(0, 2) == "</") {
            --depth;
            i = SkipTo(text, i + 2, ">");
        } else {
            // Depth 64 passes and the 65th open element fails. A self-closing element counts as
            // open until its end is seen, so it is refused at that depth too.
            if (++depth > kMaxNesting)
                return false;
            // Quotes are tracked because a '>' inside an attribute value, as in a="x>y", does not
            // end the tag.
            char quote = 0;
            for (++i; i < text.size(); ++i) {
                const char c = text[i];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    // "<a/>" has no closing tag to lower the count later, so it is taken back
                    // here.
                    if (text[i - 1] == '/')
                        --depth;
                    break;
                }
            }
        }
        // Unterminated markup ends the scan without a verdict; the parser judges such text itself.
        if (i == std::string_view::npos)
            break;
    }
    return true;
}

// Shows the debug message before throwing, so a caller that only sees false from LoadTemplate
// still leaves a trace of the parse failure.
[[noreturn]] void ParseError()
{
    ShowDebugMessage("Error while parsing dialog template.", kSourceFileGcDialog, __LINE__);
    throw ExGcDialogTemplateError();
}

} // namespace

std::string TemplateTextToUtf8(const char* text, std::size_t size)
{
    const std::string_view bytes(text, size);
    const std::string encoding = DeclaredEncoding(bytes);
    // A declaration of another encoding wins even when the bytes happen to be valid UTF-8; the
    // bytes are examined only when nothing is declared.
    if (encoding == "UTF-8" || (encoding.empty() && IsUtf8(bytes)))
        return std::string(bytes);
    std::string utf8;
    utf8.reserve(size + size / 4);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
            continue;
        }
        // Each ISO-8859-1 byte from 0x80 up equals its code point and becomes two bytes: 0xE9
        // gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
        utf8 += static_cast<char>(0xC0 | (byte >> 6));
        utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return utf8;
}

GcDialogTemplate::GcDialogTemplate(const char* text, std::size_t size)
{
    const std::string utf8 = TemplateTextToUtf8(text, size);
    // The depth has to be checked before Parse, since the recursion it bounds happens in there.
    if (!NestingBounded(utf8))
        ParseError();
    // The encoding is passed explicitly because the converted text still carries its old
    // declaration. The string also supplies the terminating zero that Parse needs and the caller's
    // bytes may lack.
    Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (Error())
        ParseError();
}

GcComponent* CreateTemplateComponent(GcContainer* owner, const GString& className)
{
    if (className == "TextBlock")
        return new GcTextBlock(owner);
    if (className == "TextLink")
        return new GcTextLink(owner);
    if (className == "Image")
        return new GcImage(owner, nullptr);
    if (className == "Button")
        return new GcButton(owner);
    if (className == "Panel") {
        auto* panel = new GcPanel(owner, nullptr);
        // A container starts with its size fixed; releasing it lets the panel take its preferred
        // size from its layout manager.
        panel->SetSizeFixed(false);
        return panel;
    }
    if (className == "TrackBar")
        return new GcTrackBar(owner);
    if (className == "NumEdit")
        return new GcNumEdit(owner);
    if (className == "CheckBox")
        return new GcCheckBox(owner);
    if (className == "ComboBox")
        return new GcComboBox(owner);
    return nullptr;
}

GcDialog::GcDialog(GcContainer* owner) : GcContainer(owner, nullptr) {}

GcDialog::GcDialog(GcContainer* owner, const char* resourceName) : GcContainer(owner, nullptr)
{
    // A null name gives the module of the running program's executable. Each later step passes a
    // null on, so one test of data covers a failed find, load or lock.
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(program, resourceName, RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        ParseError();
    // The load runs inside the constructor, so virtual calls on the dialog do not reach a
    // subclass's overrides yet.
    if (!LoadTemplate(static_cast<const char*>(data), SizeofResource(program, found)))
        throw ExGcDialogTemplateError();
}

GcDialog::~GcDialog() = default;

bool GcDialog::LoadTemplate(const char* text, std::size_t size)
{
    try {
        return LoadParsed(text, size);
    } catch (const std::exception&) {
        return false;
    }
}

bool GcDialog::LoadParsed(const char* text, std::size_t size)
{
    const GcDialogTemplate document(text, size);
    const TiXmlNode* root = document.FirstChild("Dialog");
    if (!root)
        return false;
    // Layout is off while the children are added, since each visible child would otherwise start a
    // layout pass over a half-built dialog.
    SetLayoutEnabled(false);
    if (const TiXmlElement* element = root->ToElement(); element && !LoadFromXml(*element, m_components))
        return false;
    SetLayoutEnabled(true);
    return true;
}

bool GcDialog::BindComponents()
{
    // The pass is not all or nothing: with A, B and C registered and B absent from the template, A
    // is already bound when false comes back. With nothing registered it succeeds.
    for (const auto& [name, pointer] : m_registered) {
        const auto found = m_components.find(name);
        if (found == m_components.end()) {
            ShowDebugMessage(GString("[GcDialog] Component missed: ") + name, kSourceFileGcDialog, __LINE__);
            return false;
        }
        *pointer = found->second;
    }
    return true;
}
