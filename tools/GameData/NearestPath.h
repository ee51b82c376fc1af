#pragma once
// The object path a mistaken one most likely meant, for the line that
// refuses it: a path the mistaken one ends (a prefab's path written without
// its root's name, "/Bloom/Pollen" for "/Flower/Bloom/Pollen"), else the
// path fewest letters away, when it is near enough to be a slip.

#include <string>
#include <vector>

// Empty when no path is near.
std::string NearestPath(const std::string& wanted, const std::vector<std::string>& paths);
