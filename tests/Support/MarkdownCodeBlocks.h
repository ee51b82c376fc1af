#pragma once
// The fenced code blocks of a page of docs/, for the tests that hold a
// page's examples to the code: each block's info word ("shader", "csharp",
// "jsonc"), its text (every line with its line break, as a file holds it),
// its line on the page and the "## " heading it stands under.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct MarkdownCodeBlock
{
    std::string info;
    std::string text;
    int line = 0; // of the opening fence, from 1
    std::string section;
};

// The page's blocks in page order; empty when the file cannot be read.
inline std::vector<MarkdownCodeBlock> ReadMarkdownCodeBlocks(const std::string& path)
{
    std::ifstream file(path);
    std::vector<MarkdownCodeBlock> blocks;
    std::string line, section;
    MarkdownCodeBlock* open = nullptr;
    for (int number = 1; std::getline(file, line); ++number)
    {
        if (open == nullptr && line.compare(0, 3, "## ") == 0)
            section = line.substr(3);
        if (line.compare(0, 3, "```") != 0)
        {
            if (open != nullptr)
                open->text += line + "\n";
            continue;
        }
        if (open != nullptr)
        {
            open = nullptr;
            continue;
        }
        blocks.push_back(MarkdownCodeBlock{line.substr(3), std::string(), number, section});
        open = &blocks.back();
    }
    return blocks;
}

// The whole page as one text; empty when the file cannot be read.
inline std::string ReadMarkdownPage(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
