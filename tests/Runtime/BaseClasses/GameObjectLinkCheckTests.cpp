/*
 * Hands FindBrokenGameObjectLink a flat list of objects, as read from one file, and compares the
 * text it returns: a description of the broken link, or an empty string. The first test works
 * through a table in which each case damages one link, is checked, is undone and is checked again
 * on the same three game objects. An undo must therefore restore the links exactly, or later cases
 * fail too. The damage is done directly in the containers, past the calls that keep both ends of a
 * link in step. The second test leaves objects out of the list instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectLinkCheck.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Support/EngineClasses.h"

namespace
{
// Three game objects with a Transform and a MeshFilter each: Spot's
// transform is a child of Gate's, Free stands alone. A case damages one link
// as a damaged file would and undoes it before the objects are destroyed.
class GameObjectLinkCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // Only the MeshFilter is named, yet each game object also has its Transform. That one
        // comes first in the component list, so the MeshFilter is at index 1, which the helpers
        // and cases below count on.
        gate = NewGameObjectWithComponents("Gate", "MeshFilter", nullptr);
        spot = NewGameObjectWithComponents("Spot", "MeshFilter", nullptr);
        free = NewGameObjectWithComponents("Free", "MeshFilter", nullptr);
        // Sets both ends of the link: Spot's parent and Gate's child list. A failure here skips
        // the test body, which could not work without it.
        ASSERT_TRUE(TransformOf(*spot).SetParent(&TransformOf(*gate)));
    }

    void TearDown() override
    {
        DestroyObjectImmediate(free);
        // Spot is not named because a child is destroyed along with its parent. This needs an
        // intact child list, one more reason for each case to undo its damage.
        DestroyObjectImmediate(gate);
    }

    // Dereferences without a check, as each game object of the fixture has a Transform.
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }
    static Component& MeshFilterOf(GameObject& gameObject) { return *gameObject.GetComponentPtrAtIndex(1); }
    // Returns the live container by reference, so a case can alter single entries that the public
    // calls would keep consistent.
    static GameObject::Container& ListOf(GameObject& gameObject) { return gameObject.GetComponentContainerInternal(); }
    static Transform::TransformList& ChildrenOf(GameObject& gameObject)
    {
        return TransformOf(gameObject).GetChildrenInternal();
    }

    // The read objects of a file holding the given game objects, each
    // followed by its components, as a level lists them.
    static std::vector<Object*> ObjectsOf(const std::vector<GameObject*>& gameObjects)
    {
        // Each game object comes directly before its components. The second test relies on this
        // when it erases the first element to drop the owner.
        std::vector<Object*> objects;
        for (GameObject* gameObject : gameObjects)
        {
            objects.push_back(gameObject);
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
                objects.push_back(gameObject->GetComponentPtrAtIndex(i));
        }
        return objects;
    }

    GameObject* gate = nullptr;
    GameObject* spot = nullptr;
    GameObject* free = nullptr;
};

// One case of the table. damage and undo receive the objects in the order gate, spot, free, and
// fault is the exact text expected between the two; an empty fault means that nothing is wrong.
struct DamagedLink
{
    const char* name;
    std::function<void(GameObject& gate, GameObject& spot, GameObject& free)> damage;
    std::function<void(GameObject& gate, GameObject& spot, GameObject& free)> undo;
    const char* fault;
};
} // namespace

TEST_F(GameObjectLinkCheckTest, EachDamagedLinkIsNamedAndIntactOnesPass)
{
    using Ptr = Transform::TransformPtr;
    // Holds the entry that a damage step takes out until its undo puts it back. Two cases capture
    // it by reference, so it has room for one entry at a time and each damage must be undone
    // before the next.
    GameObject::ComponentPair takenEntry;
    // An entry naming any object, as a damaged file can: by instance ID, as
    // the reader leaves it, since the object need not be a component.
    const auto listEntry = [](int classID, Object& object) {
        GameObject::ComponentPair entry;
        entry.classID = classID;
        entry.component.SetInstanceID(object.GetInstanceID());
        return entry;
    };
    // The first case changes nothing and shows that the untouched objects pass, so that later
    // faults come from the damage alone.
    const std::vector<DamagedLink> cases = {
        {"intact", [](GameObject&, GameObject&, GameObject&) {}, [](GameObject&, GameObject&, GameObject&) {}, ""},
        {"another game object's component",
         [](GameObject& g, GameObject& s, GameObject&) { std::swap(ListOf(g)[1].component, ListOf(s)[1].component); },
         [](GameObject& g, GameObject& s, GameObject&) { std::swap(ListOf(g)[1].component, ListOf(s)[1].component); },
         "GameObject 'Gate' lists the MeshFilter of GameObject 'Spot'"},
        {"a Transform listed by two game objects",
         [&](GameObject& g, GameObject& s, GameObject&) {
             // The whole entry is saved before its component is replaced. The class in the entry
             // still fits, since both objects are Transforms, so the fault has to come from the
             // owner and not from a class mismatch.
             takenEntry = ListOf(s)[0];
             ListOf(s)[0].component.SetObject(&TransformOf(g));
         },
         [&](GameObject&, GameObject& s, GameObject&) { ListOf(s)[0] = takenEntry; },
         "GameObject 'Spot' lists the Transform of GameObject 'Gate'"},
        {"an entry's class differs from its object's",
         [](GameObject& g, GameObject&, GameObject&) { ListOf(g)[1].classID = Transform::kClassID; },
         [](GameObject& g, GameObject&, GameObject&) { ListOf(g)[1].classID = MeshFilterOf(g).ClassID(); },
         "GameObject 'Gate' lists MeshFilter 'Gate' as a component of class 4"},
        {"a game object listed as a component",
         [&](GameObject& g, GameObject&, GameObject& f) { ListOf(g).push_back(listEntry(GameObject::kClassID, f)); },
         [](GameObject& g, GameObject&, GameObject&) { ListOf(g).pop_back(); },
         "GameObject 'Gate' lists GameObject 'Free' as a component of class 1"},
        {"a component listed twice",
         [](GameObject& g, GameObject&, GameObject&) { ListOf(g).push_back(ListOf(g)[1]); },
         [](GameObject& g, GameObject&, GameObject&) { ListOf(g).pop_back(); },
         "GameObject 'Gate' lists the MeshFilter of GameObject 'Gate' a second time"},
        {"a component its game object does not list",
         [&](GameObject&, GameObject& s, GameObject&) { takenEntry = ListOf(s).back(), ListOf(s).pop_back(); },
         [&](GameObject&, GameObject& s, GameObject&) { ListOf(s).push_back(takenEntry); },
         "the MeshFilter of GameObject 'Spot' is not in that game object's list"},
        {"a child of another parent",
         [](GameObject& g, GameObject&, GameObject& f) { ChildrenOf(g).push_back(Ptr(TransformOf(f).GetInstanceID())); },
         [](GameObject& g, GameObject&, GameObject&) { ChildrenOf(g).pop_back(); },
         "the Transform of GameObject 'Gate' lists a child of another parent"},
        {"a child listed twice",
         [](GameObject& g, GameObject& s, GameObject&) { ChildrenOf(g).push_back(Ptr(TransformOf(s).GetInstanceID())); },
         [](GameObject& g, GameObject&, GameObject&) { ChildrenOf(g).pop_back(); },
         "the Transform of GameObject 'Spot' is listed as a child twice"},
        {"a child that is no transform",
         [](GameObject& g, GameObject& s, GameObject&) { ChildrenOf(g).push_back(Ptr(MeshFilterOf(s).GetInstanceID())); },
         [](GameObject& g, GameObject&, GameObject&) { ChildrenOf(g).pop_back(); },
         "the Transform of GameObject 'Gate' lists MeshFilter 'Spot' as a child"},
        {"a parent that does not list its child",
         [](GameObject& g, GameObject&, GameObject&) { ChildrenOf(g).pop_back(); },
         [](GameObject& g, GameObject& s, GameObject&) { ChildrenOf(g).push_back(Ptr(TransformOf(s).GetInstanceID())); },
         "the Transform of GameObject 'Spot' names a parent that does not list it"},
    };
    // The file's objects, whatever their lists say; a place may hold nothing.
    std::vector<Object*> objects = ObjectsOf({gate, spot, free});
    // The null lands between Gate's Transform and its MeshFilter, so each case runs with a gap
    // that the check has to step over.
    objects.insert(objects.begin() + 2, nullptr);
    for (const DamagedLink& link : cases)
    {
        SCOPED_TRACE(link.name);
        // The object list was built before any damage and does not change. That is why a component
        // taken out of Spot's list is still seen by the check and can be reported as unlisted.
        link.damage(*gate, *spot, *free);
        EXPECT_EQ(link.fault, FindBrokenGameObjectLink(objects));
        link.undo(*gate, *spot, *free);
        // Shows that the undo worked; otherwise a leftover fault would turn up under the name of
        // the next case.
        EXPECT_EQ("", FindBrokenGameObjectLink(objects));
    }
}

TEST_F(GameObjectLinkCheckTest, LinksToObjectsThatWereNotReadAreNoFault)
{
    // Gate's transform lists Spot's, Spot's names Gate's: with either side
    // left out of the file the link reads as missing, not as damage.
    EXPECT_EQ("", FindBrokenGameObjectLink(ObjectsOf({gate, free})));
    // Spot's Transform names a parent that is not in this list, so there is no child list to hold
    // it against.
    EXPECT_EQ("", FindBrokenGameObjectLink(ObjectsOf({spot})));
    std::vector<Object*> componentsOnly = ObjectsOf({spot});
    // Drops the game object and keeps its two components, whose owner is now absent from the list.
    componentsOnly.erase(componentsOnly.begin());
    EXPECT_EQ("", FindBrokenGameObjectLink(componentsOnly));
    // No objects means no fault; the check must not expect a first element.
    EXPECT_EQ("", FindBrokenGameObjectLink({}));
}
