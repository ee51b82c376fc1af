#pragma once
// The makers of the game's generated assets. Each reads one description
// (the JSON value of one entry of a content file, comments already gone),
// makes a live engine object from it and returns true; on a fault it appends
// bare messages to errors ("size 200 x 100 is not a power of two"), which
// the builder prefixes with the file and the entry's path, and returns false.
// Files a description names ("art/road.svg") are relative to contentDir.
// The objects are made with Object::Produce and owned by the caller from
// then on (the builder deletes them after writing).

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/GameData/BuildFault.h"

class AnimationClip;
class AudioClip;
class Font;
class Material;
class MonoBehaviour;
class MonoManager;
class TextAsset;
class Texture2D;

// An entry of "textures": {"svg": ...}, {"label": ...}, {"gradient": ...} or
// {"flat": ...} with its size and format.
bool MakeTexture(const nlohmann::json& description, const std::string& contentDir, Texture2D& out,
                 std::vector<std::string>& errors);
// MakeTexture in two steps, so that the builder can draw its pictures on
// worker threads: DrawTexture touches no engine object (each call has
// rasterizers of its own) and gives the same texels for the same
// description on any thread; StoreTexture makes them into the texture.
struct DrawnTexture
{
    int width = 0, height = 0;
    // The engine's texture format the texels are stored in.
    int format = 0;
    bool mipmaps = false;
    bool repeat = false, point = false;
    // The first level, bottom row first: RGBA32 texels, or ETC1 blocks.
    std::vector<uint8_t> texels;
};
bool DrawTexture(const nlohmann::json& description, const std::string& contentDir, DrawnTexture& out,
                 std::vector<std::string>& errors);
bool StoreTexture(const DrawnTexture& drawn, Texture2D& out, std::vector<std::string>& errors);

// A font baked from an entry of "fonts", with its atlas texture and the
// material that draws it, all three made by the maker and linked.
struct GameFont
{
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
};
bool MakeFont(const nlohmann::json& description, const std::string& contentDir, GameFont& out,
              std::vector<std::string>& errors);

// An entry of "sounds": a synthesized recipe as a 16-bit mono clip.
bool MakeSound(const nlohmann::json& description, const std::string& contentDir, AudioClip& out,
               std::vector<std::string>& errors);

// A file of clips/: keyframe lists and events.
bool MakeClip(const nlohmann::json& description, const std::string& contentDir, AnimationClip& out,
              std::vector<std::string>& errors);

// The text table: description is {"table": "texts/en.tsv", "rules": the
// constants' "texts" section}; out is the text asset "texts/gametexts" with
// a section per language of kTextTableLanguages (TextTable.h).
bool MakeTextTable(const nlohmann::json& description, const std::string& contentDir, TextAsset& out,
                   std::vector<std::string>& errors);
// The table's key names in number order (index 0 is key 1), for GameTexts.cs.
bool TextTableKeys(const nlohmann::json& description, const std::string& contentDir, std::vector<std::string>& keys,
                   std::vector<std::string>& errors);

// What a skin needs besides its description: the running managed runtime
// and the game's fonts by name ("Body24"; null for a name with no font).
struct SkinInputs
{
    MonoManager* manager = nullptr;
    std::function<Font*(const std::string& name)> font;
    // The game's textures by name (custom styles' backgrounds; null for a
    // name with no texture).
    std::function<Texture2D*(const std::string& name)> texture;
    // Whether the asset "fonts/NAME" or "textures/NAME" that the skin names
    // is described but could not be made, its faults listed where it is
    // described: the skin fails with it and lists no line for it. Null when
    // no asset was ever faulty.
    std::function<bool(const std::string& key)> listed;
    // The name of the game's fonts or textures nearest the one of
    // "fonts/NAME" or "textures/NAME" that names none, for the line that
    // refuses it; empty when none is near, or null.
    std::function<std::string(const std::string& key)> nearest;
    // The custom style names the constants' "styles" list.
    std::vector<std::string> styleNames;
    // The styles the skin's own file writes, when the description is that
    // file merged over the skin it extends; null when the description is
    // the file itself. The face rule holds each file to the faces it sets.
    nlohmann::json ownStyles;
};
// The face rule over a skin's description (merged over the skin it
// extends), judged on ownStyles (the file's own styles; null for the
// description's): a button-, toggle-, textfield- or textarea-like style, or
// built-in style, that sets a face sets its hover, active and focused faces
// too (and with an onNormal face the on-states' ones); a window-like one
// that sets a face sets its onNormal face, which it draws while focused. A
// line per fault; false when there was any.
bool CheckSkinFaces(const nlohmann::json& description, const nlohmann::json& ownStyles,
                    std::vector<std::string>& errors);
// A file of skins/: a GUISkin script object made through the engine
// assembly, its script (MonoScript "GUISkin") reachable through it. Null out
// on failure. Its faults are records without a place (the builder gives
// them the file's), listed for a font or texture that inputs.listed names.
bool MakeSkin(const nlohmann::json& description, const std::string& contentDir, const SkinInputs& inputs,
              MonoBehaviour*& out, std::vector<BuildFault>& faults);
