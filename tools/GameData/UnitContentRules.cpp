/*
 * Checks a content description against rules for units, waves, build spots and catalogues, and
 * appends each breach to a list of messages. Prefabs are checked first, each root by itself; then
 * each scene is loaded into m_Scene and m_Objects, which the node lookups, the reachability search
 * and the scene checks read. They must be filled before those methods run and are replaced for the
 * next scene. Within a scene, spawners are checked first and leave their start nodes behind, which
 * the later pass over build spots needs. Nothing in the content is changed.
 */
#include "tools/GameData/UnitContentRules.h"

#include <cstring>
#include <deque>
#include <map>
#include <set>

namespace
{
// Tested with rfind(prefix, 0) == 0, which tries position 0 only and so means "starts with"; the
// rest of the text is then the name to look up.
const char* const kPrefabPrefix = "asset:prefabs/";
const char* const kClipPrefix = "asset:clips/";
const char* const kConstantPrefix = "const:";
const char* const kWaveLists[] = {"EasyWaves", "NormalWaves", "HardWaves"};
// In each of these lists the index of an entry is the level its prefab has to be named for.
const char* const kCatalogueLists[] = {"PrefabsA", "PrefabsB", "PrefabsC", "PrefabsD", "PrefabsE", "PrefabsF"};

// Holds references and pointers into the content and the error list, so both must outlive it and
// the content must stay unchanged while it runs.
class UnitContentChecker
{
public:
    UnitContentChecker(const ContentDescription& content, std::vector<std::string>& errors)
        : m_Content(content), m_Errors(errors)
    {
    }

    void CheckAll()
    {
        // This pass runs while m_Scene is still null, so the prefab checks take the file as a
        // parameter and must not use the node lookups.
        for (const auto& [name, prefab] : m_Content.prefabs)
        {
            (void)name;
            for (const ObjectDescription& root : prefab.roots)
            {
                CheckUnitPrefab(prefab.file, root);
                CheckPartsBelow(prefab.file, root);
            }
        }
        for (const SceneDescription& scene : m_Content.scenes)
        {
            m_Scene = &scene;
            // Without clearing, a reference in this scene could resolve to an object of the scene
            // before it.
            m_Objects.clear();
            IndexObjects(scene.roots);
            // The path's own objects can be referenced too. They are indexed second, so on an
            // equal path they replace the scene's object.
            IndexObjects(scene.path.children);
            std::vector<int> starts;
            int spawners = 0;
            const ObjectDescription* tutorial = nullptr;
            for (const auto& [path, object] : m_Objects)
            {
                (void)path;
                // The index is already flat and holds every descendant, so only the object itself
                // is checked; going below it here would report nested parts several times.
                CheckPartsOf(scene.file, *object);
                if (Component(*object, "Tutorial") != nullptr)
                    tutorial = object;
                if (const Description* spawner = Component(*object, "WaveSpawner"))
                {
                    spawners += 1;
                    CheckSpawner(*object, *spawner);
                    // Only valid indices are kept, because Reaches uses its start as a vector
                    // index. A spawner without a node has already been reported by CheckSpawner.
                    if (NodeNamed(object->node) >= 0)
                        starts.push_back(NodeNamed(object->node));
                }
                if (const Description* catalogue = Component(*object, "UnitCatalogue"))
                    CheckCatalogue(*object, *catalogue);
            }
            // A second pass, since objects come in path order and a spot may sort before a
            // spawner; starts has to be complete before any spot is judged.
            for (const auto& [path, object] : m_Objects)
            {
                (void)path;
                if (Component(*object, "BuildSpot") != nullptr)
                    CheckSpot(*object, starts);
            }
            // The tutorial puts its own waves into the first spawner only:
            // a second would send the level's waves beside the lesson.
            if (tutorial != nullptr && spawners > 1)
                Fault(scene.file, tutorial->path + "#Tutorial",
                      "a tutorial reworks one WaveSpawner, but the scene has " + std::to_string(spawners));
        }
    }

private:
    void Fault(const std::string& file, const std::string& where, const std::string& message)
    {
        // Gives "file: where: message", where the middle part is an object path, often followed by
        // a component and field such as "#WaveSpawner.Goal".
        m_Errors.push_back(file + ": " + where + ": " + message);
    }

    // A constant's text ("tags.walker"), or a text that may name one.
    std::string Constant(const std::string& name) const
    {
        const Description* value = FindConstant(m_Content.constants, name);
        // A constant that is not found or is no string gives an empty text and no fault here.
        return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
    }

    // "const:tags.walker" gives the value of the constant tags.walker; a text without the prefix
    // is returned as it stands, and a value that is no string gives an empty text.
    std::string Resolved(const Description& value) const
    {
        if (!value.is_string())
            return std::string();
        const std::string text = value.get<std::string>();
        return text.rfind(kConstantPrefix, 0) == 0 ? Constant(text.substr(std::strlen(kConstantPrefix))) : text;
    }

    // Returns the first component whose "script" or "class" is the given name, or null. The
    // contains tests must come first: operator[] on a const json object with a missing key is
    // undefined behaviour. The pointer leads into the content itself.
    static const Description* Component(const ObjectDescription& object, const char* name)
    {
        if (!object.json.contains("components") || !object.json["components"].is_array())
            return nullptr;
        for (const Description& component : object.json["components"])
        {
            for (const char* key : {"script", "class"})
            {
                if (component.contains(key) && component[key].is_string() && component[key].get<std::string>() == name)
                    return &component;
            }
        }
        return nullptr;
    }

    // The descendant at a relative path of names ("FxA/Hit").
    static const ObjectDescription* Child(const ObjectDescription& object, const std::string& path)
    {
        const ObjectDescription* at = &object;
        size_t start = 0;
        // For "FxA/Hit" the first round takes "FxA" and moves start to 4, the second finds no
        // slash, takes "Hit" and stops. A step without a match sets at to null, which ends the
        // loop and is the result.
        while (at != nullptr && start <= path.size())
        {
            const size_t slash = path.find('/', start);
            const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            const ObjectDescription* next = nullptr;
            for (const ObjectDescription& child : at->children)
            {
                // There is no break, so among siblings of the same name the last one is taken.
                if (child.name == name)
                    next = &child;
            }
            at = next;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return at;
    }

    // The rig the unit finds its model by: an object whose name holds the
    // rig's mark and that carries an Animation.
    const ObjectDescription* Rig(const ObjectDescription& object) const
    {
        for (const ObjectDescription& child : object.children)
        {
            // The search is depth first and tests a child before its descendants, so the first
            // match in that order wins. The object passed in is never tested itself.
            if (child.name.find(Constant("children.anim")) != std::string::npos && Component(child, "Animation"))
                return &child;
            if (const ObjectDescription* below = Rig(child))
                return below;
        }
        return nullptr;
    }

    // Collects the names behind the clip prefix, so "asset:clips/Walk" is held as "Walk". Entries
    // that are no string or lack the prefix are left out, and a repeated clip counts once.
    static std::set<std::string> ClipsOf(const Description& animation)
    {
        std::set<std::string> clips;
        if (!animation.contains("m_Animations") || !animation["m_Animations"].is_array())
            return clips;
        for (const Description& clip : animation["m_Animations"])
        {
            if (clip.is_string() && clip.get<std::string>().rfind(kClipPrefix, 0) == 0)
                clips.insert(clip.get<std::string>().substr(std::strlen(kClipPrefix)));
        }
        return clips;
    }

    // An event matches by its "s" text after constants are resolved. A clip that is not described
    // among the assets, or has no events array, counts as having no such event.
    bool ClipHasEvent(const std::string& clip, const std::string& text) const
    {
        auto clips = m_Content.assets.find("clips");
        if (clips == m_Content.assets.end())
            return false;
        auto found = clips->second.find(clip);
        if (found == clips->second.end() || !found->second.contains("events") || !found->second["events"].is_array())
            return false;
        for (const Description& event : found->second["events"])
        {
            if (event.is_object() && event.contains("s") && Resolved(event["s"]) == text)
                return true;
        }
        return false;
    }

    // The clips a rig must hold, and for those that end in an event, its text.
    void CheckClips(const std::string& file, const ObjectDescription& holder, const Description& animation,
                    const std::vector<std::string>& needed, const std::map<std::string, std::string>& endings)
    {
        const std::set<std::string> clips = ClipsOf(animation);
        for (const std::string& clip : needed)
        {
            if (clips.count(clip) == 0)
                Fault(file, holder.path + "#Animation.m_Animations", "no clip " + clip);
        }
        for (const auto& [clip, event] : endings)
        {
            // A clip the rig does not hold is passed over here: if it was needed, the loop above
            // has reported it, and if it is optional, its absence is no fault.
            if (clips.count(clip) != 0 && !ClipHasEvent(clip, event))
                Fault(file, holder.path + "#Animation", "the clip " + clip + " has no event " + event + " to end it");
        }
    }

    // Applies to roots with a WalkerUnit or GuardUnit and ignores all others; a root with both is
    // checked as a walker. Faults are gathered rather than ending the check, so one run can report
    // the tag, the model and the bar together.
    void CheckUnitPrefab(const std::string& file, const ObjectDescription& root)
    {
        const bool walker = Component(root, "WalkerUnit") != nullptr;
        if (!walker && Component(root, "GuardUnit") == nullptr)
            return;
        const std::string kind = walker ? "walker" : "guard";
        const std::string tag = Constant(walker ? "tags.walker" : "tags.guard");
        if (!root.json.contains("tag") || Resolved(root.json["tag"]) != tag)
            Fault(file, root.path, "a " + kind + " carries the tag " + tag);

        // The model is looked up as a path below the root, but its rig may sit at any depth under
        // it. Each step needs the one before, so only the first that fails is reported. The
        // special clip appears among the endings but not among the needed clips: a unit may lack
        // it, yet if it has one, the clip must carry its event.
        const std::string model = Constant("children.model");
        const ObjectDescription* modelObject = Child(root, model);
        const ObjectDescription* rig = modelObject != nullptr ? Rig(*modelObject) : nullptr;
        if (modelObject == nullptr)
            Fault(file, root.path, "no child " + model + " (the unit's model)");
        else if (rig == nullptr)
            Fault(file, modelObject->path, "no rig: an object named " + Constant("children.anim") +
                                               "... with an Animation");
        else
            CheckClips(file, *rig, *Component(*rig, "Animation"),
                       {Constant("clips.walk"), Constant("clips.attack"), Constant("clips.death"),
                        Constant("clips.idle")},
                       {{Constant("clips.death"), Constant("events.deathDone")},
                        {Constant("clips.attack"), Constant("clips.attack")},
                        {Constant("clips.special"), Constant("clips.special")}});

        const std::string fill = Constant("children.bar") + "/" + Constant("children.fill");
        if (Child(root, fill) == nullptr)
            Fault(file, root.path, "no child " + fill + " (the health bar's fill)");
        // Hit effects are asked of walkers only, so a guard is done here.
        if (!walker)
            return;
        for (const char* effect : {"children.fxA", "children.fxB", "children.fxC", "children.fxD"})
        {
            // A missing child and a child without an Animation lead to the same fault, as both
            // leave animation null.
            const ObjectDescription* hit = Child(root, Constant(effect));
            const Description* animation = hit != nullptr ? Component(*hit, "Animation") : nullptr;
            if (animation == nullptr)
                Fault(file, root.path, "no child " + Constant(effect) + " with an Animation (a hit effect)");
            else
                CheckClips(file, *hit, *animation, {Constant("clips.hit")},
                           {{Constant("clips.hit"), Constant("events.hitDone")}});
        }
    }

    void CheckPartsOf(const std::string& file, const ObjectDescription& object)
    {
        const Description* part = Component(object, "XManPart");
        if (part == nullptr)
            return;
        bool drawn = part->contains("Frames") && (*part)["Frames"].is_array() && !(*part)["Frames"].empty();
        // The range is evaluated once, before the first round, so clearing drawn inside the loop
        // does not switch the list. One entry that is empty or no string is enough to fail the
        // part; the empty array stands in when Frames is missing or unusable.
        for (const Description& frame : drawn ? (*part)["Frames"] : Description::array())
            drawn = drawn && frame.is_string() && !frame.get<std::string>().empty();
        if (!drawn)
            Fault(file, object.path + "#XManPart.Frames", "a quad part draws with at least one material");
    }

    // Used for prefabs, whose objects are not in m_Objects and have to be walked from the root.
    void CheckPartsBelow(const std::string& file, const ObjectDescription& object)
    {
        CheckPartsOf(file, object);
        for (const ObjectDescription& child : object.children)
            CheckPartsBelow(file, child);
    }

    // Flattens the tree into m_Objects by path. If two objects share a path, the one visited last
    // stays.
    void IndexObjects(const std::vector<ObjectDescription>& objects)
    {
        for (const ObjectDescription& object : objects)
        {
            m_Objects[object.path] = &object;
            IndexObjects(object.children);
        }
    }

    // The index of the node a scene reference ("@/Goal#PathNode") names:
    // an object carrying it or the path's own object of that node; -1 else.
    int NodeOf(const Description& reference) const
    {
        if (!reference.is_string() || reference.get<std::string>().rfind('@', 0) != 0)
            return -1;
        // "@/Goal#PathNode" becomes "/Goal": the mark and the component part are cut off, and a
        // missing leading slash is added so that "@Goal" finds the same object.
        std::string path = reference.get<std::string>().substr(1);
        path = path.substr(0, path.find('#'));
        if (path.rfind('/', 0) != 0)
            path = "/" + path;
        auto object = m_Objects.find(path);
        const std::vector<PathNodeDescription>& nodes = m_Scene->path.nodes;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const bool carried = object != m_Objects.end() && object->second->node == nodes[i].name;
            // The second test lets a reference name a node directly as "/path name/node name",
            // even when no object is indexed there. The lowest matching index is returned.
            if (carried || "/" + m_Scene->path.name + "/" + nodes[i].name == path)
                return int(i);
        }
        return -1;
    }

    int NodeNamed(const std::string& name) const
    {
        const std::vector<PathNodeDescription>& nodes = m_Scene->path.nodes;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            if (nodes[i].name == name)
                return int(i);
        }
        return -1;
    }

    // Breadth-first search along links in their stored direction, so a link from A to B does not
    // lead back. from must be a valid node index; from equal to to is reached at once.
    bool Reaches(int from, int to) const
    {
        const std::vector<PathNodeDescription>& nodes = m_Scene->path.nodes;
        std::vector<bool> seen(nodes.size(), false);
        std::deque<int> open{from};
        seen[size_t(from)] = true;
        while (!open.empty())
        {
            const int at = open.front();
            open.pop_front();
            if (at == to)
                return true;
            for (int next : nodes[size_t(at)].links)
            {
                // Links outside the node list are skipped. Nodes are marked when queued, not when
                // taken out, so each enters the queue at most once and loops in the road end.
                if (next >= 0 && size_t(next) < nodes.size() && !seen[size_t(next)])
                {
                    seen[size_t(next)] = true;
                    open.push_back(next);
                }
            }
        }
        return false;
    }

    // Reports a missing start and a missing goal separately, and tests the route only when both
    // are known. The wave lists are checked in either case.
    void CheckSpawner(const ObjectDescription& object, const Description& spawner)
    {
        const std::string& file = m_Scene->file;
        const std::string where = object.path + "#WaveSpawner";
        const int start = NodeNamed(object.node);
        const int goal = spawner.contains("Goal") ? NodeOf(spawner["Goal"]) : -1;
        if (start < 0)
            Fault(file, where, "a spawner stands on a path node (\"node\")");
        if (goal < 0)
            Fault(file, where + ".Goal", "the goal is a path node of this scene");
        if (start >= 0 && goal >= 0)
        {
            // The route passes the waypoints in their order.
            std::vector<int> stops{start};
            if (spawner.contains("Waypoints") && spawner["Waypoints"].is_array())
            {
                for (const Description& waypoint : spawner["Waypoints"])
                {
                    // A waypoint that names no node is left out of the route and not reported
                    // here.
                    if (NodeOf(waypoint) >= 0)
                        stops.push_back(NodeOf(waypoint));
                }
            }
            stops.push_back(goal);
            // Tests each leg by itself: start 0, waypoint 3 and goal 5 need 0 to 3 and then 3 to
            // 5. The first broken leg ends the loop, so a spawner gets one route fault, which
            // names the start and the goal rather than the leg.
            for (size_t i = 0; i + 1 < stops.size(); ++i)
            {
                if (!Reaches(stops[i], stops[i + 1]))
                {
                    const std::vector<PathNodeDescription>& nodes = m_Scene->path.nodes;
                    Fault(file, where + ".Goal", "the goal " + nodes[size_t(goal)].name + " cannot be reached from " +
                                                     nodes[size_t(start)].name +
                                                     (stops.size() > 2 ? " through the waypoints" : ""));
                    break;
                }
            }
        }
        for (const char* list : kWaveLists)
        {
            if (!spawner.contains(list) || !spawner[list].is_array())
                continue;
            for (size_t w = 0; w < spawner[list].size(); ++w)
            {
                const Description& wave = spawner[list][w];
                if (!wave.is_object() || !wave.contains("Groups") || !wave["Groups"].is_array())
                    continue;
                for (size_t g = 0; g < wave["Groups"].size(); ++g)
                {
                    const Description& group = wave["Groups"][g];
                    const std::string at = where + "." + list + "[" + std::to_string(w) + "].Groups[" +
                                           std::to_string(g) + "].Prefab";
                    // A group without a Prefab is passed on as a null value, which CheckWavePrefab
                    // reports like any other value that is no prefab reference.
                    CheckWavePrefab(file, at, group.is_object() && group.contains("Prefab") ? group["Prefab"]
                                                                                            : Description());
                }
            }
        }
    }

    // A spot stands on a spot node of the road that walkers come along (from
    // some spawner's start), with a link on either side for its guard's
    // patrol.
    void CheckSpot(const ObjectDescription& object, const std::vector<int>& starts)
    {
        const std::string where = object.path + "#BuildSpot";
        const int at = NodeNamed(object.node);
        const std::string node = object.node.empty() ? std::string("no node") : object.node;
        // Has to return, because the checks below index the nodes with at. The later faults are
        // independent and may all be reported for one spot.
        if (at < 0)
            return Fault(m_Scene->file, where, "spot " + object.name + " stands on " + node + ", no path node");
        const PathNodeDescription& described = m_Scene->path.nodes[size_t(at)];
        if (!described.spot)
            Fault(m_Scene->file, where, "spot " + object.name + " stands on " + node + ", which is no spot node");
        if (described.links.size() < 2)
            Fault(m_Scene->file, where,
                  "spot " + object.name + " stands on " + node + ", which has fewer than two links");
        // One start that leads here is enough. With no valid start in the scene, no spot counts as
        // reached.
        bool reached = false;
        for (int start : starts)
            reached = reached || Reaches(start, at);
        if (!reached)
            Fault(m_Scene->file, where,
                  "spot " + object.name + " stands on " + node + ", which no spawner's walkers reach");
    }

    void CheckWavePrefab(const std::string& file, const std::string& at, const Description& prefab)
    {
        if (!prefab.is_string() || prefab.get<std::string>().rfind(kPrefabPrefix, 0) != 0)
            return Fault(file, at, "a wave group sends a walker prefab (asset:prefabs/NAME)");
        const std::string name = prefab.get<std::string>().substr(std::strlen(kPrefabPrefix));
        auto found = m_Content.prefabs.find(name);
        // A missing prefab is the builder's to report.
        if (found == m_Content.prefabs.end() || found->second.roots.empty())
            return;
        // Only the first root decides whether the prefab is a walker.
        if (Component(found->second.roots.front(), "WalkerUnit") == nullptr)
            Fault(file, at, name + " is no walker: it has no WalkerUnit");
    }

    // As the unit reads it: "Guard-Archer-1" and "Guard-Archer-1(Clone)"
    // are level 1; names of another shape are level 0.
    int LevelFromName(const std::string& name) const
    {
        const std::string separator = Constant("names.separator");
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= name.size())
        {
            // find_first_of treats the separator text as a set of characters, and start moves on
            // by one character. With an empty separator the whole name is a single part, which
            // gives level 0.
            const size_t at = separator.empty() ? std::string::npos : name.find_first_of(separator, start);
            const std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
            // Empty parts are dropped, so a doubled separator does not change the count: with "-"
            // as separator, "Guard--Archer-1" still has three parts.
            if (!part.empty())
                parts.push_back(part);
            if (at == std::string::npos)
                break;
            start = at + 1;
        }
        if (parts.size() != 3)
            return 0;
        std::string level = parts[2];
        const std::string clone = Constant("names.cloneSuffix");
        // The suffix is removed wherever it occurs, so "1(Clone)(Clone)" becomes "1". The test for
        // an empty suffix is needed: an empty text is found at every try and erasing it shortens
        // nothing, so the loop would not end.
        for (size_t at; !clone.empty() && (at = level.find(clone)) != std::string::npos;)
            level.erase(at, clone.size());
        // Digits only, and at most nine of them: 999999999 fits into a 32-bit int, so std::stoi
        // cannot throw here.
        if (level.empty() || level.find_first_not_of("0123456789") != std::string::npos || level.size() > 9)
            return 0;
        return std::stoi(level);
    }

    // "Guard-Archer-1" belongs at index 1 of its list and is a fault at index 0. A name without a
    // readable level counts as 0, so it passes at index 0 and nowhere else. Entries that are no
    // prefab reference are skipped but keep their index.
    void CheckCatalogue(const ObjectDescription& object, const Description& catalogue)
    {
        for (const char* list : kCatalogueLists)
        {
            if (!catalogue.contains(list) || !catalogue[list].is_array())
                continue;
            for (size_t level = 0; level < catalogue[list].size(); ++level)
            {
                const Description& prefab = catalogue[list][level];
                if (!prefab.is_string() || prefab.get<std::string>().rfind(kPrefabPrefix, 0) != 0)
                    continue;
                const std::string name = prefab.get<std::string>().substr(std::strlen(kPrefabPrefix));
                const int named = LevelFromName(name);
                if (named != int(level))
                    Fault(m_Scene->file, object.path + "#UnitCatalogue." + list + "[" + std::to_string(level) + "]",
                          name + " is named for level " + std::to_string(named) + " but stands at level " +
                              std::to_string(level));
            }
        }
    }

    const ContentDescription& m_Content;
    std::vector<std::string>& m_Errors;
    // Null until the scene pass begins; NodeOf, NodeNamed and Reaches read it without a test.
    const SceneDescription* m_Scene = nullptr;
    // Objects of the current scene by path, pointing into m_Content. The map is ordered, so faults
    // come out in path order.
    std::map<std::string, const ObjectDescription*> m_Objects;
};
} // namespace

bool CheckUnitContent(const ContentDescription& content, std::vector<std::string>& errors)
{
    // The list may already hold messages from earlier checks, so success means that none were
    // added, not that it is empty.
    const size_t before = errors.size();
    UnitContentChecker(content, errors).CheckAll();
    return errors.size() == before;
}
