#include "Runtime/BaseClasses/TextAsset.h"

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/UTF8.h"

IMPLEMENT_OBJECT_CLASS(TextAsset)

void TextAsset::SetScript(const std::string& text, bool keepAsIs)
{
    if (keepAsIs || IsValidUTF8(text.data(), text.size()))
    {
        m_Script = text;
        return;
    }
    m_Script.clear();
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) <= 126)
            m_Script.push_back(c);
    }
}
