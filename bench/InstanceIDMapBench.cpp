// Instance-ID lookups and inserts: the engine's map against std::unordered_map
// over the same IDs in the same run.

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClassRegistration.h"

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

void BM_IDMapLookup(benchmark::State& state)
{
    std::vector<Object*>& objects = LiveObjects();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(InstanceIDToObjectIfLoaded(objects[i]->GetInstanceID()));
        i = (i + 7919) % objects.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IDMapLookup);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::vector<Object*>& objects = LiveObjects();
    std::unordered_map<int, Object*> map;
    for (Object* o : objects)
        map[o->GetInstanceID()] = o;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(objects[i]->GetInstanceID())->second);
        i = (i + 7919) % objects.size();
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
