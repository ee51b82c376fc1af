// The first 8 particles of a fixed ellipsoid emitter and of a mesh emitter
// in each of its modes equal particle_reference.csv (worked out by
// particle_reference.py from the emission rules alone) within 2 units in the
// last place: when emitted directly (frame delta 0), and when a level
// holding the emitters is loaded (the load reseeds the generators and
// updates every emitter once, with the start-up frame delta of 0.02).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ManagerTableFixture.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadOperations.h"

namespace
{
// Each name serves as the reference key, the game object's name and the mode that MakeMeshEmitter
// compares against. "vertex" matches none of those comparisons, so it leaves both mode flags
// false.
const char* const kModes[] = {"systematic", "vertex", "list", "strip"};

// case name -> rows of 13 floats: position, velocity, size, rotation,
// angular velocity, energy, start energy.
std::map<std::string, std::vector<std::vector<float>>> ReadReference()
{
    std::map<std::string, std::vector<std::vector<float>>> rows;
    // A file that can't be opened yields no lines and so an empty map, which the count check in
    // SetUp turns into a failure.
    std::ifstream in(NIVEX_PARTICLE_REFERENCE_CSV);
    std::string line;
    // The first line holds column titles and is dropped.
    std::getline(in, line);
    while (std::getline(in, line))
    {
        std::istringstream cells(line);
        std::string name, cell;
        std::getline(cells, name, ',');
        // The second cell is read and discarded. Rows keep their file order, so row i of a case is
        // compared with particle i whatever that cell says.
        std::getline(cells, cell, ',');
        std::vector<float> values;
        while (std::getline(cells, cell, ','))
            values.push_back(std::strtof(cell.c_str(), nullptr));
        rows[name].push_back(values);
    }
    return rows;
}

// Floats as integers ordered like the floats, so their difference counts the
// representable values between them.
int64_t Ordered(float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    // Bit patterns of negative floats grow with magnitude, so the sign bit is stripped and the
    // rest negated. 1.0f gives 1065353216 and the next float above it 1065353217, a difference of
    // 1; both zeros give 0. 64 bits keep the difference of two far-apart values from overflowing.
    return bits < 0 ? -int64_t(bits & 0x7FFFFFFF) : int64_t(bits);
}

// The eleven values have to stay in the column order of the reference rows and of the names in
// ExpectMatches, since all three are matched by index.
std::vector<float> Values(const Particle& p)
{
    return {p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z, p.size,
            p.rotation, p.angularVelocity, p.energy, p.startEnergy};
}

void ExpectMatches(const std::vector<std::vector<float>>& reference, const ParticleArray& particles,
                   const std::string& what)
{
    // More than 8 particles are accepted, fewer are not. A failed ASSERT leaves only this helper,
    // so the calling test goes on with its next shape.
    ASSERT_GE(particles.size(), 8u) << what;
    ASSERT_EQ(reference.size(), 8u) << what;
    const char* const names[] = {"px", "py", "pz", "vx", "vy", "vz", "size", "rotation", "angular", "energy",
                                 "startEnergy"};
    for (size_t i = 0; i < 8; ++i)
    {
        const std::vector<float> actual = Values(particles[i]);
        ASSERT_EQ(reference[i].size(), actual.size());
        for (size_t k = 0; k < actual.size(); ++k)
            EXPECT_LE(std::llabs(Ordered(actual[k]) - Ordered(reference[i][k])), 2)
                << what << " particle " << i << " " << names[k] << ": " << actual[k] << " against "
                << reference[i][k];
    }
}

void SetCommon(ParticleEmitter& e, float minEnergy, float maxEnergy, float minSize, float maxSize)
{
    e.m_MinEnergy = minEnergy;
    e.m_MaxEnergy = maxEnergy;
    e.m_MinSize = minSize;
    e.m_MaxSize = maxSize;
    // One burst of 8 when a level load updates the emitter.
    e.m_OneShot = true;
    // Equal bounds leave no spread in the count, so the burst has the 8 particles ExpectMatches
    // needs.
    e.m_MinEmission = e.m_MaxEmission = 8;
}

class ParticleDeterminismTest : public ManagerTableTest
{
protected:
    void SetUp() override
    {
        ManagerTableTest::SetUp();
        m_SavedHooks = GetLevelLoadingHooks();
        m_Reference = ReadReference();
        // Five shapes, each with a direct case and an " at load" case, make 10 names. A fatal
        // failure here keeps the test body from running, while TearDown still runs.
        ASSERT_EQ(m_Reference.size(), 10u) << NIVEX_PARTICLE_REFERENCE_CSV;
    }

    // The reference rows depend on these settings, so changing a number here means working the
    // rows out again. Each vector has three different components, so a mix-up of axes can show in
    // the results.
    GameObject& MakeEllipsoid()
    {
        GameObject& go = *NewGameObjectWithComponents("Ellipsoid", "Transform", "EllipsoidParticleEmitter", nullptr);
        go.QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
        EllipsoidParticleEmitter& e = *go.QueryComponent<EllipsoidParticleEmitter>();
        SetCommon(e, 1, 4, 0.2f, 0.7f);
        e.m_WorldVelocity = Vector3f(0.5f, 1, -0.25f);
        e.m_LocalVelocity = Vector3f(0.25f, 0, 0.5f);
        e.m_RndVelocity = Vector3f(0.3f, 0.6f, 0.9f);
        e.m_TangentVelocity = Vector3f(1, 2, 3);
        e.m_AngularVelocity = 45;
        e.m_RndAngularVelocity = 30;
        e.m_RndRotation = true;
        e.m_Ellipsoid = Vector3f(1.5f, 0.5f, 2);
        e.m_MinEmitterRange = 0.25f;
        return go;
    }

    Mesh& MakeMesh(bool strip)
    {
        Mesh& mesh = *Object::Produce<Mesh>();
        mesh.Reset();
        mesh.Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}, {0.5f, 0.5f, 1}};
        // None of these normals has unit length, so the reference also covers how emission handles
        // a normal's length.
        const Vector3f normals[] = {{0, 0, 2}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0.5f, 1}};
        mesh.SetVertices(vertices, 5);
        mesh.SetNormals(normals, 5);
        const int list[] = {0, 1, 2, 0, 2, 3, 1, 4, 2};
        // Read as a strip, the seven indices give five triangles: 0-1-2, 1-2-2, 2-2-3, 2-3-4 and
        // 3-4-1. The repeated 2 makes the second and third degenerate, so emission has to cope
        // with triangles of no area.
        const int stripIndices[] = {0, 1, 2, 2, 3, 4, 1};
        if (strip)
            mesh.SetTriangles(stripIndices, 7, 0, true);
        else
            mesh.SetTriangles(list, 9, 0, false);
        return mesh;
    }

    GameObject& MakeMeshEmitter(const std::string& mode, Mesh& mesh)
    {
        GameObject& go = *NewGameObjectWithComponents(mode, "Transform", "MeshParticleEmitter", nullptr);
        go.QueryComponent<Transform>()->SetPosition(Vector3f(-1, 0.5f, 2));
        MeshParticleEmitter& e = *go.QueryComponent<MeshParticleEmitter>();
        SetCommon(e, 2, 3, 0.1f, 0.3f);
        e.m_WorldVelocity = Vector3f(0, 0.5f, 0);
        e.m_LocalVelocity = Vector3f(0.1f, 0, 0);
        e.m_RndVelocity = Vector3f(0.2f, 0.2f, 0.2f);
        e.m_AngularVelocity = 10;
        e.m_RndAngularVelocity = 5;
        e.m_MinNormalVelocity = 0.5f;
        e.m_MaxNormalVelocity = 1.5f;
        e.m_Systematic = mode == "systematic";
        // "list" and "strip" set the same flags and differ only in the mesh passed in, so the
        // caller has to pair "strip" with MakeMesh(true).
        e.m_InterpolateTriangles = mode == "list" || mode == "strip";
        e.SetMesh(PPtr<Mesh>(&mesh));
        return go;
    }

    void TearDown() override
    {
        SetLevelLoadHooks(nullptr);
        // The hooks and the level record are global. They are put back before the base class
        // deletes the engine objects, so the next test starts without this one's level state.
        GetLevelLoadingHooks() = m_SavedHooks;
        GetPlayerLevelRecord() = PlayerLevelRecord();
        ManagerTableTest::TearDown();
    }

    std::map<std::string, std::vector<std::vector<float>>> m_Reference;
    LevelLoadingHooks m_SavedHooks;
};
} // namespace

TEST_F(ParticleDeterminismTest, ShapesEmitTheReferenceParticles)
{
    GameObject& ellipsoid = MakeEllipsoid();
    // Reseeding right before each Emit gives every shape the same starting state. Otherwise the
    // random numbers drawn for one shape would shift the particles of the next.
    ReseedParticleRandomGenerators();
    ellipsoid.QueryComponent<ParticleEmitter>()->Emit(8, 1);
    ExpectMatches(m_Reference["ellipsoid"], ellipsoid.QueryComponent<ParticleEmitter>()->GetParticles(), "ellipsoid");
    for (const char* mode : kModes)
    {
        Mesh& mesh = MakeMesh(std::string(mode) == "strip");
        GameObject& go = MakeMeshEmitter(mode, mesh);
        ReseedParticleRandomGenerators();
        go.QueryComponent<ParticleEmitter>()->Emit(8, 1);
        // A name absent from the reference makes operator[] insert an empty list, which then fails
        // the check for 8 rows.
        ExpectMatches(m_Reference[mode], go.QueryComponent<ParticleEmitter>()->GetParticles(), mode);
    }
}

TEST_F(ParticleDeterminismTest, ALoadedLevelEmitsTheReferenceParticlesOnItsFirstUpdate)
{
    // Each emitter in a level of its own, so each starts from fresh generators.
    std::vector<std::string> levels;
    std::vector<std::string> names = {"ellipsoid"};
    names.insert(names.end(), std::begin(kModes), std::end(kModes));
    for (const std::string& name : names)
    {
        std::vector<std::pair<int32_t, Object*>> objects;
        Mesh* mesh = nullptr;
        GameObject* go;
        if (name == "ellipsoid")
            go = &MakeEllipsoid();
        else
        {
            mesh = &MakeMesh(name == "strip");
            go = &MakeMeshEmitter(name, *mesh);
            objects.push_back({10, mesh});
        }
        // The game object gets 100 and its components 101 onwards, clear of the mesh's 10.
        int32_t localID = 100;
        objects.push_back({localID++, go});
        for (int i = 0; i < go->ComponentCount(); ++i)
            objects.push_back({localID++, go->GetComponentPtrAtIndex(i)});
        levels.push_back(PathOf(name + ".level"));
        WriteObjects(levels.back(), objects);
        // The live objects go once the file is written, because the check after loading expects a
        // single emitter in memory. The mesh is deleted separately, as it is not a component of
        // the game object.
        DestroyObjectImmediate(go);
        if (mesh != nullptr)
            DeleteObject(mesh);
    }

    InstallLevelLoadHooks();
    GetPlayerLevelRecord() = PlayerLevelRecord();
    FindLevelManagers(std::vector<int>());
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The start-up frame delta, which the reference's load cases use.
        TimeManager* time = TimeManagerInstanceIfExists();
        ASSERT_NE(time, nullptr);
        // Checked on every pass, since the " at load" rows hold only for this delta: nothing in
        // the loop may advance the time.
        ASSERT_EQ(time->GetDeltaTime(), 0.02f);
        PreloadLevelOperation* operation =
            PreloadLevelOperation::Create(levels[i], std::string(), int(i), PreloadLevelOperation::kLoadLevel, false);
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
        // The operation is expected to be done only after the wait and the update step, and is
        // queried before Release gives it up.
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
        std::vector<Object*> emitters;
        Object::FindObjectsOfClassID(ParticleEmitter::kClassID, &emitters);
        // Exactly one emitter also means that the previous level's emitter is gone. The search by
        // the base class finds both the ellipsoid and the mesh kind.
        ASSERT_EQ(emitters.size(), 1u) << names[i];
        ExpectMatches(m_Reference[names[i] + " at load"],
                      static_cast<ParticleEmitter*>(emitters[0])->GetParticles(), names[i] + " after a level load");
    }
}
