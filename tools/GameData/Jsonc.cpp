#include "tools/GameData/Jsonc.h"

#include <set>

namespace
{
// How much of the keys down to a value nested too deep its line shows.
const size_t kLongestPath = 120;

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
    // The parser itself keeps its place without recursing, but a value is
    // copied, compared and written by recursion: a list or object nested
    // deeper than the bound is dropped unread and the file refused, so no
    // later step meets a depth the stack cannot hold.
    std::string tooDeep;
    const auto watchKeys = [&](int depth, nlohmann::detail::parse_event_t event, Description& parsed) {
        using Event = nlohmann::detail::parse_event_t;
        if ((event == Event::object_start || event == Event::array_start) && depth >= kMaximumDescriptionDepth)
        {
            if (tooDeep.empty())
            {
                // The keys down to it; a path of long keys ends early.
                for (size_t i = 0; i < keyByObject.size() && tooDeep.size() < kLongestPath; ++i)
                    tooDeep += (i == 0 ? "" : ".") + keyByObject[i];
                if (tooDeep.size() >= kLongestPath)
                    tooDeep = tooDeep.substr(0, kLongestPath) + "...";
                if (tooDeep.empty())
                    tooDeep = "/";
            }
            return false;
        }
        if (depth > kMaximumDescriptionDepth)
            return false;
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
        if (!tooDeep.empty())
        {
            out = Description();
            errors.push_back(name + ": " + tooDeep + ": " + DepthFault());
            return false;
        }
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

std::string DepthFault()
{
    return "lists and objects nest deeper than " + std::to_string(kMaximumDescriptionDepth) +
           " (a description nests " + std::to_string(kMaximumDescriptionDepth) + " deep at most)";
}

size_t DescriptionDepth(const Description& value)
{
    // Breadth by breadth, so that measuring needs no deeper stack than the
    // value it measures.
    size_t depth = 0;
    std::vector<const Description*> level{&value}, next;
    while (!level.empty())
    {
        next.clear();
        bool structured = false;
        for (const Description* each : level)
        {
            if (!each->is_structured())
                continue;
            structured = true;
            for (const Description& item : *each)
                next.push_back(&item);
        }
        if (!structured)
            break;
        ++depth;
        level.swap(next);
    }
    return depth;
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
