// The stored form of every class the engine registers, as its type tree
// says it (each field's name, type, byte size, version and flags, in
// transfer order), against the one kept in TypeTrees.golden.txt beside this
// file. Data files written by earlier builds are read by the transfers of
// today: a field appended to a transfer, a field dropped or moved, or a
// width changed, makes every such file read off its bytes, unless the field
// is marked optional (TransferOptionalTrailingField, whose readers take the
// shorter form: such a field, not yet in the golden, passes) or the stored
// form changes on purpose.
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
    // Line by line; an optional field the golden does not hold yet is
    // passed over, every other difference is the first one named.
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
        if (a < actual.size() && actual[a].optional)
        {
            ++a;
            continue;
        }
        ADD_FAILURE() << "the stored form changed at line " << g + 1 << " of the golden (" << className
                      << "):\n  golden: " << want << "\n  now:    " << got
                      << "\nA field added after a class's stored fields is read through "
                         "TransferOptionalTrailingField; a deliberate change updates the golden (see this test's "
                         "file).";
        return;
    }
}
