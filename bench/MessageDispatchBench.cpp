// Engine message delivery to 1,000 game objects, each holding a transform, a
// rigidbody and a box collider of which only the collider's class receives the
// message: one bit test per component, one handler call per object. One game
// object in ten is a prefab asset, as a level holding its prefabs has them:
// the walk over every live game object passes over those.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"

namespace
{
const int kGameObjectCount = 1000;
const int kOneInThisManyIsAPrefab = 10;
int gHandled = 0;

void CountDelivery(Object*, int, const MessageData&)
{
    ++gHandled;
}

std::vector<GameObject*>& Scene()
{
    static std::vector<GameObject*> gameObjects = [] {
        InitializeEngineClassRegistry();
        GameObject::AddMessageCallback(Object::ClassIDForName("Collider"), kLayersChanged, &CountDelivery, 0);
        GameObject::BuildClassMessageTable();
        std::vector<GameObject*> created;
        for (int i = 0; i < kGameObjectCount; ++i)
        {
            GameObject* gameObject = NewGameObjectWithComponents("Body", "Rigidbody", "BoxCollider", nullptr);
            if (i % kOneInThisManyIsAPrefab == 0)
            {
                // Marked as the reader marks what it reads from an asset file.
                gameObject->SetIsPersistent(true);
                gameObject->SetIsReadFromAssetFile(true);
            }
            created.push_back(gameObject);
        }
        return created;
    }();
    return gameObjects;
}

void BM_SendMessageToEachGameObject(benchmark::State& state)
{
    std::vector<GameObject*>& gameObjects = Scene();
    gHandled = 0;
    for (auto _ : state)
    {
        for (GameObject* gameObject : gameObjects)
            gameObject->SendMessage(kLayersChanged, MessageData());
    }
    benchmark::DoNotOptimize(gHandled);
    state.SetItemsProcessed(state.iterations() * kGameObjectCount);
}
BENCHMARK(BM_SendMessageToEachGameObject);

// The same delivery through the walk over every live game object by instance ID.
void BM_SendMessageToAllGameObjects(benchmark::State& state)
{
    Scene();
    gHandled = 0;
    for (auto _ : state)
        SendMessageToAllGameObjects(kLayersChanged, MessageData());
    benchmark::DoNotOptimize(gHandled);
    state.SetItemsProcessed(state.iterations() * kGameObjectCount);
}
BENCHMARK(BM_SendMessageToAllGameObjects);

// A message no component receives: the cost of the bit tests alone.
void BM_SendUnreceivedMessage(benchmark::State& state)
{
    std::vector<GameObject*>& gameObjects = Scene();
    for (auto _ : state)
    {
        for (GameObject* gameObject : gameObjects)
            gameObject->SendMessage(kOnApplicationQuit, MessageData());
    }
    state.SetItemsProcessed(state.iterations() * kGameObjectCount);
}
BENCHMARK(BM_SendUnreceivedMessage);
} // namespace
