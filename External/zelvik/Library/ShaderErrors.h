#pragma once
// Every message of one shader parse and build, ordered by line and then by
// text, without duplicates. The caller owns the set and decides what to show.

#include <set>
#include <string>

namespace Zelvik
{
struct ShaderError
{
    std::string message;
    int line;
    bool warning;
    // Kept by Clear (messages of the asset rather than of one parse).
    bool keep;

    bool operator<(const ShaderError& other) const
    {
        if (line != other.line)
            return line < other.line;
        return message < other.message;
    }
};

class ShaderErrors
{
public:
    typedef std::set<ShaderError> ErrorSet;

    // An entry with the line and text of one already present is not added.
    void Add(const std::string& message, int line, bool warning, bool keep = false);
    // True when an entry is not a warning.
    bool HasErrors() const;
    // Removes every entry whose keep flag is clear.
    void Clear();

    const ErrorSet& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }

private:
    ErrorSet m_Errors;
};
} // namespace Zelvik
