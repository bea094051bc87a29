// The markup vocabulary: which entity an element makes and how an element changes the format of
// what it holds. Element creation ignores case; every other comparison (formatting element names,
// attribute names and values, except colour names) is exact.
//
//   textblock   a run without text; its attributes fontweight ("bold"), fontfamily, fontsize,
//               foreground (#rrggbb or red, green, blue) and, on the root, textalignment
//               ("left", "center", "right")
//   linebreak   a forced line break
//   hyperlink   a link whose visible text is "Content" and whose target is "NavigateURL"
//   bold, italic  formatting of the descendants
#pragma once

#include "kvgui/News/KVMarkupEntities.h"
#include "kvgui/News/KVXMLReader.h"

namespace markupvocabulary {
inline constexpr const char* kTextBlock = "textblock";
inline constexpr const char* kLineBreak = "linebreak";
inline constexpr const char* kHyperLink = "hyperlink";
inline constexpr const char* kBold = "bold";
inline constexpr const char* kItalic = "italic";
inline constexpr const char* kFontWeight = "fontweight";
inline constexpr const char* kFontFamily = "fontfamily";
inline constexpr const char* kFontSize = "fontsize";
inline constexpr const char* kForeground = "foreground";
inline constexpr const char* kTextAlignment = "textalignment";
inline constexpr const char* kNavigateURL = "NavigateURL";
inline constexpr const char* kContent = "Content";
inline constexpr const char* kBoldValue = "bold";
inline constexpr const char* kLeft = "left";
inline constexpr const char* kCenter = "center";
inline constexpr const char* kRight = "right";
// The largest font height (either sign) the markup may ask for.
inline constexpr int32_t kMaxFontHeight = 500;
} // namespace markupvocabulary

class ILanguageMapper {
public:
    virtual ~ILanguageMapper() = default;
    virtual SharedRef<IGraphicalEntity> CreateEntity(const std::string& name) = 0;
    virtual SharedRef<IGraphicalEntity> CreateEntity(const SharedRef<common::general::io::XMLNode>& node) = 0;
    virtual void ApplyEntity(const SharedRef<IGraphicalEntity>& entity,
                             const SharedRef<common::general::io::XMLNode>& node, EntityFormat* format) = 0;
    virtual void ApplyFormat(const SharedRef<common::general::io::XMLNode>& node, EntityFormat* format) = 0;
    virtual void GetAlignment(const SharedRef<common::general::io::XMLNode>& node, int* horizontal, int* vertical) = 0;
};

class XAMLLanguageMapper : public ILanguageMapper {
public:
    SharedRef<IGraphicalEntity> CreateEntity(const std::string& name) override;
    SharedRef<IGraphicalEntity> CreateEntity(const SharedRef<common::general::io::XMLNode>& node) override;
    void ApplyEntity(const SharedRef<IGraphicalEntity>& entity, const SharedRef<common::general::io::XMLNode>& node,
                     EntityFormat* format) override;
    void ApplyFormat(const SharedRef<common::general::io::XMLNode>& node, EntityFormat* format) override;
    void GetAlignment(const SharedRef<common::general::io::XMLNode>& node, int* horizontal, int* vertical) override;
};

// strtol of the text in base 16 (hexadecimal 1) or 10, saturated to the signed 32-bit range.
int32_t ParseInt(const std::string& text, int hexadecimal);
// "#rrggbb" (any text of seven characters holding a "#"), or red, green, blue in any case;
// anything else is black.
EntityColor ParseColor(const std::string& text);
// A copy with A to Z made lower case.
std::string ToLower(const std::string& text);
