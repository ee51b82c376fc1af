#include "tools/GameData/Jsonc.h"

#include <set>

namespace
{
// Line and column (both from 1) of the byte before position, as the parser
// counts positions from 1.
void LineAndColumn(const std::string& text, size_t position, size_t& line, size_t& column)
{
    line = 1;
    column = 1;
    const size_t end = std::min(position > 0 ? position - 1 : 0, text.size());
    for (size_t i = 0; i < end; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
}

// The parser's own words, without its "[json.exception.parse_error.101] parse
// error at line 1, column 2: " preamble.
std::string Reason(const std::string& what)
{
    const std::string marker = ": ";
    const size_t at = what.find(marker, what.find("parse error"));
    return at == std::string::npos ? what : what.substr(at + marker.size());
}
} // namespace

bool ParseJsonc(const std::string& text, const std::string& name, Description& out, std::vector<std::string>& errors)
{
    // The parser keeps the last of two equal keys and drops the first
    // without a word; a repeated key is a slip (the second entry hides the
    // first), so the keys of each object are counted while parsing.
    std::vector<std::set<std::string>> keysByObject;
    std::vector<std::string> keyByObject;
    std::string repeated;
    const auto watchKeys = [&](int, nlohmann::detail::parse_event_t event, Description& parsed) {
        using Event = nlohmann::detail::parse_event_t;
        if (event == Event::object_start)
        {
            keysByObject.emplace_back();
            keyByObject.emplace_back();
        }
        else if (event == Event::object_end && !keysByObject.empty())
        {
            keysByObject.pop_back();
            keyByObject.pop_back();
        }
        else if (event == Event::key && !keysByObject.empty())
        {
            const std::string key = parsed.get<std::string>();
            if (!keysByObject.back().insert(key).second && repeated.empty())
            {
                for (size_t i = 0; i + 1 < keyByObject.size(); ++i)
                    repeated += keyByObject[i] + ".";
                repeated += key;
            }
            keyByObject.back() = key;
        }
        return true;
    };
    try
    {
        out = Description::parse(text, watchKeys, true, true);
        if (!repeated.empty())
        {
            errors.push_back(name + ": " + repeated + ": the key is given twice in one object");
            return false;
        }
        return true;
    }
    catch (const nlohmann::json::parse_error& error)
    {
        size_t line, column;
        LineAndColumn(text, error.byte, line, column);
        errors.push_back(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + Reason(error.what()));
    }
    catch (const nlohmann::json::exception& error)
    {
        errors.push_back(name + ":1:1: " + error.what());
    }
    return false;
}

bool ReadJsoncFile(const std::string& path, const std::string& name, Description& out,
                   std::vector<std::string>& errors)
{
    std::string text, reason;
    if (!ReadContentFile(path, text, reason))
    {
        errors.push_back(name + ": cannot be read: " + reason);
        return false;
    }
    return ParseJsonc(text, name, out, errors);
}
