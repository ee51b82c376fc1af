/*
 * Measures the texts of a fixed list of keys with the skin's fonts and refuses the lines that do
 * not fit the rectangles set on a ResultsScreen component. The screens of all scenes are gathered
 * first, then each is paired with each language section of the text table and handed to one
 * checker. The checker goes from style to font to the room a line needs, and keeps opened fonts
 * for the following languages. A skin, rectangle, style, font or text that cannot be resolved is
 * passed over without a line here, so a fault always rests on a measured text.
 */
#include "tools/GameData/ResultsTextRules.h"

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "Platform/FreeType/FontFace.h"
#include "tools/GameData/Assets/DescriptionValues.h"
#include "tools/GameData/Assets/TextTable.h"
#include "tools/lib/DefaultSkin.h"

namespace
{
// The widest value a captioned label shows, as the results draw it after
// the caption and its separator.
const char* const kWidestValue = "99999";
// Rounding of the GUI's own measure, in canvas units.
const float kSlack = 1.0f;

// Where a style's name is found: a constant of the styles the screens name,
// or a built-in style of the skin by its own name.
struct StyleName
{
    const char* constant;  // "screenStyles.title"; null for a built-in
    const char* builtin;   // "label", "button"
};

// One text of the table as the page draws it: the key, the rectangle field
// of ResultsScreen, the style, and the separator constant and value drawn
// after it (a captioned number) or null.
struct PageText
{
    int key;
    const char* rect;
    StyleName style;
    const char* separator;
};

const StyleName kTitle = {"screenStyles.title", nullptr};
const StyleName kBody = {"menuStyles.description", nullptr};
const StyleName kLabel = {nullptr, "label"};
const StyleName kButton = {nullptr, "button"};

// Several keys may share a rectangle, as the three titles do; each is measured alone against it,
// not added to the others.
const PageText kPageTexts[] = {
    {45, "titleRect", kTitle, nullptr},
    {46, "titleRect", kTitle, nullptr},
    {43, "titleRect", kTitle, nullptr},
    {29, "scoreRect", kLabel, "menuLiterals.resultSeparator"},
    {30, "bestRect", kLabel, "menuLiterals.resultSeparator"},
    {86, "pointsRect", kLabel, "menuLiterals.pointsSeparator"},
    {31, "newAchievementRect", kLabel, nullptr},
    {57, "achievementNameRect", kLabel, nullptr},
    {79, "shareNoteRect", kBody, nullptr},
    {78, "shareNoteRect", kBody, nullptr},
    {80, "shareNoteRect", kBody, nullptr},
    {81, "reviewRect", kButton, nullptr},
    {88, "reviewRect", kLabel, nullptr},
    {53, "storyTextRect", kBody, nullptr},
    {48, "storyTextRect", kBody, nullptr},
    {13, "continueButtonRect", kButton, nullptr},
};

// What the measure needs of a style.
struct TextStyle
{
    std::string font;
    int padding[4] = {0, 0, 0, 0};  // left, right, top, bottom
    bool wordWrap = false;
};

// Decodes UTF-8 into the code points that glyphs are looked up by; measuring bytes would count an
// accented letter twice.
std::vector<unsigned int> CodePoints(const std::string& text)
{
    std::vector<unsigned int> codes;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
        unsigned int code = extra == 0 ? lead : lead & (0x3F >> extra);
        ++i;
        // The second condition ends a sequence cut off by the end of the text instead of reading
        // past it.
        for (; extra > 0 && i < text.size(); --extra, ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        codes.push_back(code);
    }
    return codes;
}

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    // Extraction splits at any white space and drops runs of it, so the wrapped measure counts one
    // space between words however many the text has.
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string Number(float value)
{
    std::ostringstream out;
    out << std::round(value);
    return out.str();
}

// Gives null for a missing field and also for a value that is no object, so lookups can be
// chained. The pointer leads into the description passed in and lasts only as long as that does.
const Description* Field(const Description& object, const char* name)
{
    return object.is_object() && object.contains(name) ? &object[name] : nullptr;
}

// Appends in depth-first order, an object's own components before its children's. The pointers
// lead into the content, which has to stay unchanged while they are in use.
void FindResultsScreens(const std::vector<ObjectDescription>& objects,
                        std::vector<std::pair<const ObjectDescription*, const Description*>>& found)
{
    for (const ObjectDescription& object : objects)
    {
        if (const Description* components = Field(object.json, "components"))
            for (const Description& component : *components)
                if (component.value("script", "") == "ResultsScreen")
                    found.emplace_back(&object, &component);
        FindResultsScreens(object.children, found);
    }
}

// Checks one screen against one language at a time. It keeps references to the content and the
// error list, so both must outlive it, and it owns the fonts it opens.
class ResultsTextChecker
{
public:
    ResultsTextChecker(const ContentDescription& content, std::vector<std::string>& errors)
        : m_Content(content), m_Errors(errors)
    {
    }

    void Check(const std::string& file, const ObjectDescription& object, const Description& screen,
               const std::vector<TextTableEntry>& table, const std::string& language, bool named)
    {
        Description skin;
        // Without a GameSkin that can be built there are no styles to measure with, so the screen
        // gives no faults.
        if (!ScreensSkin(skin))
            return;
        for (const PageText& text : kPageTexts)
        {
            const Description* rect = Field(screen, text.rect);
            if (rect == nullptr || !rect->is_array() || rect->size() != 4)
                continue;
            // The last two of the four numbers are the width and height; the position does not
            // matter to the fit.
            const float width = (*rect)[2].get<float>(), height = (*rect)[3].get<float>();
            TextStyle style;
            if (!ReadStyle(skin, text.style, style))
                continue;
            const TextTableEntry* entry = Entry(table, text.key);
            if (entry == nullptr)
                continue;
            // A captioned number is measured as it is drawn: caption, separator, then the widest
            // value. With a separator of ": " the caption "Score" is measured as "Score: 99999".
            // If the constant is not found, the caption is measured alone.
            std::string suffix;
            if (text.separator != nullptr)
                if (const Description* separator = FindConstant(m_Content.constants, text.separator))
                    suffix = separator->get<std::string>() + kWidestValue;
            // Lines of an entry are measured one by one, each against the full rectangle.
            for (size_t i = 0; i < entry->lines.size(); ++i)
            {
                const std::string line = entry->lines[i] + suffix;
                float needWidth = 0, needHeight = 0;
                if (!Measure(line, style, width, needWidth, needHeight))
                    continue;
                // Both directions must fit, with a unit to spare for rounding: a width of 200
                // accepts 201 and refuses 202.
                if (needWidth <= width + kSlack && needHeight <= height + kSlack)
                    continue;
                m_Errors.push_back(file + ": " + object.path + "#ResultsScreen." + text.rect + ": text key " +
                                   std::to_string(entry->number) + " (" + entry->name + ")" +
                                   (entry->lines.size() > 1 ? " line " + std::to_string(i + 1) : "") +
                                   (named ? " in " + language : std::string()) + " \"" + line + "\" needs " +
                                   Number(needWidth) + " x " + Number(needHeight) + " units, over its " +
                                   Number(width) + " x " + Number(height) +
                                   " on the results page at 480 x 320 and 960 x 640");
            }
        }
    }

private:
    static const TextTableEntry* Entry(const std::vector<TextTableEntry>& table, int key)
    {
        for (const TextTableEntry& entry : table)
            if (entry.number == key)
                return &entry;
        return nullptr;
    }

    // The switcher's shared skin, which the results draw with.
    bool ScreensSkin(Description& whole)
    {
        const auto skins = m_Content.assets.find("skins");
        if (skins == m_Content.assets.end() || skins->second.count("GameSkin") == 0)
            return false;
        // What the skin's reader has to say is dropped here; only the result decides whether the
        // check goes on.
        std::vector<std::string> ignored;
        return ExtendedSkinDescription(m_Content, "GameSkin", skins->second.at("GameSkin"), whole, ignored);
    }

    // A style's font, padding and wrapping: its own fields over the built-in
    // style it starts from (itself, or its "like"), the skin's font unless
    // it names one.
    bool ReadStyle(const Description& skin, const StyleName& name, TextStyle& style)
    {
        // Stays null when the skin does not override a built-in style; the defaults and the skin's
        // font then apply unchanged.
        const Description* own = nullptr;
        std::string startsFrom;
        if (name.builtin != nullptr)
        {
            startsFrom = name.builtin;
            if (const Description* builtin = Field(skin, "builtin"))
                own = Field(*builtin, name.builtin);
        }
        else
        {
            // The style's name is not fixed here but read from the content's constants, so
            // renaming a style in both places keeps the check working.
            const Description* constant = FindConstant(m_Content.constants, name.constant);
            const Description* styles = Field(skin, "styles");
            if (constant == nullptr || !constant->is_string() || styles == nullptr)
                return false;
            own = Field(*styles, constant->get<std::string>().c_str());
            if (own == nullptr)
                return false;
            // A custom style without "like" starts from the label.
            startsFrom = own->value("like", std::string("label"));
        }
        // The starting style is copied before the style's own fields are read, since those have to
        // win. A name that matches none leaves zero padding and no wrapping.
        for (size_t s = 0; s < kDefaultSkinStyleCount; ++s)
            if (startsFrom == kDefaultSkinStyles[s].name)
            {
                const DefaultSkinStyle& start = kDefaultSkinStyles[s];
                style.padding[0] = start.padding.left, style.padding[1] = start.padding.right;
                style.padding[2] = start.padding.top, style.padding[3] = start.padding.bottom;
                style.wordWrap = start.wordWrap;
            }
        const Description* skinFont = Field(skin, "font");
        style.font = skinFont != nullptr && skinFont->is_string() ? skinFont->get<std::string>() : "";
        if (own != nullptr)
        {
            if (const Description* font = Field(*own, "font"))
                style.font = font->get<std::string>();
            if (const Description* wrap = Field(*own, "wordWrap"))
                style.wordWrap = wrap->get<bool>();
            // Padding is replaced as a whole, and only by a list of four in the order of
            // TextStyle: left, right, top, bottom.
            if (const Description* padding = Field(*own, "padding"))
                if (padding->is_array() && padding->size() == 4)
                    for (size_t i = 0; i < 4; ++i)
                        style.padding[i] = (*padding)[i].get<int>();
        }
        // Opens the font now, so a style that cannot be measured is skipped before any line is
        // taken up.
        return Face(style.font) != nullptr;
    }

    // The font baked as fonts.jsonc describes it; null when it cannot be
    // opened (the font rules name that).
    const FontFace* Face(const std::string& font)
    {
        auto known = m_Faces.find(font);
        // A failed font is kept as null and found here too, so it is not opened again for each
        // text and language.
        if (known != m_Faces.end())
            return known->second.get();
        std::unique_ptr<FontFace> face;
        const auto fonts = m_Content.assets.find("fonts");
        if (fonts != m_Content.assets.end() && fonts->second.count(font) != 0)
        {
            const Description& description = fonts->second.at(font);
            const Description* size = Field(description, "size");
            std::string path, error;
            std::vector<std::string> ignored;
            face = std::make_unique<FontFace>();
            // The order matters: the size is tested before it is used, and ReadFontFile fills the
            // path that Open needs. The round trip through text hands that function a plain
            // nlohmann::json. Any failure resets the face to null.
            if (size == nullptr || !size->is_number() ||
                !ReadFontFile(nlohmann::json::parse(description.dump()), "file", path, ignored) ||
                !face->Open(path, size->get<int>(), error))
                face.reset();
        }
        // The map owns the face. Later insertions do not move it, so the returned pointer holds
        // for the checker's lifetime.
        return (m_Faces[font] = std::move(face)).get();
    }

    float Width(const FontFace& face, const std::string& text)
    {
        // Adds up the glyphs' advances and, where the font has kerning, the correction for each
        // pair of neighbours. A previous of 0 marks the start, where there is no pair yet.
        float width = 0;
        unsigned int previous = 0;
        for (unsigned int code : CodePoints(text))
        {
            width += face.RenderGlyph(code).advance;
            if (previous != 0 && face.HasKerning())
                width += face.Kerning(previous, code);
            previous = code;
        }
        return width;
    }

    // The room the line takes with the style: one line's width, or, for a
    // wrapping style, the rectangle's width and the height of the lines its
    // words break into there.
    bool Measure(const std::string& line, const TextStyle& style, float width, float& needWidth, float& needHeight)
    {
        const FontFace* face = Face(style.font);
        if (face == nullptr)
            return false;
        const float across = float(style.padding[0] + style.padding[1]);
        const float down = float(style.padding[2] + style.padding[3]);
        // Without wrapping the text stays on one line, so it can fail by its width however tall
        // the rectangle is.
        if (!style.wordWrap)
        {
            needWidth = Width(*face, line) + across;
            needHeight = float(face->LineHeight()) + down;
            return true;
        }
        // Padding narrows the space the words break in, and is added back to the result below.
        const float room = width - across;
        const float space = Width(*face, " ");
        int lines = 1;
        float run = 0, widest = 0;
        for (const std::string& word : SplitWords(line))
        {
            const float w = Width(*face, word);
            if (run > 0 && run + space + w > room)
            {
                ++lines;
                run = w;
            }
            else
                run += (run > 0 ? space : 0) + w;
            widest = std::max(widest, run);
        }
        // Wrapped text reports at least the rectangle's own width, so its width is a fault only
        // when a single word is too wide. Otherwise too many lines show up as height.
        needWidth = std::max(widest + across, width);
        needHeight = float(lines * face->LineHeight()) + down;
        return true;
    }

    const ContentDescription& m_Content;
    std::vector<std::string>& m_Errors;
    std::map<std::string, std::unique_ptr<FontFace>> m_Faces;
};
} // namespace

bool CheckResultsTexts(const ContentDescription& content, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    std::vector<std::pair<const ObjectDescription*, const Description*>> screens;
    std::vector<std::string> files;
    for (const SceneDescription& scene : content.scenes)
    {
        const size_t had = screens.size();
        FindResultsScreens(scene.roots, screens);
        // Keeps files in step with screens: the scene's file is added once for each screen just
        // found, so index i means the same screen in both lists.
        files.insert(files.end(), screens.size() - had, scene.file);
    }
    // With no results screen or no text table there is nothing to compare, which counts as a pass.
    if (screens.empty() || !content.hasTextTable)
        return true;
    TextTableRules rules;
    std::vector<std::string> ignored;
    std::vector<TextTableSection> sections;
    // A table that does not read is the text table's own fault, named there;
    // the languages that read are checked.
    if (!ReadContentTextRules(content.folder, rules, ignored))
        return true;
    // The first language's file is the one handed to the reader; the sections it fills in are then
    // checked alike.
    ReadTextTableSections(content.folder, kTextTableLanguages[0].file, rules, sections, ignored);
    ResultsTextChecker checker(content, errors);
    // The last argument puts the language into the message only for sections other than the first
    // language's.
    for (size_t i = 0; i < screens.size(); ++i)
        for (const TextTableSection& section : sections)
            checker.Check(files[i], *screens[i].first, *screens[i].second, section.entries, section.language,
                          section.language != kTextTableLanguages[0].name);
    return errors.size() == before;
}
