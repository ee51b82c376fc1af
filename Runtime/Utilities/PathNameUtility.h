#pragma once
// Path-name manipulation on "/"-separated paths. An extension starts at the
// last "." that follows the last "/".

#include <string>
#include <vector>

// The part after the last "/", the whole path when there is none.
std::string PathLastComponent(const std::string& path);
// The part before the last "/", empty when there is none.
std::string PathParentDirectory(const std::string& path);

std::string GetPathNameExtension(const std::string& path);
std::string DeletePathNameExtension(const std::string& path);
// name + "." + extension, or name alone when extension is empty.
std::string AppendPathNameExtension(const std::string& name, const std::string& extension);

// Joins with exactly one separator between non-empty parts.
std::string JoinWithSeparator(const std::string& a, const std::string& b, char separator);
std::string PathJoin(const std::string& a, const std::string& b);

// ASCII case-insensitive: true when path is folder itself or lies inside it.
bool PathStartsWithFolder(const std::string& path, const std::string& folder);

void ConvertBackslashesToSlashes(std::string& path);
// The non-empty pieces between separators.
std::vector<std::string> SplitPathComponents(const std::string& text, char separator);
