// The data builder sets every field through the object's type tree: the
// object written, its bytes parsed into values, the JSON applied, the
// values written and read back. Measured here on 1,000 Transforms given a
// position, a rotation and a scale, against the same done with their setters
// (the baseline); the ratio is what the generality costs per object.
//
// A radial item's icon with its price laid over it (the SVG drawn, the
// label drawn by FreeType and blended in) against the same icon drawn from
// its SVG alone (the baseline): the ratio is what a price costs a texture.
//
// The builder's two content rules, each on the game's own content: the
// layout rule over every screen's pages and the face rule over every skin
// (a chapter's merged over the skin it extends), against reading that
// content (the baseline): the ratios are what the rules add to a build.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/EngineClasses.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/GameDescription.h"
#include "tools/GameData/ScreenContentRules.h"
#include "tools/GameData/TypeTreeValues.h"

namespace
{
const int kTransforms = 1000;

std::vector<GameObject*> MakeObjects()
{
    EnsureEngineClassRegistry();
    std::vector<GameObject*> objects;
    for (int i = 0; i < kTransforms; ++i)
        objects.push_back(NewGameObjectWithComponents("Node", "Transform", nullptr));
    return objects;
}

void DestroyObjects(std::vector<GameObject*>& objects)
{
    for (GameObject* object : objects)
        DestroyObjectImmediate(object);
}

void BM_TransformsSetThroughValueTree(benchmark::State& state)
{
    std::vector<GameObject*> objects = MakeObjects();
    const nlohmann::ordered_json fields = nlohmann::ordered_json::parse(
        R"({"m_LocalPosition": [125, 10, 0], "m_LocalRotation": [0, 0, 0.38268343, 0.92387953],
            "m_LocalScale": [2, 2, 1]})");
    std::vector<uint8_t> bytes;
    std::vector<ValueError> errors;
    for (auto _ : state)
    {
        for (GameObject* object : objects)
        {
            Transform& transform = *object->QueryComponent<Transform>();
            TypeTreeNode tree;
            GenerateTypeTree(transform, tree);
            WriteObjectToMemory(transform, bytes, 0);
            ValueNode values;
            std::string error;
            ParseValues(tree, bytes.data(), bytes.size(), values, error);
            ApplyJson(values, fields, {}, "Transform", errors);
            WriteValues(values, bytes);
            ReadObjectFromMemory(transform, bytes, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTransforms);
    DestroyObjects(objects);
}
BENCHMARK(BM_TransformsSetThroughValueTree)->Unit(benchmark::kMillisecond);

void BM_TransformsSetThroughSetters(benchmark::State& state)
{
    std::vector<GameObject*> objects = MakeObjects();
    for (auto _ : state)
    {
        for (GameObject* object : objects)
        {
            Transform& transform = *object->QueryComponent<Transform>();
            transform.SetLocalPosition(Vector3f(125, 10, 0));
            transform.SetLocalRotation(Quaternionf(0, 0, 0.38268343f, 0.92387953f));
            transform.SetLocalScale(Vector3f(2, 2, 1));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransforms);
    DestroyObjects(objects);
}
BENCHMARK(BM_TransformsSetThroughSetters)->Unit(benchmark::kMillisecond);

// The archer's item as textures.jsonc describes it, its colours resolved.
nlohmann::json ArcherIcon(bool priced)
{
    nlohmann::json icon = nlohmann::json::parse(R"json({"size": [128, 128], "format": "RGBA32", "svg": "art/icon.svg",
        "mipmaps": true,
        "vars": {"fill": "#4a8a4a", "edge": "#f4f0e4", "ink": "#f4f0e4", "place": "translate(16 5) scale(0.5)",
                 "glyph": "M58 32 L46 25 L46 39 Z", "line": "M20 6 C50 14 50 50 20 58 M20 6 L20 58 M8 32 H48"}})json");
    if (priced)
        icon["overlay"] = nlohmann::json::parse(
            R"({"text": "70", "font": "DejaVuSans-Bold.ttf", "size": 34, "color": "#f4f0e4", "box": [24, 72, 80, 40]})");
    return icon;
}

void MakeIcons(benchmark::State& state, bool priced)
{
    EnsureEngineClassRegistry();
    const nlohmann::json description = ArcherIcon(priced);
    std::vector<std::string> errors;
    for (auto _ : state)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->Reset();
        if (!MakeTexture(description, NIVEX_GAME_CONTENT, *texture, errors))
            state.SkipWithError(errors.empty() ? "the icon could not be made" : errors.front().c_str());
        DeleteObject(texture);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_IconSvgOnly(benchmark::State& state)
{
    MakeIcons(state, false);
}
BENCHMARK(BM_IconSvgOnly)->Unit(benchmark::kMillisecond);

void BM_IconWithPriceOverlay(benchmark::State& state)
{
    MakeIcons(state, true);
}
BENCHMARK(BM_IconWithPriceOverlay)->Unit(benchmark::kMillisecond);

const ContentDescription& GameContent()
{
    static ContentDescription content;
    static bool loaded = false;
    if (!loaded)
    {
        std::vector<std::string> errors;
        LoadContentDescription(NIVEX_GAME_CONTENT, content, errors);
        loaded = true;
    }
    return content;
}

void BM_LoadContentDescription(benchmark::State& state)
{
    for (auto _ : state)
    {
        ContentDescription content;
        std::vector<std::string> errors;
        if (!LoadContentDescription(NIVEX_GAME_CONTENT, content, errors))
            state.SkipWithError(errors.empty() ? "the content could not be read" : errors.front().c_str());
        benchmark::DoNotOptimize(content.scenes.size());
    }
}
BENCHMARK(BM_LoadContentDescription)->Unit(benchmark::kMillisecond);

void BM_ScreenLayoutRule(benchmark::State& state)
{
    const ContentDescription& content = GameContent();
    for (auto _ : state)
    {
        std::vector<std::string> errors;
        if (!CheckScreenContent(content, errors))
            state.SkipWithError(errors.empty() ? "the layout rule failed" : errors.front().c_str());
    }
}
BENCHMARK(BM_ScreenLayoutRule)->Unit(benchmark::kMillisecond);

// Each skin as the builder hands it to the face rule: its styles merged
// over those of the skin it extends, judged on the ones it writes itself.
struct SkinUnderRule
{
    nlohmann::json whole;
    nlohmann::json own;
};

std::vector<SkinUnderRule> SkinsUnderRule(const ContentDescription& content)
{
    std::vector<SkinUnderRule> skins;
    const auto table = content.assets.find("skins");
    if (table == content.assets.end())
        return skins;
    for (const auto& [name, description] : table->second)
    {
        SkinUnderRule skin;
        const nlohmann::json own = nlohmann::json::parse(description.dump());
        skin.whole = own;
        if (own.contains("extends") && own["extends"].is_string())
        {
            const auto base = table->second.find(own["extends"].get<std::string>());
            if (base != table->second.end())
            {
                skin.whole = nlohmann::json::parse(base->second.dump());
                for (const auto& [field, value] : own.items())
                    if (field != "styles")
                        skin.whole[field] = value;
                if (own.contains("styles") && own["styles"].is_object())
                {
                    for (const auto& [styleName, style] : own["styles"].items())
                        if (style.is_object())
                            for (const auto& [styleField, styleValue] : style.items())
                                skin.whole["styles"][styleName][styleField] = styleValue;
                    skin.own = own["styles"];
                }
            }
        }
        skins.push_back(skin);
    }
    return skins;
}

void BM_SkinFaceRule(benchmark::State& state)
{
    const std::vector<SkinUnderRule> skins = SkinsUnderRule(GameContent());
    if (skins.empty())
        state.SkipWithError("the content has no skins");
    for (auto _ : state)
    {
        std::vector<std::string> errors;
        for (const SkinUnderRule& skin : skins)
            CheckSkinFaces(skin.whole, skin.own, errors);
        if (!errors.empty())
        {
            state.SkipWithError(errors.front().c_str());
            break;
        }
    }
}
BENCHMARK(BM_SkinFaceRule)->Unit(benchmark::kMicrosecond);
} // namespace
