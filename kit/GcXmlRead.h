// Attribute reading shared by the components' template readers. Numbers are read the way the
// templates have always been read (leading blanks, optional sign, digits up to the first other
// character, text without digits giving 0); integers beyond the int range are held at its ends.
#pragma once

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

// The attribute's text when present and not empty, else null.
inline const char* XmlText(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return text && *text ? text : nullptr;
}

// True and the value when the attribute is present and not empty; `value` is left alone otherwise.
inline bool XmlInt(const TiXmlElement& element, const char* name, int& value)
{
    const char* text = XmlText(element, name);
    if (!text)
        return false;
    const long long read = std::strtoll(text, nullptr, 10);
    value = read < INT_MIN ? INT_MIN : (read > INT_MAX ? INT_MAX : static_cast<int>(read));
    return true;
}

inline bool XmlDouble(const TiXmlElement& element, const char* name, double& value)
{
    const char* text = XmlText(element, name);
    if (!text)
        return false;
    value = std::strtod(text, nullptr);
    return true;
}
