#pragma once
#include <string>

#include "Runtime/BaseClasses/NamedObject.h"

// A named block of text or raw bytes. Shaders, programs and scripts derive
// from it and keep their source in the same field.
class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    // Text that is not valid UTF-8 is kept only as its bytes up to 126,
    // unless keepAsIs asks for the bytes as they are.
    virtual void SetScript(const std::string& text, bool keepAsIs);
    virtual void SetScript(const std::string& text) { SetScript(text, false); }
    virtual std::string GetScriptName() const { return std::string(); }

    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& pathName) { m_PathName = pathName; }

protected:
    std::string m_Script;  // any byte values, zero bytes included
    std::string m_PathName;
};
