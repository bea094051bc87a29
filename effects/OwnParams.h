// Members an effect stores itself. Some records hold values the effect reads and writes itself,
// without entries in its parameter table, so that their stored format stays as it is: arrays of
// one value per channel, say. The effect lists them (by the record's members, which the compiler
// checks against the record and the list's types); its panel's controls name them by their places
// in the list and reach them through OwnParamValue. Of an array, a control writes the element its
// panel picks (the channel it shows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

template <class P>
struct OwnParamMembers {
    using Member = std::variant<std::int32_t P::*, std::array<std::int32_t, 4> P::*, std::array<double, 4> P::*>;
    std::vector<Member> members;

    // The place of a member in the list; one not listed is a fault of the list or of the caller.
    int IndexOf(const Member& member) const
    {
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i] == member)
                return static_cast<int>(i);
        throw std::logic_error("a member its effect does not list as its own");
    }
};

// The value of record p the member at place `own` of the list names: a plain member, or element
// `element` of an array. T is the value's type; a place of another member type, or no place, is a
// fault of the caller.
template <class T, class P>
T& OwnParamValue(P& p, const OwnParamMembers<P>& list, int own, std::size_t element)
{
    if (own < 0 || static_cast<std::size_t>(own) >= list.members.size())
        throw std::logic_error("no member of its effect's own");
    const auto& member = list.members[static_cast<std::size_t>(own)];
    if constexpr (std::is_same_v<T, std::int32_t>)
        if (auto m = std::get_if<std::int32_t P::*>(&member))
            return p.**m;
    if (auto a = std::get_if<std::array<T, 4> P::*>(&member))
        return (p.**a).at(element);
    throw std::logic_error("a member that holds values of another type");
}
