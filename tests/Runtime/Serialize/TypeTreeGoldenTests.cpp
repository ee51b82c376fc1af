// The stored form of every class the engine registers, as its type tree
// says it (each field's name, type, byte size, version and flags, in
// transfer order), against the one kept in TypeTrees.golden.txt beside this
// file. Data files written by earlier builds are read by the transfers of
// today: a field appended to a transfer, a field dropped or moved, or a
// width changed, makes every such file read off its bytes, unless the field
// is marked optional (TransferOptionalTrailingField, whose readers take the
// shorter form: such a field, not yet in the golden, passes where it is the
// last of its class's stored form, and only there) or the stored form
// changes on purpose.
//
// To update the golden after such a deliberate change: run this test once,
// look at what changed with
//   diff tests/Runtime/Serialize/TypeTrees.golden.txt BUILD/tests/work/test_Serialize/TypeTrees.actual.txt
// and copy that file over the golden (the test writes it to its working
// folder on every run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Startup/EngineClassRegistration.h"

namespace
{
const char kGoldenHeader[] =
    "# The stored form of every registered engine class, one node a line:\n"
    "# name type size (-1 variable) version flags (hex), children indented.\n"
    "# Written by TypeTreeGoldenTest; see that test for how to update it.\n";

struct Line
{
    std::string text;
    // A field stored after the class's first stored form, or inside one.
    bool optional;
};

void AddNode(const TypeTreeNode& node, int depth, std::vector<Line>& out)
{
    char flags[16];
    std::snprintf(flags, sizeof(flags), "0x%x", unsigned(node.m_MetaFlag));
    std::ostringstream line;
    line << std::string(size_t(depth) * 2, ' ') << node.m_Name << " " << node.m_Type << " " << node.m_ByteSize << " "
         << node.m_Version << " " << flags << (node.m_IsArray != 0 ? " array" : "");
    out.push_back({line.str(), (node.m_MetaFlag & kOptionalTrailingField) != 0});
    for (const TypeTreeNode& child : node.m_Children)
        AddNode(child, depth + 1, out);
}

// Every class of the registry start-up builds, by class ID: the abstract
// ones have no object of their own, their fields are their heirs'.
std::vector<Line> EngineTypeTrees()
{
    ResetClassRegistryForTests();
    InitializeEngineClassRegistry();
    std::vector<Line> lines;
    for (const auto& entry : Object::GetRegisteredClasses())
    {
        if (entry.second.factory == nullptr || entry.second.isAbstract)
            continue;
        const std::string heading = "class " + std::to_string(entry.first) + " " + entry.second.className;
        Object* object = Object::CreateObjectOfClass(entry.first);
        if (object == nullptr)
        {
            lines.push_back({heading + ": cannot be made", false});
            continue;
        }
        TypeTreeNode tree;
        GenerateTypeTree(*object, tree);
        DeleteObject(object);
        lines.push_back({heading, false});
        AddNode(tree, 1, lines);
    }
    return lines;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// Leading blanks, two a level: 0 for a class's heading.
size_t DepthOf(const std::string& line)
{
    const size_t blanks = line.find_first_not_of(' ');
    return blanks == std::string::npos ? 0 : blanks / 2;
}

// Whether the optional node at `at`, with its children, is the last of its
// class's stored form: every node after it to the class's end is optional
// too. Only there does data written without it end where it would begin;
// anywhere else (before a sibling, or inside a field that others follow)
// an older file's next bytes would be read as it.
bool IsTrailing(const std::vector<Line>& lines, size_t at)
{
    for (size_t i = at; i < lines.size() && DepthOf(lines[i].text) > 0;)
    {
        if (!lines[i].optional)
            return false;
        const size_t depth = DepthOf(lines[i].text);
        for (++i; i < lines.size() && DepthOf(lines[i].text) > depth;)
            ++i;
    }
    return true;
}

// The first difference between the golden's lines and the stored form of
// now, for a failure; empty when they agree. An optional field the golden
// does not hold yet is passed over, its children with it, where it is
// trailing.
std::string FirstDifference(const std::vector<std::string>& golden, const std::vector<Line>& actual)
{
    std::string className;
    size_t g = 0, a = 0;
    while (g < golden.size() || a < actual.size())
    {
        const std::string want = g < golden.size() ? golden[g] : "(end)";
        const std::string got = a < actual.size() ? actual[a].text : "(end)";
        if (got.rfind("class ", 0) == 0)
            className = got;
        if (want == got)
        {
            ++g, ++a;
            continue;
        }
        if (a < actual.size() && actual[a].optional && IsTrailing(actual, a))
        {
            const size_t depth = DepthOf(actual[a].text);
            for (++a; a < actual.size() && DepthOf(actual[a].text) > depth;)
                ++a;
            continue;
        }
        std::ostringstream message;
        message << "the stored form changed at line " << g + 1 << " of the golden (" << className
                << "):\n  golden: " << want << "\n  now:    " << got
                << "\nA field added after a class's stored fields is read through TransferOptionalTrailingField; "
                   "anywhere else it breaks the files stored before it. A deliberate change updates the golden "
                   "(see this test's file).";
        return message.str();
    }
    return std::string();
}
} // namespace

TEST(TypeTreeGoldenTest, EveryClassStoresTheFormItsGoldenGives)
{
    const std::vector<Line> actual = EngineTypeTrees();
    {
        std::ofstream written("TypeTrees.actual.txt", std::ios::binary);
        written << kGoldenHeader;
        for (const Line& line : actual)
            written << line.text << "\n";
    }
    std::ifstream file(NIVEX_TYPE_TREE_GOLDEN, std::ios::binary);
    ASSERT_TRUE(file.good()) << "no golden at " << NIVEX_TYPE_TREE_GOLDEN;
    const std::vector<std::string> golden =
        LinesOf(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    const std::string difference = FirstDifference(golden, actual);
    EXPECT_TRUE(difference.empty()) << difference;
}

// The comparison on a small class: an optional field not yet in the golden
// passes only as the last of the class's stored form; inserted before a
// stored field, or inside a field that others follow, it fails, as a
// stored field added anywhere does.
TEST(TypeTreeGoldenTest, AnOptionalFieldPassesOnlyAfterTheLastStoredOne)
{
    const std::vector<std::string> golden = {"class 9 Fixture", "  Base Fixture -1 1 0x0",
                                             "    m_A int 4 1 0x0",  "    m_S Pair 8 1 0x0",
                                             "      first int 4 1 0x0", "      second int 4 1 0x0",
                                             "    m_B int 4 1 0x0",  "class 10 Next",
                                             "  Base Next 4 1 0x0",  "    m_N int 4 1 0x0"};
    const Line base = {"  Base Fixture -1 1 0x0", false};
    const Line fieldA = {"    m_A int 4 1 0x0", false};
    const Line pair = {"    m_S Pair 8 1 0x0", false};
    const Line first = {"      first int 4 1 0x0", false};
    const Line second = {"      second int 4 1 0x0", false};
    const Line fieldB = {"    m_B int 4 1 0x0", false};
    const Line optional = {"    m_C bool 1 1 0x104000", true};
    const Line optionalComposite = {"    m_D Pair 8 1 0x100000", true};
    const Line nestedOptional = {"      third bool 1 1 0x104000", true};
    const Line stored = {"    m_C bool 1 1 0x4000", false};
    const std::vector<Line> next = {{"class 10 Next", false}, {"  Base Next 4 1 0x0", false},
                                    {"    m_N int 4 1 0x0", false}};
    struct Row
    {
        const char* what;
        std::vector<Line> fixture;
        bool passes;
    };
    const Row rows[] = {
        {"as the golden has it", {base, fieldA, pair, first, second, fieldB}, true},
        {"an optional field after the last one", {base, fieldA, pair, first, second, fieldB, optional}, true},
        {"two optional fields, one with children, after the last one",
         {base, fieldA, pair, first, second, fieldB, optional, optionalComposite, first, second},
         true},
        {"an optional field inserted before a stored one", {base, fieldA, optional, pair, first, second, fieldB},
         false},
        {"an optional field first of all", {base, optional, fieldA, pair, first, second, fieldB}, false},
        {"an optional field last inside a field that another follows",
         {base, fieldA, pair, first, second, nestedOptional, fieldB},
         false},
        {"a stored field after the last one", {base, fieldA, pair, first, second, fieldB, stored}, false},
    };
    for (const Row& row : rows)
    {
        std::vector<Line> actual = {{"class 9 Fixture", false}};
        actual.insert(actual.end(), row.fixture.begin(), row.fixture.end());
        actual.insert(actual.end(), next.begin(), next.end());
        const std::string difference = FirstDifference(golden, actual);
        EXPECT_EQ(row.passes, difference.empty()) << row.what << "\n" << difference;
    }
}
