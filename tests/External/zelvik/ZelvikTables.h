#pragma once
// The table files of the shader-language tests: one case per line,
//     text => expected
// where text may use \n, \r, \t, \0 and \\ and the expected side is compared
// as each test renders its result. Lines starting with "#" and blank lines
// are skipped.

#include <map>
#include <string>
#include <vector>

namespace Zelvik
{
class ShaderErrors;
struct ParserShader;
} // namespace Zelvik

struct TableRow
{
    std::string text;
    std::string expected;
    int lineNumber; // in the table file, for failure messages
};

// The rows of tables/<name>; an empty list (and a test failure) when the
// file cannot be read or a line has no "=>".
std::vector<TableRow> ReadTable(const std::string& name);

// Splits "a ; b ; c" into its trimmed parts.
std::vector<std::string> SplitExpectations(const std::string& expected);

// Checks each "key=value" of the row's expected side against entries.
void ExpectEntries(const std::map<std::string, std::string>& entries, const TableRow& row, const char* table);

// Every message as "line:E:text" or "line:W:text", joined by " ; ".
std::string RenderErrors(const Zelvik::ShaderErrors& errors);

// The parsed shader as path=value pairs (sub[0].pass[1].zwrite=0 and so on).
std::map<std::string, std::string> DumpParsedShader(const Zelvik::ParserShader& shader);

// Parses with the device's renderer kind, failing the test on nothing.
Zelvik::ParserShader* Parse(const std::string& text, Zelvik::ShaderErrors& errors);
