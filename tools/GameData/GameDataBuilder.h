#pragma once
// Makes the game's data files from a content description: the global
// managers, every level's managers and objects, the assets the levels use
// and the scripts' assets, and lays them out in files:
//   "mainData"               global managers at local IDs 1-17, then the
//                            first scene's level managers and objects, then
//                            every MonoScript
//   "level<N-1>"             scene N: its level managers, then its objects
//                            depth first in description order
//   "sharedassets<K>.assets" the assets first used by scene K
// Every field is set through the object's type tree (TypeTreeValues), so
// engine classes and script classes take one path.
// The save system's scene data is made here: a PrefsStore's
// "saves": {"Type": ["member", ...]} becomes its selections (public fields
// and properties of a component of that type on the same object), and a
// scene's SceneSaveManager lists the scene's saveables that lie below no
// copy ("(Clone)") as its fixedObjects, in description order.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/GameData/GameDescription.h"

class GameObject;
class MonoManager;
class MonoScript;
class Object;
class Texture2D;
class TextureDrawingPool;

class GameDataBuilder
{
public:
    // manager: the running managed runtime with the game's assemblies, or
    // null when no script may be used.
    GameDataBuilder(const ContentDescription& content, MonoManager* manager);
    ~GameDataBuilder();

    // The content's textures drawn on worker threads from now on, while the
    // caller starts what the build needs; handed to the builder before Make,
    // which takes each texture from it (same bytes as drawing in place).
    static std::unique_ptr<TextureDrawingPool> DrawTexturesAhead(const ContentDescription& content);
    void TakeTexturesDrawnAhead(std::unique_ptr<TextureDrawingPool> pool);

    // Makes every object; false when any description is faulty (errors
    // holds "FILE: PATH[#Class][.field]: message" lines).
    bool Make(std::vector<std::string>& errors);
    // What Make found worth telling that is no fault, in the same form (a
    // shader text's own "#warning" line): the build goes on.
    const std::vector<std::string>& Warnings() const;
    // Writes the files into folder (which exists); false with the reason.
    bool Write(const std::string& folder, std::vector<std::string>& errors);

    // What the build left out for later changes, as build-manifest.json:
    // {"droppedSelections": [{"file", "object", "type", "members"}]}.
    std::string ManifestJson() const;

    // The file names in write order, for tests and the dump.
    std::vector<std::string> FileNames() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};

// "mainData" for level 0, "level<N-1>" for level N.
std::string LevelFileName(int level);
std::string SharedAssetsFileName(int level);
