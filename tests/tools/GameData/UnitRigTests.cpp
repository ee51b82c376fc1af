// The unit prefabs as the build wrote them: each rig's Animation lists the
// clips its unit plays, every curve reaches a part of the rig, the events
// relay what the unit controllers listen for, and a clip read back moves
// its part as its description says.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Support/EngineClasses.h"
#include "Support/ObjectStreams.h"
#include "tools/GameData/GameDataDump.h"
#include "tools/GameData/Jsonc.h"

namespace fs = std::filesystem;

namespace
{
typedef nlohmann::ordered_json Json;

// The data file holding the unit prefabs, its objects by local ID and its
// clips read back into the engine's own objects, by name.
class UnitRigTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureEngineClassRegistry();
        // Reading the file's materials builds their shaders' passes on a device.
        static EGLHeadlessSurface surface;
        static bool started = CreateHeadlessGfxDevice(surface, 16, 16) != nullptr;
        ASSERT_TRUE(started);
        for (const fs::directory_entry& entry : fs::directory_iterator(NIVEX_GAME_DATA_FOLDER))
        {
            if (entry.path().extension() != ".assets")
                continue;
            const std::string file = entry.path().filename().string();
            std::string error;
            const Json dump = DumpDataFile(entry.path().string(), "", nullptr, error);
            ASSERT_FALSE(dump.is_null()) << error;
            bool holdsUnits = false;
            for (const Json& object : dump["objects"])
                holdsUnits = holdsUnits || (object["class"] == "GameObject" && object["fields"]["m_Name"] == "Walker-Runner-0");
            if (holdsUnits)
            {
                s_PrefabFile = file;
                s_Externals = dump["externals"].get<std::vector<std::string>>();
                for (const Json& object : dump["objects"])
                    s_Objects[object["id"].get<int>()] = object;
            }
            // Clips may lie in the shared assets of a level that uses them first.
            std::vector<StoredObject> stored;
            std::vector<std::string> externals;
            ASSERT_TRUE(ReadStoredObjects(entry.path().string(), stored, externals, error)) << error;
            for (const StoredObject& object : stored)
            {
                if (object.classID != AnimationClip::kClassID)
                    continue;
                AnimationClip* clip = Object::Produce<AnimationClip>();
                ASSERT_TRUE(ReadObject(*clip, object.bytes));
                s_Clips[{file, object.localID}] = clip;
            }
        }
        ASSERT_FALSE(s_Objects.empty()) << "no data file holds the unit prefabs";
    }

    static void TearDownTestSuite()
    {
        for (auto& [id, clip] : s_Clips)
            DeleteObject(clip);
        s_Clips.clear();
        s_Objects.clear();
        s_Externals.clear();
    }

    static const Json& Fields(int id) { return s_Objects.at(id)["fields"]; }
    static int Target(const Json& reference) { return reference["m_PathID"].get<int>(); }
    static std::string NameOfTransform(int transform) { return Fields(Target(Fields(transform)["m_GameObject"]))["m_Name"]; }

    static int RootTransform(const std::string& name)
    {
        for (const auto& [id, object] : s_Objects)
            if (object["class"] == "Transform" && Target(object["fields"]["m_Father"]) == 0 && NameOfTransform(id) == name)
                return id;
        return 0;
    }

    // The transform at path ("A/B") below transform; "" is transform itself; 0 when there is none.
    static int Below(int transform, const std::string& path)
    {
        size_t start = 0;
        while (transform != 0 && start < path.size())
        {
            const size_t slash = path.find('/', start);
            const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            int found = 0;
            for (const Json& child : Fields(transform)["m_Children"])
                if (NameOfTransform(Target(child)) == name)
                    found = Target(child);
            transform = found;
            start = slash == std::string::npos ? path.size() : slash + 1;
        }
        return transform;
    }

    // The Animation on the transform's game object, or null.
    static const Json* AnimationOn(int transform)
    {
        const int gameObject = Target(Fields(transform)["m_GameObject"]);
        for (const auto& [id, object] : s_Objects)
            if (object["class"] == "Animation" && Target(object["fields"]["m_GameObject"]) == gameObject)
                return &object["fields"];
        return nullptr;
    }

    // The clips the Animation lists, by name; every curve of each must reach
    // a transform below the Animation's own.
    static std::map<std::string, AnimationClip*> ClipsOf(const Json& animation, int transform)
    {
        std::map<std::string, AnimationClip*> clips;
        for (const Json& reference : animation["m_Animations"])
        {
            AnimationClip* clip = ClipAt(reference);
            if (clip == nullptr)
            {
                ADD_FAILURE() << "no clip at " << reference.dump();
                continue;
            }
            clips[clip->GetName()] = clip;
            std::vector<std::string> paths;
            for (const QuaternionCurve& curve : clip->GetRotationCurves())
                paths.push_back(curve.path);
            for (auto* list : {&clip->GetPositionCurves(), &clip->GetScaleCurves()})
                for (const Vector3Curve& curve : *list)
                    paths.push_back(curve.path);
            EXPECT_FALSE(paths.empty()) << clip->GetName() << " moves nothing";
            for (const std::string& path : paths)
                EXPECT_NE(Below(transform, path), 0) << clip->GetName() << "'s curve on \"" << path << "\" reaches no part below "
                                                     << NameOfTransform(transform);
        }
        return clips;
    }

    // The clip a reference of the prefabs' file names (a file ID counts from
    // 1 into its externals), or null.
    static AnimationClip* ClipAt(const Json& reference)
    {
        const int fileID = reference["m_FileID"];
        if (fileID < 0 || fileID > int(s_Externals.size()))
            return nullptr;
        const std::string file = fileID == 0 ? s_PrefabFile : s_Externals[size_t(fileID - 1)];
        auto found = s_Clips.find({file, Target(reference)});
        return found == s_Clips.end() ? nullptr : found->second;
    }

    static std::string s_PrefabFile;
    static std::vector<std::string> s_Externals;
    static std::map<int, Json> s_Objects;
    static std::map<std::pair<std::string, int>, AnimationClip*> s_Clips;
};

std::string UnitRigTest::s_PrefabFile;
std::vector<std::string> UnitRigTest::s_Externals;
std::map<int, Json> UnitRigTest::s_Objects;
std::map<std::pair<std::string, int>, AnimationClip*> UnitRigTest::s_Clips;

std::set<std::string> Names(const std::map<std::string, AnimationClip*>& clips)
{
    std::set<std::string> names;
    for (const auto& [name, clip] : clips)
        names.insert(name);
    return names;
}

// The time of the clip's last key: where an event "at its end" must lie.
float LastKeyTime(AnimationClip& clip)
{
    float last = 0;
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        last = std::max(last, curve.curve.GetKey(curve.curve.GetKeyCount() - 1).time);
    for (auto* list : {&clip.GetPositionCurves(), &clip.GetScaleCurves()})
        for (const Vector3Curve& curve : *list)
            last = std::max(last, curve.curve.GetKey(curve.curve.GetKeyCount() - 1).time);
    return last;
}

TEST_F(UnitRigTest, EachUnitsRigListsTheClipsItsUnitPlays)
{
    const std::set<std::string> walker = {"attack", "death", "idle", "idle2", "walk"};
    const std::set<std::string> guard = {"attack", "death", "idle", "walk"};
    const std::set<std::string> specialGuard = {"attack", "death", "idle", "special", "walk"};
    const struct
    {
        const char* prefab;
        const std::set<std::string>& clips;
    } cases[] = {
        {"Walker-Runner-0", walker}, {"Walker-Brute-0", walker},  {"Guard-Sentry-0", guard},
        {"Guard-Sentry-1", guard},   {"Guard-Archer-0", guard},   {"Guard-Archer-1", specialGuard},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prefab);
        const int root = RootTransform(c.prefab);
        ASSERT_NE(root, 0);
        const int rig = Below(root, "Model/AnimRig");
        ASSERT_NE(rig, 0);
        for (const char* part : {"AnimBody", "AnimHead", "AnimArm"})
            EXPECT_NE(Below(rig, part), 0) << part;
        const Json* animation = AnimationOn(rig);
        ASSERT_NE(animation, nullptr);
        // Scripts start the clips; the rig rests in idle.
        EXPECT_EQ((*animation)["m_PlayAutomatically"], false);
        const std::map<std::string, AnimationClip*> clips = ClipsOf(*animation, rig);
        EXPECT_EQ(Names(clips), c.clips);
        AnimationClip* rest = ClipAt((*animation)["m_Animation"]);
        ASSERT_NE(rest, nullptr);
        EXPECT_STREQ(rest->GetName(), "idle");
        if (clips.count("special"))
        {
            EXPECT_TRUE(clips.at("special")->GetCompressed());
        }

        const bool isWalker = c.clips.count("idle2") != 0;
        for (const char* effect : {"FxA/Hit", "FxB/Hit", "FxC/Hit", "FxD/Hit"})
        {
            const int hit = Below(root, effect);
            ASSERT_EQ(hit != 0, isWalker) << effect;
            if (hit == 0)
                continue;
            const Json* flash = AnimationOn(hit);
            ASSERT_NE(flash, nullptr) << effect;
            EXPECT_EQ(Names(ClipsOf(*flash, hit)), std::set<std::string>{"hit"}) << effect;
        }
    }
}

// What the unit controllers listen for: a strike at the blow, and each
// clip's own text once it has played to its last key.
TEST_F(UnitRigTest, ClipEventsRelayTheStrikeAndTheirEnds)
{
    const struct
    {
        const char* clip;
        std::vector<std::pair<std::string, std::string>> events;  // (function, text) in time order
    } cases[] = {
        {"attack", {{"RelayAnimationEventIfHud", "Strike"}, {"RelayAnimationEvent", "attack"}}},
        {"special", {{"RelayAnimationEventIfHud", "Strike"}, {"RelayAnimationEvent", "special"}}},
        {"death", {{"RelayAnimationEvent", "death_done"}}},
        {"hit", {{"RelayAnimationEvent", "hit_done"}}},
        {"walk", {}},
        {"idle", {}},
        {"idle2", {}},
    };
    std::map<std::string, AnimationClip*> byName;
    for (const auto& [id, clip] : s_Clips)
        byName[clip->GetName()] = clip;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clip);
        ASSERT_TRUE(byName.count(c.clip));
        AnimationClip& clip = *byName.at(c.clip);
        const AnimationClip::Events& events = clip.GetEvents();
        ASSERT_EQ(events.size(), c.events.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ(events[i].functionName, c.events[i].first);
            EXPECT_EQ(events[i].data, c.events[i].second);
        }
        if (!events.empty())
        {
            // The strike falls inside the clip; the end is its last key, as late
            // as it can be and still be reached.
            EXPECT_GT(events.front().time, 0.0f);
            EXPECT_FLOAT_EQ(events.back().time, LastKeyTime(clip));
        }
    }
}

TEST_F(UnitRigTest, TheWalkReadBackPutsTheBodyAtItsKeysHeight)
{
    Json walk;
    std::vector<std::string> errors;
    ASSERT_TRUE(ReadJsoncFile(std::string(NIVEX_GAME_CONTENT) + "/clips/walk.jsonc", "walk", walk, errors));
    float keyHeight = -1000;
    for (const Json& curve : walk["curves"])
        if (curve["path"] == "AnimBody" && curve["attr"] == "m_LocalPosition.y")
            for (const Json& key : curve["keys"])
                if (key[0].get<float>() == 0.2f)
                    keyHeight = key[1];
    ASSERT_NE(keyHeight, -1000) << "the walk has no key of AnimBody's height at 0.2 s";

    const int body = Below(Below(RootTransform("Walker-Runner-0"), "Model/AnimRig"), "AnimBody");
    ASSERT_NE(body, 0);
    const Json& rest = Fields(body)["m_LocalPosition"];
    for (auto& [id, clip] : s_Clips)
    {
        if (std::string(clip->GetName()) != "walk")
            continue;
        for (Vector3Curve& curve : clip->GetPositionCurves())
        {
            if (curve.path != "AnimBody")
                continue;
            const Vector3f at = curve.curve.Evaluate(0.2f);
            EXPECT_FLOAT_EQ(at.y, keyHeight);
            // The step keeps the body where the model puts it across and in depth.
            EXPECT_FLOAT_EQ(at.x, rest["x"].get<float>());
            EXPECT_FLOAT_EQ(at.z, rest["z"].get<float>());
            return;
        }
    }
    FAIL() << "no walk clip moves AnimBody";
}
} // namespace
