/*
 * Suggests a path for one that was not found, in two passes: first the shortest path that ends in
 * the wanted one at a name boundary, then, if there is none, the path with the smallest edit
 * distance under a limit that grows with the wanted length.
 */
#include "tools/GameData/NearestPath.h"

#include <algorithm>

namespace
{
size_t EditDistance(const std::string& a, const std::string& b)
{
    // One row of the edit table is enough: before step i it holds the distances from the first i -
    // 1 letters of a to each prefix of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const size_t above = row[j];
            // The three candidates are a letter dropped, a letter added, and a letter kept or
            // replaced. Swapped letters cost two: "Gaol" to "Goal" is 2.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// path is wanted below further parents: "/Flower/Bloom/Pollen" ends
// "/Bloom/Pollen", and "/Goal" ends "Goal".
bool EndsAtAParent(const std::string& path, const std::string& wanted)
{
    if (wanted.empty() || path.size() <= wanted.size() ||
        path.compare(path.size() - wanted.size(), wanted.size(), wanted) != 0)
        return false;
    // The match has to start at a whole name: "Goal" fits "/World/Goal" but not "/BigGoal".
    return wanted.front() == '/' || path[path.size() - wanted.size() - 1] == '/';
}
} // namespace

std::string NearestPath(const std::string& wanted, const std::vector<std::string>& paths)
{
    std::string nearest;
    for (const std::string& path : paths)
        if (EndsAtAParent(path, wanted) && (nearest.empty() || path.size() < nearest.size()))
            nearest = path;
    if (!nearest.empty())
        return nearest;
    // A slip of a letter or two in a name, not another name.
    size_t best = std::max<size_t>(2, wanted.size() / 3) + 1;
    for (const std::string& path : paths)
    {
        const size_t distance = EditDistance(wanted, path);
        // The limit is exclusive, so 4 letters allow 2 edits and 12 allow 4. On equal distances
        // the earlier path stays.
        if (distance < best)
        {
            best = distance;
            nearest = path;
        }
    }
    return nearest;
}
