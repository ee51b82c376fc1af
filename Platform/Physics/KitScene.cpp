// Scenes: a Bullet world each, the overlap filter (groups, ignored pairs,
// actor flags), material combining, trigger and contact reports, queries.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "Platform/Physics/KitBullet.h"
#include "Platform/Physics/KitRayIntersection.h"

namespace nivex::physkit {

namespace {
// The first serial fills the high 32 bits, so order matters: (2, 5) gives 0x0000000200000005 and
// (5, 2) another key. Trigger pairs rely on this, with the trigger's serial always first.
uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }
// Puts the smaller serial first, so (5, 2) and (2, 5) find the same entry. The shape and actor
// pair flag tables are read and written through this key, from whichever side the caller names
// first.
uint64_t UnorderedKey(uint32_t a, uint32_t b) { return a < b ? PairKey(a, b) : PairKey(b, a); }

// Relies on the geometry's user pointer holding its Shape. Geometry without one, such as the probe
// of an overlap query, gives null, so callers must check the result.
Shape* ShapeOfGeometry(const btCollisionShape* s) { return s ? static_cast<Shape*>(s->getUserPointer()) : nullptr; }

bool ChildPairCollides(const btCollisionShape* a, const btCollisionShape* b);

// For 0.2 and 0.6 the results are 0.2 (min), 0.12 (multiply), 0.6 (max) and 0.4 (average). A mode
// not listed here also averages.
float Combine(int mode, float a, float b) {
    switch (mode) {
    case kCombineMin: return std::min(a, b);
    case kCombineMultiply: return a * b;
    case kCombineMax: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}
}  // namespace

// Shapes of one object: the children of a body's compound, a static actor's
// one shape, or a trigger object's shape.
static Shape* ObjectShape(const btCollisionObject* o, int child) {
    const btCollisionShape* cs = o->getCollisionShape();
    if (cs && cs->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(cs);
        // A contact's child index can lie outside the compound. It then stands for the first child
        // instead of reading past the child array, and an empty compound gives null.
        if (child < 0 || child >= compound->getNumChildShapes())
            return compound->getNumChildShapes() > 0 ? ShapeOfGeometry(compound->getChildShape(0)) : nullptr;
        return ShapeOfGeometry(compound->getChildShape(child));
    }
    return ShapeOfGeometry(cs);
}

// The user index decides which cast is right: a trigger object's user pointer holds a Shape, that
// of other objects an Actor. Code that makes collision objects must keep to this, or the pointer
// is read as the wrong type.
static Actor* ObjectActor(const btCollisionObject* o) {
    if (o->getUserIndex() == kTriggerObject)
        return &static_cast<Shape*>(o->getUserPointer())->getActor();
    return static_cast<Actor*>(o->getUserPointer());
}

static void BeforeSolve(Scene& scene);

Scene::Scene(Sdk& sdk, const SceneDesc& desc, bool holding)
    : m_Sdk(&sdk), m_Holding(holding), m_Gravity(desc.gravity), m_World(new World) {
    m_World->world = std::make_unique<KitWorld>(*this, &m_World->dispatcher, &m_World->broadphase, &m_World->solver,
                                                &m_World->config);
    // The pair cache keeps just a raw pointer to the filter, so World owns it beside the Bullet
    // world. It must be set before the first object is added, because pairs are filtered when they
    // are made.
    m_World->filter = std::make_unique<OverlapFilter>(*this);
    m_World->world->getPairCache()->setOverlapFilterCallback(m_World->filter.get());
    m_World->world->setGravity(ToBt(m_Gravity));
    m_World->world->m_BeforeSolve = &BeforeSolve;
    // Bullet then refreshes the bounds of active objects only during a step. Code that moves a
    // sleeping or static object has to update its bounds itself, or the broadphase goes on using
    // the old place.
    m_World->world->setForceUpdateAllAabbs(false);
    // Both callbacks are globals of Bullet, shared by the scenes of the process. Setting them
    // again for another scene does no harm, since ChildPairCollides finds the scene through the
    // shape's actor and not through any state of its own.
    gCompoundChildShapePairCallback = &ChildPairCollides;
    gCompoundCompoundChildShapePairCallback = &ChildPairCollides;
    // With all 32 bits set in each row, every group collides with every other until
    // setGroupCollisionFlag clears a bit.
    for (auto& row : m_GroupCollide)
        row = 0xFFFFFFFFu;
    // Material 0 is the default and stays in use for the scene's whole life: createMaterial looks
    // for free slots from 1 on, and releaseMaterial ignores index 0. combineMaterials falls back
    // to it without a check, so it must exist before the first step.
    auto def = std::make_unique<Material>();
    def->inUse = true;
    m_Materials.push_back(std::move(def));
}

Scene::~Scene() {
    // Pending breaks point at joints, and joints tie actors together, so they go in this order
    // before any actor. The loop ends because releaseActor takes the actor out of m_Actors; it
    // runs from the newest actor back to the oldest.
    m_PendingBreaks.clear();
    m_Joints.clear();
    while (!m_Actors.empty())
        releaseActor(*m_Actors.back());
}

void Scene::setGravity(const Vec3& g) {
    if (!Finite(g)) {
        m_Sdk->refuse("Gravity is not finite");
        return;
    }
    m_Gravity = g;
    m_World->world->setGravity(ToBt(g));
    // Bullet stores gravity per body, and its world passes a new value to active bodies only. Each
    // body therefore gets it here and is woken, or a sleeping one would keep the old gravity.
    // Bodies with kBodyDisableGravity are left out of the loop.
    for (Actor* a : m_Actors)
        if (a->m_Body && !(a->m_BodyFlags & kBodyDisableGravity)) {
            a->m_Body->setGravity(ToBt(g));
            a->m_Body->activate();
        }
}

void Scene::setTiming(float, uint32_t, int) {}

// Checks the whole description before anything is allocated or registered, so a refusal returns
// null and leaves the scene as it was. A body may have no shapes or many, a static actor exactly
// one.
Actor* Scene::createActor(const ActorDesc& desc) {
    if (!ValidPose(desc.globalPose)) {
        m_Sdk->refuse("Actor pose is not finite");
        return nullptr;
    }
    if (desc.body && !IsValidBodyDesc(*desc.body)) {
        m_Sdk->refuse("Body descriptor is invalid (mass or inertia <= 0 or not finite, or no solver iterations)");
        return nullptr;
    }
    if (!desc.body && desc.shapes.size() != 1) {
        m_Sdk->refuse("A static actor needs exactly one shape");
        return nullptr;
    }
    if (!Finite(desc.density) || desc.density < 0) {
        m_Sdk->refuse("Actor density is not finite");
        return nullptr;
    }
    for (const ShapeDesc& s : desc.shapes)
        if (!IsValidShapeDesc(s)) {
            m_Sdk->refuse("Shape descriptor is invalid (non-finite pose or size, negative size or radius <= 0)");
            return nullptr;
        } else if (s.type == kShapeWheel && !desc.body) {
            m_Sdk->refuse("A wheel shape goes on a body only", kErrInvalidOperation);
            return nullptr;
        } else if (s.type == kShapeMesh && desc.body && !(desc.body->flags & kBodyKinematic)) {
            m_Sdk->refuse("A triangle mesh shape goes on a static actor or a kinematic body only", kErrInvalidOperation);
            return nullptr;
        }
    // Serials rise with each actor made and are never handed out twice by this counter. Pair keys
    // are built from them, so an entry left for a released actor cannot match a new actor that
    // happens to get the same address.
    Actor* actor = new Actor(*this, desc, m_NextSerial++);
    m_Actors.push_back(actor);
    m_ActorsBySerial[actor->m_Serial] = actor;
    for (Shape* s : actor->m_Shapes)
        m_ShapesBySerial[s->m_Serial] = s;
    // In a holding scene the actor is registered but its body stays out of the Bullet world, and
    // m_InWorld is left for releaseActor and refreshPairsIfDirty to go by. Bullet's own group and
    // mask are left wide open, because OverlapFilter decides which pairs are made.
    if (!m_Holding) {
        actor->m_InWorld = true;
        if (actor->m_Body)
            m_World->world->addRigidBody(actor->m_Body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
    actor->rebuildCompound();
    if (actor->m_Body)
        actor->applyBodyFlags();
    return actor;
}

// Ignores an actor that is not in this scene. Reports and joints must let go of the actor first,
// then Bullet, and the delete comes last; the caller's reference is dead afterwards. The iterator
// found here is used again near the end, so no step in between may change m_Actors.
void Scene::releaseActor(Actor& actor) {
    auto it = std::find(m_Actors.begin(), m_Actors.end(), &actor);
    if (it == m_Actors.end())
        return;
    forgetActor(actor);
    detachJoints(actor);
    for (Shape* s : actor.m_Shapes) {
        forgetShape(*s);
        m_ShapesBySerial.erase(s->m_Serial);
    }
    // Bullet's world holds raw pointers to these objects, so they have to leave it before the
    // delete destroys them. An actor that never entered the world has nothing to remove.
    if (actor.m_InWorld) {
        auto* w = m_World->world.get();
        for (Shape* s : actor.m_Shapes)
            if (s->m_TriggerObject)
                w->removeCollisionObject(s->m_TriggerObject.get());
        if (actor.m_Body)
            w->removeRigidBody(actor.m_Body.get());
        if (actor.m_Static)
            w->removeCollisionObject(actor.m_Static.get());
    }
    m_Actors.erase(it);
    m_ActorsBySerial.erase(actor.m_Serial);
    delete &actor;
}

// Counts the shapes of actors without a body. A kinematic actor has a body, so its shapes are not
// counted even if it never moves.
uint32_t Scene::getNbStaticShapes() const {
    uint32_t n = 0;
    for (Actor* a : m_Actors)
        if (!a->m_Body)
            n += uint32_t(a->m_Shapes.size());
    return n;
}

Material* Scene::createMaterial(const MaterialDesc& desc) {
    if (!Finite(desc.dynamicFriction) || !Finite(desc.staticFriction) || !Finite(desc.restitution) ||
        !Finite(desc.dynamicFrictionV) || !Finite(desc.staticFrictionV) || !Finite(desc.dirOfAnisotropy)) {
        m_Sdk->refuse("Material description is not finite");
        return nullptr;
    }
    // A released slot is filled again before the list grows. The slot keeps its index, so shapes
    // that still carry that index take on the new material.
    for (size_t i = 1; i < m_Materials.size(); ++i)
        if (!m_Materials[i]->inUse) {
            m_Materials[i]->desc = desc;
            m_Materials[i]->inUse = true;
            return m_Materials[i].get();
        }
    // Indices are 16 bits wide. The list stops at 65535 entries, which makes 65534 the highest
    // index and keeps the cast below from wrapping.
    if (m_Materials.size() >= 0xFFFF) {
        m_Sdk->refuse("Too many materials", kErrInvalidOperation);
        return nullptr;
    }
    auto m = std::make_unique<Material>();
    m->desc = desc;
    m->index = uint16_t(m_Materials.size());
    m->inUse = true;
    // The list holds pointers, so a Material given out to a caller keeps its address when the
    // vector grows.
    m_Materials.push_back(std::move(m));
    return m_Materials.back().get();
}

// Marks the slot free but keeps the object. Shapes that still name the index get null from
// getMaterialFromIndex, and their contacts use material 0 until the slot is filled again.
void Scene::releaseMaterial(uint16_t index) {
    if (index > 0 && index < m_Materials.size())
        m_Materials[index]->inUse = false;
}

Material* Scene::getMaterialFromIndex(uint16_t index) {
    if (index < m_Materials.size() && m_Materials[index]->inUse)
        return m_Materials[index].get();
    return nullptr;
}

// The default material counts too, so the result is at least 1.
uint32_t Scene::getNbMaterials() const {
    uint32_t n = 0;
    for (auto& m : m_Materials)
        n += m->inUse ? 1 : 0;
    return n;
}

void Scene::setGroupCollisionFlag(uint16_t g1, uint16_t g2, bool collide) {
    // Beyond 31 the row index would leave the table and the shift of a 32-bit value would be
    // undefined.
    if (g1 >= 32 || g2 >= 32) {
        m_Sdk->refuse("Collision groups are 0 to 31");
        return;
    }
    // One 32-bit row per group, one bit per partner. For groups 1 and 3, bit 3 of row 1 and bit 1
    // of row 3 change together. pairCollides reads a single row, so the two halves must never
    // differ.
    auto set = [&](uint16_t a, uint16_t b) {
        m_GroupCollide[a] = collide ? (m_GroupCollide[a] | (1u << b)) : (m_GroupCollide[a] & ~(1u << b));
    };
    set(g1, g2);
    set(g2, g1);
    dropCachedPairs();
}

bool Scene::getGroupCollisionFlag(uint16_t g1, uint16_t g2) const {
    return g1 < 32 && g2 < 32 && (m_GroupCollide[g1] & (1u << g2)) != 0;
}

// Flags of 0 erase the entry, so the table holds nonzero values only and a missing pair reads as
// 0. The cached pairs are dropped because kIgnorePair may have been set or cleared.
void Scene::setShapePairFlags(Shape& a, Shape& b, uint32_t flags) {
    uint64_t key = UnorderedKey(a.m_Serial, b.m_Serial);
    if (flags)
        m_ShapePairFlags[key] = flags;
    else
        m_ShapePairFlags.erase(key);
    dropCachedPairs();
}

uint32_t Scene::getShapePairFlags(Shape& a, Shape& b) const {
    auto it = m_ShapePairFlags.find(UnorderedKey(a.m_Serial, b.m_Serial));
    return it == m_ShapePairFlags.end() ? 0 : it->second;
}

void Scene::setActorPairFlags(Actor& a, Actor& b, uint32_t flags) {
    uint64_t key = UnorderedKey(a.m_Serial, b.m_Serial);
    if (flags)
        m_ActorPairFlags[key] = flags;
    else
        m_ActorPairFlags.erase(key);
    dropCachedPairs();
}

// Does not drop the cached pairs, unlike the other setters: these flags choose which contact
// reports are made in collectReports and have no part in pairCollides. The table is written both
// ways, so it can be read in either order.
void Scene::setActorGroupPairFlags(uint16_t g1, uint16_t g2, uint32_t flags) {
    if (g1 >= 32 || g2 >= 32) {
        m_Sdk->refuse("Actor groups are 0 to 31 here");
        return;
    }
    m_ActorGroupPairFlags[g1][g2] = flags;
    m_ActorGroupPairFlags[g2][g1] = flags;
}

uint32_t Scene::getActorGroupPairFlags(uint16_t g1, uint16_t g2) const {
    return g1 < 32 && g2 < 32 ? m_ActorGroupPairFlags[g1][g2] : 0;
}

// The one rule for whether two shapes may meet. The broadphase filter, the compound child callback
// and the trigger reports all ask it, so a new condition belongs here. Any change to the data it
// reads has to call dropCachedPairs, or pairs already made keep the old answer.
bool Scene::pairCollides(const Shape& a, const Shape& b) const {
    const Actor& aa = a.getActor();
    const Actor& ab = b.getActor();
    if (&aa == &ab)
        return false;
    bool ta = (a.m_Desc.shapeFlags & kShapeTriggerMask) != 0, tb = (b.m_Desc.shapeFlags & kShapeTriggerMask) != 0;
    if (ta && tb)
        return false;
    if ((aa.m_ActorFlags | ab.m_ActorFlags) & kActorDisableCollision)
        return false;
    if (ta || tb) {
        // A trigger pair needs a rigid body (dynamic or kinematic) on one side.
        if (!aa.m_Body && !ab.m_Body)
            return false;
    } else if (!aa.movable() && !ab.movable()) {
        // Two solid shapes need a movable actor on at least one side. The trigger case above asks
        // for less, since any body will do there.
        return false;
    }
    // Needs both groups to be 0 to 31, for the row index as well as for the shift. Reading one row
    // is enough because the table is kept symmetric.
    if (!(m_GroupCollide[a.m_Desc.group] & (1u << b.m_Desc.group)))
        return false;
    // Only the kIgnorePair bit counts here. An entry with other bits leaves the pair colliding.
    auto sp = m_ShapePairFlags.find(UnorderedKey(a.m_Serial, b.m_Serial));
    if (sp != m_ShapePairFlags.end() && (sp->second & kIgnorePair))
        return false;
    auto ap = m_ActorPairFlags.find(UnorderedKey(aa.m_Serial, ab.m_Serial));
    if (ap != m_ActorPairFlags.end() && (ap->second & kIgnorePair))
        return false;
    return true;
}

namespace {
// Bullet asks this for two children once their compounds have met, so that one ignored child does
// not silence the rest of the body. Geometry without a Shape, such as a query's probe, is let
// through; otherwise queries would find nothing inside compounds.
bool ChildPairCollides(const btCollisionShape* a, const btCollisionShape* b) {
    Shape* sa = ShapeOfGeometry(a);
    Shape* sb = ShapeOfGeometry(b);
    if (!sa || !sb)
        return true;
    return sa->getActor().getScene().pairCollidesPublic(*sa, *sb);
}
}  // namespace

// Bullet makes pairs of whole objects, so the pair is wanted as soon as one child of the first may
// meet one child of the second. If a body has shapes A and B and only A ignores a wall, the pair
// is made for B's sake, and ChildPairCollides then turns A away.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto forEach = [](const btCollisionObject* o, auto&& f) {
        const btCollisionShape* cs = o->getCollisionShape();
        if (cs->isCompound()) {
            auto* c = static_cast<const btCompoundShape*>(cs);
            for (int i = 0; i < c->getNumChildShapes(); ++i)
                if (f(ShapeOfGeometry(c->getChildShape(i))))
                    return true;
            return false;
        }
        return f(ShapeOfGeometry(cs));
    };
    return forEach(o0, [&](Shape* a) {
        return a && forEach(o1, [&](Shape* b) { return b && scene.pairCollidesPublic(*a, *b); });
    });
}

// Only marks the change, so any number of filter calls cost a single rebuild. The next simulate or
// scene query carries it out through refreshPairsIfDirty; until then Bullet works with the old
// pairs.
void Scene::dropCachedPairs() { m_PairsDirty = true; }

// Filters are read when pairs are made: after a change every object leaves
// the broadphase and comes back, in actor order.
void Scene::refreshPairsIfDirty() {
    // A holding scene leaves the flag set, so the rebuild is still due if the scene stops holding.
    if (!m_PairsDirty || m_Holding)
        return;
    m_PairsDirty = false;
    auto* w = m_World->world.get();
    for (Actor* a : m_Actors) {
        if (!a->m_InWorld)
            continue;
        if (a->m_Body) {
            // Removing the body throws away its cached pairs, and adding it makes Bullet ask the
            // filter afresh. Contacts kept from earlier steps go with the pairs.
            w->removeRigidBody(a->m_Body.get());
            w->addRigidBody(a->m_Body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        }
        if (a->m_Static) {
            w->removeCollisionObject(a->m_Static.get());
            w->addCollisionObject(a->m_Static.get());
        }
        for (Shape* s : a->m_Shapes)
            if (s->m_TriggerObject) {
                w->removeCollisionObject(s->m_TriggerObject.get());
                w->addCollisionObject(s->m_TriggerObject.get());
            }
    }
    for (Actor* a : m_Actors)
        if (a->m_Body)
            a->updateBodyMassProps();
}

// Bullet has one iteration count for the whole world, so the most demanding body sets it: bodies
// asking for 4 and 10 are both solved with 10. Without any body the count is 1.
void Scene::updateSolverIterations() {
    uint32_t n = 1;
    for (Actor* a : m_Actors)
        if (a->m_Body)
            n = std::max(n, a->m_SolverIterations);
    m_World->world->getSolverInfo().m_numIterations = int(n);
}

// Objects that are not rigid bodies count as standing still. Bullet expects the point relative to
// the centre of mass, hence the subtraction; the result includes the speed that comes from spin.
static btVector3 VelocityAt(const btCollisionObject* o, const btVector3& p) {
    const btRigidBody* b = btRigidBody::upcast(o);
    return b ? b->getVelocityInLocalPoint(p - b->getCenterOfMassPosition()) : btVector3(0, 0, 0);
}

// Replaces the friction and restitution of every contact point with values from the two materials.
// It runs through the BeforeSolve hook, as the solver has to see these values, and starts afresh
// each step because a point may go from resting to sliding while it stays in the manifold.
void Scene::combineMaterials() {
    btDispatcher* d = &m_World->dispatcher;
    for (int i = 0; i < d->getNumManifolds(); ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        for (int k = 0; k < m->getNumContacts(); ++k) {
            btManifoldPoint& pt = m->getContactPoint(k);
            Shape* s0 = ObjectShape(m->getBody0(), pt.m_index0);
            Shape* s1 = ObjectShape(m->getBody1(), pt.m_index1);
            // An index whose material was released gives null, as does a missing shape. Both cases
            // end up with the default material.
            Material* m0 = s0 ? getMaterialFromIndex(s0->m_Desc.materialIndex) : nullptr;
            Material* m1 = s1 ? getMaterialFromIndex(s1->m_Desc.materialIndex) : nullptr;
            if (!m0)
                m0 = m_Materials[0].get();
            if (!m1)
                m1 = m_Materials[0].get();
            btVector3 rel = VelocityAt(m->getBody0(), pt.getPositionWorldOnA()) -
                            VelocityAt(m->getBody1(), pt.getPositionWorldOnB());
            const btVector3& n = pt.m_normalWorldOnB;
            // Takes the part along the normal out of the relative velocity. With rel (3, -1, 0)
            // and normal (0, 1, 0) the dot product is -1, which leaves (3, 0, 0): a slide at speed
            // 3.
            btVector3 tangential = rel - n * n.dot(rel);
            bool sliding = tangential.length() >= kStaticFrictionSpeed;
            const MaterialDesc& a = m0->desc;
            const MaterialDesc& b = m1->desc;
            // When the two materials disagree, the mode with the larger value wins, so the result
            // does not depend on which body comes first.
            int frictionMode = std::max(a.frictionCombineMode, b.frictionCombineMode);
            int bounceMode = std::max(a.restitutionCombineMode, b.restitutionCombineMode);
            // A Bullet contact has a single friction coefficient, so the static or the dynamic one
            // is picked by how fast the surfaces slide at this point.
            float friction = sliding ? Combine(frictionMode, a.dynamicFriction, b.dynamicFriction)
                                     : Combine(frictionMode, a.staticFriction, b.staticFriction);
            if ((a.flags | b.flags) & kMaterialDisableFriction)
                friction = 0;
            // createMaterial checks that the numbers are finite but not their sign, so a negative
            // result is raised to 0 before the solver gets it.
            pt.m_combinedFriction = std::max(0.0f, friction);
            pt.m_combinedRestitution = std::max(0.0f, Combine(bounceMode, a.restitution, b.restitution));
            pt.m_combinedRollingFriction = 0;
            pt.m_combinedSpinningFriction = 0;
        }
    }
}

static void BeforeSolve(Scene& scene) { scene.combineMaterialsPublic(); }

// Runs one step from start to end and leaves its reports for fetchResults. Reports of the previous
// step that were not fetched are dropped first, even when dt is 0 or the scene is holding and no
// step follows. Pending joint breaks are not cleared here.
void Scene::simulate(float dt) {
    if (!Finite(dt) || dt < 0) {
        m_Sdk->refuse("Time step is not finite or negative");
        return;
    }
    m_PendingTriggers.clear();
    m_PendingContacts.clear();
    if (m_Holding || dt == 0)
        return;
    // Filter changes have to reach the broadphase before the step makes its pairs.
    refreshPairsIfDirty();
    updateSolverIterations();
    btContactSolverInfo& info = m_World->world->getSolverInfo();
    info.m_linearSlop = std::max(0.0f, m_Sdk->getParameter(kParamSkinWidth));
    // The parameter is a negative approach speed while Bullet wants a positive one: -2 becomes a
    // threshold of 2. A positive setting ends up as 0.
    info.m_restitutionVelocityThreshold = std::max(0.0f, -m_Sdk->getParameter(kParamBounceThreshold));
    m_LastDt = dt;
    for (Actor* a : m_Actors)
        a->beforeStep(dt);
    for (Actor* a : m_Actors)
        a->stepWheels(dt);
    jointsBeforeStep(dt);
    // With 0 substeps Bullet advances by exactly dt in one go, without splitting the time or
    // carrying a rest over to the next call. Choosing a steady dt is therefore up to the caller.
    m_World->world->stepSimulation(dt, 0, dt);
    for (Actor* a : m_Actors)
        a->afterStep(dt);
    jointsAfterStep(dt);
    // Has to follow the step, as it reads the impulses the solver has just applied.
    collectReports();
}

// Gathers the pairs touching now, compares them with those of the last step, queues enter, stay,
// leave and touch events for fetchResults, and then makes this step's pairs the remembered ones.
// The order vectors exist because hash maps have no stable order, and reports should come in the
// same order on every run.
void Scene::collectReports() {
    btDispatcher* d = &m_World->dispatcher;
    // This step's touching trigger pairs and actor pairs, in manifold order.
    std::vector<uint64_t> triggerOrder;
    std::unordered_map<uint64_t, TriggerPairState> triggers;
    std::vector<uint64_t> contactOrder;
    std::unordered_map<uint64_t, ContactPair> contacts;
    // Impulses are divided by this to give forces, so it must not be 0.
    float dt = m_LastDt > 0 ? m_LastDt : 1;
    for (int i = 0; i < d->getNumManifolds(); ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0)
            continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        bool t0 = o0->getUserIndex() == kTriggerObject, t1 = o1->getUserIndex() == kTriggerObject;
        // Bullet also keeps points that are close but not yet touching. A new pair needs a point
        // at distance 0 or less, while a known pair lasts as long as its manifold has any point.
        // At a gap of 0.01 a new pair is ignored but a known one goes on, which prevents start and
        // end events in quick turns.
        bool reached = false;
        for (int k = 0; k < n; ++k)
            if (m->getContactPoint(k).getDistance() <= 0)
                reached = true;
        if (t0 || t1) {
            if (t0 && t1)
                continue;
            Shape* trigger = static_cast<Shape*>((t0 ? o0 : o1)->getUserPointer());
            // The first contact alone names the shape that met the trigger, so one manifold yields
            // one trigger pair at most.
            const btManifoldPoint& pt = m->getContactPoint(0);
            Shape* other = t0 ? ObjectShape(o1, pt.m_index1) : ObjectShape(o0, pt.m_index0);
            if (!other || !pairCollides(*trigger, *other))
                continue;
            uint64_t key = PairKey(trigger->m_Serial, other->m_Serial);
            // Several manifolds can lead to the same pair, and it is noted once. The second test
            // lets an unknown pair in only if it really touches.
            if (triggers.count(key) || (!reached && !m_TriggerPairs.count(key)))
                continue;
            triggers[key] = {trigger, other};
            triggerOrder.push_back(key);
            continue;
        }
        Actor* a0 = ObjectActor(o0);
        Actor* a1 = ObjectActor(o1);
        if (!a0 || !a1)
            continue;
        // The actor with the lower serial becomes actors[0], however Bullet ordered the bodies.
        // This keeps the key the same from step to step, but shapes and directions have to be
        // turned around along with it.
        bool swap = a1->m_Serial < a0->m_Serial;
        uint64_t key = swap ? PairKey(a1->m_Serial, a0->m_Serial) : PairKey(a0->m_Serial, a1->m_Serial);
        if (!reached && !m_ContactPairActors.count(key) && !contacts.count(key))
            continue;
        auto found = contacts.find(key);
        // An actor pair can have more than one manifold. The first one creates the entry and
        // supplies the pair's two shapes, and later ones add their points and forces to it.
        if (found == contacts.end()) {
            ContactPair pair;
            pair.actors[0] = swap ? a1 : a0;
            pair.actors[1] = swap ? a0 : a1;
            const btManifoldPoint& pt = m->getContactPoint(0);
            Shape* s0 = ObjectShape(o0, pt.m_index0);
            Shape* s1 = ObjectShape(o1, pt.m_index1);
            pair.shapes[0] = swap ? s1 : s0;
            pair.shapes[1] = swap ? s0 : s1;
            found = contacts.emplace(key, std::move(pair)).first;
            contactOrder.push_back(key);
        }
        ContactPair& pair = found->second;
        // Bullet's normal points from its second body to its first. The sign makes it point from
        // actors[1] to actors[0] in either case, so the summed forces are those acting on
        // actors[0].
        btScalar sign = swap ? -1 : 1;
        btVector3 normalSum(0, 0, 0), frictionSum(0, 0, 0);
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            btVector3 normal = pt.m_normalWorldOnB * sign;
            normalSum += normal * pt.getAppliedImpulse();
            frictionSum += (pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                            pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2) * sign;
            ContactPoint cp;
            Shape* s0 = ObjectShape(o0, pt.m_index0);
            Shape* s1 = ObjectShape(o1, pt.m_index1);
            cp.shape0 = swap ? s1 : s0;
            cp.shape1 = swap ? s0 : s1;
            // Half the distance along the normal from the point on the second body lies midway
            // between the two surfaces. With a separation of -0.02 that is 0.01 into the overlap.
            cp.point = FromBt(pt.getPositionWorldOnB() + pt.m_normalWorldOnB * (pt.getDistance() * btScalar(0.5)));
            cp.normal = FromBt(normal);
            cp.separation = pt.getDistance();
            pair.points.push_back(cp);
        }
        // Force is impulse divided by time: an impulse of 0.5 over a step of 0.02 is a force of
        // 25. The sums are kept across the manifolds of the pair.
        Vec3 nf = FromBt(normalSum / dt), ff = FromBt(frictionSum / dt);
        pair.sumNormalForce = {pair.sumNormalForce.x + nf.x, pair.sumNormalForce.y + nf.y, pair.sumNormalForce.z + nf.z};
        pair.sumFrictionForce = {pair.sumFrictionForce.x + ff.x, pair.sumFrictionForce.y + ff.y,
                                 pair.sumFrictionForce.z + ff.z};
    }

    // Triggers: last step's pairs first (stay or leave), then new ones (enter).
    std::vector<uint64_t> nextTriggerOrder;
    // The order list and the map must hold the same keys, which is why forgetShape removes from
    // both. With a stray key the lookup would insert an entry with null shapes, and the flag tests
    // would read through them.
    for (uint64_t key : m_TriggerPairOrder) {
        const TriggerPairState& old = m_TriggerPairs[key];
        if (triggers.count(key)) {
            nextTriggerOrder.push_back(key);
            if (old.trigger->m_Desc.shapeFlags & kShapeTriggerStay)
                m_PendingTriggers.push_back({old.trigger, old.other, kTriggerStay});
        } else if (old.trigger->m_Desc.shapeFlags & kShapeTriggerLeave) {
            m_PendingTriggers.push_back({old.trigger, old.other, kTriggerLeave});
        }
    }
    for (uint64_t key : triggerOrder)
        if (!m_TriggerPairs.count(key)) {
            // The pair is remembered even if its trigger does not want enter events. Otherwise it
            // would look new in each step, and stay and leave would never be reported.
            nextTriggerOrder.push_back(key);
            const TriggerPairState& now = triggers[key];
            if (now.trigger->m_Desc.shapeFlags & kShapeTriggerEnter)
                m_PendingTriggers.push_back({now.trigger, now.other, kTriggerEnter});
        }
    // The old pairs may be replaced only now, after both loops have read them.
    m_TriggerPairOrder = std::move(nextTriggerOrder);
    m_TriggerPairs = std::move(triggers);

    // Contacts, per actor pair, by the pair's group flags.
    auto flagsOf = [&](Actor* a, Actor* b) {
        // The mask keeps the index inside the 32 by 32 table. Flags set for the two actors are
        // added to those of their groups and cannot take any away.
        uint32_t f = m_ActorGroupPairFlags[a->m_Group & 31][b->m_Group & 31];
        auto ap = m_ActorPairFlags.find(UnorderedKey(a->m_Serial, b->m_Serial));
        if (ap != m_ActorPairFlags.end())
            f |= ap->second;
        return f;
    };
    std::vector<uint64_t> nextContactOrder;
    for (uint64_t key : m_ContactPairOrder) {
        std::array<Actor*, 2> old = m_ContactPairActors[key];
        uint32_t flags = flagsOf(old[0], old[1]);
        auto now = contacts.find(key);
        if (now != contacts.end()) {
            nextContactOrder.push_back(key);
            if (flags & kNotifyTouch)
                m_PendingContacts.push_back({now->second, kNotifyTouch});
        } else if (flags & kNotifyEndTouch) {
            // There is no contact left to describe, so the report gets the actors and the two
            // shapes remembered from the last step in which they touched.
            ContactPair ended;
            ended.actors[0] = old[0];
            ended.actors[1] = old[1];
            ended.shapes[0] = m_EndedShapes[key].first;
            ended.shapes[1] = m_EndedShapes[key].second;
            m_PendingContacts.push_back({std::move(ended), kNotifyEndTouch});
        }
    }
    for (uint64_t key : contactOrder)
        if (!m_ContactPairActors.count(key)) {
            nextContactOrder.push_back(key);
            ContactPair& pair = contacts[key];
            uint32_t flags = flagsOf(pair.actors[0], pair.actors[1]);
            // One notification can carry both bits: with start and touch both wanted, the first
            // step queues a single entry. The pair is copied into it, not moved, because the loop
            // at the end reads it again.
            uint32_t events = flags & (kNotifyStartTouch | kNotifyTouch);
            if (events)
                m_PendingContacts.push_back({pair, events});
        }
    // The actors and shapes of each live pair are written anew every step, so an end event names
    // the shapes of the latest contact. The order list and both maps must hold the same keys when
    // this is done.
    m_ContactPairOrder = std::move(nextContactOrder);
    m_ContactPairActors.clear();
    m_EndedShapes.clear();
    for (uint64_t key : m_ContactPairOrder) {
        ContactPair& pair = contacts[key];
        m_ContactPairActors[key][0] = pair.actors[0];
        m_ContactPairActors[key][1] = pair.actors[1];
        m_EndedShapes[key] = {pair.shapes[0], pair.shapes[1]};
    }
}

// simulate has finished its work by the time it returns, so there is nothing to wait for; the
// argument is ignored and the answer is always true. Triggers are delivered first, then contacts,
// then joint breaks.
bool Scene::fetchResults(bool) {
    // Reports may release objects: deliver from local copies.
    auto triggers = std::move(m_PendingTriggers);
    auto contacts = std::move(m_PendingContacts);
    // A vector that was moved from is in an unspecified state. Clearing it makes sure that events
    // queued from now on start from an empty list.
    m_PendingTriggers.clear();
    m_PendingContacts.clear();
    if (m_TriggerReport)
        for (auto& t : triggers)
            m_TriggerReport->onTrigger(*t.trigger, *t.other, t.status);
    if (m_ContactReport)
        for (auto& c : contacts)
            m_ContactReport->onContactNotify(c.pair, c.events);
    // A broken joint the notify takes (answers true) is released by the kit.
    auto breaks = std::move(m_PendingBreaks);
    // Emptied before the calls, so a break queued while the notify runs is kept for the next
    // fetch.
    m_PendingBreaks.clear();
    for (const PendingBreak& b : breaks)
        if (m_Notify && m_Notify->onJointBreak(b.impulse, b.joint))
            releaseJoint(*b.joint);
    return true;
}

void Scene::forgetShape(Shape& shape) {
    // Its pairs end silently: nothing is ever reported with a released shape.
    for (auto it = m_TriggerPairs.begin(); it != m_TriggerPairs.end();)
        if (it->second.trigger == &shape || it->second.other == &shape) {
            // The result of find is used without a check and relies on map and order list holding
            // the same keys. Erasing at end() would be undefined, so the two must always be
            // changed together.
            m_TriggerPairOrder.erase(std::find(m_TriggerPairOrder.begin(), m_TriggerPairOrder.end(), it->first));
            it = m_TriggerPairs.erase(it);
        } else {
            ++it;
        }
    m_PendingTriggers.erase(std::remove_if(m_PendingTriggers.begin(), m_PendingTriggers.end(),
                                           [&](const PendingTrigger& t) { return t.trigger == &shape || t.other == &shape; }),
                            m_PendingTriggers.end());
    // The shape tested is the one remembered for the pair. Dropping the pair forgets that the
    // actors were touching, so if other shapes of theirs still touch, the next step reports a new
    // start.
    for (auto it = m_EndedShapes.begin(); it != m_EndedShapes.end();)
        if (it->second.first == &shape || it->second.second == &shape) {
            m_ContactPairOrder.erase(std::find(m_ContactPairOrder.begin(), m_ContactPairOrder.end(), it->first));
            m_ContactPairActors.erase(it->first);
            it = m_EndedShapes.erase(it);
        } else {
            ++it;
        }
    m_PendingContacts.erase(std::remove_if(m_PendingContacts.begin(), m_PendingContacts.end(),
                                           [&](const PendingContact& c) {
                                               return c.pair.shapes[0] == &shape || c.pair.shapes[1] == &shape;
                                           }),
                            m_PendingContacts.end());
    // A queued contact that is named by other shapes survives, but it loses the points that
    // mention this one.
    for (auto& c : m_PendingContacts)
        c.pair.points.erase(std::remove_if(c.pair.points.begin(), c.pair.points.end(),
                                           [&](const ContactPoint& p) { return p.shape0 == &shape || p.shape1 == &shape; }),
                            c.pair.points.end());
}

// Contact pairs are kept per actor, so they are removed here, including those whose remembered
// shapes are null and which forgetShape cannot match. Trigger pairs hold shapes and go when
// releaseActor calls forgetShape for each of them.
void Scene::forgetActor(Actor& actor) {
    for (auto it = m_ContactPairActors.begin(); it != m_ContactPairActors.end();)
        if (it->second[0] == &actor || it->second[1] == &actor) {
            m_ContactPairOrder.erase(std::find(m_ContactPairOrder.begin(), m_ContactPairOrder.end(), it->first));
            m_EndedShapes.erase(it->first);
            it = m_ContactPairActors.erase(it);
        } else {
            ++it;
        }
    m_PendingContacts.erase(std::remove_if(m_PendingContacts.begin(), m_PendingContacts.end(),
                                           [&](const PendingContact& c) {
                                               return c.pair.actors[0] == &actor || c.pair.actors[1] == &actor;
                                           }),
                            m_PendingContacts.end());
}

// ---- Queries ----

namespace {
// Gathers the candidates and tests nothing, so the exact tests run after the broadphase has
// finished its walk. Returning true asks for the next one.
struct AabbCollector : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// The shapes of an object with their world transforms.
template <typename F>
void ForEachShape(const btCollisionObject* o, F&& f) {
    const btCollisionShape* cs = o->getCollisionShape();
    if (cs->isCompound()) {
        auto* c = static_cast<const btCompoundShape*>(cs);
        for (int i = 0; i < c->getNumChildShapes(); ++i)
            f(ShapeOfGeometry(c->getChildShape(i)), c->getChildShape(i), o->getWorldTransform() * c->getChildTransform(i));
    } else {
        f(ShapeOfGeometry(cs), cs, o->getWorldTransform());
    }
}

// Parameter interval of a ray inside a box, or false.
bool RaySlab(const btVector3& o, const btVector3& d, const btVector3& mn, const btVector3& mx, float maxT, float& t0,
             float& t1) {
    // Each axis narrows the interval to the part of the ray between two planes. From the origin
    // along +x with a box from x = 2 to 5 and maxT 4, the result is t0 = 2 and t1 = 4. A ray that
    // starts inside the box has t0 = 0.
    t0 = 0;
    t1 = maxT;
    for (int a = 0; a < 3; ++a) {
        // Along this axis the ray hardly moves, and dividing would blow up. It either lies between
        // the two planes all the way or misses the box.
        if (std::fabs(d[a]) < 1e-12f) {
            if (o[a] < mn[a] || o[a] > mx[a])
                return false;
            continue;
        }
        float inv = 1.0f / d[a];
        float ta = (mn[a] - o[a]) * inv, tb = (mx[a] - o[a]) * inv;
        // A negative direction meets the far plane first, so the two values are put in order.
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    return true;
}

// The filter shared by rays, sweeps and overlaps. Objects that are not kit shapes come in as null
// and are turned down. The raycast flag is honoured for rays only, so such a shape can still be
// found by a sweep or an overlap.
bool QueryShapeWanted(const Shape* s, uint32_t shapes, uint32_t groups, bool isRay) {
    if (!s)
        return false;
    if (!(groups & (1u << s->getGroup())))
        return false;
    if (isRay && (s->getFlags() & kShapeDisableRaycasting))
        return false;
    bool dynamic = s->getActor().isDynamic();
    return (shapes & (dynamic ? kDynamicShapes : kStaticShapes)) != 0;
}

// A ray ready for the shape tests: checked, its direction normalised and its
// length capped; the exact tests read the double-precision copy.
struct PreparedRay {
    btVector3 origin, dir;
    WorldRay exact;
    float length = 0;
};

// Null when the ray can be cast, else the reason it is refused.
const char* PrepareRay(const Vec3& origin, const Vec3& dir, float maxDist, PreparedRay& ray) {
    // An infinite maxDist is accepted, since only NaN and negative values are refused; the cap
    // below makes it finite.
    if (!Finite(origin) || !Finite(dir) || std::isnan(maxDist) || maxDist < 0)
        return "Ray is not finite";
    // In double the squares of any finite float stay in range, so very long directions do not
    // overflow. The direction is normalised, which makes hit distances world units: (0, 0, 4)
    // casts the same ray as (0, 0, 1).
    double length = std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z);
    if (!(length >= 1e-6))
        return "Ray direction has no length";
    ray.exact.origin = {origin.x, origin.y, origin.z};
    ray.exact.direction = {dir.x / length, dir.y / length, dir.z / length};
    ray.origin = ToBt(origin);
    ray.dir = btVector3(btScalar(ray.exact.direction.x), btScalar(ray.exact.direction.y),
                        btScalar(ray.exact.direction.z));
    ray.length = std::min(maxDist, kMaxQueryLength);
    return nullptr;
}

// The broadphase only names candidates, and a box that begins exactly where
// the ray ends is none to it: it is asked a little further.
float BroadphaseReach(const PreparedRay& ray) { return ray.length * (1 + 1e-6f) + 0.01f; }

// False means there is no exact test for this type and the caller has to go through Bullet; the
// primitive then has its type set and no sizes. Rays and sweeps both choose their path by this
// answer.
bool ExactPrimitiveOf(const Shape& shape, Primitive& primitive) {
    primitive.type = shape.getType();
    switch (shape.getType()) {
    case kShapeSphere: primitive.radius = shape.getRadius(); return true;
    case kShapeCapsule:
        // A swept capsule (a ray) is as thick as Bullet's capsule of it.
        primitive.radius = (shape.getCapsuleFlags() & kCapsuleSweptShape)
                               ? std::max(shape.getRadius(), kSweptCapsuleMinRadius)
                               : shape.getRadius();
        primitive.halfHeight = 0.5 * double(shape.getHeight());
        return true;
    case kShapeBox: {
        Vec3 e = shape.getDimensions();
        primitive.halfExtents = {e.x, e.y, e.z};
        return true;
    }
    default: return false;
    }
}

// Bullet's ray test of one shape: meshes, hulls and wheels.
bool RaycastWithBullet(const Shape& shape, const btCollisionShape* geometry, const btTransform& world,
                       const PreparedRay& ray, float length, RaycastHit& hit) {
    btVector3 mn, mx;
    geometry->getAabb(world, mn, mx);
    const btVector3& o = ray.origin;
    const btVector3& dir = ray.dir;
    float t0, t1;
    // The bounds are widened by 0.1 so that rounding does not lose a ray that just grazes them. A
    // miss here spares Bullet's test altogether.
    if (!RaySlab(o, dir, mn - btVector3(0.1f, 0.1f, 0.1f), mx + btVector3(0.1f, 0.1f, 0.1f), length, t0, t1))
        return false;
    // A short segment over the shape's bounds keeps far hits precise.
    float a = std::max(0.0f, t0 - 0.5f), b = std::min(length, t1 + 0.5f);
    btVector3 from = o + dir * a, to = o + dir * b;
    // Keeps the triangle index Bullet reports for concave shapes.
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        int triangle = -1;
        // Bullet passes on a hit only if it is nearer than the best so far, so the index stored
        // last belongs to the final hit. Shapes without triangles leave it at -1.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
    } cb(from, to);
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btCollisionShape*>(geometry));
    probe.setWorldTransform(world);
    btTransform tf(btQuaternion::getIdentity(), from), tt(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(tf, tt, &probe, geometry, world, cb);
    if (!cb.hasHit())
        return false;
    // Turns the fraction of the short segment back into a distance along the whole ray. For bounds
    // entered at 1000 and left at 1002 the segment runs from 999.5 to 1002.5, and a fraction of
    // 0.5 means 1001.
    float distance = a + cb.m_closestHitFraction * (b - a);
    if (distance > length)
        return false;
    hit.shape = const_cast<Shape*>(&shape);
    hit.distance = distance;
    hit.worldImpact = FromBt(o + dir * distance);
    hit.worldNormal = FromBt(cb.m_hitNormalWorld.normalized());
    hit.faceID = 0;
    hit.u = hit.v = 0;
    const TriangleMesh* mesh = shape.getTriangleMesh();
    if (shape.getType() == kShapeMesh && cb.triangle >= 0 && uint32_t(cb.triangle) < mesh->getNbTriangles()) {
        // Bullet's triangle index is the face index; (u, v) weigh vertices 1 and 2.
        hit.faceID = uint32_t(cb.triangle);
        const uint32_t* t = &mesh->triangles[size_t(cb.triangle) * 3];
        btVector3 a = world * ToBt(mesh->points[t[0]]), b = world * ToBt(mesh->points[t[1]]),
                  c = world * ToBt(mesh->points[t[2]]);
        // Solves p = u * e1 + v * e2 for the hit point. With e1 = (2, 0, 0), e2 = (0, 4, 0) and p
        // = (1, 1, 0), d11 is 4, d22 is 16, p1 is 2 and p2 is 4, so den is 64, u is 32 / 64 = 0.5
        // and v is 16 / 64 = 0.25.
        btVector3 e1 = b - a, e2 = c - a, p = ToBt(hit.worldImpact) - a;
        btScalar d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), p1 = p.dot(e1), p2 = p.dot(e2);
        btScalar den = d11 * d22 - d12 * d12;
        // A triangle without area has no solution, and u and v stay 0.
        if (den > 0) {
            hit.u = float((d22 * p1 - d12 * p2) / den);
            hit.v = float((d11 * p2 - d12 * p1) / den);
        }
    }
    return true;
}

// One shape with its Bullet geometry at `world`: spheres, capsules and boxes
// are intersected exactly, everything else through Bullet.
bool RaycastGeometry(const Shape& shape, const btCollisionShape* geometry, const btTransform& world,
                     const PreparedRay& ray, float length, RaycastHit& hit) {
    Primitive primitive;
    if (!ExactPrimitiveOf(shape, primitive))
        return RaycastWithBullet(shape, geometry, world, ray, length, hit);
    // The exact test works in double and is narrowed to float at the end. The hit is written only
    // after a success, so the caller's value survives a miss.
    PrimitiveHit exact;
    if (!IntersectPrimitive(primitive, FromBt(world), ray.exact, length, exact))
        return false;
    hit.shape = const_cast<Shape*>(&shape);
    hit.distance = float(exact.distance);
    hit.worldImpact = {float(exact.point.x), float(exact.point.y), float(exact.point.z)};
    hit.worldNormal = {float(exact.normal.x), float(exact.normal.y), float(exact.normal.z)};
    hit.faceID = 0;
    hit.u = hit.v = 0;
    return true;
}

// Tests the shapes of each broadphase candidate as the broadphase finds it;
// onHit(hit, limit) may shorten the ray for the candidates still to come and
// answers false to stop.
template <typename OnHit>
struct RayVisitor : btBroadphaseRayCallback {
    RayVisitor(const PreparedRay& r, uint32_t g, OnHit& f) : ray(r), groups(g), limit(r.length), onHit(f) {
        for (int a = 0; a < 3; ++a) {
            // Bullet's tree walk reads these fields for its box tests, so they must be filled in
            // before rayTest is called. An axis the ray does not move along gets a huge value
            // instead of a division by zero.
            m_rayDirectionInverse[a] = ray.dir[a] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / ray.dir[a];
            m_signs[a] = m_rayDirectionInverse[a] < 0;
        }
        // The walk keeps this full reach even after onHit has shortened the limit. Farther
        // candidates may still arrive, but their shapes are then tested against the shorter ray.
        m_lambda_max = BroadphaseReach(ray);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Makes stopping work even if the broadphase goes on calling after a false answer. The
        // test inside the loop does the same for the remaining children of one compound.
        if (stopped)
            return false;
        ForEachShape(static_cast<const btCollisionObject*>(proxy->m_clientObject),
                     [&](Shape* s, const btCollisionShape* geometry, const btTransform& world) {
                         RaycastHit h;
                         if (stopped || !QueryShapeWanted(s, kAllShapes, groups, true) ||
                             !RaycastGeometry(*s, geometry, world, ray, limit, h))
                             return;
                         stopped = !onHit(h, limit);
                     });
        return !stopped;
    }
    // The ray and the callback are held by reference and must outlive the visitor. castRay has
    // both at hand for the whole walk.
    const PreparedRay& ray;
    uint32_t groups;
    float limit;
    bool stopped = false;
    OnHit& onHit;
};
}  // namespace

// Tests this one shape directly, without the broadphase. Group masks and the raycast flag
// therefore play no part, and it also works while the scene is holding.
bool Scene::raycastShape(const Shape& shape, const Vec3& origin, const Vec3& dir, float maxDist, RaycastHit& hit) const {
    PreparedRay ray;
    if (const char* refusal = PrepareRay(origin, dir, maxDist, ray))
        return m_Sdk->refuse(refusal);
    return RaycastGeometry(shape, shape.m_Geometry.get(), ToBt(shape.getGlobalPose()), ray, ray.length, hit);
}

// The common path of the scene's ray queries. onHit gets hits in the order the broadphase finds
// them, not by distance, so a caller that wants the nearest has to compare.
template <typename OnHit>
void Scene::castRay(const Vec3& origin, const Vec3& dir, uint32_t groups, float maxDist, OnHit&& onHit) const {
    PreparedRay ray;
    if (const char* refusal = PrepareRay(origin, dir, maxDist, ray)) {
        m_Sdk->refuse(refusal);
        return;
    }
    if (groups == 0 || m_Holding)
        return;
    // A query does not change the scene as callers see it, but a filter change may still be
    // waiting, and its rebuild alters the Bullet world. That is why const is cast away.
    const_cast<Scene*>(this)->refreshPairsIfDirty();
    RayVisitor<std::remove_reference_t<OnHit>> visitor(ray, groups, onHit);
    m_World->broadphase.rayTest(ray.origin, ray.origin + ray.dir * BroadphaseReach(ray), visitor);
}

void Scene::collectRayHits(const Vec3& origin, const Vec3& dir, uint32_t groups, float maxDist,
                           std::vector<RaycastHit>& hits) const {
    hits.clear();
    // The limit is left alone and the answer is always true, so the walk covers the full length. A
    // shape adds at most one hit, and the list is not sorted.
    castRay(origin, dir, groups, maxDist, [&](const RaycastHit& h, float&) {
        hits.push_back(h);
        return true;
    });
}

bool Scene::raycastAnyShape(const Vec3& origin, const Vec3& dir, uint32_t, uint32_t groups, float maxDist) const {
    bool any = false;
    castRay(origin, dir, groups, maxDist, [&](const RaycastHit&, float&) {
        any = true;
        return false;
    });
    return any;
}

Shape* Scene::raycastClosestShape(const Vec3& origin, const Vec3& dir, uint32_t, RaycastHit& hit, uint32_t groups,
                                  float maxDist) const {
    RaycastHit best;
    castRay(origin, dir, groups, maxDist, [&](const RaycastHit& h, float& limit) {
        // Shortening the limit to the best hit saves work: after a hit at 8 the shapes still to
        // come are tested up to 8 only. Of two hits at the same distance the first one found
        // stays.
        if (!best.shape || h.distance < best.distance) {
            best = h;
            limit = h.distance;
        }
        return true;
    });
    if (!best.shape)
        return nullptr;
    // The caller's hit is written only when something was found.
    hit = best;
    return hit.shape;
}

void Scene::sweepConvex(const btConvexShape* shape, const btTransform& from, const btTransform& to, uint32_t flags,
                        uint32_t groups, const Actor* exclude, std::vector<SweepHit>& out,
                        const SweptCore* exact) const {
    if (groups == 0 || m_Holding)
        return;
    const_cast<Scene*>(this)->refreshPairsIfDirty();
    btVector3 mn0, mx0, mn1, mx1;
    shape->getAabb(from, mn0, mx0);
    shape->getAabb(to, mn1, mx1);
    // Joins the bounds at the start and at the end: x from -1 to 1 and from 9 to 11 become -1 to
    // 11. The path is straight and the rotation should not change, so this covers everything the
    // shape passes. For a slanted path it also names shapes that are never touched.
    mn0.setMin(mn1);
    mx0.setMax(mx1);
    AabbCollector cb;
    m_World->broadphase.aabbTest(mn0, mx0, cb);
    uint32_t kinds = ((flags & kSweepStatics) ? uint32_t(kStaticShapes) : 0u) | ((flags & kSweepDynamics) ? uint32_t(kDynamicShapes) : 0u);
    for (const btCollisionObject* o : cb.objects) {
        // Triggers are not obstacles, so sweeps pass through them.
        if (o->getUserIndex() == kTriggerObject)
            continue;
        ForEachShape(o, [&](Shape* s, const btCollisionShape* geometry, const btTransform& world) {
            if (!QueryShapeWanted(s, kinds, groups, false) || &s->getActor() == exclude)
                return;
            Primitive primitive;
            // The exact form is only valid for a motion longer than 0, because the direction is
            // divided by its length. Callers pass null when nothing moves, and Bullet's test is
            // used instead.
            if (exact && ExactPrimitiveOf(*s, primitive)) {
                const btVector3 motion = to.getOrigin() - from.getOrigin();
                const double length = motion.length();
                const Vec3d direction{motion.x() / length, motion.y() / length, motion.z() / length};
                PrimitiveHit touch;
                bool closedForm = false;
                const bool touched = SweepPrimitive(primitive, FromBt(world), *exact, direction, length, touch, closedForm);
                // When a closed form exists its answer is final, a miss included. If not, the code
                // goes on to Bullet's sweep below.
                if (closedForm) {
                    if (touched) {
                        SweepHit h;
                        h.hitShape = s;
                        h.point = {float(touch.point.x), float(touch.point.y), float(touch.point.z)};
                        h.normal = {float(touch.normal.x), float(touch.normal.y), float(touch.normal.z)};
                        // Given as a fraction of the motion, as Bullet does: a touch after 2 of 8
                        // units is 0.25. Hits from both paths can thus be compared.
                        h.t = float(touch.distance / length);
                        out.push_back(h);
                    }
                    return;
                }
            }
            btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
            btCollisionWorld::objectQuerySingle(shape, from, to, const_cast<btCollisionObject*>(o), geometry, world,
                                                result, 0);
            if (!result.hasHit())
                return;
            SweepHit h;
            h.hitShape = s;
            h.point = FromBt(result.m_hitPointWorld);
            h.normal = FromBt(result.m_hitNormalWorld.normalized());
            h.t = result.m_closestHitFraction;
            out.push_back(h);
        });
    }
}

uint32_t Scene::linearCapsuleSweep(const Vec3& p0, const Vec3& p1, float radius, const Vec3& motion, uint32_t flags,
                                   uint32_t maxHits, SweepHit* hits, uint32_t groups) const {
    if (!Finite(p0) || !Finite(p1) || !Finite(radius) || radius <= 0 || !Finite(motion)) {
        m_Sdk->refuse("Capsule sweep is not finite or has a radius <= 0");
        return 0;
    }
    btVector3 a = ToBt(p0), b = ToBt(p1);
    btVector3 axis = b - a;
    float h = axis.length();
    std::unique_ptr<btConvexShape> shape;
    btQuaternion q = btQuaternion::getIdentity();
    if (h > 1e-6f) {
        // Bullet's capsule lies along Y, and its height is the distance between the centres of the
        // two caps. That is exactly the length from p0 to p1, without the radius.
        shape = std::make_unique<btCapsuleShape>(radius, h);
        btVector3 y(0, 1, 0), n = axis / h;
        // The cross product is the axis that turns Y onto the capsule: for n = (1, 0, 0) it is (0,
        // 0, -1), with an angle of 90 degrees. If n is parallel to Y it vanishes and cannot be
        // normalised, so an upright capsule needs no turn and an inverted one gets a half turn
        // about X.
        btVector3 c = y.cross(n);
        if (c.length2() < 1e-12f)
            q = n.y() > 0 ? btQuaternion::getIdentity() : btQuaternion(btVector3(1, 0, 0), SIMD_PI);
        else
            q = btQuaternion(c.normalized(), btAcos(btClamped(y.dot(n), btScalar(-1), btScalar(1))));
    } else {
        // Ends this close together make a sphere at their midpoint, and the core below follows the
        // same threshold so both descriptions agree.
        shape = std::make_unique<btSphereShape>(radius);
    }
    btTransform from(q, (a + b) * 0.5f), to(q, (a + b) * 0.5f + ToBt(motion));
    // Against spheres, capsules and boxes the sweep has a closed form; a
    // zero motion has no direction to take.
    SweptCore core;
    if (h > 1e-6f) {
        core.a = {p0.x, p0.y, p0.z};
        core.b = {p1.x, p1.y, p1.z};
    } else {
        core.a = core.b = {0.5 * (double(p0.x) + p1.x), 0.5 * (double(p0.y) + p1.y), 0.5 * (double(p0.z) + p1.z)};
    }
    core.radius = radius;
    const bool moves = motion.x != 0 || motion.y != 0 || motion.z != 0;
    std::vector<SweepHit> all;
    sweepConvex(shape.get(), from, to, flags, groups, nullptr, all, moves ? &core : nullptr);
    uint32_t n = 0;
    // Without kSweepAllHits the caller gets the one nearest hit, the first found on a tie. A
    // maxHits of 0 writes nothing.
    if (!(flags & kSweepAllHits)) {
        const SweepHit* best = nullptr;
        for (const SweepHit& s : all)
            if (!best || s.t < best->t)
                best = &s;
        if (best && maxHits > 0)
            hits[n++] = *best;
        return n;
    }
    // Hits are copied in the order they were found, not by distance, and those beyond maxHits are
    // dropped. The array must have room for maxHits entries.
    for (const SweepHit& s : all) {
        if (n >= maxHits)
            break;
        hits[n++] = s;
    }
    return n;
}

namespace {
struct OverlapResult : btCollisionWorld::ContactResultCallback {
    std::vector<Shape*> shapes;
    uint32_t kinds = kAllShapes, groups = 0;
    bool stopAtFirst = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports points that are merely near. A positive distance is a gap and does
        // not count, while touching at exactly 0 does.
        if (cp.getDistance() > 0)
            return 0;
        // One side is the probe (no user pointer on its geometry).
        Shape* s = ShapeOfGeometry(w0->getCollisionShape());
        if (!s)
            s = ShapeOfGeometry(w1->getCollisionShape());
        if (!s || !QueryShapeWanted(s, kinds, groups, false))
            return 0;
        // One shape can give several contact points, for instance one per triangle, but it is
        // listed once.
        if (std::find(shapes.begin(), shapes.end(), s) == shapes.end())
            shapes.push_back(s);
        return 0;
    }
};
}  // namespace

uint32_t Scene::overlapSphereShapes(const Vec3& centre, float radius, uint32_t shapes, uint32_t groups,
                                    std::vector<Shape*>& out) const {
    out.clear();
    if (!Finite(centre) || !Finite(radius) || radius < 0) {
        m_Sdk->refuse("Overlap sphere is not finite");
        return 0;
    }
    if (groups == 0 || m_Holding)
        return 0;
    const_cast<Scene*>(this)->refreshPairsIfDirty();
    // A radius of 0 is allowed and works as a point query, with a tiny sphere so that Bullet has a
    // real shape to test. The probe's geometry has no Shape attached, which is how OverlapResult
    // tells the two sides apart.
    btSphereShape sphere(std::max(radius, 1e-5f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    OverlapResult result;
    result.kinds = shapes;
    result.groups = groups;
    m_World->world->contactTest(&probe, result);
    out = std::move(result.shapes);
    return uint32_t(out.size());
}

bool Scene::checkOverlapSphere(const Vec3& centre, float radius, uint32_t shapes, uint32_t groups) const {
    std::vector<Shape*> found;
    return overlapSphereShapes(centre, radius, shapes, groups, found) > 0;
}

bool Scene::checkOverlapCapsule(const Vec3& p0, const Vec3& p1, float radius, uint32_t shapes, uint32_t groups) const {
    if (!Finite(p0) || !Finite(p1) || !Finite(radius) || radius < 0)
        return m_Sdk->refuse("Overlap capsule is not finite");
    if (groups == 0 || m_Holding)
        return false;
    const_cast<Scene*>(this)->refreshPairsIfDirty();
    btVector3 a = ToBt(p0), b = ToBt(p1), axis = b - a;
    float h = axis.length();
    std::unique_ptr<btCollisionShape> geometry;
    btQuaternion q = btQuaternion::getIdentity();
    if (h > 1e-6f) {
        geometry = std::make_unique<btCapsuleShape>(std::max(radius, 1e-5f), h);
        btVector3 c = btVector3(0, 1, 0).cross(axis / h);
        // Turns Y onto the axis in the same way as linearCapsuleSweep; axis.y() / h is the cosine
        // of the angle. An axis parallel to Y needs no turn if it points up and a half turn if it
        // points down.
        if (c.length2() > 1e-12f)
            q = btQuaternion(c.normalized(), btAcos(btClamped(axis.y() / h, btScalar(-1), btScalar(1))));
        else if (axis.y() < 0)
            q = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    } else {
        // With both ends in the same place the capsule is a sphere around their midpoint, and the
        // pose below is right for either shape.
        geometry = std::make_unique<btSphereShape>(std::max(radius, 1e-5f));
    }
    btCollisionObject probe;
    probe.setCollisionShape(geometry.get());
    probe.setWorldTransform(btTransform(q, (a + b) * 0.5f));
    OverlapResult result;
    result.kinds = shapes;
    result.groups = groups;
    m_World->world->contactTest(&probe, result);
    return !result.shapes.empty();
}

}  // namespace nivex::physkit
