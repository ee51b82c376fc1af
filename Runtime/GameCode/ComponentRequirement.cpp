/*
 * Keeps two lookup tables keyed by class ID: which component classes a class needs beside it, and
 * which classes may repeat on one game object. A query first tries the build, which waits until
 * the class registry knows Component, then resolves the name lists below to IDs and spreads each
 * requirement to the derived classes. Names the registry does not know are dropped.
 * AddComponentToGameObject and CheckComponentRemovable read the results.
 */
#include "Runtime/GameCode/ComponentRequirement.h"

#include <algorithm>
#include <map>

#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
struct RequirementTables
{
    RequirementTables() : built(false) {}
    bool built;
    std::map<int, std::vector<int>> requirements;
    std::map<int, bool> allowsMultiple;
};

RequirementTables& Tables()
{
    static RequirementTables tables;
    return tables;
}

// Keeps the list ascending and free of duplicates, which the binary_search in
// CheckComponentRemovable relies on: adding 4 to {2, 9} gives {2, 4, 9}, and adding 4 again
// changes nothing.
void InsertSorted(std::vector<int>& list, int classID)
{
    std::vector<int>::iterator position = std::lower_bound(list.begin(), list.end(), classID);
    if (position == list.end() || *position != classID)
        list.insert(position, classID);
}

void BuildTablesIfNeeded()
{
    RequirementTables& tables = Tables();
    if (tables.built)
        return;
    // Only once the registry holds classes: a table built earlier would stay empty.
    if (Object::ClassIDForName("Component") == -1)
        return;
    tables.built = true;
    tables.requirements.clear();
    tables.allowsMultiple.clear();

    // The rows name direct needs; chains such as ConstantForce, Rigidbody, Transform are followed
    // by the recursion in AddComponentToGameObject.
    static const char* const kDeclaredRequirements[][2] = {
        {"Renderer", "Transform"},
        {"MeshFilter", "Transform"},
        {"ParticleAnimator", "Transform"},
        {"EllipsoidParticleEmitter", "Transform"},
        {"WorldParticleCollider", "Transform"},
        {"Camera", "Transform"},
        {"Light", "Transform"},
        {"Rigidbody", "Transform"},
        {"GUIElement", "Transform"},
        {"AudioSource", "Transform"},
        {"AudioListener", "Transform"},
        {"AudioReverbZone", "Transform"},
        {"AudioLowPassFilter", "AudioBehaviour"},
        {"AudioEchoFilter", "AudioBehaviour"},
        {"AudioDistortionFilter", "AudioBehaviour"},
        {"AudioReverbFilter", "AudioBehaviour"},
        {"AudioHighPassFilter", "AudioBehaviour"},
        {"AudioChorusFilter", "AudioBehaviour"},
        {"TextMesh", "Transform"},
        {"Collider", "Transform"},
        {"Joint", "Rigidbody"},
        {"RenderLayer", "Camera"},
        {"ConstantForce", "Rigidbody"},
        {"Halo", "Transform"},
    };
    for (const auto& pair : kDeclaredRequirements)
        AddRequirement(pair[0], pair[1]);

    static const char* const kMultipleInstanceClasses[] = {
        "HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
        "AudioSource", "Skybox",    "MonoBehaviour",  "NetworkView",
    };
    for (const char* name : kMultipleInstanceClasses)
    {
        const int classID = Object::ClassIDForName(name);
        if (classID != -1)
            tables.allowsMultiple[classID] = true;
    }
}
} // namespace

void AddRequirement(const char* className, const char* requiredClassName)
{
    const int classID = Object::ClassIDForName(className);
    const int requiredID = Object::ClassIDForName(requiredClassName);
    if (classID == -1 || requiredID == -1)
        return;
    std::vector<int> classes;
    Object::CollectDerivedClassIDs(classID, classes, false);
    std::map<int, std::vector<int>>& requirements = Tables().requirements;
    for (int derived : classes)
        InsertSorted(requirements[derived], requiredID);
    // Holds whether or not the collected list included classID itself, because InsertSorted
    // ignores a repeat.
    InsertSorted(requirements[classID], requiredID);
}

const std::vector<int>& RequiredComponentsOf(int classID)
{
    BuildTablesIfNeeded();
    // An ID without requirements gets an empty entry here, so a lookup can grow the map. The
    // returned reference outlasts later insertions because map elements do not move.
    return Tables().requirements[classID];
}

bool AllowsMultipleInstances(int classID)
{
    BuildTablesIfNeeded();
    return Tables().allowsMultiple[classID];
}
