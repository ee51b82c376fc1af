/*
 * Stores messages in an ordered set and clears them selectively.
 */
#include "External/zelvik/Library/ShaderErrors.h"

namespace Zelvik
{
void ShaderErrors::Add(const std::string& message, int line, bool warning, bool keep)
{
    // For a duplicate, the first entry's flags stay.
    m_Errors.insert(ShaderError{message, line, warning, keep});
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
    {
        if (!error.warning)
            return true;
    }
    return false;
}

void ShaderErrors::Clear()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        if (it->keep)
            ++it;
        else
            it = m_Errors.erase(it);
    }
}
} // namespace Zelvik
