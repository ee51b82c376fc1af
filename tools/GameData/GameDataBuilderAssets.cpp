// The builder's assets: each made on first use into the shared assets of
// the level being built, by its maker or here (materials, skins, prefabs).
#include "tools/GameData/GameDataBuilderImpl.h"

#include <algorithm>
#include <memory>
#include <set>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderParser.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/DescriptionValues.h"
#include "tools/GameData/ShaderPropertyUses.h"
#include "tools/GameData/ShaderReportCapture.h"
#include "tools/GameData/BuiltinResourceCatalog.h"
#include "tools/GameData/NearestPath.h"

// "textures/Sky" and the like: made on first use, into the shared assets
// of the level being built.
Object* GameDataBuilder::Impl::RequestAsset(const std::string& key, BuildFault& error)
{
    auto known = assets.find(key);
    if (known != assets.end())
    {
        // A name that names nothing is told so at each use.
        auto missing = missingAssets.find(key);
        if (known->second == nullptr)
            error = BuildFault{"", missing != missingAssets.end() ? missing->second
                                                                  : "the asset " + key + " could not be made",
                               faultedAssets.count(key) != 0};
        return known->second;
    }
    const size_t slash = key.find('/');
    const std::string kind = key.substr(0, slash), name = slash == std::string::npos ? "" : key.substr(slash + 1);
    const auto again = std::find(assetsBeingMade.begin(), assetsBeingMade.end(), key);
    if (again != assetsBeingMade.end())
    {
        std::vector<std::string> chain(again, assetsBeingMade.end());
        chain.push_back(key);
        error.message = "the asset " + key + " refers to itself: " + ChainText(chain);
        return nullptr;
    }
    const size_t faultsBefore = errors->size();
    assetsBeingMade.push_back(key);
    Object* asset = MakeAsset(kind, name, error.message);
    assetsBeingMade.pop_back();
    assets[key] = asset;
    if (asset == nullptr && (errors->size() != faultsBefore || faultedAssets.count(key) != 0))
    {
        faultedAssets.insert(key);
        error.listed = true;
    }
    else if (asset == nullptr)
        missingAssets[key] = error.message;
    return asset;
}

// What "asset:KIND/NAME" may name, by kind.
const std::vector<std::string>& GameDataBuilder::Impl::AssetKinds()
{
    static const std::vector<std::string> kinds = {"textures", "materials", "fonts",   "sounds", "clips",
                                                   "skins",    "shaders",   "prefabs", "texts"};
    return kinds;
}

bool GameDataBuilder::Impl::HasAsset(const std::string& kind, const std::string& name) const
{
    if (kind == "prefabs")
        return content.prefabs.count(name) != 0;
    if (kind == "shaders")
        return content.shaders.count(name) != 0;
    if (kind == "texts")
        return content.hasTextTable && name == "gametexts";
    return AssetDescription(kind, name) != nullptr;
}

std::vector<std::string> GameDataBuilder::Impl::AssetNames(const std::string& kind) const
{
    std::vector<std::string> names;
    if (kind == "prefabs")
        for (const auto& entry : content.prefabs)
            names.push_back(entry.first);
    else if (kind == "shaders")
        for (const auto& entry : content.shaders)
            names.push_back(entry.first);
    else if (kind == "texts" && content.hasTextTable)
        names.push_back("gametexts");
    else if (const auto table = content.assets.find(kind); table != content.assets.end())
        for (const auto& entry : table->second)
            names.push_back(entry.first);
    return names;
}

// The line for an asset reference that names nothing: what it names, and
// the nearest reference there is (NearestPath's rule, as for "@/" paths),
// the kind and the name each mended when slipped.
std::string GameDataBuilder::Impl::MissingAsset(const std::string& kind, const std::string& name) const
{
    const std::vector<std::string>& kinds = AssetKinds();
    const bool knownKind = std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    std::string line;
    if (!knownKind)
    {
        line = "no kind of asset " + kind + " (asset:KIND/NAME takes";
        for (const std::string& each : kinds)
            line += " " + each + (&each == &kinds.back() ? ")" : ",");
    }
    else if (kind == "prefabs")
        line = "no prefab prefabs/" + name + ".jsonc";
    else if (kind == "shaders")
        line = "no shader shaders/" + name + ".shader";
    else
        line = "no asset " + kind + "/" + name;
    const std::string nearKind = knownKind ? kind : NearestPath(kind, kinds);
    if (nearKind.empty())
        return line;
    const std::vector<std::string> names = AssetNames(nearKind);
    const bool knownName = HasAsset(nearKind, name);
    const std::string nearName = knownName ? name : NearestPath(name, names);
    if (nearName.empty() || (knownKind && knownName))
        return line;
    return line + "; did you mean asset:" + nearKind + "/" + nearName + "?";
}

const Description* GameDataBuilder::Impl::AssetDescription(const std::string& kind,
                                                           const std::string& name) const
{
    auto table = content.assets.find(kind);
    if (table == content.assets.end())
        return nullptr;
    auto entry = table->second.find(name);
    return entry == table->second.end() ? nullptr : &entry->second;
}

std::string GameDataBuilder::Impl::AssetFileName(const std::string& kind) const
{
    if (kind == "clips" || kind == "skins")
        return kind + "/";
    return kind + ".jsonc";
}

bool GameDataBuilder::Impl::ReportMakerErrors(const std::string& where,
                                              const std::vector<std::string>& messages)
{
    for (const std::string& message : messages)
        Fault(where, message);
    return messages.empty();
}

void GameDataBuilder::Impl::ReportMakerFaults(const std::string& where, const std::vector<BuildFault>& faults)
{
    for (const BuildFault& fault : faults)
        Fault(where, fault);
}

// The constants' "texts" section: how the game reads its texts.
Description GameDataBuilder::Impl::TextRules() const
{
    return content.constants.contains("texts") ? content.constants["texts"] : Description();
}

// A texture's description with its palette colours, constants (a label
// may show a game literal, "const:menuLiterals.reviewTitle"), price and
// road filled in; false after reporting a fault.
bool GameDataBuilder::Impl::ResolveTexture(Description& json, const std::string& where)
{
    bool resolved = ResolvePalette(json, where) && ResolveConstants(json, where);
    // Prices and roads are the bundled game's guards and paths.
    if (json.contains("overlay") && content.gameRules)
        resolved = ResolvePrice(json["overlay"], where + ".overlay.price") && resolved;
    if (json.contains("road") && content.gameRules)
        resolved = ResolveRoad(json["road"], where + ".road.scene") && resolved;
    return resolved;
}

Object* GameDataBuilder::Impl::MakeAsset(const std::string& kind, const std::string& name, std::string& error)
{
    const int shared = SharedFile(level);
    if (!HasAsset(kind, name) && !(kind == "texts" && name == "gametexts"))
    {
        error = MissingAsset(kind, name);
        return nullptr;
    }
    if (kind == "prefabs")
        return MakePrefab(name, error);
    if (kind == "shaders")
    {
        // A shader whose text is refused is not made: what uses it adds
        // no line of its own (its name is kept for those that name it).
        // What the shader language reports while it makes the shader is
        // the shader's fault, listed as the builder's own line.
        Shader* shader = nullptr;
        bool checked = true;
        std::vector<std::string> reported;
        {
            ShaderReportCapture capture;
            shader = ContentShader(name, error);
            checked = shader == nullptr || CheckShaderText(name, *shader);
            reported = capture.Messages();
        }
        for (const std::string& message : reported)
            Fault("shaders/" + name + ".shader: /", message);
        if (shader != nullptr && (!checked || !reported.empty()))
        {
            faultedShaderNames.insert(shader->GetName());
            error = "the asset shaders/" + name + " could not be made";
            return nullptr;
        }
        if (shader != nullptr)
            Place(shared, *shader);
        return shader;
    }
    if (kind == "texts" && name == "gametexts")
    {
        if (!content.hasTextTable)
        {
            error = "no text table texts/en.tsv";
            return nullptr;
        }
        TextAsset* text = Produce<TextAsset>();
        std::vector<std::string> messages;
        const bool madeText = MakeTextTable({{"table", "texts/en.tsv"}, {"rules", TextRules()}}, content.folder,
                                            *text, messages);
        if (!ReportMakerErrors("texts/en.tsv: /", messages) || !madeText)
            return nullptr;
        text->SetName("gametexts");
        Place(shared, *text);
        return text;
    }
    const Description* description = AssetDescription(kind, name);
    if (description == nullptr)
    {
        error = "no asset " + kind + "/" + name;
        return nullptr;
    }
    const std::string where = AssetFileName(kind) + (kind == "clips" || kind == "skins" ? name + ".jsonc: /"
                                                                                      : ": /" + name);
    std::vector<std::string> messages;
    // Materials and skins tell the faults they only repeat.
    std::vector<BuildFault> faults;
    Object* asset = nullptr;
    if (kind == "textures")
    {
        Description json = *description;
        if (!ResolveTexture(json, where))
        {
            error = "the asset textures/" + name + " could not be made";
            return nullptr;
        }
        const nlohmann::json plain = PlainJson(json);
        DrawnTexture drawn;
        bool drawnAhead = false;
        if (texturePool == nullptr || !texturePool->Take(name, plain, drawn, drawnAhead, messages))
            drawnAhead = DrawTexture(plain, content.folder, drawn, messages);
        Texture2D* texture = Produce<Texture2D>();
        if (drawnAhead && StoreTexture(drawn, *texture, messages))
            asset = texture;
    }
    else if (kind == "sounds")
    {
        AudioClip* clip = Produce<AudioClip>();
        if (MakeSound(PlainJson(*description), content.folder, *clip, messages))
            asset = clip;
    }
    else if (kind == "clips")
    {
        // Event texts name the game's constants ("const:events.deathDone"),
        // so a clip relays what the scripts compare against.
        Description json = *description;
        if (!ResolveConstants(json, where))
        {
            error = "the asset clips/" + name + " could not be made";
            return nullptr;
        }
        AnimationClip* clip = Produce<AnimationClip>();
        if (MakeClip(PlainJson(json), content.folder, *clip, messages))
            asset = clip;
        CheckClipEventMethods(json, messages);
    }
    else if (kind == "fonts")
    {
        GameFont font;
        if (MakeFont(PlainJson(*description), content.folder, font, messages) && font.font != nullptr)
        {
            for (Object* part : {static_cast<Object*>(font.texture), static_cast<Object*>(font.material)})
            {
                if (part != nullptr)
                {
                    made.push_back(part);
                    Place(shared, *part);
                }
            }
            made.push_back(font.font);
            asset = font.font;
        }
    }
    else if (kind == "materials")
    {
        // The shader language refuses a texture of the wrong dimension
        // for a property on the log: the material's fault.
        ShaderReportCapture capture;
        asset = MakeMaterial(name, *description, where, faults);
        for (const std::string& message : capture.Messages())
            faults.push_back(BuildFault{"", message});
        if (!capture.Messages().empty())
            asset = nullptr;
    }
    else if (kind == "skins")
        asset = MakeGameSkin(name, *description, where, faults);
    else
    {
        error = "no kind of asset " + kind;
        return nullptr;
    }
    ReportMakerErrors(where, messages);
    ReportMakerFaults(where, faults);
    if (asset == nullptr)
    {
        if (messages.empty() && faults.empty())
            Fault(where, "could not be made");
        // Not made for causes listed where they are described (the
        // material's shader): its users add no line either.
        if (messages.empty() && std::all_of(faults.begin(), faults.end(), [](const BuildFault& f) { return f.listed; }))
            faultedAssets.insert(kind + "/" + name);
        error = "the asset " + kind + "/" + name + " could not be made";
        return nullptr;
    }
    if (asset->GetName() == nullptr || asset->GetName()[0] == '\0')
        asset->SetName(name.c_str());
    Place(shared, *asset);
    return asset;
}

Shader* GameDataBuilder::Impl::ContentShader(const std::string& stem, std::string& error)
{
    auto text = content.shaders.find(stem);
    if (text == content.shaders.end())
    {
        error = "no shader shaders/" + stem + ".shader";
        return nullptr;
    }
    Shader* shader = Produce<Shader>();
    shader->SetScript(text->second, false);
    return shader;
}

// A shader text that does not build draws everything magenta, and a
// fallback is found by name at load: each is refused here, and a
// fallback among the content's shaders is mapped, as the built-in ones
// are, so the player finds it whatever names the global shaders list.
// False after listing the shader's fault.
bool GameDataBuilder::Impl::CheckShaderText(const std::string& stem, Shader& shader)
{
    const std::string where = "shaders/" + stem + ".shader";
    const std::string& text = content.shaders.at(stem);
    Zelvik::ShaderErrors parseErrors;
    std::unique_ptr<Zelvik::ParserShader> parsed(
        Zelvik::ParseShaderText(text.data(), text.size(), Zelvik::kRendererKindGLES11, parseErrors));
    if (parsed == nullptr)
    {
        for (const Zelvik::ShaderError& each : parseErrors.GetErrors())
            if (!each.warning)
                errors->push_back(where + ":" + std::to_string(each.line) + ": " + each.message);
        if (!parseErrors.HasErrors())
            Fault(where + ": /", "the shader text does not parse");
        return false;
    }
    // A name is found by name: two files declaring one would have the
    // second's users draw with the first.
    std::vector<std::string> sameName;
    for (const auto& [otherStem, entry] : ContentShaderFallbacks())
        if (entry.first == parsed->name)
            sameName.push_back("shaders/" + otherStem + ".shader");
    if (sameName.size() > 1)
    {
        if (listedDuplicateShaderNames.insert(parsed->name).second)
        {
            std::string files;
            for (size_t i = 1; i < sameName.size(); ++i)
                files += (i == 1 ? "" : ", ") + sameName[i];
            Fault(sameName.front() + ": /", "the shader name " + parsed->name + " is declared in " + files + " too");
        }
        return false;
    }
    // Faults found when the parsed text is built (a UsePass naming no
    // pass, a program that does not build) leave the shader short.
    bool built = true;
    for (const Zelvik::ShaderError& each : shader.GetParseErrors().GetErrors())
    {
        if (each.warning)
            continue;
        errors->push_back(each.line > 0 ? where + ":" + std::to_string(each.line) + ": " + each.message
                                        : where + ": /: " + each.message);
        built = false;
    }
    if (!built)
        return false;
    if (!shader.IsSupported())
    {
        Fault(where + ": /", std::string("no subshader of ") + shader.GetName() + " runs on the engine's device");
        return false;
    }
    // The text's own warnings ("#warning") are told, naming the file, and
    // the build goes on; the language's others repeat a fault listed here.
    for (const Zelvik::ShaderError& each : shader.GetParseErrors().GetErrors())
        if (each.warning && each.line > 0)
            warnings.push_back(where + ":" + std::to_string(each.line) + ": warning: " + each.message);
    for (const std::string& line : NearUndeclaredPropertyWarnings(*parsed, text, where))
        warnings.push_back(line);
    if (parsed->fallbackOff || parsed->fallbackName.empty())
        return true;
    // A fallback that leads back to the shader would be followed for ever
    // where none runs: the loop is listed once, at its first file by name.
    std::vector<std::string> loop;
    if (FallbackLoop(parsed->name, loop))
    {
        if (loop.front() != stem)
            return true;
        std::vector<std::string> names;
        for (const std::string& each : loop)
            names.push_back(ContentShaderFallbacks().at(each).first);
        names.push_back(parsed->name);
        Fault(where + ": /Fallback", "the shader falls back on itself: " + ChainText(names));
        return false;
    }
    const auto slot = files[0].fixed.find(kScriptMapperSlot + 1);
    ScriptMapper* mapper =
        slot != files[0].fixed.end() ? dynamic_pptr_cast<ScriptMapper>(slot->second) : nullptr;
    if (mapper == nullptr || mapper->FindShader(parsed->fallbackName) != nullptr)
        return true;
    BuildFault ignored;
    Shader* fallback = ShaderByName(parsed->fallbackName, ignored);
    if (fallback != nullptr)
    {
        mapper->AddShader(*fallback, parsed->fallbackName);
        return true;
    }
    // A fallback whose own text was refused has its line already.
    if (ignored.listed)
        return false;
    std::string known;
    std::vector<std::string> names;
    for (const auto& entry : mapper->GetShaders().m_ObjectToName)
    {
        known += (known.empty() ? "" : ", ") + entry.second;
        names.push_back(entry.second);
    }
    // The content's shaders are found by name too, listed or not.
    for (const auto& [stem, entry] : ContentShaderFallbacks())
        if (!entry.first.empty() && std::find(names.begin(), names.end(), entry.first) == names.end())
            names.push_back(entry.first);
    const std::string nearest = NearestPath(parsed->fallbackName, names);
    Fault(where + ": /Fallback", "no shader named " + parsed->fallbackName +
                                     " in shaders/ or the built-in resources (" + known + ")" +
                                     (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
    return false;
}

// Each content shader's declared name and fallback, by file stem, read
// from the texts once (a text that does not parse has neither).
const std::map<std::string, std::pair<std::string, std::string>>& GameDataBuilder::Impl::ContentShaderFallbacks()
{
    if (shaderFallbacks.size() == content.shaders.size())
        return shaderFallbacks;
    for (const auto& [stem, text] : content.shaders)
    {
        Zelvik::ShaderErrors ignored;
        std::unique_ptr<Zelvik::ParserShader> parsed(
            Zelvik::ParseShaderText(text.data(), text.size(), Zelvik::kRendererKindGLES11, ignored));
        std::pair<std::string, std::string>& entry = shaderFallbacks[stem];
        if (parsed != nullptr)
            entry = {parsed->name, parsed->fallbackOff ? std::string() : parsed->fallbackName};
    }
    return shaderFallbacks;
}

// Whether the fallbacks from the content shader named name lead back to
// it; loop then holds the stems of the shaders on the way, from the one
// first by name.
bool GameDataBuilder::Impl::FallbackLoop(const std::string& name, std::vector<std::string>& loop)
{
    const auto& fallbacks = ContentShaderFallbacks();
    const auto stemNamed = [&](const std::string& wanted) {
        for (const auto& [stem, entry] : fallbacks)
            if (!wanted.empty() && entry.first == wanted)
                return stem;
        return std::string();
    };
    loop.clear();
    for (std::string stem = stemNamed(name); !stem.empty(); stem = stemNamed(fallbacks.at(stem).second))
    {
        if (std::find(loop.begin(), loop.end(), stem) != loop.end())
        {
            if (stem != loop.front())
                return false;
            std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
            return true;
        }
        loop.push_back(stem);
    }
    return false;
}

// The content shader whose text names it name ("Game/Sprite"). The line
// for a name no shader has lists the shaders there are; where a built-in
// one may be named (a material's shader), as its reference.
Shader* GameDataBuilder::Impl::ShaderByName(const std::string& name, BuildFault& error, bool builtinByReference)
{

    std::vector<std::string> names;
    for (const auto& [stem, text] : content.shaders)
    {
        (void)text;
        BuildFault ignored;
        Object* shader = RequestAsset("shaders/" + stem, ignored);
        if (shader != nullptr && name == shader->GetName())
            return static_cast<Shader*>(shader);
        if (shader != nullptr)
            names.push_back(shader->GetName());
    }
    // A shader whose text was refused has its line where it is written;
    // one refused before it declared its name may be any of the names
    // found nowhere, checked once it reads.
    if (faultedShaderNames.count(name) != 0 || faultedShaderNames.count("") != 0)
    {
        error = BuildFault{"", "the shader " + name + " could not be made", true};
        return nullptr;
    }
    // The built-in shaders a material may name: their names and references.
    std::map<std::string, std::string> builtins;
    std::string ignored;
    if (builtinByReference && OpenBuiltinCatalog(ignored))
        for (const BuiltinResource& resource : GetBuiltinResourceManager().GetResources())
        {
            Shader* shader = resource.classID == Shader::kClassID &&
                                     builtinCatalog->LocalID(resource.name, "Shader", ignored) == resource.localID
                                 ? ResourceManager::GetBuiltinResource<Shader>(resource.name)
                                 : nullptr;
            if (shader != nullptr && !StartsWith(shader->GetName(), "Hidden/"))
                builtins[shader->GetName()] = std::string(kBuiltinReferencePrefix) + resource.name + "#Shader";
        }
    std::string there;
    for (const std::string& each : names)
        there += (there.empty() ? "" : ", ") + each;
    for (const auto& [builtinName, reference] : builtins)
        there += (there.empty() ? "" : ", ") + reference;
    error.message = "no shader named " + name + " in shaders/ (the shaders there are: " + (there.empty() ? "none" : there) + ")";
    std::vector<std::string> candidates = names;
    for (const auto& entry : builtins)
        candidates.push_back(entry.first);
    const std::string nearest = NearestPath(name, candidates);
    auto builtin = builtins.find(nearest);
    if (builtin != builtins.end() && std::find(names.begin(), names.end(), nearest) == names.end())
        error.message += "; did you mean " + builtin->second + "?";
    else if (!nearest.empty())
        error.message += "; did you mean " + nearest + "?";
    return nullptr;
}

// A material's texture reference names a texture or a font: a text
// element drawn with its own material takes the glyphs from that
// material's texture, so a text material names the font whose atlas it
// draws.
Texture* GameDataBuilder::Impl::MaterialTexture(const std::string& reference, BuildFault& error)
{
    Object* target = ResolveReference(reference, "", nullptr, error);
    if (target == nullptr)
        return nullptr;
    if (Font* font = dynamic_pptr_cast<Font>(target))
    {
        Texture* atlas = font->m_Texture;
        if (atlas == nullptr)
            error.message = reference + " is a font without an atlas";
        return atlas;
    }
    if (!Object::IsDerivedFrom(target, Texture::kClassID))
    {
        error.message = reference + " is a " + Object::ClassName(target) + ", not a Texture or a Font";
        return nullptr;
    }
    return static_cast<Texture*>(target);
}

namespace
{
// The shader's properties declared Vector: under a material's "colors" a
// vector takes any numbers, a Color 0 to 1. The engine keeps both kinds as
// one, so they are read from the shader's text.
std::set<std::string> VectorPropertyNames(const Shader& shader)
{
    std::set<std::string> names;
    const std::string& text = shader.GetScript();
    Zelvik::ShaderErrors ignored;
    std::unique_ptr<Zelvik::ParserShader> parsed(
        Zelvik::ParseShaderText(text.data(), text.size(), Zelvik::kRendererKindGLES11, ignored));
    if (parsed != nullptr)
        for (const Zelvik::ParserProperty& property : parsed->properties)
            if (property.type == Zelvik::ParserProperty::kVector)
                names.insert(property.name);
    return names;
}
} // namespace

Material* GameDataBuilder::Impl::MakeMaterial(const std::string& name, const Description& description,
                                              const std::string& where, std::vector<BuildFault>& faults)
{
    Description json = description;
    ResolveConstants(json, where);
    if (!json.is_object() || !json.contains("shader") || !json["shader"].is_string())
    {
        faults.push_back({"", "a material names its \"shader\""});
        return nullptr;
    }
    BuildFault error;
    const std::string shaderName = json["shader"].get<std::string>();
    Object* shader = StartsWith(shaderName, kBuiltinReferencePrefix)
                         ? BuiltinReference(shaderName.substr(std::strlen(kBuiltinReferencePrefix)), error.message)
                         : ShaderByName(shaderName, error, true);
    if (shader == nullptr || !Object::IsDerivedFrom(shader, Shader::kClassID))
    {
        if (error.message.empty())
            error.message = shaderName + " is no shader";
        faults.push_back(error);
        return nullptr;
    }
    Shader& chosen = *static_cast<Shader*>(shader);
    // What the shader's Properties block declares, by the member that
    // sets each kind: a name it lacks would be saved and never drawn.
    std::map<std::string, std::string> declared;
    const Zelvik::ShaderProperties& defaults = chosen.GetIntShader()->GetDefaultProperties();
    for (const auto& entry : defaults.GetFloats())
        declared[PropertyName(entry.first)] = "floats";
    for (const auto& entry : defaults.GetVectors())
        declared[PropertyName(entry.first)] = "colors";
    for (const auto& entry : defaults.GetTextures())
        declared[PropertyName(entry.first)] = "textures";
    const std::set<std::string> vectors = VectorPropertyNames(chosen);
    std::string names;
    for (const auto& entry : declared)
        names += (names.empty() ? "" : ", ") + entry.first;
    const std::string shaderLabel = std::string("shader ") + chosen.GetName();
    Material* material = Material::CreateFromShader(&chosen, 0);
    made.push_back(material);
    material->SetName(name.c_str());
    for (auto member = json.begin(); member != json.end(); ++member)
    {
        const std::string& key = member.key();
        const Description& values = member.value();
        if (key == "shader")
            continue;
        if (key != "textures" && key != "colors" && key != "floats")
        {
            faults.push_back({"", "unknown member \"" + key + "\" (a material has shader, textures, colors, floats)"});
            continue;
        }
        if (!values.is_object())
        {
            faults.push_back({"", key + ": expected {\"PROPERTY\": value, ...}, got " + values.dump()});
            continue;
        }
        for (auto property = values.begin(); property != values.end(); ++property)
        {
            const auto kind = declared.find(property.key());
            if (kind == declared.end())
            {
                faults.push_back({"", shaderLabel + " has no property " + property.key() + " (it has: " +
                                   (names.empty() ? "none" : names) + ")"});
                continue;
            }
            if (kind->second != key)
            {
                faults.push_back({"", key + "." + property.key() + ": " + shaderLabel + "'s " + property.key() +
                                   " is set under \"" + kind->second + "\", not \"" + key + "\""});
                continue;
            }
            const FastPropertyName name(property.key().c_str());
            const Description& value = property.value();
            ColourValue colour;
            std::string colourError;
            if (key == "floats" && value.is_number())
                material->SetFloat(name, value.get<float>());
            else if (key == "colors")
            {
                const ColourRange range =
                    vectors.count(property.key()) != 0 ? ColourRange::kFloat : ColourRange::kUnit;
                if (ReadColourValue(PlainJson(value), colour, colourError, range))
                    material->SetColor(name, ColorRGBAf(colour.r, colour.g, colour.b, colour.a));
                else
                    faults.push_back({"", key + "." + property.key() + ": " + colourError});
            }
            else if (key == "textures" && value.is_string())
            {
                BuildFault why;
                Texture* texture = MaterialTexture(value.get<std::string>(), why);
                if (texture == nullptr)
                    faults.push_back({"", key + "." + property.key() + ": " + why.message, why.listed});
                else
                    material->SetTexture(name, texture);
            }
            else
                faults.push_back({"", key + "." + property.key() + ": expected " +
                                   (key == "floats" ? "a number" : "a texture reference") +
                                   ", got " + value.dump()});
        }
    }
    if (!faults.empty())
        return nullptr;
    return material;
}

std::string GameDataBuilder::Impl::PropertyName(int id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

Object* GameDataBuilder::Impl::MakeGameSkin(const std::string& name, const Description& description,
                                            const std::string& where, std::vector<BuildFault>& faults)
{
    SkinInputs inputs;
    inputs.manager = manager;
    inputs.font = [this](const std::string& name) -> Font* {
        BuildFault ignored;
        return dynamic_pptr_cast<Font>(RequestAsset("fonts/" + name, ignored));
    };
    inputs.texture = [this](const std::string& name) -> Texture2D* {
        BuildFault ignored;
        return dynamic_pptr_cast<Texture2D>(RequestAsset("textures/" + name, ignored));
    };
    // A font or texture the skin names that was not made has its own
    // lines where it is described.
    inputs.listed = [this](const std::string& key) { return faultedAssets.count(key) != 0; };
    inputs.nearest = [this](const std::string& key) {
        const size_t slash = key.find('/');
        const std::string kind = key.substr(0, slash), name = key.substr(slash + 1);
        return HasAsset(kind, name) ? std::string() : NearestPath(name, AssetNames(kind));
    };
    if (const Description* styles = FindConstant(content.constants, "styles.names"))
    {
        for (const Description& style : *styles)
        {
            if (style.is_string())
                inputs.styleNames.push_back(style.get<std::string>());
        }
    }
    Description whole;
    std::vector<std::string> messages;
    const bool extended = ExtendedSkinDescription(content, name, description, whole, messages);
    for (const std::string& message : messages)
        faults.push_back({"", message});
    // A loop of skins is told at its first skin.
    if (!extended && messages.empty())
        faults.push_back({"", "extends a skin that extends itself", true});
    if (!extended || !ResolvePalette(whole, where))
        return nullptr;
    // The face rule reads the styles this file writes itself: a chapter's
    // skin that gives a style a new face gives it all its states' faces.
    if (description.contains("styles"))
        inputs.ownStyles = PlainJson(description["styles"]);
    MonoBehaviour* skin = nullptr;
    if (!MakeSkin(PlainJson(whole), content.folder, inputs, skin, faults) || skin == nullptr)
        return nullptr;
    made.push_back(skin);
    if (MonoScript* script = skin->GetScript())
        scripts.emplace(script->GetScriptClassName(), script);
    return skin;
}

Object* GameDataBuilder::Impl::MakePrefab(const std::string& name, std::string& error)
{
    auto prefab = content.prefabs.find(name);
    if (prefab == content.prefabs.end())
    {
        error = "no prefab prefabs/" + name + ".jsonc";
        return nullptr;
    }
    Scope scope;
    scope.file = prefab->second.file;
    scope.fileIndex = SharedFile(level);
    std::vector<PendingFields> pending;
    std::vector<GameObject*> roots;
    const size_t errorsBefore = errors->size();
    MakeObjects(prefab->second.roots, nullptr, scope, pending, roots);
    CheckSaveableNames(scope, pending);
    ApplyPending(pending, scope);
    NoteClipPaths(scope);
    CheckSavedArrays(scope);
    if (errors->size() != errorsBefore || roots.empty())
    {
        error = "the prefab " + name + " could not be made";
        return nullptr;
    }
    return roots.front();
}

void GameDataBuilder::Impl::MakeUnusedAssets()
{
    std::vector<std::string> keys;
    for (const auto& [kind, table] : content.assets)
    {
        for (const auto& entry : table)
            keys.push_back(kind + "/" + entry.first);
    }
    for (const auto& entry : content.shaders)
        keys.push_back("shaders/" + entry.first);
    for (const auto& entry : content.prefabs)
        keys.push_back("prefabs/" + entry.first);
    if (content.hasTextTable)
        keys.push_back("texts/gametexts");
    for (const std::string& key : keys)
    {
        // The asset's own faults are reported where it is described.
        BuildFault ignored;
        RequestAsset(key, ignored);
    }
    // The text table is what scripts load by its path (Resources.Load).
    const auto manager = files[0].fixed.find(kResourceManagerSlot + 1);
    ResourceManager* resources =
        manager != files[0].fixed.end() ? dynamic_pptr_cast<ResourceManager>(manager->second) : nullptr;
    const auto texts = assets.find("texts/gametexts");
    if (resources != nullptr && texts != assets.end() && texts->second != nullptr)
        resources->m_Container.insert({texts->first, PPtr<Object>(texts->second)});
}

// A shader names its fallback by the fallback's name, and the player
// finds it through the script mapper, wherever the shader loads from: a
// level, a prefab, a bundle or a primitive made at run time with the
// built-in "Default-Diffuse.mat". So every data folder maps the built-in
// resources file's shaders by their names ("VertexLit", "Diffuse"; the
// hidden ones are the engine's own), before any shader of the build is
// parsed. Local-ID order loads a fallback before the shaders naming it.
void GameDataBuilder::Impl::MapBuiltinShaders(ScriptMapper& mapper)
{
    std::string error;
    if (!OpenBuiltinCatalog(error))
        return;
    std::vector<BuiltinResource> shaders;
    for (const BuiltinResource& resource : GetBuiltinResourceManager().GetResources())
    {
        std::string ignored;
        if (resource.classID == Shader::kClassID &&
            builtinCatalog->LocalID(resource.name, "Shader", ignored) == resource.localID)
            shaders.push_back(resource);
    }
    std::sort(shaders.begin(), shaders.end(),
              [](const BuiltinResource& a, const BuiltinResource& b) { return a.localID < b.localID; });
    for (const BuiltinResource& resource : shaders)
    {
        Shader* shader = ResourceManager::GetBuiltinResource<Shader>(resource.name);
        if (shader != nullptr && !StartsWith(shader->GetName(), "Hidden/"))
            mapper.AddShader(*shader, shader->GetName());
    }
}
