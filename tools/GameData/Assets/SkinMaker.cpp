// MakeSkin: the game's GUI skin. It starts from the default skin's twenty
// styles over the built-in images, restyles those its "builtin" section
// names, takes the description's font, and adds one custom style per name
// the constants list (each described in the skin's file, starting from a
// built-in style), in the constants' order.

#include <algorithm>
#include <cctype>
#include <set>

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "tools/DefaultResources/DefaultSkinWriter.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/DescriptionValues.h"

namespace
{
// These are the keys a description writes under states; StateRecord turns each into its field
// name, so the spelling must match the fields of the managed style.
const char* const kStateNames[8] = {"normal", "hover", "active", "focused", "onNormal", "onHover", "onActive",
                                    "onFocused"};
// Read reports a key outside this set as a fault, so a field newly read there has to be listed
// here as well. A state's own members are checked separately in SetStates.
const std::set<std::string> kStyleFields = {
    "like",    "font",    "textColor",     "background",    "states",     "alignment",    "wordWrap",
    "border",  "padding", "margin",        "overflow",      "contentOffset", "fixedWidth", "fixedHeight",
    "stretchWidth", "stretchHeight", "imagePosition", "shadow",
};
// What a shadow style is: black text drawn 2 texels right of and below its
// text style's, with no background of its own.
const float kShadowColour[4] = {0, 0, 0, 1};
const float kShadowOffset[2] = {2, 2};

// "; did you mean NAME?" for the nearest name the game has to the one key
// names; empty when none is near.
std::string DidYouMean(const SkinInputs& inputs, const std::string& key)
{
    // The nearest callback may be unset, and calling an empty std::function would throw; without
    // it the message simply carries no suggestion.
    const std::string nearest = inputs.nearest ? inputs.nearest(key) : std::string();
    return nearest.empty() ? std::string() : "; did you mean " + nearest + "?";
}

// Turns one style description into a managed style object: a copy of a built-in style over which
// the described fields are written. One reader serves all styles of a skin in turn. It reports
// through the shared fault list and may still return an object for a faulty style, so the caller
// must compare the list's size before and after rather than rely on a null result.
class StyleReader
{
public:
    // Apart from the class pointer, the arguments are kept as references, so they must outlive the
    // reader. images has to hold the built-in images in the order of kDefaultSkinTextures, as
    // MakeSkin fills it.
    StyleReader(const SkinInputs& inputs, MonoClass* styleClass, const std::vector<MonoObject*>& images,
                ManagedFieldWriter& fill, std::vector<BuildFault>& faults)
        : m_Inputs(inputs), m_StyleClass(styleClass), m_Images(images), m_Fill(fill), m_Faults(faults)
    {
    }

    MonoObject* Read(const std::string& name, const nlohmann::json& description, const char* section = "styles.")
    {
        // Set before the first check, since Fault puts it in front of its messages: a style
        // "title" gives "styles.title: ", a restyled built-in "builtin.button: ".
        m_Where = section + name + ": ";
        if (!description.is_object())
            return Fault("a style must be an object");
        // An unknown field is reported but does not end the reading, so one run shows as many
        // faults of the style as possible.
        for (const auto& [field, value] : description.items())
            if (kStyleFields.count(field) == 0)
                Fault("no style field \"" + field + "\"");
        // Without a base there is no object to write into, so this is the second and last fault
        // that ends the reading early.
        const DefaultSkinStyle* base = BaseStyle(description);
        if (base == nullptr)
            return nullptr;
        // From here on a field is written only when the description contains it; what it leaves
        // out keeps the base style's value.
        MonoObject* style = MakeDefaultStyle(m_StyleClass, *base, m_Images, m_Fill);
        m_Fill.SetString(style, "m_Name", name);
        if (description.contains("font"))
            SetFont(style, description["font"]);
        // The colour goes to all eight states, and this has to come before SetStates: a
        // states.hover.textColor then replaces it for hover alone. In the other order the general
        // colour would wipe out the particular ones.
        if (description.contains("textColor"))
        {
            float colour[4];
            if (Colour(description["textColor"], "textColor", colour))
                for (const char* state : kStateNames)
                    m_Fill.SetFloats(StateRecord(style, state), "m_TextColor", colour);
        }
        // Unlike the text colour, the background reaches the normal state only. The other states
        // keep the base style's images, which is why CheckFaces asks for further faces on some
        // styles.
        if (description.contains("background"))
            SetBackground(StateRecord(style, "normal"), description["background"], "background");
        if (description.contains("states"))
            SetStates(style, description["states"]);
        // The plain readers below add messages without the style's name to this local list; the
        // loop after them passes each through Fault, which adds it.
        int choice = 0;
        std::vector<std::string> faults;
        // The names follow the order of the engine's text anchors, so the position in the list is
        // the stored value, for instance 4 for middle-center. Reordering them would change the
        // alignment of existing skins.
        if (description.contains("alignment") &&
            ReadChoice(description, "alignment",
                       {"upper-left", "upper-center", "upper-right", "middle-left", "middle-center", "middle-right",
                        "lower-left", "lower-center", "lower-right"},
                       -1, choice, faults))
            m_Fill.Set<int32_t>(style, "m_Alignment", choice);
        if (description.contains("imagePosition") &&
            ReadChoice(description, "imagePosition", {"image-left", "image-above", "image-only", "text-only"}, -1,
                       choice, faults))
            m_Fill.Set<int32_t>(style, "m_ImagePosition", choice);
        // The field name is built from the key by raising its first letter: wordWrap becomes
        // m_WordWrap. The flag is written as one byte, the size of a managed bool field.
        for (const char* field : {"wordWrap", "stretchWidth", "stretchHeight"})
        {
            bool flag = false;
            if (description.contains(field) && ReadOptionalBool(description, field, false, flag, faults))
                m_Fill.Set<uint8_t>(style, (std::string("m_") + char(std::toupper(field[0])) + (field + 1)).c_str(),
                                    flag);
        }
        // A fixed size of 0 is allowed, as the engine takes it to mean that the style has no fixed
        // size in that direction.
        for (const char* field : {"fixedWidth", "fixedHeight"})
        {
            double size = 0;
            if (description.contains(field) && ReadOptionalNumber(description, field, 0, 4096, 0, size, faults))
                m_Fill.Set<float>(style, (std::string("m_") + char(std::toupper(field[0])) + (field + 1)).c_str(),
                                  float(size));
        }
        for (const char* field : {"border", "padding", "margin", "overflow"})
            if (description.contains(field))
                SetOffsets(style, description[field], field);
        if (description.contains("contentOffset"))
        {
            float offset[2];
            if (Numbers(description["contentOffset"], "contentOffset", offset, 2))
                m_Fill.SetFloats(style, "m_ContentOffset", offset);
        }
        for (const std::string& fault : faults)
            Fault(fault);
        // The shadow comes last because it overwrites text colours, backgrounds and content
        // offset, whether they came from the base style or from the steps above. Font, alignment,
        // padding and the rest stay, so the shadow's text lays out like that of the style it lies
        // under.
        bool shadow = false;
        std::vector<std::string> shadowFaults;
        const bool readShadow = ReadOptionalBool(description, "shadow", false, shadow, shadowFaults);
        for (const std::string& fault : shadowFaults)
            m_Faults.push_back({"", fault});
        if (readShadow && shadow)
            MakeShadow(style, description);
        return style;
    }

private:
    // Records the message and returns null, so that a function returning an object can end with
    // it. Callers of another return type use the comma operator to discard the null and give their
    // own value.
    MonoObject* Fault(const std::string& message, bool listed = false)
    {
        m_Faults.push_back({"", m_Where + message, listed});
        return nullptr;
    }

    // With no listed callback a key counts as not listed. The answer only sets the flag on the
    // fault; the fault is recorded either way.
    bool Listed(const std::string& key) const { return m_Inputs.listed && m_Inputs.listed(key); }

    // Finds the row of the built-in table that like names, or label's row when like is absent. The
    // match is exact, including case. The pointer leads into the table itself, so nothing is to be
    // freed; null means the fault is already recorded.
    const DefaultSkinStyle* BaseStyle(const nlohmann::json& description)
    {
        std::string like = "label";
        if (description.contains("like"))
        {
            if (!description["like"].is_string())
                return Fault("like must name a built-in style"), nullptr;
            like = description["like"].get<std::string>();
        }
        for (size_t s = 0; s < kDefaultSkinStyleCount; ++s)
            if (like == kDefaultSkinStyles[s].name)
                return &kDefaultSkinStyles[s];
        Fault("like \"" + like + "\" is no built-in style");
        return nullptr;
    }

    // Gives the style's own record for a state, so writes to it change the style directly:
    // "onHover" is fetched from m_OnHover. The state must be one of kStateNames and not empty,
    // which SetStates checks before it calls.
    MonoObject* StateRecord(MonoObject* style, const std::string& state)
    {
        return m_Fill.Get(style, ("m_" + std::string(1, char(std::toupper(state[0]))) + state.substr(1)).c_str());
    }

    // On failure the fault is recorded and colour is left unwritten, so callers must use the array
    // only when this returns true.
    bool Colour(const nlohmann::json& value, const std::string& field, float colour[4])
    {
        ColourValue read;
        std::string error;
        if (!ReadColourValue(value, read, error))
            return Fault(field + ": " + error), false;
        colour[0] = read.r, colour[1] = read.g, colour[2] = read.b, colour[3] = read.a;
        return true;
    }

    // Demands exactly count numbers. A bad entry is found only on reaching it: [4, "a"] has
    // already written out[0] when false is returned, so out is usable only after true.
    bool Numbers(const nlohmann::json& value, const std::string& field, float* out, size_t count)
    {
        if (!value.is_array() || value.size() != count)
            return Fault(field + " must list " + std::to_string(count) + " numbers"), false;
        for (size_t i = 0; i < count; ++i)
        {
            if (!value[i].is_number())
                return Fault(field + " must list " + std::to_string(count) + " numbers"), false;
            out[i] = value[i].get<float>();
        }
        return true;
    }

    // The order is left, right, top, bottom, and the label passed to Numbers repeats it in the
    // message. Fractions are cut toward zero when stored: 2.9 becomes 2 and -2.5 becomes -2. The
    // border check runs on the uncut numbers, so -0.5 is refused although it would be stored as 0.
    void SetOffsets(MonoObject* style, const nlohmann::json& value, const std::string& field)
    {
        float edges[4];
        if (!Numbers(value, field + " (left, right, top, bottom)", edges, 4))
            return;
        // A border is the width of the face's edge that does not stretch:
        // none is below 0, as no count or size of a description is. The
        // others may reach outward.
        for (size_t i = 0; field == "border" && i < 4; ++i)
            if (edges[i] < 0)
                return (void)Fault(field + " (left, right, top, bottom): " + value[i].dump() +
                                   " is out of the range of a size (0 or more)");
        m_Fill.SetOffsets(style, ("m_" + std::string(1, char(std::toupper(field[0]))) + field.substr(1)).c_str(),
                              {int(edges[0]), int(edges[1]), int(edges[2]), int(edges[3])});
    }

    // A value that is not a string is looked up as an empty name, so it ends in the same fault as
    // an unknown font instead of a type exception from the JSON library.
    void SetFont(MonoObject* style, const nlohmann::json& value)
    {
        const std::string name = value.is_string() ? value.get<std::string>() : std::string();
        if (Font* font = m_Inputs.font ? m_Inputs.font(name) : nullptr)
            return m_Fill.SetObject(style, "m_Font", GetOrCreateManagedObject(font));
        Fault("font \"" + name + "\" is none of the game's fonts" + DidYouMean(m_Inputs, "fonts/" + name),
              Listed("fonts/" + name));
    }

    // Works as SetFont does, but on a state's record rather than the style. field is used for the
    // message alone and tells a style's own background from, say, states.hover.background.
    void SetBackground(MonoObject* state, const nlohmann::json& value, const std::string& field)
    {
        const std::string name = value.is_string() ? value.get<std::string>() : std::string();
        if (Texture2D* texture = m_Inputs.texture ? m_Inputs.texture(name) : nullptr)
            return m_Fill.SetObject(state, "m_Background", GetOrCreateManagedObject(texture));
        Fault(field + " \"" + name + "\" is none of the game's textures" + DidYouMean(m_Inputs, "textures/" + name),
              Listed("textures/" + name));
    }

    void SetStates(MonoObject* style, const nlohmann::json& states)
    {
        if (!states.is_object())
        {
            Fault("states must be an object");
            return;
        }
        for (const auto& [state, values] : states.items())
        {
            bool known = false;
            for (const char* name : kStateNames)
                known = known || state == name;
            // A bad state is skipped and the next one still read. The skip is needed, as
            // StateRecord would otherwise ask for a field the style does not have.
            if (!known || !values.is_object())
            {
                Fault("states." + state + " is no state (normal, hover, active, focused, onNormal, ...)");
                continue;
            }
            for (const auto& [member, value] : values.items())
            {
                (void)value;
                // An unknown member is reported here while the known ones are still applied below.
                if (member != "textColor" && member != "background")
                    Fault("states." + state + ": no state field \"" + member + "\" (a state has textColor, background)");
            }
            MonoObject* record = StateRecord(style, state);
            float colour[4];
            if (values.contains("textColor") && Colour(values["textColor"], "states." + state + ".textColor", colour))
                m_Fill.SetFloats(record, "m_TextColor", colour);
            if (values.contains("background"))
                SetBackground(record, values["background"], "states." + state + ".background");
        }
    }

    void MakeShadow(MonoObject* style, const nlohmann::json& description)
    {
        // These four would be overwritten just below, so giving them is reported as a fault
        // instead of being silently ignored.
        for (const char* field : {"textColor", "background", "states", "contentOffset"})
            if (description.contains(field))
                Fault(std::string("a shadow style sets no ") + field + " of its own");
        for (const char* state : kStateNames)
        {
            MonoObject* record = StateRecord(style, state);
            m_Fill.SetFloats(record, "m_TextColor", kShadowColour);
            // Clearing the background in every state keeps the base style's images from being
            // drawn a second time behind the shadow text.
            m_Fill.SetObject(record, "m_Background", nullptr);
        }
        m_Fill.SetFloats(style, "m_ContentOffset", kShadowOffset);
    }

    const SkinInputs& m_Inputs;
    MonoClass* m_StyleClass;
    const std::vector<MonoObject*>& m_Images;
    ManagedFieldWriter& m_Fill;
    std::vector<BuildFault>& m_Faults;
    // The prefix of the style now being read; it is valid only after Read has set it.
    std::string m_Where;
};
// Tells whether a description gives a state a background. The top-level background counts for
// normal alone, just as Read applies it. Only the key's presence is tested; whether the texture
// exists is left to SetBackground.
bool SetsFace(const nlohmann::json& style, const char* state)
{
    if (std::string(state) == "normal" && style.contains("background"))
        return true;
    return style.contains("states") && style["states"].is_object() && style["states"].contains(state) &&
           style["states"][state].is_object() && style["states"][state].contains("background");
}

// The engine draws a style's other states with the built-in images unless
// the style gives them faces of its own: a face set on a style like one of
// these comes with the faces its rule needs, in the same file, or the
// pointer, a press or the focus brings back a built-in image over the
// style's own look.
struct FaceRule
{
    // The built-in styles the rule applies to, compared with the style's like.
    std::set<std::string> likes;
    // The face that calls for the others, and the others.
    const char* face;
    // All of these must have a face once the calling one does; CheckFaces lists the absent ones in
    // this order.
    std::vector<const char*> needed;
    // Why, when the state names alone do not say it.
    const char* why;
};
// Has to stand before kFaceRules, which copies it: objects of one file are constructed from top to
// bottom.
const std::set<std::string> kPressedLikes = {"button", "toggle", "textfield", "textarea"};
const FaceRule kFaceRules[] = {
    {kPressedLikes, "normal", {"hover", "active", "focused"}, ""},
    {kPressedLikes, "onNormal", {"onHover", "onActive", "onFocused"}, ""},
    // A window is drawn "on" while it has the focus, from the first click
    // or drag in it.
    {{"window"}, "normal", {"onNormal"}, ": a focused window draws onNormal (the built-in \"window on\" image otherwise)"},
    {{"horizontalsliderthumb", "verticalsliderthumb"}, "normal", {"hover", "active"}, ""},
};

// Adds one message for each rule that own breaks. A button with a background and only a hover face
// gives "a face but no active or focused face"; with no other face at all the list reads "hover,
// active or focused". A style without the calling face passes, since it keeps the built-in look
// throughout.
void CheckFaces(const std::string& where, const nlohmann::json& own, const std::string& like,
                std::vector<std::string>& errors)
{
    // The wrong type is reported where the style is read, so it is passed over here.
    if (!own.is_object())
        return;
    for (const FaceRule& rule : kFaceRules)
    {
        if (rule.likes.count(like) == 0 || !SetsFace(own, rule.face))
            continue;
        std::vector<std::string> missing;
        for (const char* state : rule.needed)
            if (!SetsFace(own, state))
                missing.push_back(state);
        if (missing.empty())
            continue;
        std::string list = missing[0];
        for (size_t i = 1; i < missing.size(); ++i)
            list += (i + 1 == missing.size() ? " or " : ", ") + missing[i];
        errors.push_back(where + (std::string(rule.face) == "normal" ? "a face" : "an on face") + " but no " + list +
                         " face" + rule.why);
    }
}

// Falls back also when like is not a string; BaseStyle is the one to report that.
std::string LikeOf(const nlohmann::json& style, const std::string& fallback)
{
    return style.is_object() && style.contains("like") && style["like"].is_string() ? style["like"].get<std::string>()
                                                                                      : fallback;
}
} // namespace

// Checks the face rules and nothing else, and returns true when it added no message, whatever
// errors held before. Needing no managed runtime, it can run on a description alone.
bool CheckSkinFaces(const nlohmann::json& description, const nlohmann::json& ownStyles,
                    std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    const nlohmann::json styles = description.contains("styles") ? description["styles"] : nlohmann::json::object();
    const nlohmann::json builtin = description.contains("builtin") ? description["builtin"] : nlohmann::json::object();
    // When the file's own styles are given, only those are checked for faces, even if that object
    // is empty. The like still comes from the full description where it has the style, so a file
    // that changes just the background of a button style is held to the button's rule.
    const nlohmann::json& own = ownStyles.is_object() ? ownStyles : styles;
    if (own.is_object())
        for (const auto& [name, style] : own.items())
            CheckFaces("styles." + name + ": ", style,
                       LikeOf(styles.is_object() && styles.contains(name) ? styles[name] : style, "label"), errors);
    if (builtin.is_object())
        for (const auto& [name, style] : builtin.items())
            CheckFaces("builtin." + name + ": ", style, name, errors);
    return errors.size() == before;
}

// Works in two stages: everything that can be checked without a skin is checked first, then the
// skin is created and filled. out is null unless the result is true, and the faults are appended
// to what the list already holds.
bool MakeSkin(const nlohmann::json& description, const std::string& contentDir, const SkinInputs& inputs,
              MonoBehaviour*& out, std::vector<BuildFault>& faults)
{
    out = nullptr;
    const size_t before = faults.size();
    // The plain readers' bare messages, taken over as they come.
    std::vector<std::string> errors;
    // Must empty errors after copying, because it is called more than once and would otherwise
    // report the same messages again.
    const auto takeErrors = [&] {
        for (const std::string& error : errors)
            faults.push_back({"", error});
        errors.clear();
    };
    if (!ExpectObject(description, "a skin", errors))
        return takeErrors(), false;
    if (inputs.manager == nullptr)
    {
        faults.push_back({"", "the managed runtime is not running: a skin cannot be made"});
        return false;
    }
    for (const auto& [member, value] : description.items())
    {
        (void)value;
        if (member != "font" && member != "styles" && member != "builtin" && member != "extends")
            errors.push_back("unknown member \"" + member + "\" (a skin has font, styles, builtin, extends)");
    }
    // Wrong types are only noted here, so each later use before the fault check has to test
    // is_object again.
    const nlohmann::json styles = description.contains("styles") ? description["styles"] : nlohmann::json::object();
    if (!styles.is_object())
        errors.push_back("styles must be an object of styles by name");
    Font* font = nullptr;
    std::string fontName;
    if (ReadString(description, "font", fontName, errors))
    {
        font = inputs.font ? inputs.font(fontName) : nullptr;
        if (font == nullptr)
            errors.push_back("font \"" + fontName + "\" is none of the game's fonts" +
                             DidYouMean(inputs, "fonts/" + fontName));
        // Taken over at once so that the missing font's message is the last fault in the list;
        // only then does back() below mark the right one.
        takeErrors();
        if (font == nullptr && inputs.listed && inputs.listed("fonts/" + fontName))
            faults.back().listed = true;
    }
    std::vector<MonoObject*> images;
    // Fills images in table order, one per row. A missing image ends the loop, but its message
    // stops the skin further down, so an incomplete list never reaches the styles.
    for (size_t i = 0; i < kDefaultSkinTextureCount; ++i)
    {
        Texture2D* image = ResourceManager::GetBuiltinResource<Texture2D>(kDefaultSkinTextures[i].name);
        if (image == nullptr)
        {
            errors.push_back(std::string("the built-in image \"") + kDefaultSkinTextures[i].name + "\" is not loaded");
            break;
        }
        images.push_back(GetOrCreateManagedObject(image));
    }
    // The constants' names first, in their order, then any further styles.
    std::vector<std::string> order;
    for (const std::string& name : inputs.styleNames)
    {
        // A name the constants repeat is kept at its first place only. With constants title, body
        // and a skin holding body, note, title, the order becomes title, body, note.
        if (!styles.is_object() || !styles.contains(name))
            errors.push_back("style \"" + name + "\" (named in the constants' styles) is not in this skin");
        else if (std::find(order.begin(), order.end(), name) == order.end())
            order.push_back(name);
    }
    // The JSON object keeps its keys sorted, so the further styles follow in alphabetical order,
    // not in the order they were written.
    if (styles.is_object())
        for (const auto& [name, style] : styles.items())
            if (std::find(order.begin(), order.end(), name) == order.end())
                order.push_back(name);
    const nlohmann::json builtin = description.contains("builtin") ? description["builtin"] : nlohmann::json::object();
    if (!builtin.is_object())
        errors.push_back("builtin must be an object of built-in styles by name");
    CheckSkinFaces(description, inputs.ownStyles, errors);
    takeErrors();
    // Past this point styles and builtin are objects, every name in order exists in styles and the
    // images are complete. The code below depends on that and does not check it again.
    if (faults.size() != before)
        return false;

    std::string error;
    MonoBehaviour* skin = CreateDefaultStyledSkin(*inputs.manager, images, error);
    if (skin == nullptr)
    {
        faults.push_back({"", error});
        return false;
    }
    MonoObject* instance = skin->GetInstance();
    MonoClass* styleClass = inputs.manager->FindEngineClass("GUIStyle", true);
    // The writer reports into the same error string, which is looked at once after all fields are
    // written rather than after each call.
    ManagedFieldWriter fill(error);
    fill.SetObject(instance, "m_Font", GetOrCreateManagedObject(font));
    StyleReader reader(inputs, styleClass, images, fill, faults);
    // A built-in style restyled: read like a custom style that starts from
    // itself, then put in the built-in's place.
    for (const auto& [name, style] : builtin.items())
    {
        // The distance from the table's start is the row; it equals kDefaultSkinStyleCount when no
        // name matches.
        const size_t row = std::find_if(kDefaultSkinStyles, kDefaultSkinStyles + kDefaultSkinStyleCount,
                                        [&](const DefaultSkinStyle& s) { return name == s.name; }) -
                           kDefaultSkinStyles;
        // A like is refused because the name itself decides the base; accepting one would let the
        // assignment below replace it unnoticed.
        if (row == kDefaultSkinStyleCount || !style.is_object() || style.contains("like"))
        {
            faults.push_back({"", "builtin." + name + ": " +
                                      (row == kDefaultSkinStyleCount ? "no built-in style of that name"
                                                                     : "a built-in style is an object that names no like")});
            continue;
        }
        // The description is const, so like is added to a copy. Read then starts from the very
        // style that is being replaced.
        nlohmann::json restyled = style;
        restyled["like"] = name;
        // A null result has already left its fault, so the built-in style can stay in place here.
        if (MonoObject* made = reader.Read(name, restyled, "builtin."))
            fill.SetObject(instance, kDefaultSkinStyles[row].field, made);
    }
    MonoArray* custom = mono_array_new(mono_domain_get(), styleClass, order.size());
    // Slot i holds the style order[i], so changing order changes which index a style has in the
    // finished skin. A style that could not be read leaves a null in its slot, and its fault makes
    // the whole skin fail below.
    for (size_t i = 0; i < order.size(); ++i)
        mono_array_setref(custom, i, reader.Read(order[i], styles[order[i]]));
    fill.SetObject(instance, "m_CustomStyles", reinterpret_cast<MonoObject*>(custom));
    if (!error.empty())
        faults.push_back({"", error});
    // Catches faults of any style read above, including those for which Read still returned an
    // object. The skin already exists by now, so it has to be deleted before returning, and out is
    // still null.
    if (faults.size() != before)
    {
        DeleteObject(skin);
        return false;
    }
    out = skin;
    return true;
}
