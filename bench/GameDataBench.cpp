// The data builder sets every field through the object's type tree: the
// object written, its bytes parsed into values, the JSON applied, the
// values written and read back. Measured here on 1,000 Transforms given a
// position, a rotation and a scale, against the same done with their setters
// (the baseline); the ratio is what the generality costs per object.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/EngineClasses.h"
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
} // namespace
