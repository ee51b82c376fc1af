#pragma once
// What the built-in resources file given to a build holds.
//
// The engine knows more built-in names than the file holds; the player finds
// nothing for a name the file lacks and draws nothing, without a message. So
// a description's "builtin:NAME#Class" is taken only when the file's own
// object table holds that name's entry as that class. The table is read once,
// at the first reference; each reference is then one look-up.

#include <cstdint>
#include <map>
#include <string>

class BuiltinResourceCatalog
{
public:
    // Reads the object table of the file at path; false (error set, naming
    // the file) when it is no readable data file.
    bool Open(const std::string& path, std::string& error);

    // The file's local ID of the built-in resource NAME of class className
    // ("New-Plane.fbx", "Mesh"); -1, error set, when the file does not hold
    // it: the error names the file, says under which classes it holds the
    // name when it holds it as others, and where its names are listed.
    int LocalID(const std::string& name, const std::string& className, std::string& error) const;

    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Path;
    // Class ID of each live object of the file, by local ID.
    std::map<int32_t, int> m_ClassIDs;
};
