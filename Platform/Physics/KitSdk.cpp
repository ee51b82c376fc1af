// The SDK object: version check, parameters, output stream, allocator and
// CCD skeletons.
#include <cstdio>
#include <cstdlib>

#include "Platform/Physics/KitBullet.h"

namespace nivex::physkit {

namespace {
// Bullet's allocation hook is process-wide; it forwards to the allocator of
// the last SDK created with one, else to the C heap.
Allocator* gAllocator = nullptr;
// Set once and never cleared: a later SDK with its own allocator only swaps gAllocator, which the
// trampolines read afresh on each call.
bool gAllocatorHookInstalled = false;
void* AllocTrampoline(size_t size) { return gAllocator ? gAllocator->malloc(size) : std::malloc(size); }
void FreeTrampoline(void* p) {
    if (gAllocator)
        gAllocator->free(p);
    else
        std::free(p);
}
}  // namespace

Sdk* CreatePhysicsSDK(uint32_t version, Allocator* allocator, OutputStream* output, const SdkDesc&) {
    // Checked before any process-wide state is touched, so a refused version leaves the allocator
    // and Bullet's settings as they were.
    if (version != kSdkVersion) {
        if (output) {
            char line[96];
            std::snprintf(line, sizeof line, "Physics SDK version 0x%08X is not supported (0x%08X is)", version,
                          kSdkVersion);
            // Reported straight to the caller's stream because there is no Sdk yet whose refuse
            // could be used.
            output->reportError(kErrInvalidOperation, line, __FILE__, __LINE__);
        }
        return nullptr;
    }
    if (allocator) {
        gAllocator = allocator;
        if (!gAllocatorHookInstalled) {
            btAlignedAllocSetCustom(AllocTrampoline, FreeTrampoline);
            gAllocatorHookInstalled = true;
        }
    }
    // A body sleeps after this long below its thresholds (Bullet keeps it process-wide).
    gDeactivationTime = kSleepDelay;
    return new Sdk(output);
}

void ReleasePhysicsSDK(Sdk* sdk) { delete sdk; }

Sdk::Sdk(OutputStream* output) : m_Output(output) {
    m_Parameters[kParamSkinWidth] = 0.025f;
    // Both sleep thresholds are held squared, 0.15 as 0.0225 and 0.14 as 0.0196, and getParameter
    // hands back the squared figure.
    m_Parameters[kParamSleepLinVelSquared] = 0.15f * 0.15f;
    m_Parameters[kParamSleepAngVelSquared] = 0.14f * 0.14f;
    m_Parameters[kParamBounceThreshold] = -2.0f;
    m_Parameters[kParamMaxAngularVelocity] = 7.0f;
    m_Parameters[kParamContinuousCD] = 0.0f;
    m_Parameters[kParamCCDEpsilon] = 0.01f;
    m_Parameters[kParamAsyncRaycast] = 1.0f;
}

Sdk::~Sdk() {
    // Done here while the SDK's members are all still alive: a Shape that is destroyed calls back
    // into its scene's SDK through dropMeshUse.
    m_Scenes.clear();
    m_Skeletons.clear();
}

// Always returns false, so a bool method can report and fail in one statement, as Shape::setWheel
// does. The file and line reported are this function's own, so the message has to tell which call
// was refused.
bool Sdk::refuse(const char* message, int code) const {
    if (m_Output)
        m_Output->reportError(code, message, __FILE__, __LINE__);
    return false;
}

Scene* Sdk::createScene(const SceneDesc& desc) {
    if (!Finite(desc.gravity)) {
        refuse("Scene gravity is not finite");
        return nullptr;
    }
    // The SDK owns the scene and the caller gets a plain pointer, good until releaseScene or the
    // SDK's end. Growing the list moves only the owning pointers, not the scenes.
    m_Scenes.emplace_back(new Scene(*this, desc, desc.holding));
    return m_Scenes.back().get();
}

// Matches by address; a scene that is not in this SDK's list is left alone.
void Sdk::releaseScene(Scene& scene) {
    for (auto it = m_Scenes.begin(); it != m_Scenes.end(); ++it)
        if (it->get() == &scene) {
            m_Scenes.erase(it);
            return;
        }
}

void Sdk::setParameter(int parameter, float value) {
    if (!Finite(value)) {
        refuse("SDK parameter value is not finite");
        return;
    }
    // Any id is accepted and stored, known or not. Pairs cached under the old value are then
    // dropped in every scene, not just in new ones.
    m_Parameters[parameter] = value;
    for (auto& scene : m_Scenes)
        scene->dropCachedPairs();
}

// An id that was never set reads as 0, the same as a parameter set to 0.
float Sdk::getParameter(int parameter) const {
    auto it = m_Parameters.find(parameter);
    return it == m_Parameters.end() ? 0.0f : it->second;
}

CCDSkeleton* Sdk::createCCDSkeleton(const SimpleTriangleMesh& mesh) {
    // A point is three 4-byte floats and a triangle three 4-byte indices, so a stride under 12
    // would make neighbours overlap.
    if (!mesh.points || !mesh.triangles || mesh.numVertices == 0 || mesh.numTriangles == 0 ||
        mesh.pointStrideBytes < 12 || mesh.triangleStrideBytes < 12) {
        refuse("CCD skeleton mesh is empty or malformed");
        return nullptr;
    }
    // Stays in this local owner until all checks have passed, so an early return frees the
    // half-filled skeleton.
    auto skeleton = std::make_unique<CCDSkeleton>();
    Vec3 centre;
    for (uint32_t i = 0; i < mesh.numVertices; ++i) {
        const float* p = reinterpret_cast<const float*>(static_cast<const char*>(mesh.points) + i * mesh.pointStrideBytes);
        Vec3 v{p[0], p[1], p[2]};
        if (!Finite(v)) {
            refuse("CCD skeleton point is not finite");
            return nullptr;
        }
        skeleton->points.push_back(v);
        centre.x += v.x / mesh.numVertices;
        centre.y += v.y / mesh.numVertices;
        centre.z += v.z / mesh.numVertices;
    }
    for (uint32_t t = 0; t < mesh.numTriangles; ++t) {
        const uint32_t* idx =
            reinterpret_cast<const uint32_t*>(static_cast<const char*>(mesh.triangles) + t * mesh.triangleStrideBytes);
        for (int k = 0; k < 3; ++k) {
            // Checked before it is stored, so each kept index is valid for points.
            if (idx[k] >= mesh.numVertices) {
                refuse("CCD skeleton index out of range");
                return nullptr;
            }
            skeleton->triangles.push_back(idx[k]);
        }
    }
    // The radius is the distance from the average of the vertices to the nearest vertex: for a
    // cube with corners at +-1 that is about 1.73. The floor of 1e-4 keeps it above 0 when a
    // vertex lies on the average itself.
    float nearest = 1e30f;
    for (const Vec3& v : skeleton->points) {
        float dx = v.x - centre.x, dy = v.y - centre.y, dz = v.z - centre.z;
        nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    skeleton->sweptRadius = std::max(nearest, 1e-4f);
    m_Skeletons.push_back(std::move(skeleton));
    return m_Skeletons.back().get();
}

void Sdk::releaseCCDSkeleton(CCDSkeleton& skeleton) {
    for (auto it = m_Skeletons.begin(); it != m_Skeletons.end(); ++it)
        if (it->get() == &skeleton) {
            m_Skeletons.erase(it);
            return;
        }
}

}  // namespace nivex::physkit
