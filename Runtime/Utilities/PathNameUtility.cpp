/*
 * Splits, joins and compares paths purely as text, without touching the file system. Both
 * extension functions rely on FindExtensionDot, so they agree on where an extension starts.
 * Backslashes count as ordinary characters until ConvertBackslashesToSlashes has replaced them.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/Word.h"

namespace
{
// Index of the extension dot, or npos when the last component has none.
size_t FindExtensionDot(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::string::npos;
    size_t slash = path.rfind('/');
    // A dot in a folder name starts no extension: in "a.b/c" the dot is at 1 and the slash at 3.
    if (slash != std::string::npos && slash > dot)
        return std::string::npos;
    return dot;
}
} // namespace

std::string PathLastComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    // A trailing slash gives an empty component: "a/b/" yields "".
    return path.substr(slash + 1);
}

std::string PathParentDirectory(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

std::string GetPathNameExtension(const std::string& path)
{
    size_t dot = FindExtensionDot(path);
    if (dot == std::string::npos)
        return std::string();
    // "a.tar.gz" gives "gz"; a trailing dot gives an empty string, just as no dot does.
    return path.substr(dot + 1);
}

std::string DeletePathNameExtension(const std::string& path)
{
    size_t dot = FindExtensionDot(path);
    if (dot == std::string::npos)
        return path;
    return path.substr(0, dot);
}

std::string AppendPathNameExtension(const std::string& name, const std::string& extension)
{
    if (extension.empty())
        return name;
    return name + "." + extension;
}

std::string JoinWithSeparator(const std::string& a, const std::string& b, char separator)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;

    bool aEnds = a[a.size() - 1] == separator;
    bool bStarts = b[0] == separator;
    // One of the two separators is dropped: "a/" and "/b" give "a/b".
    if (aEnds && bStarts)
        return a + b.substr(1);
    if (aEnds || bStarts)
        return a + b;
    return a + separator + b;
}

std::string PathJoin(const std::string& a, const std::string& b)
{
    return JoinWithSeparator(a, b, '/');
}

bool PathStartsWithFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return true;
    if (folder.size() > path.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
    {
        if (ToLower(path[i]) != ToLower(folder[i]))
            return false;
    }
    // The prefix must end at a component boundary, otherwise "database/x" would count as inside
    // "data".
    return path.size() == folder.size() || path[folder.size()] == '/';
}

void ConvertBackslashesToSlashes(std::string& path)
{
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] == '\\')
            path[i] = '/';
    }
}

std::vector<std::string> SplitPathComponents(const std::string& text, char separator)
{
    std::vector<std::string> components;
    size_t start = 0;
    // For "a//b" start runs 0, 2, 3, 5: the empty piece at 2 is skipped, and 5 exceeds the size of
    // 4, which ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            components.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return components;
}
