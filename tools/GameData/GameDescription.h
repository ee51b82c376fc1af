#pragma once
// The content folder read whole into descriptions, before anything is made:
// every file parsed, templates expanded, object names and paths checked,
// the path graphs checked. Faults are lines "FILE: PATH: message" (syntax
// faults "FILE:LINE:COLUMN: message"), all of them collected.
//
// Layout of a content folder:
//   constants.jsonc            sections of named values (GameLiterals.cs, const:); optional
//   global.jsonc               levels, assemblies, shaders, the global managers' fields,
//                              contentRules
//   scenes/NAME.jsonc          {"managers": {...}, "objects": [...], "path": {...}}
//   prefabs/NAME.jsonc         one object
//   templates/NAME.jsonc       one object with ${var} holes, used as {"use": NAME, "with": {...}}
//   runTimeScripts.jsonc       {Class: reason}: behaviour classes the scripts add at run time
//   textures.jsonc, materials.jsonc, fonts.jsonc, sounds.jsonc   {name: description}
//   shaders/NAME.shader, clips/NAME.jsonc, skins/NAME.jsonc, texts/en.tsv, art/*.svg

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/GameData/Assets/TextTable.h"
#include "tools/GameData/Jsonc.h"

struct ObjectDescription
{
    std::string name;
    // "/CameraRig/Main Camera": the object's place in its scene or prefab.
    std::string path;
    // The object's members once its template is expanded; children and
    // "node" moved out.
    Description json;
    // The path node the object stands on ("node": NAME): it carries that
    // node's script component. Empty for none.
    std::string node;
    std::vector<ObjectDescription> children;
    // For an object a template made (or one below it): the innermost
    // template being expanded and the place of the object it made. A fault
    // of such an object is the template's, told once whichever files use it
    // (TemplateFaultLine). Empty for the file's own objects.
    std::string templateName;
    std::string templateRoot;
    // The classes of its components a level's or prefab's use fills with
    // its values or writes itself: their faults are that use's own.
    std::set<std::string> ownComponents;
};

// A scene's path graph: nodes in description order (their index), each
// node's links in the order it lists them, every link listed at both ends.
struct PathNodeDescription
{
    std::string name;
    float x = 0, y = 0;
    bool spot = false;
    std::vector<int> links;
    // The object standing on the node, which carries its script component;
    // empty for the path's own PATH/NAME object.
    std::string object;
};

struct PathDescription
{
    bool present = false;
    std::string name = "Path";
    std::vector<PathNodeDescription> nodes;
    // Objects placed under the path's own object ("children").
    std::vector<ObjectDescription> children;
    Description json;
};

struct SceneDescription
{
    std::string name;
    // "scenes/Intro.jsonc" or "prefabs/Walker-Runner-0.jsonc".
    std::string file;
    Description managers;
    std::vector<ObjectDescription> roots;
    PathDescription path;
};

struct ContentDescription
{
    std::string folder;
    Description constants;
    Description global;
    // The game's colours by name (palette.jsonc), which textures and skins
    // name as "palette:NAME".
    Description palette;
    // In level order (global "levels").
    std::vector<SceneDescription> scenes;
    std::map<std::string, SceneDescription> prefabs;
    // Asset tables: name -> description, by kind ("textures", "materials",
    // "fonts", "sounds", "clips", "skins"); shaders hold their text.
    std::map<std::string, std::map<std::string, Description>> assets;
    std::map<std::string, std::string> shaders;
    bool hasTextTable = false;
    // The behaviour classes the scripts add at run time, with their reasons
    // (ScriptUseRules.h); without the file no class is held to the rule.
    Description runTimeScripts;
    bool hasRunTimeScripts = false;
    // The bundled game's content rules hold this content (global
    // "contentRules": "nivex-game"); another game is held to none of them.
    bool gameRules = false;
};

extern const char* const kContentRulesMember;
extern const char* const kBundledGameRules;
// "builtin:NAME#Class": a reference into the built-in resources file.
extern const char* const kBuiltinReferencePrefix;

// Whether any description refers into the built-in resources.
bool UsesBuiltinResources(const ContentDescription& content);

// Reads the folder; false when any fault was found (all in errors).
bool LoadContentDescription(const std::string& folder, ContentDescription& out, std::vector<std::string>& errors);

// One scene or prefab file's text checked as the loader checks it: objects,
// templates (from templates, by name) and the path graph.
// Object names may be constants ("const:children.anchor"); with gameRules
// the bundled game's scripts' placement rules hold its components. A fault
// met inside a template whose like is in toldTemplateFaults (shared by the
// files of one content) is not listed again.
bool ParseSceneDescription(const std::string& text, const std::string& file, bool isPrefab,
                           const std::map<std::string, Description>& templates, const Description& constants,
                           bool gameRules, SceneDescription& out, std::vector<std::string>& errors,
                           std::set<std::string>* toldTemplateFaults = nullptr);

// The line of a fault met at place (in file) inside what the template name
// made, its root object at root: listed where it is written,
// "templates/NAME.jsonc: /PLACE-IN-IT: message (the first use: ROOT of FILE)". key is
// what it is told once by: the template, the place in it and the message.
std::string TemplateFaultLine(const std::string& name, const std::string& root, const std::string& file,
                              const std::string& place, const std::string& message, std::string& key);

// A skin that "extends" another (skins/NAME.jsonc) is that skin's
// description with its own font and, style by style, its own fields over
// the other's. False with the reason when the chain names no skin or loops
// (a loop is told at its first skin by name: the others are false with no
// reason of their own).
bool ExtendedSkinDescription(const ContentDescription& content, const std::string& name, const Description& description,
                             Description& whole, std::vector<std::string>& messages);

// A chain of descriptions that hold or extend one another, as a fault names
// it: "templates/A → templates/B → templates/A".
std::string ChainText(const std::vector<std::string>& names);

// Looks "section.key" up in the constants; null when absent.
const Description* FindConstant(const Description& constants, const std::string& name);

// How the game reads its text asset: the "texts" section of the content
// folder's constants.jsonc. False with the reasons.
bool ReadContentTextRules(const std::string& folder, TextTableRules& rules, std::vector<std::string>& errors);
