/*
 * Turns a content folder into a ContentDescription and collects its faults as lines of text.
 * LoadContentDescription reads the tables, assets and shaders first, then the templates, and only
 * then the prefabs and the levels' scenes, which need templates and constants. A scene goes
 * through ExtendScene as text and then ParseSceneDescription, where a SceneParser expands
 * templates into object trees, checks the path and matches objects to its nodes. Most faults do
 * not stop the parse, so one run can tell many; loading succeeded if the error list did not grow.
 * Skins that extend others are merged later, by ExtendedSkinDescription, from the loaded assets.
 */
#include "tools/GameData/GameDescription.h"
#include "tools/GameData/LevelTapRules.h"
#include "tools/GameData/ScreenContentRules.h"
#include "tools/GameData/MenuContentRules.h"
#include "tools/GameData/UnitContentRules.h"
#include "tools/GameData/ScriptUseRules.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/GameData/FloatText.h"

namespace fs = std::filesystem;

namespace
{
// Bounds two counts in Expand: the templates that directly use one another for one object, and the
// returns to one template among those held around it. Sixteen of either pass; the seventeenth is a
// fault.
const int kMaximumTemplateDepth = 16;
// An object named "const:texts.Title" gets its name from the value Title in the constants' section
// texts.
const char* const kConstantPrefix = "const:";

// Parses one scene or prefab. m_Held lists the templates around the object at hand and decides
// whether a fault is told against the file or against a template. Fault returns false, so "good =
// Fault(...)" records a failure and lets the parse go on; "good = Call() && good" puts the call
// first so that it still runs after an earlier fault.
class SceneParser
{
public:
    // The file name, templates, constants and errors are held by reference and must outlive the
    // parser. toldTemplateFaults may be null: template faults are then told once per parser, not
    // once across the files that share the set.
    SceneParser(const std::string& file, const std::map<std::string, Description>& templates,
                const Description& constants, bool gameRules, std::vector<std::string>& errors,
                std::set<std::string>* toldTemplateFaults)
        : m_File(file), m_Templates(templates), m_Constants(constants), m_GameRules(gameRules), m_Errors(errors),
          m_ToldTemplateFaults(toldTemplateFaults)
    {
    }

    // Expands the templates, settles the name, then checks the members of the merged result.
    // Faults that leave no usable object (not an object, a failed expansion, no name, a '/' in the
    // name) return at once; the others are gathered. After false, out may be partly filled, and
    // ParseList drops it.
    bool ParseObject(const Description& json, const std::string& parentPath, ObjectDescription& out, int depth)
    {
        if (!json.is_object())
            return Fault(parentPath + "/", "an object is described by {...}, not " + json.dump());
        // The templates this object is made of hold its children too: a
        // child that uses one of them again would be expanded for ever.
        const HeldTemplates held(m_Held);
        // A copy, since Expand writes the result while still reading json, and since "node" and
        // "children" are taken out of it below. When Expand fails, the object ends there, even if
        // the expansion ran to its end: an unfilled hole is told without the further faults a
        // half-filled object would cause.
        Description expanded = json;
        if (json.contains("use") && !Expand(json, parentPath, expanded, depth))
            return false;
        // Asked after the expansion, because the name may come from the template or through one of
        // its holes.
        if (!expanded.contains("name") || !expanded["name"].is_string() ||
            expanded["name"].get_ref<const std::string&>().empty())
            return Fault(parentPath + "/", "an object needs a name");
        out.name = expanded["name"].get<std::string>();
        if (out.name.rfind(kConstantPrefix, 0) == 0)
        {
            const Description* constant = FindConstant(m_Constants, out.name.substr(std::strlen(kConstantPrefix)));
            if (constant == nullptr || !constant->is_string())
                return Fault(parentPath + "/" + out.name, "no text constant " + out.name.substr(std::strlen(kConstantPrefix)));
            out.name = constant->get<std::string>();
            // Written back so that the json kept for the object holds the resolved name, not the
            // "const:" text.
            expanded["name"] = out.name;
        }
        out.path = parentPath + "/" + out.name;
        // The entries from held.size on are those this object's own use added. Expand could record
        // just the place of the use: an object that gets its name Lid through a hole was held as
        // "/Box/" and now becomes "/Box/Lid". The entries before belong to objects above and keep
        // their roots.
        for (size_t each = held.size; each < m_Held.size(); ++each)
            m_Held[each].root = out.path;
        if (!m_Held.empty())
        {
            // The innermost template counts, even one held by an object above: a plain child
            // written inside a template carries that template's name and root too.
            out.templateName = m_Held.back().name;
            out.templateRoot = m_Held.back().root;
        }
        // Done for an outermost use alone: nothing was held before this object and something is
        // now. A use met inside a template is the template's writing, not the file's.
        if (held.size == 0 && m_Held.size() > 0)
            NoteOwnComponents(json, expanded, out);
        // Paths are joined with '/', so a "Lid/Knob" under "/Box" would have the same path as a
        // Knob under "/Box/Lid".
        if (out.name.find('/') != std::string::npos)
            return Fault(out.path, "an object name holds no '/'");
        bool good = true;
        static const std::set<std::string> kMembers = {"name",      "tag",        "layer",    "active",
                                                       "transform", "components", "children", "node"};
        // Checked on the merged object, so an unknown member is found whether the file or the
        // template wrote it. Expand has dropped "use" and "with" by now.
        for (auto member = expanded.begin(); member != expanded.end(); ++member)
        {
            if (kMembers.count(member.key()) == 0)
                good = Fault(out.path, "unknown member \"" + member.key() + "\"");
        }
        if (expanded.contains("components"))
        {
            const Description& components = expanded["components"];
            if (!components.is_array())
                good = Fault(out.path, "components are a list");
            else
            {
                for (const Description& component : components)
                {
                    const bool named = component.is_object() &&
                                       ((component.contains("class") && component["class"].is_string()) ||
                                        (component.contains("script") && component["script"].is_string()));
                    if (!named)
                        good = Fault(out.path, "a component names its \"class\" or \"script\": " + component.dump());
                    else if (component.contains("script") && m_GameRules)
                        good = CheckScriptPlacement(out.path, parentPath.empty(), component) && good;
                }
            }
        }
        if (expanded.contains("node"))
        {
            if (!expanded["node"].is_string() || expanded["node"].get_ref<const std::string&>().empty())
                good = Fault(out.path, "\"node\" names the path node the object stands on");
            else
                out.node = expanded["node"].get<std::string>();
            // "node" and "children" have fields of their own in the result, so they leave the
            // json; code that walks an object's json has to visit its children separately.
            expanded.erase("node");
        }
        if (expanded.contains("children"))
        {
            // Copied before the erase, which would destroy the list a reference points to.
            const Description children = expanded["children"];
            expanded.erase("children");
            if (!children.is_array())
                good = Fault(out.path, "children are a list");
            else
                good = ParseList(children, out.path, out.children, depth) && good;
        }
        out.json = std::move(expanded);
        return good;
    }

    // Six unit types and the empty spot.
    static constexpr size_t kSpotBaseCount = 7;

    // False as well when the field is absent or is no list. The contains test has to come first:
    // reading an absent key of a const json object is undefined.
    static bool ListHasLength(const Description& component, const char* field, size_t length)
    {
        return component.contains(field) && component[field].is_array() && component[field].size() == length;
    }

    // The wording for "not ..." in a message: "none" for an absent field, "5" for a list of five,
    // "a string" for a value that is no list.
    static std::string ListLength(const Description& component, const char* field)
    {
        if (!component.contains(field))
            return "none";
        return component[field].is_array() ? std::to_string(component[field].size()) : "a " +
                                                                                      std::string(component[field].type_name());
    }

    // What a game script needs of its object and values that its fields'
    // types cannot say.
    bool CheckScriptPlacement(const std::string& path, bool isRoot, const Description& component)
    {
        // Returns at the first fault, so one component gives one line at most. A script not named
        // below passes unchecked. Runs only when the content asks for the bundled game's rules.
        const std::string script = component["script"].get<std::string>();
        // An object is a root when its parent path is empty: "/Menu" is one, "/Menu/Ring" is not.
        // Children of a scene's path have the path's object above them and so are not roots.
        if (script == "RadialMenu" && isRoot)
            return Fault(path + "#RadialMenu",
                         "a radial menu closes by removing the object above it: put it on a child of the menu's root");
        if (script == "BuildSpot" && !ListHasLength(component, "BasePrefabs", kSpotBaseCount))
            return Fault(path + "#BuildSpot.BasePrefabs",
                         "a spot has one base per unit type and one for the empty spot: " +
                             std::to_string(kSpotBaseCount) + " entries, not " + ListLength(component, "BasePrefabs"));
        // With 4 ItemPrefabs, AlternateItemPrefabs must be a list of exactly 4. A component
        // without ItemPrefabs is not held to this.
        if (script == "RadialMenu" && component.contains("ItemPrefabs") &&
            !ListHasLength(component, "AlternateItemPrefabs", component["ItemPrefabs"].size()))
            return Fault(path + "#RadialMenu.AlternateItemPrefabs",
                         "every item has its alternate look: " + std::to_string(component["ItemPrefabs"].size()) +
                             " entries, not " + ListLength(component, "AlternateItemPrefabs"));
        if (script == "Tutorial")
        {
            // Anything but a list counts as 0 stops. Three is the least; more are accepted.
            const bool listed = component.contains("CameraStops") && component["CameraStops"].is_array();
            const size_t stops = listed ? component["CameraStops"].size() : 0;
            if (stops < 3)
                return Fault(path + "#Tutorial.CameraStops",
                             "the tutorial moves the camera to 3 stops; " + std::to_string(stops) + " given");
        }
        return true;
    }

    // Parses siblings in their order. An object that fails is left out, and the rest are still
    // parsed so that their faults are told in the same run.
    bool ParseList(const Description& list, const std::string& parentPath, std::vector<ObjectDescription>& out,
                   int depth)
    {
        bool good = true;
        std::set<std::string> names;
        for (const Description& item : list)
        {
            ObjectDescription object;
            if (!ParseObject(item, parentPath, object, depth))
            {
                good = false;
                continue;
            }
            // Names are compared once resolved, so a "const:" name can clash with a plain one. The
            // object's own templates are no longer held here, so the clash is told against the
            // file, or against the template that wrote the list. The second object stays in the
            // list, but the parse has failed.
            if (!names.insert(object.name).second)
                good = Fault(object.path, "two objects have this path");
            out.push_back(std::move(object));
        }
        return good;
    }

    // Works in two passes: the first collects the nodes and their links by name, the second turns
    // the names into indices, since a link may name a node further down the list. The checks that
    // need both ends of a link come after that.
    bool ParsePath(const Description& json, PathDescription& out)
    {
        // Set before anything is checked, so that an object standing on a node of a faulty path is
        // not also told that the file has no path.
        out.present = true;
        out.json = json;
        if (!json.is_object() || !json.contains("nodes") || !json["nodes"].is_array())
            return Fault("/Path", "a path is {\"nodes\": [...]}");
        if (json.contains("name") && json["name"].is_string())
            out.name = json["name"].get<std::string>();
        const std::string root = "/" + out.name;
        bool good = true;
        std::map<std::string, int> indices;
        // linkNames[i] belongs to out.nodes[i]. Both grow together or, for an unnamed or repeated
        // node, not at all; the second pass relies on this.
        std::vector<std::vector<std::string>> linkNames;
        for (const Description& node : json["nodes"])
        {
            PathNodeDescription description;
            if (!node.is_object() || !node.contains("name") || !node["name"].is_string())
            {
                good = Fault(root, "a path node needs a name: " + node.dump());
                continue;
            }
            description.name = node["name"].get<std::string>();
            const std::string path = root + "/" + description.name;
            const Description* p = node.contains("p") ? &node["p"] : nullptr;
            // A node with a bad "p" is kept with its default coordinates: its name still counts,
            // so links to it do not become faults of their own.
            if (p == nullptr || !p->is_array() || p->size() != 2 || !(*p)[0].is_number() || !(*p)[1].is_number())
                good = Fault(path, "a path node's \"p\" is [x, y]");
            else
            {
                description.x = (*p)[0].get<float>();
                description.y = (*p)[1].get<float>();
            }
            if (node.contains("spot"))
            {
                if (!node["spot"].is_boolean())
                    good = Fault(path, "\"spot\" is true or false");
                else
                    description.spot = node["spot"].get<bool>();
            }
            std::vector<std::string> links;
            if (node.contains("links"))
            {
                if (!node["links"].is_array())
                    good = Fault(path, "\"links\" is a list of node names");
                else
                {
                    for (const Description& link : node["links"])
                    {
                        if (link.is_string())
                            links.push_back(link.get<std::string>());
                        else
                            good = Fault(path, "\"links\" is a list of node names");
                    }
                }
            }
            for (auto member = node.begin(); member != node.end(); ++member)
            {
                if (member.key() != "name" && member.key() != "p" && member.key() != "spot" && member.key() != "links")
                    good = Fault(path, "unknown member \"" + member.key() + "\"");
            }
            // The number of nodes before the push is the index this one will have: the third
            // accepted node gets 2. A repeated name is dropped, and links to that name mean the
            // first node.
            if (!indices.emplace(description.name, int(out.nodes.size())).second)
            {
                good = Fault(path, "two nodes are named " + description.name);
                continue;
            }
            out.nodes.push_back(description);
            linkNames.push_back(links);
        }
        for (size_t i = 0; i < out.nodes.size(); ++i)
        {
            const std::string path = root + "/" + out.nodes[i].name;
            // Filled in the order written: with nodes A, B, C, the links ["C", "B"] of A become
            // [2, 1]. Links that are unknown, repeated or to the node itself are left out, so the
            // later checks see distinct, valid indices.
            std::vector<int>& list = out.nodes[i].links;
            for (const std::string& link : linkNames[i])
            {
                auto found = indices.find(link);
                if (found == indices.end())
                    good = Fault(path, "a link to " + link + ", which is no node of this path");
                else if (found->second == int(i))
                    good = Fault(path, "a node cannot link to itself");
                else if (std::find(list.begin(), list.end(), found->second) != list.end())
                    good = Fault(path, "links to " + link + " twice");
                else
                    list.push_back(found->second);
            }
        }
        // Every link is listed at both ends: each end's order is the order
        // its searches and walks take, which only the description can say.
        for (size_t i = 0; i < out.nodes.size(); ++i)
        {
            const PathNodeDescription& node = out.nodes[i];
            for (int link : node.links)
            {
                const PathNodeDescription& other = out.nodes[size_t(link)];
                // A pair of nodes at one point would be met from both ends. Asking for int(i) <
                // link tells it once: for nodes 0 and 1 it is told at 0. The coordinates are
                // compared exactly, so the smallest difference passes.
                if (std::find(other.links.begin(), other.links.end(), int(i)) == other.links.end())
                    good = Fault(root + "/" + node.name, "links to " + other.name + ", which does not link back");
                else if (int(i) < link && node.x == other.x && node.y == other.y)
                    good = Fault(root + "/" + node.name, "links to " + other.name + " at its own point (" +
                                                             ShortestFloatText(node.x) + ", " + ShortestFloatText(node.y) + ")");
            }
        }
        for (const PathNodeDescription& node : out.nodes)
        {
            // A guard on a spot stands between two stretches of road at most.
            if (node.spot && node.links.size() > 2)
                good = Fault(root + "/" + node.name, "a spot node has " + std::to_string(node.links.size()) +
                                                         " links; a spot takes at most 2");
        }
        // The children stand under the path's own object: their paths begin with its name, and
        // they are compared with one another, not with the scene's roots.
        if (json.contains("children"))
        {
            if (!json["children"].is_array())
                good = Fault(root, "children are a list");
            else
                good = ParseList(json["children"], root, out.children, 0) && good;
        }
        // "road" is accepted by name and its value is not looked at here; it stays in the json
        // kept with the path.
        for (auto member = json.begin(); member != json.end(); ++member)
        {
            static const std::set<std::string> kMembers = {"name", "nodes", "road", "script", "children"};
            if (kMembers.count(member.key()) == 0)
                good = Fault(root, "unknown member \"" + member.key() + "\"");
        }
        if (json.contains("script") && !json["script"].is_string())
            good = Fault(root, "\"script\" names the nodes' script class");
        return good;
    }

    // Hands each node to the object standing on it ("node": NAME), once;
    // in a path with a script, no object writes that script by hand.
    bool ClaimNodes(const std::vector<ObjectDescription>& objects, PathDescription& path)
    {
        // Needs the whole path, so it runs once both the objects and the path are parsed. A node's
        // object field doubles as the mark that it is taken: the first object in tree order,
        // parents before their children, keeps it, and a later claim is a fault naming the holder.
        bool good = true;
        const std::string script =
            path.json.contains("script") && path.json["script"].is_string() ? path.json["script"].get<std::string>()
                                                                             : std::string();
        for (const ObjectDescription& object : objects)
        {
            if (!script.empty() && object.json.contains("components") && object.json["components"].is_array())
            {
                for (const Description& component : object.json["components"])
                {
                    if (component.is_object() && component.contains("script") && component["script"] == script)
                        good = Fault(object.path + "#" + script,
                                     "the path numbers and links its nodes: stand the object on one with \"node\"");
                }
            }
            if (!object.node.empty())
            {
                auto node = std::find_if(path.nodes.begin(), path.nodes.end(),
                                         [&](const PathNodeDescription& n) { return n.name == object.node; });
                // Asked first: without a path the node list is empty, and the search would end in
                // the less exact "no node of the path".
                if (!path.present)
                    good = Fault(object.path, "stands on " + object.node + ", but this file has no path");
                else if (node == path.nodes.end())
                    good = Fault(object.path, "stands on " + object.node + ", which is no node of the path");
                else if (!node->object.empty())
                    good = Fault(object.path, object.node + " is already carried by " + node->object);
                else
                    node->object = object.path;
            }
            good = ClaimNodes(object.children, path) && good;
        }
        return good;
    }

    // ofTemplate false: a fault of the entry of a use this file writes (its
    // values), which is this file's whatever the template holds.
    bool Fault(const std::string& path, const std::string& message, bool ofTemplate = true)
    {
        // Returns false in every case, also when the line was told before and nothing is added. A
        // caller therefore cannot take false to mean that the error list grew.
        std::string line = m_File + ": " + path + ": " + message;
        // A fault met inside a template is the template's, written there:
        // every use of it, in this file or another, would meet it again, so
        // it is told at the first, naming the template and the use.
        if (ofTemplate && !m_Held.empty())
        {
            // The key leaves out the using file and object, so two uses of a template that meet
            // the same fault share it. The set given by the caller spans files; without one,
            // m_Told serves for this parser alone.
            std::string key;
            line = TemplateFaultLine(m_Held.back().name, m_Held.back().root, m_File, path, message, key);
            std::set<std::string>& told = m_ToldTemplateFaults != nullptr ? *m_ToldTemplateFaults : m_Told;
            if (!told.insert(key).second)
                return false;
        }
        // A second filter for whole lines: the same message at the same place of this file is told
        // once.
        if (m_Told.insert(line).second)
            m_Errors.push_back(line);
        return false;
    }

private:
    // The components of the object a use this file writes made that its
    // values fill (a hole in them) or that it writes itself: their fields'
    // faults are the use's own.
    void NoteOwnComponents(const Description& use, const Description& expanded, ObjectDescription& out)
    {
        // Compares the expanded components with the template's text before its holes were filled.
        // Without a component list there is nothing to note.
        if (!expanded.contains("components") || !expanded["components"].is_array())
            return;
        // The lookup cannot fail: Expand has found this name, or ParseObject would have returned.
        // This is the template the file names, not one which that template uses in turn.
        const Description& written = m_Templates.at(use["use"].get<std::string>());
        // If the use writes its own list, it has replaced the template's, so all of it is the
        // use's. The same is taken when the named template has no list of its own, as when one
        // hole fills "components".
        const bool allOwn = use.contains("components") || !written.is_object() || !written.contains("components") ||
                            !written["components"].is_array();
        for (size_t each = 0; each < expanded["components"].size(); ++each)
        {
            const Description& component = expanded["components"][each];
            // The two lists match index by index because Substitute fills items in place and
            // leaves their number alone. A "${" anywhere in the template's component, however
            // deep, makes it the use's own.
            const bool own = allOwn || each >= written["components"].size() ||
                             written["components"][each].dump().find("${") != std::string::npos;
            if (!own || !component.is_object())
                continue;
            for (const char* kind : {"script", "class"})
            {
                if (component.contains(kind) && component[kind].is_string())
                    out.ownComponents.insert(component[kind].get<std::string>());
            }
        }
    }

    // Writes into out the template's body with its holes filled and the use's other members laid
    // over it, then goes on if that body uses a template itself. It leaves one entry in m_Held per
    // template expanded; the HeldTemplates in ParseObject removes them. False can come with a
    // complete out, as after a missing value.
    bool Expand(const Description& json, const std::string& parentPath, Description& out, int depth)
    {
        // An unnamed use gets a place ending in '/', as its name may come from the template;
        // ParseObject corrects the held root once the name is known.
        const std::string where = parentPath + "/" + (json.contains("name") && json["name"].is_string()
                                                          ? json["name"].get<std::string>()
                                                          : std::string());
        // A use this file writes itself (not one inside a template) gives
        // its own values: their faults are its own, told at each use.
        const bool written = m_Held.empty();
        // Passing !written sends the fault to the file when the file wrote the use, and to the
        // enclosing template when that did.
        if (!json["use"].is_string())
            return Fault(where, "\"use\" names a template", !written);
        const std::string name = json["use"].get<std::string>();
        auto found = m_Templates.find(name);
        if (found == m_Templates.end())
            return Fault(where, "no template " + name, !written);
        // A use that comes back to a template with the values and members
        // it had there expands the same way again, for ever: the template
        // holds itself. One that comes back with other values (a panel
        // given a panel through a hole) is a finite nesting, 16 deep at most.
        const auto again = std::find_if(m_Held.begin(), m_Held.end(),
                                        [&](const HeldTemplate& held) { return held.entry == json; });
        if (again != m_Held.end())
        {
            // The chain starts at the earlier identical use, not at the outermost template. If A
            // holds B and B holds that same A again, it reads "templates/A → templates/B →
            // templates/A", whatever was around the first A.
            std::vector<std::string> chain;
            for (auto each = again; each != m_Held.end(); ++each)
                chain.push_back("templates/" + each->name);
            chain.push_back("templates/" + name);
            return Fault(where, "the template " + name + " holds itself: " + ChainText(chain));
        }
        // depth grows only along templates that directly use one another for one object and starts
        // at 0 again for children. Nesting through children is therefore bounded by counting how
        // often this template is already held around the object.
        const long returns = std::count_if(m_Held.begin(), m_Held.end(),
                                           [&](const HeldTemplate& held) { return held.name == name; });
        if (depth >= kMaximumTemplateDepth || returns >= kMaximumTemplateDepth)
            return Fault(where, "templates nest deeper than " + std::to_string(kMaximumTemplateDepth));
        Description with = json.contains("with") ? json["with"] : Description::object();
        if (!with.is_object())
            return Fault(where, "\"with\" holds the template's values by name", !written);
        // A copy: the holes are filled in it, and the stored template stays as written for the
        // next use.
        out = found->second;
        std::set<std::string> used;
        bool good = Substitute(out, with, name, where, used, written);
        // A value no hole takes would be dropped without a word.
        for (auto value = with.begin(); value != with.end(); ++value)
        {
            if (used.count(value.key()) == 0)
                good = Fault(where + ".with." + value.key(),
                             "the template " + name + " has no hole ${" + value.key() + "}", !written);
        }
        // Held only after Substitute, so that a missing value inside a template's body counts
        // against that enclosing template. From here on a fault belongs to this template unless
        // the call says otherwise.
        m_Held.push_back({name, json, where, where});
        if (!out.is_object())
            return Fault(where, "the template " + name + " is no object");
        // A hole takes a value as deep as a file may nest, at any depth.
        if (DescriptionDepth(out) > size_t(kMaximumDescriptionDepth))
            return Fault(where, "the template " + name + " with its values: " + DepthFault(), !written);
        // A member beside "use" replaces the template's member of that name whole: "components"
        // given here stands in place of the template's list and is not added to it.
        for (auto member = json.begin(); member != json.end(); ++member)
        {
            if (member.key() != "use" && member.key() != "with")
                out[member.key()] = member.value();
        }
        // A template may itself use one.
        if (out.contains("use"))
        {
            // The copy is needed: the nested call assigns to out at once while it still reads the
            // entry it was given.
            Description inner = out;
            return Expand(inner, parentPath, out, depth + 1) && good;
        }
        return good;
    }

    // Fills the "${KEY}" holes in the strings of value, in place and through all nested lists and
    // objects. Object keys are not looked at, so a hole there stays. The names met are added to
    // used, from which Expand finds the values no hole takes.
    bool Substitute(Description& value, const Description& with, const std::string& templateName,
                    const std::string& where, std::set<std::string>& used, bool written)
    {
        bool good = true;
        if (value.is_string())
        {
            const std::string text = value.get<std::string>();
            std::string result;
            size_t at = 0;
            while (at < text.size())
            {
                // A "${" with no '}' after it is no hole: the rest of the text is kept as it
                // stands.
                const size_t open = text.find("${", at);
                const size_t close = open == std::string::npos ? open : text.find('}', open);
                if (close == std::string::npos)
                {
                    result += text.substr(at);
                    break;
                }
                const std::string key = text.substr(open + 2, close - open - 2);
                used.insert(key);
                if (!with.contains(key))
                {
                    good = Fault(where, "the template " + templateName + " needs a value for ${" + key + "}",
                                 !written);
                    // The hole is left in the text and the scan goes on, so each missing value in
                    // one string is told in the same run.
                    result += text.substr(at, close + 1 - at);
                }
                else if (open == 0 && close + 1 == text.size())
                {
                    // The whole text is one hole: the value keeps its kind.
                    value = with[key];
                    // With n given as the number 3, "${n}" becomes the number 3, not the text "3".
                    // The value put in is not searched for holes itself.
                    return good;
                }
                else
                {
                    // Inside a longer text a string goes in as it is and anything else as its JSON
                    // text: "Icon${n}" with n as 3 gives "Icon3". The scan moves on in the
                    // original text, so a "${" brought in by a value is not expanded.
                    const Description& replacement = with[key];
                    result += text.substr(at, open - at) +
                              (replacement.is_string() ? replacement.get<std::string>() : replacement.dump());
                }
                at = close + 1;
            }
            value = result;
        }
        else if (value.is_array() || value.is_object())
        {
            for (auto& item : value)
                good = Substitute(item, with, templateName, where, used, written) && good;
        }
        return good;
    }

    // A template being expanded and the entry that uses it ({"use", "with",
    // members beside them}).
    struct HeldTemplate
    {
        std::string name;
        // Compared whole in Expand: an equal entry met again means that the expansion would repeat
        // without end.
        Description entry;
        // The place of the use ("/Board/" for an unnamed one under Board).
        std::string where;
        // The place of the object it made, once named (where until then).
        std::string root;
    };



    // Restores the list of templates being expanded when an object is done.
    struct HeldTemplates
    {
        // The size at the start also divides the list: entries before it belong to objects above,
        // later ones to the object being parsed.
        explicit HeldTemplates(std::vector<HeldTemplate>& held) : list(held), size(held.size()) {}
        // Works on every way out of ParseObject, early returns included. Without it a sibling's
        // faults would be told against a template it has nothing to do with.
        ~HeldTemplates() { list.resize(size); }
        std::vector<HeldTemplate>& list;
        const size_t size;
    };

    const std::string& m_File;
    // The templates the object being parsed and the objects above it are
    // made of, outermost first.
    std::vector<HeldTemplate> m_Held;
    // The lines already told for this file, and the template faults' keys too when no shared set
    // was given.
    std::set<std::string> m_Told;
    const std::map<std::string, Description>& m_Templates;
    const Description& m_Constants;
    bool m_GameRules;
    std::vector<std::string>& m_Errors;
    std::set<std::string>* m_ToldTemplateFaults;
};

} // namespace

// Makes the line for a fault that lies in a template, with its place counted from the template's
// root, and a key that is equal for the same fault at other uses.
std::string TemplateFaultLine(const std::string& name, const std::string& root, const std::string& file,
                              const std::string& place, const std::string& message, std::string& key)
{
    // "/Box/Lid#MeshFilter" below the root "/Box" is "/Lid#MeshFilter" in
    // the template, and its root's component "/#MeshFilter".
    const bool below = place.compare(0, root.size(), root) == 0 &&
                       (place.size() == root.size() || std::strchr("#./", place[root.size()]) != nullptr);
    // The character after the root must end the path or part it: for the root "/Box", "/Box2/Lid"
    // is not below and stays whole, while "/Box" itself becomes "" and then "/".
    std::string inTemplate = below ? place.substr(root.size()) : place;
    if (inTemplate.empty() || inTemplate[0] != '/')
        inTemplate = "/" + inTemplate;
    key = name + "@" + inTemplate + ": " + message;
    return "templates/" + name + ".jsonc: " + inTemplate + ": " + message + " (the first use: " + root + " of " +
           file + ")";
}

namespace
{
// False with the reason, or with none when there is no file at all (its
// caller names what is missing).
bool ReadText(const fs::path& path, std::string& out, std::string& reason)
{
    if (ReadContentFile(path.string(), out, reason))
        return true;
    std::error_code failure;
    // symlink_status does not follow the link, so a link to nothing counts as present and keeps
    // the reason it could not be read.
    if (!fs::exists(fs::symlink_status(path, failure)))
        reason.clear();
    return false;
}

// ": REASON" after a line's "cannot be read", or nothing.
std::string Because(const std::string& reason)
{
    return reason.empty() ? std::string() : ": " + reason;
}

// The files of a content subfolder with that extension, by name.
// Whatever else has the name (a FIFO, a device, a link loop) is listed too,
// so that its reader names it for what it is; only folders are left out.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension)
{
    // A folder that is absent or cannot be opened gives an empty list and no fault, which makes
    // the content subfolders optional.
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        std::error_code kind;
        if (!entry.is_directory(kind) && entry.path().extension() == extension)
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the files, and so the faults told about them,
    // the same order in each run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string Stem(const fs::path& path) { return path.stem().string(); }

// The name an entry of "objects" gives its object: its own, or the one it
// hands its template.
std::string EntryName(const Description& entry)
{
    // The object's own name goes first, as it would in Expand. The text is taken as written, with
    // no "const:" resolved and no template opened; an entry named by neither way gives an empty
    // name.
    if (entry.contains("name") && entry["name"].is_string())
        return entry["name"].get<std::string>();
    if (entry.contains("with") && entry["with"].is_object() && entry["with"].contains("name") &&
        entry["with"]["name"].is_string())
        return entry["with"]["name"].get<std::string>();
    return std::string();
}

// "scenes/Main.jsonc" as a chain names it: "scenes/Main".
std::string SceneName(const std::string& file) { return file.substr(0, file.size() - std::strlen(".jsonc")); }

// A scene that "extends" another is that scene's objects, path and
// managers, less the objects its "without" names, then its own "objects":
// a variant of a level without a copy of its layout. The scene's text is
// replaced by the whole; false with the faults.
bool ExtendScene(const fs::path& root, const std::string& file, std::string& text, std::vector<std::string>& errors)
{
    // Works on the JSON before any template is expanded. A scene without "extends" returns true
    // with its text untouched, so the caller can pass each level through here.
    Description json;
    if (!ParseJsonc(text, file, json, errors))
        return false;
    if (!json.is_object() || !json.contains("extends"))
        return true;
    if (!json["extends"].is_string())
    {
        errors.push_back(file + ": /extends: names the scene this one extends");
        return false;
    }
    // The base is named as levels are, without folder or extension: "Main" is read from
    // "scenes/Main.jsonc".
    const std::string baseFile = "scenes/" + json["extends"].get<std::string>() + ".jsonc";
    std::string baseText, reason;
    Description base;
    if (!ReadText(root / baseFile, baseText, reason))
    {
        errors.push_back(file + ": /extends: " +
                         (reason.empty() ? "no scene " + baseFile : baseFile + " cannot be read: " + reason));
        return false;
    }
    if (!ParseJsonc(baseText, baseFile, base, errors))
        return false;
    if (baseFile == file)
    {
        errors.push_back(file + ": /extends: the scene extends itself: " + ChainText({SceneName(file), SceneName(file)}));
        return false;
    }
    // One step of extending is allowed. The two-scene loop gets its own message, which names the
    // way round: "scenes/A → scenes/B → scenes/A".
    if (!base.is_object() || base.contains("extends"))
    {
        // A base that extends this scene again is a loop, not a chain.
        const bool loop = base.is_object() && base["extends"].is_string() &&
                          "scenes/" + base["extends"].get<std::string>() + ".jsonc" == file;
        errors.push_back(file + ": /extends: " +
                         (loop ? "the scene extends itself: " +
                                     ChainText({SceneName(file), SceneName(baseFile), SceneName(file)})
                               : baseFile + " extends another scene itself"));
        return false;
    }
    Description without = json.contains("without") ? json["without"] : Description::array();
    Description objects = base.contains("objects") ? base["objects"] : Description::array();
    if (!without.is_array() || !objects.is_array())
    {
        errors.push_back(file + ": /without: a list of the base scene's object names");
        return false;
    }
    bool good = true;
    for (const Description& name : without)
    {
        const std::string left = name.is_string() ? name.get<std::string>() : std::string();
        const auto found = std::find_if(objects.begin(), objects.end(),
                                        [&](const Description& entry) { return EntryName(entry) == left; });
        if (found == objects.end())
        {
            errors.push_back(file + ": /without: " + baseFile + " has no object " + name.dump());
            good = false;
            continue;
        }
        // Removed at once, so a name listed twice in "without" is told as missing the second time,
        // unless the base has another entry of that name.
        objects.erase(found);
    }
    // The scene's objects go after those left of the base. Its other members, such as "path" or
    // "managers", replace the base's whole; they are not merged with them.
    for (auto member = json.begin(); member != json.end(); ++member)
    {
        const std::string& key = member.key();
        if (key == "objects" && member.value().is_array())
        {
            for (const Description& entry : member.value())
                objects.push_back(entry);
        }
        else if (key != "extends" && key != "without")
            base[key] = member.value();
    }
    base["objects"] = objects;
    // The merged text is parsed under the extending scene's file name, so a fault in an object
    // taken from the base is told against this scene.
    text = base.dump();
    return good;
}
} // namespace

bool ParseSceneDescription(const std::string& text, const std::string& file, bool isPrefab,
                           const std::map<std::string, Description>& templates, const Description& constants,
                           bool gameRules, SceneDescription& out, std::vector<std::string>& errors,
                           std::set<std::string>* toldTemplateFaults)
{
    Description json;
    if (!ParseJsonc(text, file, json, errors))
        return false;
    // Roots are appended to out, so it should come in empty.
    out.file = file;
    SceneParser parser(file, templates, constants, gameRules, errors, toldTemplateFaults);
    if (isPrefab)
    {
        // A prefab file is itself one object, with no list around it and no path. An object in it
        // that names a "node" is therefore a fault, told by ClaimNodes.
        ObjectDescription root;
        if (!parser.ParseObject(json, "", root, 0))
            return false;
        out.roots.push_back(std::move(root));
        return parser.ClaimNodes(out.roots, out.path);
    }
    if (!json.is_object())
        return parser.Fault("/", "a scene is {\"objects\": [...]}");
    // The members are taken as they come, and the path may follow the objects that stand on its
    // nodes; that is why nodes are claimed after this loop.
    bool good = true;
    for (auto member = json.begin(); member != json.end(); ++member)
    {
        const std::string& key = member.key();
        if (key == "objects")
        {
            if (!member.value().is_array())
                good = parser.Fault("/", "\"objects\" is a list");
            else
                good = parser.ParseList(member.value(), "", out.roots, 0) && good;
        }
        else if (key == "managers")
        {
            if (!member.value().is_object())
                good = parser.Fault("/", "\"managers\" holds fields by manager class");
            out.managers = member.value();
        }
        else if (key == "path")
            good = parser.ParsePath(member.value(), out.path) && good;
        else
            good = parser.Fault("/", "unknown member \"" + key + "\"");
    }
    // The path has an object of its own at "/" and its name, beside the roots. ParseList does not
    // see that object, so the clash is looked for here.
    if (out.path.present)
    {
        for (const ObjectDescription& root : out.roots)
        {
            if (root.name == out.path.name)
                good = parser.Fault(root.path, "the path's own object has this name");
        }
    }
    // Both calls share the path's marks: a root and a child of the path cannot stand on the same
    // node.
    good = parser.ClaimNodes(out.roots, out.path) && good;
    good = parser.ClaimNodes(out.path.children, out.path) && good;
    return good;
}

// Joins the names in order: A, B, A gives "A → B → A". The caller repeats the first name where it
// wants to show a closed loop.
std::string ChainText(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " → ") + name;
    return text;
}

// Splits at the first dot: "texts.menu.title" is the value "menu.title" of the section texts. Null
// when there is no dot, section or value. The pointer leads into constants and holds as long as
// these are not changed.
const Description* FindConstant(const Description& constants, const std::string& name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos || !constants.is_object())
        return nullptr;
    auto section = constants.find(name.substr(0, dot));
    if (section == constants.end() || !section->is_object())
        return nullptr;
    auto value = section->find(name.substr(dot + 1));
    return value == section->end() ? nullptr : &*value;
}

// A skin that "extends" another is that skin's description with its own
// font and, style by style, its own fields over the other's: the
// chapters' skins are the game's skin with other looks for a few styles.
bool ExtendedSkinDescription(const ContentDescription& content, const std::string& name, const Description& description,
                             Description& whole, std::vector<std::string>& messages)
{
    // Each turn lays what is gathered so far over the next base and takes over that base's
    // "extends". If Ice extends Dark and Dark extends Plain, the first turn gives Ice over Dark
    // and the second lays that over Plain, so the nearest skin's values win.
    whole = description;
    std::vector<std::string> chain{name};
    while (whole.contains("extends"))
    {
        if (!whole["extends"].is_string())
            return messages.push_back("extends must name another skin"), false;
        const std::string baseName = whole["extends"].get<std::string>();
        const auto again = std::find(chain.begin(), chain.end(), baseName);
        if (again != chain.end())
        {
            std::vector<std::string> loop(again, chain.end());
            // The loop is turned to begin with its smallest name and is told for that skin alone.
            // If A and B extend each other, asking for A gives "skins/A → skins/B → skins/A",
            // while asking for B, or for a C that extends A, returns false without a message.
            // False must therefore count as a failure even when no message came.
            std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
            if (loop.front() != name)
                return false;
            loop.push_back(loop.front());
            for (std::string& each : loop)
                each = "skins/" + each;
            return messages.push_back("the skin extends itself: " + ChainText(loop)), false;
        }
        chain.push_back(baseName);
        const auto skins = content.assets.find("skins");
        const Description* base = nullptr;
        if (skins != content.assets.end() && skins->second.count(baseName) != 0)
            base = &skins->second.at(baseName);
        if (base == nullptr)
            return messages.push_back("extends names no skin skins/" + baseName + ".jsonc"), false;
        Description merged = *base;
        // "extends" is dropped and then set from the base alone, so the walk goes on from the base
        // or ends when it extends nothing.
        merged.erase("extends");
        if (base->contains("extends"))
            merged["extends"] = (*base)["extends"];
        for (const auto& [field, value] : whole.items())
        {
            if (field == "extends")
                continue;
            if (field != "styles" || !value.is_object() || !merged.contains("styles") ||
                !merged["styles"].is_object())
            {
                // Other fields are replaced whole, as is "styles" when either side's is no object;
                // there is nothing to merge then.
                merged[field] = value;
                continue;
            }
            for (const auto& [styleName, style] : value.items())
            {
                // A style the base lacks is created empty here and then takes the whole of its
                // own. One in both is merged field by field: a base style {size 20, bold true}
                // under {size 24} gives {size 24, bold true}.
                Description& target = merged["styles"][styleName];
                if (!style.is_object() || !target.is_object())
                    target = style;
                else
                    for (const auto& [styleField, styleValue] : style.items())
                        target[styleField] = styleValue;
            }
        }
        whole = merged;
    }
    return true;
}

namespace
{
// The bundled game's scripts take for granted what its descriptions hold
// (the tutorial's stops, the screens' tables, the units, the spots, the
// prices, the road); another game's classes of the same names are its own.
void ReadContentRules(ContentDescription& out, std::vector<std::string>& errors)
{
    // Without the member no rules apply, and that is no fault. A name not known here is told and
    // also leaves the rules off.
    out.gameRules = false;
    if (!out.global.contains(kContentRulesMember))
        return;
    const Description& rules = out.global[kContentRulesMember];
    if (rules.is_string() && rules.get<std::string>() == kBundledGameRules)
        out.gameRules = true;
    else
        errors.push_back(std::string("global.jsonc: /") + kContentRulesMember + ": no rules named " + rules.dump() +
                         " (\"" + kBundledGameRules + "\" holds the bundled game's; leave the member out for none)");
}

// Searches strings at any depth of lists and objects for the prefix at their start. The keys of
// objects are not looked at.
bool HoldsBuiltinReference(const Description& json)
{
    if (json.is_string())
        return json.get_ref<const std::string&>().rfind(kBuiltinReferencePrefix, 0) == 0;
    if (json.is_structured())
    {
        for (const Description& item : json)
            if (HoldsBuiltinReference(item))
                return true;
    }
    return false;
}

// Children have to be walked as well: ParseObject took them out of each object's json.
bool ObjectsHoldBuiltinReference(const std::vector<ObjectDescription>& objects)
{
    for (const ObjectDescription& object : objects)
        if (HoldsBuiltinReference(object.json) || ObjectsHoldBuiltinReference(object.children))
            return true;
    return false;
}
} // namespace

const char* const kContentRulesMember = "contentRules";
const char* const kBundledGameRules = "nivex-game";
const char* const kBuiltinReferencePrefix = "builtin:";

// Needs loaded content. It looks at objects with their templates expanded, so a reference filled
// in through a hole counts, and one in a template nothing uses does not.
bool UsesBuiltinResources(const ContentDescription& content)
{
    if (HoldsBuiltinReference(content.global))
        return true;
    for (const auto& [kind, table] : content.assets)
        for (const auto& entry : table)
            if (HoldsBuiltinReference(entry.second))
                return true;
    for (const SceneDescription& scene : content.scenes)
        if (HoldsBuiltinReference(scene.managers) || ObjectsHoldBuiltinReference(scene.roots) ||
            ObjectsHoldBuiltinReference(scene.path.children))
            return true;
    for (const auto& [name, prefab] : content.prefabs)
        if (ObjectsHoldBuiltinReference(prefab.roots))
            return true;
    return false;
}

bool LoadContentDescription(const std::string& folder, ContentDescription& out, std::vector<std::string>& errors)
{
    // Success is measured against this count, so lines the caller already had do not make the load
    // fail.
    const size_t errorsBefore = errors.size();
    const fs::path root(folder);
    out.folder = folder;
    if (!fs::is_directory(root))
    {
        errors.push_back(folder + ": no content folder");
        return false;
    }
    // A file that does not read (its syntax, a key given twice) is its one
    // line: what the other files say about it, or what would be missing
    // from it, is checked once it reads, not reported as faults of their own.
    bool unreadable = false;
    // False when the file is there and does not read.
    const auto readFile = [&](const std::string& name, Description& into, bool required) {
        if (!fs::exists(root / name))
        {
            if (required)
                errors.push_back(name + ": missing");
            // An absent file reads as {} and gives true, even a required one: that fault is told,
            // and the code after it still has an object to work on.
            into = Description::object();
            return true;
        }
        if (!ReadJsoncFile((root / name).string(), name, into, errors))
        {
            // Noted and not acted on yet: the remaining tables and assets are still read, so
            // several broken files are told in one run. The return for it comes before the prefabs
            // and scenes.
            unreadable = true;
            into = Description::object();
            return false;
        }
        if (!into.is_object())
        {
            errors.push_back(name + ": /: the file holds one {...}");
            into = Description::object();
        }
        return true;
    };
    // A game without named values has no constants file.
    readFile("constants.jsonc", out.constants, false);
    for (auto section = out.constants.begin(); section != out.constants.end(); ++section)
    {
        // FindConstant looks for a value inside a section, so a plain value at the top could not
        // be reached by name.
        if (!section->is_object())
            errors.push_back("constants.jsonc: /" + section.key() + ": a section holds named values");
    }
    if (readFile("global.jsonc", out.global, true))
        ReadContentRules(out, errors);
    readFile("palette.jsonc", out.palette, false);
    for (auto colour = out.palette.begin(); colour != out.palette.end(); ++colour)
    {
        const std::string text = colour->is_string() ? colour->get<std::string>() : std::string();
        // The length is 1 for the '#' and 6 or 8 digits, so 7 or 9. It is asked before the first
        // character is read, and a value that is no string arrives as an empty text and fails
        // here.
        const bool hex = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                         text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!hex)
            errors.push_back("palette.jsonc: /" + colour.key() + ": a colour is \"#rrggbb\" or \"#rrggbbaa\"");
    }
    // These kinds have one table file each, with an entry per asset. Kinds without an entry get no
    // place in out.assets, so a reader has to look the kind up before using it.
    for (const char* kind : {"textures", "materials", "fonts", "sounds"})
    {
        Description table;
        readFile(std::string(kind) + ".jsonc", table, false);
        for (auto entry = table.begin(); entry != table.end(); ++entry)
            out.assets[kind][entry.key()] = entry.value();
    }
    // These kinds have one file per asset, named by the file: "skins/Dark.jsonc" becomes the skin
    // Dark.
    for (const char* kind : {"clips", "skins"})
    {
        for (const fs::path& path : FilesIn(root / kind, ".jsonc"))
        {
            const std::string name = std::string(kind) + "/" + path.filename().string();
            Description json;
            if (ReadJsoncFile(path.string(), name, json, errors))
                out.assets[kind][Stem(path)] = json;
            else
                unreadable = true;
        }
    }
    for (const fs::path& path : FilesIn(root / "shaders", ".shader"))
    {
        std::string text, reason;
        if (ReadText(path, text, reason))
            out.shaders[Stem(path)] = text;
        else
            errors.push_back("shaders/" + path.filename().string() + ": cannot be read" + Because(reason));
    }
    // Only its presence is noted; the table's text is not read here.
    out.hasTextTable = fs::exists(root / "texts" / "en.tsv");
    out.hasRunTimeScripts = fs::exists(root / kRunTimeScriptsFile);
    if (readFile(kRunTimeScriptsFile, out.runTimeScripts, false))
        CheckRunTimeScriptList(out.runTimeScripts, errors);

    // Needed only while this function runs: the objects kept in out are already expanded and do
    // not refer back to their templates.
    std::map<std::string, Description> templates;
    for (const fs::path& path : FilesIn(root / "templates", ".jsonc"))
    {
        Description json;
        if (ReadJsoncFile(path.string(), "templates/" + path.filename().string(), json, errors))
            templates[Stem(path)] = json;
        else
            unreadable = true;
    }
    // The objects of prefabs and scenes name templates and constants; the
    // levels are global.jsonc's. None is read past a file that does not.
    if (unreadable)
        return false;
    // A template's faults are told once, whichever files use it.
    std::set<std::string> toldTemplateFaults;
    for (const fs::path& path : FilesIn(root / "prefabs", ".jsonc"))
    {
        std::string text, reason;
        SceneDescription prefab;
        // The file's stem is the prefab's name and its key in out.prefabs. A prefab that does not
        // parse is not stored, but the loop goes on to the next.
        prefab.name = Stem(path);
        const std::string name = "prefabs/" + path.filename().string();
        if (!ReadText(path, text, reason))
            errors.push_back(name + ": cannot be read" + Because(reason));
        else if (ParseSceneDescription(text, name, true, templates, out.constants, out.gameRules, prefab, errors,
                                       &toldTemplateFaults))
            out.prefabs[prefab.name] = std::move(prefab);
    }
    const Description levels = out.global.contains("levels") ? out.global["levels"] : Description();
    if (!levels.is_array() || levels.empty())
        errors.push_back("global.jsonc: /levels: the list of scene names, the first started first");
    else
    {
        std::set<std::string> seen;
        for (const Description& level : levels)
        {
            if (!level.is_string())
            {
                errors.push_back("global.jsonc: /levels: a level is a scene name, not " + level.dump());
                continue;
            }
            const std::string name = level.get<std::string>();
            const std::string file = "scenes/" + name + ".jsonc";
            if (!seen.insert(name).second)
            {
                // A repeated level is skipped and not parsed again, which would tell the scene's
                // faults under it a second time or build it twice.
                errors.push_back("global.jsonc: /levels: " + name + " is listed twice");
                continue;
            }
            std::string text, reason;
            SceneDescription scene;
            scene.name = name;
            if (!ReadText(root / file, text, reason))
                errors.push_back("global.jsonc: /levels: " +
                                 (reason.empty() ? "no scene " + file : file + " cannot be read: " + reason));
            else if (ExtendScene(root, file, text, errors))
                ParseSceneDescription(text, file, false, templates, out.constants, out.gameRules, scene, errors,
                                      &toldTemplateFaults);
            // Kept even when the scene did not read or parse, in the order of the list; the load
            // as a whole has failed by then.
            out.scenes.push_back(std::move(scene));
        }
        // A scene file no level builds would keep its faults, and its
        // objects, to itself: it is a level, or the base a level extends.
        // A level that does not read may be what extends one.
        std::set<std::string> bases;
        // Turns false when a level's file exists but does not parse: the scene it extends is then
        // unknown, and an unlisted scene might be that base. A level whose file is missing does
        // not count, as it has its own line already.
        bool levelsRead = true;
        for (const std::string& name : seen)
        {
            // Read from disk again because ExtendScene replaced the text with the merged scene,
            // which no longer has "extends". Faults go to a list that is thrown away, since they
            // were told when the level was first read.
            Description json;
            std::vector<std::string> ignored;
            if (!ReadJsoncFile((root / "scenes" / (name + ".jsonc")).string(), name, json, ignored))
                levelsRead = levelsRead && !fs::exists(root / "scenes" / (name + ".jsonc"));
            else if (json.is_object() && json.contains("extends") && json["extends"].is_string())
                bases.insert(json["extends"].get<std::string>());
        }
        for (const fs::path& path : FilesIn(root / "scenes", ".jsonc"))
        {
            if (levelsRead && seen.count(Stem(path)) == 0 && bases.count(Stem(path)) == 0)
                errors.push_back("scenes/" + path.filename().string() + ": /: no level builds this scene: list " +
                                 Stem(path) + " in global.jsonc's levels, or extend it from a level");
        }
    }
    // What the unit and menu scripts take for granted, once every file reads.
    if (errors.size() == errorsBefore && out.gameRules)
    {
        // Run only when this load added no fault, so these checks can rely on content that has
        // been read and parsed whole.
        CheckUnitContent(out, errors);
        CheckScreenContent(out, errors);
        CheckLevelTapBoxes(out, errors);
        CheckMenuContent(out, errors);
    }
    return errors.size() == errorsBefore;
}

// Reads the constants file alone, so the text rules can be had without loading the rest of the
// content. Unlike in a full load, a constants file that is missing or has no "texts" section is a
// fault here.
bool ReadContentTextRules(const std::string& folder, TextTableRules& rules, std::vector<std::string>& errors)
{
    Description constants;
    if (!ReadJsoncFile((fs::path(folder) / "constants.jsonc").string(), "constants.jsonc", constants, errors))
        return false;
    if (!constants.contains("texts"))
    {
        errors.push_back("constants.jsonc: /texts: no text rules");
        return false;
    }
    return ReadTextTableRules(constants["texts"], rules, errors);
}
