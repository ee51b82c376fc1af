#include "tools/GameData/EnumValues.h"

#include <cstring>

#include "tools/GameData/NearestPath.h"

namespace
{
// A number as the parser would have read it: the type tree takes only
// unsigned numbers into unsigned fields (an enum over a byte).
Description Number(int64_t value)
{
    return value >= 0 ? Description(uint64_t(value)) : Description(value);
}

const EnumMember* MemberNamed(const EnumShape& shape, const std::string& name)
{
    for (const EnumMember& member : shape.members)
        if (member.name == name)
            return &member;
    return nullptr;
}

// For a flags enum's text of two or more member names joined by '|', ',',
// '+' or spaces, "; write 5 for Left and Top"; empty otherwise. The
// stored field holds one number, and the page gives no way of joining
// names, so the line says which number is meant.
std::string JoinedNamesHint(const EnumShape& shape, const std::string& text)
{
    if (!shape.flags)
        return std::string();
    std::vector<const EnumMember*> parts;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = text.find_first_of("|,+ ", at);
        const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!part.empty())
        {
            const EnumMember* member = MemberNamed(shape, part);
            if (member == nullptr)
                return std::string();
            parts.push_back(member);
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (parts.size() < 2)
        return std::string();
    int64_t bits = 0;
    std::string names;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        bits |= parts[i]->value;
        names += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i]->name;
    }
    return "; write " + std::to_string(bits) + " for " + names;
}
} // namespace

std::string EnumMemberList(const EnumShape& shape)
{
    std::string list;
    for (const EnumMember& member : shape.members)
        list += (list.empty() ? "" : ", ") + member.name + " " + std::to_string(member.value);
    return shape.name + " (" + (list.empty() ? "no members" : list) + ")";
}

void ResolveEnumValue(const EnumShape& shape, Description& value, const std::string& path,
                      std::vector<ValueError>& errors)
{
    if (!value.is_string() && !value.is_number_integer())
        return;
    if (value.is_string())
    {
        const std::string& name = value.get_ref<const std::string&>();
        if (const EnumMember* member = MemberNamed(shape, name))
        {
            value = Number(member->value);
            return;
        }
        std::vector<std::string> names;
        for (const EnumMember& member : shape.members)
            names.push_back(member.name);
        std::string hint = JoinedNamesHint(shape, name);
        if (hint.empty())
        {
            const std::string nearest = NearestPath(name, names);
            hint = nearest.empty() ? "" : "; did you mean " + nearest + "?";
        }
        errors.push_back({path, value.dump() + " is no " + EnumMemberList(shape) + hint});
        // Refused once: the field is then set to a number it takes.
        value = Number(0);
        return;
    }
    // A number past an int's range is the type's to refuse.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX))
        return;
    const int64_t number = value.get<int64_t>();
    int64_t bits = 0;
    for (const EnumMember& member : shape.members)
    {
        if (member.value == number)
            return;
        bits |= member.value;
    }
    // A flags enum holds any union of its members' bits.
    if (shape.flags && number >= 0 && (number & ~bits) == 0)
        return;
    errors.push_back({path, std::to_string(number) + " is no " + EnumMemberList(shape)});
    value = Number(0);
}
