// Fuzz target: bytes as an XML document text through PathAccessXmlDoc, then a few path lookups.
// Beside that, the nesting scan is checked against the parser itself: the tree the parser builds
// (also the partial tree of a rejected text) must never be deeper than the scan said.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "libs/GCL/GString.h"
#include "libs/XML/PathAccessXmlDoc.h"
#include "platform/com/XmlNestingScan.h"
#include "platform/win32/WinMessageBox.h"

namespace {

// Each text is checked twice: the depth from the nesting scan is compared with the tree TinyXML
// builds, then the text is opened as a path document and queried with paths made from its own
// names and with fixed ones. TreeDepth walks with its own stack instead of recursion and counts
// elements only, the document being 0, so <a><b/></a> gives 2.
int TreeDepth(const TiXmlNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo{{root, 0}};
    while (!todo.empty()) {
        auto [node, depth] = todo.back();
        todo.pop_back();
        for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (depth + 1 > deepest)
                deepest = depth + 1;
            todo.push_back({e, depth + 1});
        }
    }
    return deepest;
}

// The check is one-sided: the scan may report more than the tree has, never less. Text over the
// limit is not parsed here at all.
void CheckScanAgainstParser(const std::string& text)
{
    // Going through c_str() cuts the text at its first zero byte, so scan and parser see the same
    // characters; the padding adds zeros behind them.
    std::string padded(text.c_str());
    padded.append(lwxml::kScanPadding, '\0');
    const int scanned = lwxml::XmlNestingDepth(padded.c_str(), PathAccessXmlDoc::kMaxNesting);
    if (scanned > PathAccessXmlDoc::kMaxNesting)
        return;
    TiXmlDocument doc;
    // The parse result is ignored on purpose, as a partial tree must keep to the bound too.
    doc.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (TreeDepth(&doc) > scanned)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool hooked = [] {
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
        return true;
    }();
    (void)hooked;
    if (size > 64 * 1024)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckScanAgainstParser(text);

    // Only the document's own exception counts as a normal refusal; another type would escape and
    // end the run as a failure.
    try {
        PathAccessXmlDoc doc(text.c_str());
        GString out;
        const TiXmlElement* root = doc.RootElement();
        if (root) {
            GString rootName(root->Value());
            doc.Lookup(&doc, rootName, out, "d");
            const TiXmlElement* child = root->FirstChildElement();
            if (child) {
                // For <a><b c="1"/></a> the path is "a:b", and the attribute lookup below uses
                // "a:b.c".
                GString path = rootName + ":" + GString(child->Value());
                doc.GetString(path, "d");
                int n = 0;
                doc.GetInt(path, n, 7);
                bool b = false;
                doc.GetBool(path, b, true);
                const TiXmlAttribute* attribute = child->FirstAttribute();
                if (attribute)
                    doc.GetString(path + "." + GString(attribute->Name()), "d");
            }
        }
        // These run even without a root element, and cover extra levels, repeated dots and empty
        // names.
        doc.GetString("a:b.c", "d");
        doc.GetString("a:b:c.d.e", "d");
        doc.GetString("::", "d");
    } catch (const ExPathAccessXmlDoc&) {
    }
    return 0;
}
