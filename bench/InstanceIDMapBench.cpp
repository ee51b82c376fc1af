// Instance-ID lookups and inserts: the engine's map against std::unordered_map
// over the same IDs in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"

namespace
{
const int kObjectCount = 100000;

std::vector<Object*>& LiveObjects()
{
    static std::vector<Object*> objects = [] {
        InitializeEngineClassRegistry();
        std::vector<Object*> created;
        for (int i = 0; i < kObjectCount; ++i)
            created.push_back(Object::CreateObjectOfClass(Pipeline::kClassID));
        return created;
    }();
    return objects;
}

// The IDs of the live objects in a fixed shuffled order, so lookups hit the
// map the way scattered references do.
const std::vector<int>& ShuffledIDs()
{
    static std::vector<int> ids = [] {
        std::vector<int> result;
        for (Object* o : LiveObjects())
            result.push_back(o->GetInstanceID());
        std::mt19937 random(42);
        std::shuffle(result.begin(), result.end(), random);
        return result;
    }();
    return ids;
}

void BM_IDMapLookup(benchmark::State& state)
{
    const std::vector<int>& ids = ShuffledIDs();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(InstanceIDToObjectIfLoaded(ids[i]));
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IDMapLookup);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    const std::vector<int>& ids = ShuffledIDs();
    std::unordered_map<int, Object*> map;
    for (Object* o : LiveObjects())
        map[o->GetInstanceID()] = o;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(ids[i])->second);
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup);

// Creating and deleting an object: a runtime ID, an insert and an erase
// under the ID-map lock, plus the object's own allocation.
void BM_IDMapCreateDelete(benchmark::State& state)
{
    LiveObjects();
    for (auto _ : state)
    {
        Object* object = Object::CreateObjectOfClass(Pipeline::kClassID);
        benchmark::DoNotOptimize(object);
        DeleteObject(object);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IDMapCreateDelete);

// The same work over std::unordered_map: an allocation of the object's size,
// an insert and an erase.
void BM_UnorderedMapInsertErase(benchmark::State& state)
{
    std::vector<Object*>& objects = LiveObjects();
    std::unordered_map<int, Object*> map;
    for (Object* o : objects)
        map[o->GetInstanceID()] = o;
    int id = -2000000;
    for (auto _ : state)
    {
        void* memory = ::operator new(sizeof(Pipeline));
        map[id] = static_cast<Object*>(memory);
        map.erase(id);
        ::operator delete(memory);
        id -= 2;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapInsertErase);
} // namespace
