/*
 * Checks path helpers that work purely on strings: taking a path apart, joining parts, testing for
 * a containing folder, and splitting. Most tests run a table of inputs through the functions and
 * print the input on a mismatch, so a new edge case needs only a new row.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(PathNameUtility, ComponentsAndExtensions)
{
    struct Case
    {
        std::string path;
        std::string last;
        std::string parent;
        std::string extension;
        std::string withoutExtension;
    };
    // Only a dot in the last component starts an extension, so "dir.v2/file" has none. A trailing
    // slash gives an empty last component. The parent of "/root" is empty, not "/", and "name."
    // has an empty extension but still loses its dot.
    const Case cases[] = {
        {"file.tar.gz", "file.tar.gz", "", "gz", "file.tar"},
        {"dir.v2/file", "file", "dir.v2", "", "dir.v2/file"},
        {"a/b/c.txt", "c.txt", "a/b", "txt", "a/b/c"},
        {"a/b/", "", "a/b", "", "a/b/"},
        {"/root", "root", "", "", "/root"},
        {"name.", "name.", "", "", "name"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.last, PathLastComponent(c.path)) << c.path;
        EXPECT_EQ(c.parent, PathParentDirectory(c.path)) << c.path;
        EXPECT_EQ(c.extension, GetPathNameExtension(c.path)) << c.path;
        EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path)) << c.path;
    }

    EXPECT_EQ("file.txt", AppendPathNameExtension("file", "txt"));
    // An empty extension adds no dot.
    EXPECT_EQ("file", AppendPathNameExtension("file", ""));
}

TEST(PathNameUtility, JoinPutsExactlyOneSeparatorBetweenParts)
{
    struct Case
    {
        std::string a;
        std::string b;
        std::string joined;
    };
    // Separators on both sides merge into one, and an empty part adds none: "a" with "" stays "a".
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"},   {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"/", "/", "/"}, {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.joined, PathJoin(c.a, c.b)) << '"' << c.a << "\" + \"" << c.b << '"';

    EXPECT_EQ("a.b", JoinWithSeparator("a.", ".b", '.'));
    EXPECT_EQ("a.b", JoinWithSeparator("a", "b", '.'));
    // Only the given separator counts: a slash is ordinary text here.
    EXPECT_EQ("a/.b", JoinWithSeparator("a/", "b", '.'));
}

TEST(PathNameUtility, StartsWithFolderMatchesWholeComponentsIgnoringCase)
{
    struct Case
    {
        std::string path;
        std::string folder;
        bool inside;
    };
    // A shared prefix is not enough: in "AssetsX/Art" the folder name is followed by "X", not by a
    // slash or the end. The empty folder contains every path.
    const Case cases[] = {
        {"Assets/Art", "assets", true},
        {"AssetsX/Art", "Assets", false},
        {"Assets", "ASSETS", true},
        {"Assets/Art/x.png", "assets/art", true},
        {"Assets", "Assets/Art", false},
        {"anything", "", true},
        {"Asset", "Assets", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, PathStartsWithFolder(c.path, c.folder)) << c.path << " in " << c.folder;
}

TEST(PathNameUtility, BackslashesAndSplitting)
{
    // The string is a\b\\c/d. Each backslash is replaced one for one, so the double one becomes
    // "//" and is not collapsed.
    std::string path = "a\\b\\\\c/d";
    ConvertBackslashesToSlashes(path);
    EXPECT_EQ("a/b//c/d", path);

    // Empty pieces from leading, doubled and trailing separators are dropped. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), SplitPathComponents("/a//b/c/", '/'));
    EXPECT_EQ((std::vector<std::string>{"one"}), SplitPathComponents("one", '/'));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), SplitPathComponents("x;y", ';'));
    EXPECT_TRUE(SplitPathComponents("", '/').empty());
    EXPECT_TRUE(SplitPathComponents("///", '/').empty());
}
} // namespace
