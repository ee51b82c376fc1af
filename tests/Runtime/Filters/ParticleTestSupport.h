/*
 * Builds the objects a particle test needs and removes them afterwards: Make records the instance
 * ID of what it creates, and TearDown looks each ID up again and destroys the object if it still
 * exists.
 */
#pragma once
// Game objects carrying particle components for the particle tests, with
// the shared generators back at their start seeds for every test.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        ReseedParticleRandomGenerators();
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers, so an object the test has already destroyed gives null
        // here and is skipped.
        for (int id : m_GameObjects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(id)))
                DestroyObjectImmediate(go);
    }
    GameObject& Make(const char* name, const char* c1, const char* c2 = nullptr, const char* c3 = nullptr)
    {
        GameObject* go = NewGameObjectWithComponents(name, "Transform", c1, c2, c3, nullptr);
        m_GameObjects.push_back(go->GetInstanceID());
        return *go;
    }
    static Particle Alive(const Vector3f& position, float energy = 3)
    {
        Particle p;
        p.position = position;
        // Equal values put the particle at the start of its life.
        p.energy = p.startEnergy = energy;
        p.size = 1;
        return p;
    }
    std::vector<int> m_GameObjects;
};
