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

// One step down a description: a member's key, or an element's place.
struct PathStep
{
    std::string key;
    size_t index = 0;
    bool element = false;
};

// Where a repeated key is, as the builder's other lines name the place: the
// object by its path of names ("/Board/Tile"), its component by class
// ("#Tile"), then the fields ("scenes/t.jsonc: /Board#Tile.kind"); keys and
// places elsewhere ("managers.PlayerSettings.m_Volume", "levels[1]").
std::string PlaceOf(const Description& root, const std::vector<PathStep>& steps)
{
    const auto text = [](const Description* value, const char* key) {
        return value != nullptr && value->is_object() && value->contains(key) && (*value)[key].is_string()
                   ? (*value)[key].get<std::string>()
                   : std::string();
    };
    const auto down = [](const Description* value, const PathStep& step) -> const Description* {
        if (value == nullptr)
            return nullptr;
        if (step.element)
            return value->is_array() && step.index < value->size() ? &(*value)[step.index] : nullptr;
        return value->is_object() && value->contains(step.key) ? &(*value)[step.key] : nullptr;
    };
    std::string place;
    const Description* at = &root;
    // A prefab's or a template's root is an object itself.
    bool inObject = !text(at, "name").empty() &&
                    (root.contains("components") || root.contains("children") || root.contains("transform"));
    if (inObject)
        place = "/" + text(at, "name");
    bool inFields = false;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const PathStep& step = steps[i];
        const Description* list = down(at, step);
        const Description* item = i + 1 < steps.size() && steps[i + 1].element ? down(list, steps[i + 1]) : nullptr;
        if (!inFields && !step.element && item != nullptr && item->is_object() &&
            (step.key == "objects" || step.key == "children"))
        {
            place += "/" + text(item, "name");
            inObject = true;
            at = item;
            ++i;
            continue;
        }
        if (!inFields && inObject && !step.element && step.key == "components" && item != nullptr &&
            item->is_object())
        {
            const std::string kind = text(item, "class").empty() ? text(item, "script") : text(item, "class");
            place += "#" + (kind.empty() ? "[" + std::to_string(steps[i + 1].index) + "]" : kind);
            inFields = true;
            at = item;
            ++i;
            continue;
        }
        if (step.element)
            place += "[" + std::to_string(step.index) + "]";
        else
            place += (place.empty() ? "" : ".") + step.key;
        inFields = inFields || inObject;
        at = list;
    }
    return place;
}
} // namespace

bool ParseJsonc(const std::string& text, const std::string& name, Description& out, std::vector<std::string>& errors)
{
    // The parser keeps the last of two equal keys and drops the first
    // without a word; a repeated key is a slip (the second entry hides the
    // first), so the keys of each object are counted while parsing.
    std::vector<std::set<std::string>> keysByObject;
    std::vector<std::string> keyByObject;
    // The steps down to the value being read: a key in each object, a
    // place in each list.
    std::vector<PathStep> steps;
    std::vector<PathStep> repeated;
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
        // A value (or a list or object starting) in a list is its next element.
        if ((event == Event::object_start || event == Event::array_start || event == Event::value) &&
            !steps.empty() && steps.back().element)
            ++steps.back().index;
        if (event == Event::object_start)
        {
            keysByObject.emplace_back();
            keyByObject.emplace_back();
            steps.push_back({});
        }
        else if (event == Event::array_start)
            steps.push_back({"", size_t(-1), true});
        else if ((event == Event::object_end && !keysByObject.empty()) || event == Event::array_end)
        {
            if (event == Event::object_end)
            {
                keysByObject.pop_back();
                keyByObject.pop_back();
            }
            if (!steps.empty())
                steps.pop_back();
        }
        else if (event == Event::key && !keysByObject.empty())
        {
            const std::string key = parsed.get<std::string>();
            steps.back().key = key;
            if (!keysByObject.back().insert(key).second && repeated.empty())
                repeated = steps;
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
            errors.push_back(name + ": " + PlaceOf(out, repeated) + ": the key is given twice in one object");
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
