/*
 * Holds the screens of scenes and prefabs, and the skins and fonts they draw with, to limits of
 * content and layout, and appends a line of text per fault to the caller's list.
 * CheckScreenContent first compares picture lists with the text table, then places each scene's
 * screen rectangles on one canvas to find overlaps, small or crowded buttons and HUD elements
 * under the pause panel. Prefabs get the list and font checks but not the layout ones. The placing
 * is driven by a table of pages, so a new screen or rectangle is mostly a matter of that table.
 * Both entry points judge success by whether the list grew, so faults already in it do not count.
 */
#include "tools/GameData/ScreenContentRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "Platform/FreeType/FontFace.h"
#include "tools/GameData/Assets/DescriptionValues.h"
#include "tools/GameData/Assets/TextTable.h"
#include "tools/GameData/ResultsTextRules.h"
#include "tools/lib/DefaultSkin.h"

namespace
{
const char* const kPauseMenu = "PauseMenu";

// A list of pictures and the text keys it goes with: the list must be as long as the line count of
// each key.
struct PictureRule
{
    const char* field;
    std::vector<int> keys;
};
// A list with two keys must match both, so tipPictures can pass only when keys 59 and 60 have the
// same number of lines.
const PictureRule kPauseMenuPictures[] = {
    {"helpPictures", {56}},
    {"tipPictures", {59, 60}},
};

// Picture 0 and 1 open the story, picture 2 carries the language choice.
const size_t kStoryFirstPicture = 3;
const int kCaptionKey = 50;
// The frame count asked of an IntroScreen that sets no whole number of its own.
const int kDefaultFrameIndex = 30;

// Finds the first component of the object that runs the named script, or null. The pointer leads
// into the object's own description, so it is good for as long as that stays alive and unchanged.
const Description* Script(const ObjectDescription& object, const char* name)
{
    if (!object.json.contains("components") || !object.json["components"].is_array())
        return nullptr;
    for (const Description& component : object.json["components"])
    {
        if (component.contains("script") && component["script"].is_string() &&
            component["script"].get<std::string>() == name)
            return &component;
    }
    return nullptr;
}

// A missing field or one that is no array counts as an empty list, so the callers measure it as 0
// entries instead of passing over it.
size_t ListLength(const Description& component, const char* field)
{
    return component.contains(field) && component[field].is_array() ? component[field].size() : 0;
}

// Walks a tree of objects and compares list lengths with what the screens need. It keeps no state
// but the caller's error list, so one checker serves several files in turn.
class ScreenContentChecker
{
public:
    explicit ScreenContentChecker(std::vector<std::string>& errors) : m_Errors(errors) {}

    void Check(const std::string& file, const std::vector<ObjectDescription>& objects)
    {
        for (const ObjectDescription& object : objects)
        {
            // The three scripts are looked for independently, since one object may carry more than
            // one of them.
            if (const Description* menu = Script(object, kPauseMenu))
                CheckPauseMenu(file, object, *menu);
            if (const Description* story = Script(object, "StoryScreen"))
                CheckStory(file, object, *story);
            if (const Description* intro = Script(object, "IntroScreen"))
                CheckIntro(file, object, *intro);
            Check(file, object.children);
        }
    }

private:
    void CheckPauseMenu(const std::string& file, const ObjectDescription& object, const Description& menu)
    {
        for (const PictureRule& rule : kPauseMenuPictures)
        {
            const size_t pictures = ListLength(menu, rule.field);
            for (int key : rule.keys)
            {
                const size_t lines = TextTableLineCount(key);
                // Both too few and too many pictures are faults here, unlike the story's, which
                // may have fewer pictures than caption lines.
                if (pictures != lines)
                    m_Errors.push_back(file + ": " + object.path + "#" + kPauseMenu + "." + rule.field + ": " +
                                       std::to_string(pictures) + " pictures for the " + std::to_string(lines) +
                                       " lines of key " + std::to_string(key));
            }
        }
    }

    // The first three pictures take no caption line and the rest need one each. Seven pictures
    // leave four for the story: a caption text of four or more lines passes, one of three is a
    // fault.
    void CheckStory(const std::string& file, const ObjectDescription& object, const Description& story)
    {
        const size_t pictures = ListLength(story, "pictures");
        const size_t captionLines = TextTableLineCount(kCaptionKey);
        const std::string where = file + ": " + object.path + "#StoryScreen.pictures: ";
        // Tested before the subtraction below, which is unsigned and would wrap round to a huge
        // count for fewer than three pictures.
        if (pictures < kStoryFirstPicture + 1)
            m_Errors.push_back(where + std::to_string(pictures) +
                               " pictures: a story needs two opening pictures, the language one and a story one");
        else if (pictures - kStoryFirstPicture > captionLines)
            m_Errors.push_back(where + std::to_string(pictures - kStoryFirstPicture) + " story pictures but text " +
                               std::to_string(kCaptionKey) + " has " + std::to_string(captionLines) +
                               " caption lines");
    }

    void CheckIntro(const std::string& file, const ObjectDescription& object, const Description& intro)
    {
        int frameIndex = kDefaultFrameIndex;
        if (intro.contains("frameIndex") && intro["frameIndex"].is_number_integer())
            frameIndex = intro["frameIndex"].get<int>();
        const size_t frames = ListLength(intro, "frames");
        // The sign is tested first, because a negative number cast to size_t would become huge.
        // Zero or less asks for no frames; otherwise spare frames are fine, so 30 wants at least
        // 30 and 29 is a fault.
        if (frameIndex > 0 && frames < size_t(frameIndex))
            m_Errors.push_back(file + ": " + object.path + "#IntroScreen.frames: " + std::to_string(frames) +
                               " frames for an animation of " + std::to_string(frameIndex));
    }

    std::vector<std::string>& m_Errors;
};

// The layout: per screen, the pages its Part draws and the fixed rectangles
// of each. A rectangle is placed through its areas (each a rectangle field of
// the same component, outermost first), then no two of a page may overlap;
// touching edges are fine. A rectangle table is drawn either whole (every
// entry a control of the page) or one entry at a time (a chapter's menu
// entry, a tutorial step's picture): then the page is checked once per
// entry, with the entries of the same index of its other such tables.
enum class Drawn
{
    // Must keep clear of the page's other rectangles, unless the other one is a picture or
    // backdrop that allows for it.
    kControl,
    // A picture drawn under the button of the same index of `partner`.
    kPictureUnder,
    // A backdrop drawn under the controls it holds: `partner` names them, a
    // comma between two, or "*" for every other control of the page.
    kBackdrop,
};

// How a field's value is read: as one rectangle, or as an array of rectangles.
enum class Entries
{
    // The field holds the four numbers themselves, so its label in a fault carries no index.
    kSingle,
    kEveryEntry,
    kOneAtATime,
};

// The helper functions below fill this by position, so its field order is part of their meaning.
// The flag comes last with a default, which lets them leave it out.
struct LayoutItem
{
    const char* field;
    // Space-separated area fields, outermost first; "" for the canvas.
    const char* areas;
    Drawn drawn;
    // Read for pictures and backdrops; plain controls leave it empty.
    const char* partner;
    Entries entries;
    // A control a finger presses: its rectangle is its hit area.
    bool pressable = false;
};

// Rectangles that are on screen together. The name goes into the faults through PageList, which
// takes a leading digit as the sign of a numbered page.
struct LayoutPage
{
    // "8" for a numbered page ("page 8"), "quit" for a named one ("the quit
    // page"); a "%" stands for the entry of a one-at-a-time table.
    const char* name;
    std::vector<LayoutItem> items;
};

struct ScreenLayout
{
    // Compared with the component's "script" text, so it must be spelled exactly as the
    // descriptions spell it.
    const char* script;
    std::vector<LayoutPage> pages;
};

LayoutItem Control(const char* field, const char* areas = "")
{
    return {field, areas, Drawn::kControl, "", Entries::kSingle};
}
// Marks the rectangle for CheckFingertips too, which holds it to a least size and a least distance
// from other pressable ones.
LayoutItem Pressable(const char* field, const char* areas = "")
{
    return {field, areas, Drawn::kControl, "", Entries::kSingle, true};
}
// A table of pressable controls: each entry a fingertip's hit area.
LayoutItem Pressable(LayoutItem item)
{
    // The item is a copy, so its table mode is kept and only the flag changes:
    // Pressable(EveryEntry("chapterButtonRects")) is a whole table of hit areas.
    item.pressable = true;
    return item;
}
LayoutItem EveryEntry(const char* field, const char* areas = "")
{
    return {field, areas, Drawn::kControl, "", Entries::kEveryEntry};
}
LayoutItem OneAtATime(const char* field, const char* areas = "")
{
    return {field, areas, Drawn::kControl, "", Entries::kOneAtATime};
}
// The excuse to overlap holds for equal indices alone: entry 2 may lie under button 2, but an
// overlap with button 1 is still a fault. Both tables therefore need the same entries mode.
LayoutItem PictureUnder(const char* field, const char* button, Entries entries, const char* areas = "")
{
    return {field, areas, Drawn::kPictureUnder, button, entries};
}
// Names the controls it may lie under; an overlap with a control it does not name is a fault like
// any other.
LayoutItem Backdrop(const char* field, const char* holds, const char* areas = "")
{
    return {field, areas, Drawn::kBackdrop, holds, Entries::kSingle};
}

// The pause menu's pages lie in its panel, over the panel's overlay. The
// restart confirmation draws the quit confirmation's rectangles (the
// question, no at the resume button, yes at the restart button), so the quit
// page stands for both.
const char* const kPanel = "panelRect";
const char* const kOptionsArea = "areaRect";
// Offsets add up along the list. With areaRect at (100, 50) and textArea2Rect at (20, 30), a
// captionRect at (10, 5) lands at (130, 85) on the canvas.
const char* const kOptionsTextArea = "areaRect textArea2Rect";
const char* const kTutorialArea = "tutorialAreaRect";
const char* const kProfileArea = "areaRect";
const char* const kStoryArea = "areaRect";
const char* const kStoryContent = "areaRect contentRect";

// The page table that LayoutRules runs through. Fields named here but not set on a component are
// passed over by Place, so a misspelled name raises no fault and checks nothing.
const std::vector<ScreenLayout>& ScreenLayouts()
{
    // Built on the first call and kept until the program ends, so pointers to its items stay good.
    static const std::vector<ScreenLayout> kLayouts = {
        {"PauseMenu",
         {{"main",
           {Backdrop(kPanel, "*"), Control("titleRect", kPanel), Pressable("resumeButtonRect", kPanel),
            Pressable("restartButtonRect", kPanel), Pressable("quitButtonRect", kPanel),
            Pressable("helpButtonRect", kPanel), Pressable("tipsButtonRect", kPanel)}},
          {"help",
           {Backdrop(kPanel, "*"), Control("titleRect", kPanel), Pressable("nextButtonRect", kPanel),
            Control("helpTextRect", kPanel), Control("helpPictureRect", kPanel),
            Pressable("backButtonRect", kPanel)}},
          {"tips",
           {Backdrop(kPanel, "*"), Control("titleRect", kPanel), Pressable("nextButtonRect", kPanel),
            Control("tipTextRect", kPanel), Control("tipNoteRect", kPanel), Control("tipPictureRect", kPanel),
            Pressable("backButtonRect", kPanel)}},
          {"quit",
           {Backdrop(kPanel, "*"), Control("titleRect", kPanel), Control("questionRect", kPanel),
            Pressable("resumeButtonRect", kPanel), Pressable("restartButtonRect", kPanel)}}}},
        {"OptionsScreen",
         {{"0",
           {Pressable("backButtonRect"), Control("languageRowRect", kOptionsArea)}},
          {"1", {Pressable("backButtonRect"), Control("helpFooterRect", kOptionsArea)}},
          {"2", {Pressable("backButtonRect"), Control("textAreaRect", kOptionsArea)}},
          {"4", {Pressable("backButtonRect"), Control("textArea2Rect", kOptionsArea)}},
          {"5",
           {Pressable("backButtonRect"), Control("slidePictureRect", kOptionsTextArea),
            Control("captionRect", kOptionsTextArea), Pressable("nextButtonRect", kOptionsArea)}},
          {"6",
           {Pressable("backButtonRect"), Control("notePictureRect", kOptionsTextArea),
            Control("captionRect", kOptionsTextArea), Control("noteRect", kOptionsTextArea),
            Pressable("nextButtonRect", kOptionsArea)}},
          {"8",
           {Pressable("backButtonRect"), OneAtATime("tutorialPictureRects", kTutorialArea),
            Control("tutorialTitleRect", kTutorialArea), Control("tutorialTextRect", kTutorialArea),
            Pressable("tutorialNextRect", kTutorialArea), Pressable("tutorialBackRect", kTutorialArea)}},
          {"9",
           {Pressable("backButtonRect"), Control("tutorialTitleRect", kTutorialArea),
            Control("tutorial2TextRect", kTutorialArea), Pressable("tutorialNextRect", kTutorialArea),
            Pressable("tutorialBackRect", kTutorialArea)}}}},
        {"AchievementsScreen",
         {{"awards",
           {Control("gridRect"), Backdrop("frameRect", "pictureRect,nameRect"), Control("pictureRect"),
            Control("nameRect"), Pressable("backButtonRect")}}}},
        {"ProfileScreen",
         {{"overview",
           {Pressable("backButtonRect"), Pressable("achievementButtonRect", kProfileArea),
            Control("pictureRect")}},
          {"delete",
           {Pressable("backButtonRect"), Control("deleteQuestionRect", kProfileArea),
            Pressable("deleteNoRect", kProfileArea), Pressable("deleteYesRect", kProfileArea),
            Control("pictureRect")}},
          {"name",
           {Control("creationTextRect", kProfileArea), Pressable("nameFieldRect", kProfileArea),
            Pressable("nameOkRect", kProfileArea), Pressable("cancelRect", kProfileArea),
            Control("pictureRect")}},
          {"connect",
           {Control("creationTextRect", kProfileArea), Control("serviceLabelRect", kProfileArea),
            Pressable("connectToggleRect", kProfileArea), Pressable("createButtonRect", kProfileArea),
            Pressable("cancelRect", kProfileArea), Control("pictureRect")}}}},
        {"MainMenuScreen",
         {{"chapter %",
           {Control("bonusIconRect"), Control("bonusLabelRect"), Pressable(OneAtATime("screen5ButtonRects")),
            Pressable("imageButtonRect"), Pressable(OneAtATime("screen3ButtonRects")),
            OneAtATime("chapterImageRects"), Pressable(OneAtATime("screen2ButtonRects")),
            PictureUnder("continueImageRects", "continueButtonRects", Entries::kOneAtATime),
            Pressable(OneAtATime("continueButtonRects")), Pressable(OneAtATime("screen4ButtonRects"))}}}},
        {"LevelSelectScreen",
         {{"chapter list",
           {Pressable("backButtonRect"), Control("chapterListTitleRect"),
            Pressable(EveryEntry("chapterButtonRects"))}},
          {"stage list",
           {Pressable("backButtonRect"), Control("stageListTitleRect"),
            PictureUnder("stageImageRects", "stageButtonRects", Entries::kEveryEntry),
            Pressable(EveryEntry("stageButtonRects"))}},
          {"start",
           {Control("descriptionRect"), Pressable("startButtonRect"), Pressable("startPageBackRect")}}}},
        {"ResultsScreen",
         {{"won",
           {Control("titleRect"), Control("scoreRect"), Control("bestRect"), Control("newAchievementRect"),
            Control("achievementPictureRect"), Control("achievementNameRect"), Control("pointsRect"),
            Pressable("reviewRect"), Pressable("shareButtonRect"), Control("shareNoteRect"),
            Pressable("backButtonRect")}},
          {"lost",
           {Control("titleRect"), Control("scoreRect"), Control("bestRect"), Pressable("shareButtonRect"),
            Control("shareNoteRect"), Pressable("backButtonRect")}},
          {"completed",
           {Control("titleRect"), Control("bestRect"), Control("scoreRect"), Control("pointsRect"),
            Control("newAchievementRect"), Control("achievementPictureRect"), Control("achievementNameRect"),
            Pressable("shareButtonRect"), Control("shareNoteRect"), Pressable("backButtonRect")}},
          {"chapter text", {Control("storyTextRect"), Pressable("continueButtonRect")}},
          {"story lines", {Control("storyArea"), Pressable("continueButtonRect")}}}},
        {"UpgradeScreen",
         {{"upgrades",
           {Pressable("backButtonRect"), Control("pointsIconRect"), Control("pointsLabelRect"),
            Control("costLabelRect"), Control("listArea")}}}},
        {"StatusScreen", {{"status", {Control("backButtonRect"), Control("areaRect")}}}},
        {"StoryScreen",
         {{"language",
           {Control("languagePromptRect", kStoryArea), Pressable("languageRowRect", kStoryArea)}},
          {"story", {Control("captionRect", kStoryContent), Pressable("skipButtonRect", kStoryArea)}},
          {"loading", {Control("loadingRect", kStoryArea)}}}},
        {"SplashScreen", {{"loading", {Control("titleRect"), Control("tipRect"), Control("boxRect")}}}},
    };
    return kLayouts;
}

// A rectangle by its top left corner, with y growing downwards.
struct Box
{
    float x = 0, y = 0, width = 0, height = 0;
};

// Takes exactly four numbers as x, y, width and height. The numbers are tested before the box is
// written, so it keeps its old value on failure.
bool ReadBox(const Description& value, Box& box)
{
    if (!value.is_array() || value.size() != 4)
        return false;
    for (const Description& number : value)
        if (!number.is_number())
            return false;
    box = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>()};
    return true;
}

// Touching is not overlapping: the interiors must share a point.
bool Overlaps(const Box& a, const Box& b)
{
    // [0, 0, 10, 10] and [10, 0, 5, 5] share an edge: 10 < 10 fails, so they do not overlap. A box
    // without size that lies strictly inside another does pass all four tests, which lets a text's
    // point count as covered.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string FormatNumber(float value)
{
    const float whole = std::round(value);
    // Values within a ten-thousandth of a whole number print without decimals, so float noise such
    // as 88.00001 reads as 88 in a fault.
    if (std::fabs(value - whole) < 1e-4f)
        return std::to_string(static_cast<long>(whole));
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string FormatBox(const Box& box)
{
    return "[" + FormatNumber(box.x) + ", " + FormatNumber(box.y) + ", " + FormatNumber(box.width) + ", " +
           FormatNumber(box.height) + "]";
}

// Empty pieces are dropped, so an empty area list yields no words and the rectangle stays where it
// is on the canvas.
std::vector<std::string> Words(const std::string& text, char separator)
{
    std::vector<std::string> words;
    std::string word;
    std::istringstream in(text);
    while (std::getline(in, word, separator))
        if (!word.empty())
            words.push_back(word);
    return words;
}

// One drawn rectangle of a page: its field (with the entry of a table), its
// value as set and its place on the canvas.
struct PlacedControl
{
    // Points into the static page table, not at a copy.
    const LayoutItem* item = nullptr;
    std::string label;
    // The index in a table, or -1 for a single rectangle.
    int entry = -1;
    // Relative to its areas, as the description writes it. Faults print this one so that it can be
    // found there; comparisons between controls use the placed one.
    Box own;
    Box placed;
};

// Tells whether two overlapping controls are meant to overlap. The pair is tried both ways round,
// since either of them may be the picture or backdrop.
bool Exempt(const PlacedControl& a, const PlacedControl& b)
{
    for (const auto& [one, other] : {std::pair(&a, &b), std::pair(&b, &a)})
    {
        const LayoutItem& item = *one->item;
        // One side is made a std::string so that the texts are compared and not the addresses of
        // the literals.
        if (item.drawn == Drawn::kPictureUnder && other->item->field == std::string(item.partner) &&
            one->entry == other->entry)
            return true;
        if (item.drawn == Drawn::kBackdrop)
        {
            // The star excuses the overlap with whatever the other control is, so a panel does not
            // clash with its own buttons.
            if (std::string(item.partner) == "*")
                return true;
            for (const std::string& held : Words(item.partner, ','))
                if (held == other->item->field)
                    return true;
        }
    }
    return false;
}

// Words the pages of a fault: 0, 1 and 4 become "pages 0, 1 and 4", won and lost become "the won
// and lost pages". The first name decides for the whole list, which must not be empty; Note sees
// to that by starting a fault with its page.
std::string PageList(const std::vector<std::string>& pages)
{
    const bool numbered = std::isdigit(static_cast<unsigned char>(pages.front()[0])) != 0;
    std::string list;
    for (size_t i = 0; i < pages.size(); ++i)
        list += (i == 0 ? "" : i + 1 == pages.size() ? " and " : ", ") + pages[i];
    if (numbered)
        return (pages.size() == 1 ? "page " : "pages ") + list;
    return "the " + list + (pages.size() == 1 ? " page" : " pages");
}

// Collects the faults of one component. CheckPage is called for the pages first and Report once
// after them, because a fault shared by several pages is told in one line that names them
// together. The component is held by reference and must outlive the checker.
class ScreenLayoutChecker
{
public:
    ScreenLayoutChecker(const std::string& file, const std::string& path, const char* script,
                        const Description& component)
        : m_Where(file + ": " + path + "#" + script + "."), m_Component(component)
    {
    }

    void CheckPage(const LayoutPage& page)
    {
        // Starts at one so that a page without such tables is checked too. The longest table sets
        // the count: with lengths 5 and 3 there are five rounds, and the last two lack the shorter
        // table's control.
        size_t variants = 1;
        for (const LayoutItem& item : page.items)
            if (item.entries == Entries::kOneAtATime)
                variants = std::max(variants, TableLength(item.field));
        for (size_t variant = 0; variant < variants; ++variant)
        {
            std::string name = page.name;
            const size_t mark = name.find('%');
            // Entries count from zero, so the third round of "chapter %" is reported as "chapter
            // 2".
            if (mark != std::string::npos)
                name.replace(mark, 1, std::to_string(variant));
            CheckControls(Place(page, variant), name);
        }
    }

    // The faults found, each once with every page it shows on.
    void Report(std::vector<std::string>& errors) const
    {
        for (const Fault& fault : m_Faults)
            errors.push_back(m_Where + fault.first + " overlaps " + fault.second + " on " +
                             PageList(fault.pages));
        for (const Fault& fault : m_FingertipFaults)
            errors.push_back(m_Where + fault.first + fault.second + " on " + PageList(fault.pages));
    }

    // The canvas place of a single rectangle field through its areas; false
    // when the component sets no such rectangle.
    bool PlacedField(const char* field, const char* areas, Box& own, Box& placed) const
    {
        // The field must be known to exist before it is indexed: reading a missing key of a
        // constant nlohmann::json object is undefined.
        if (!m_Component.contains(field) || !ReadBox(m_Component[field], own))
            return false;
        placed = Through(own, areas);
        return true;
    }

private:
    // A fault's two halves of text, which together are its identity, and the pages it was met on.
    struct Fault
    {
        std::string first;
        std::string second;
        std::vector<std::string> pages;
    };

    size_t TableLength(const char* field) const
    {
        return m_Component.contains(field) && m_Component[field].is_array() ? m_Component[field].size() : 0;
    }

    // Moves the box by the corner of each area. Its size is left alone and not cut to the area's,
    // and an area the component does not set, or sets badly, moves it by nothing.
    Box Through(Box box, const char* areas) const
    {
        for (const std::string& area : Words(areas, ' '))
        {
            Box outer;
            if (m_Component.contains(area) && ReadBox(m_Component[area], outer))
            {
                box.x += outer.x;
                box.y += outer.y;
            }
        }
        return box;
    }

    // Gives the controls drawn in one round of a page, in the table's order. Fields the component
    // lacks and values that are no rectangle leave no control behind, so nothing is measured for
    // them.
    std::vector<PlacedControl> Place(const LayoutPage& page, size_t variant) const
    {
        std::vector<PlacedControl> controls;
        for (const LayoutItem& item : page.items)
        {
            if (!m_Component.contains(item.field))
                continue;
            const Description& value = m_Component[item.field];
            // Shared by the three table modes. The item's address may be kept, since the page
            // table outlives the controls.
            auto add = [&](const Description& entryValue, int entry)
            {
                PlacedControl control;
                control.item = &item;
                control.entry = entry;
                control.label =
                    entry < 0 ? item.field : std::string(item.field) + "[" + std::to_string(entry) + "]";
                if (ReadBox(entryValue, control.own))
                {
                    control.placed = Through(control.own, item.areas);
                    controls.push_back(control);
                }
            };
            // A value that does not suit its mode is dropped. A one-at-a-time table shorter than
            // the current round simply has no control in it.
            if (item.entries == Entries::kSingle)
                add(value, -1);
            else if (item.entries == Entries::kOneAtATime && value.is_array() && variant < value.size())
                add(value[variant], int(variant));
            else if (item.entries == Entries::kEveryEntry && value.is_array())
                for (size_t entry = 0; entry < value.size(); ++entry)
                    add(value[entry], int(entry));
        }
        return controls;
    }

    void CheckControls(const std::vector<PlacedControl>& controls, const std::string& page)
    {
        // Starting the inner loop at i + 1 meets a pair once and keeps a control from being
        // compared with itself.
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
            {
                const PlacedControl& a = controls[i];
                const PlacedControl& b = controls[j];
                if (!Overlaps(a.placed, b.placed) || Exempt(a, b))
                    continue;
                Note(m_Faults, a.label + ": " + FormatBox(a.own), b.label + " " + FormatBox(b.own), page);
            }
        CheckFingertips(controls, page);
    }

    // A pressable control is a fingertip's 88 x 88 units at least (44
    // pixels on the small screen), and two such keep 8 units between them,
    // so that a finger hits the one it means.
    void CheckFingertips(const std::vector<PlacedControl>& controls, const std::string& page)
    {
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const PlacedControl& a = controls[i];
            if (!a.item->pressable)
                continue;
            // One short side is enough for a fault, so 200 x 80 fails. The own size serves as well
            // as the placed one, because placing only moves a box.
            if (a.own.width < kLeastHitSide || a.own.height < kLeastHitSide)
                Note(m_FingertipFaults, a.label + ": " + FormatBox(a.own),
                     " is under " + FormatNumber(kLeastHitSide) + " x " + FormatNumber(kLeastHitSide) + " units",
                     page);
            for (size_t j = i + 1; j < controls.size(); ++j)
            {
                const PlacedControl& b = controls[j];
                // An overlapping pair belongs to CheckControls, so it is not told again as a gap
                // of zero.
                if (!b.item->pressable || Overlaps(a.placed, b.placed))
                    continue;
                const float gap = Gap(a.placed, b.placed);
                // Buttons at [0, 0, 100, 88] and [104, 0, 100, 88] lie 4 units apart and are a
                // fault; at a gap of exactly 8 they pass.
                if (gap < kLeastHitGap)
                    Note(m_FingertipFaults, a.label + ": " + FormatBox(a.own),
                         " lies " + FormatNumber(gap) + " units from " + b.label + " " + FormatBox(b.own) +
                             ", under " + FormatNumber(kLeastHitGap),
                         page);
            }
        }
    }

    // The room between two boxes that do not overlap: the larger of the
    // gaps across and down.
    static float Gap(const Box& a, const Box& b)
    {
        // The zero stands for an axis on which the boxes share a stretch. The larger gap counts
        // because being apart on one axis is enough: 3 across and 10 down gives 10.
        const float across = std::max({b.x - (a.x + a.width), a.x - (b.x + b.width), 0.0f});
        const float down = std::max({b.y - (a.y + a.height), a.y - (b.y + b.height), 0.0f});
        return std::max(across, down);
    }

    // Adds the page to a fault already known by the same two texts, or starts a new fault. As the
    // texts contain the rectangles' numbers, a change of those makes it another fault.
    static void Note(std::vector<Fault>& faults, const std::string& first, const std::string& second,
                     const std::string& page)
    {
        for (Fault& fault : faults)
            if (fault.first == first && fault.second == second)
            {
                // The same page name can come more than once: page 8 of OptionsScreen has a
                // one-at-a-time table but no % in its name, so a clash of two fixed controls there
                // turns up again in each round.
                if (std::find(fault.pages.begin(), fault.pages.end(), page) == fault.pages.end())
                    fault.pages.push_back(page);
                return;
            }
        faults.push_back({first, second, {page}});
    }

    // The same 88 stands in kHudButtonMinimum, in kLeastLaidOutHeight and in the text
    // CheckHudButtons writes, so a new limit has to be set in all of these.
    static constexpr float kLeastHitSide = 88.0f;
    static constexpr float kLeastHitGap = 8.0f;

    std::string m_Where;
    const Description& m_Component;
    std::vector<Fault> m_Faults;
    // A pressable control under a fingertip, or too close to another.
    std::vector<Fault> m_FingertipFaults;
};

// The reference canvas a HUD element's viewport place is measured on.
const float kCanvasWidth = 960.0f;
// Both screens below have this canvas's shape, which is why PlaceElement can take one scale from
// the widths for both axes.
const float kCanvasHeight = 640.0f;

// The screens the HUD is measured at: the canvas's own and the phone's, where
// a pixel inset or offset covers two canvas units.
struct ScreenSize
{
    float width, height;
};
const ScreenSize kHudScreens[] = {{960, 640}, {480, 320}};

// A fingertip's 44 pixels at 480 x 320; a little float slack lets a
// viewport scale written to six places pass at the limit.
const float kHudButtonMinimum = 88.0f;
// A scale of 0.091666 on the 960 wide canvas comes to 87.99936 units; with the slack the limit is
// 87.99 and it passes.
const float kHudButtonSlack = 0.01f;

std::string SizeText(const ScreenSize& size)
{
    return std::to_string(static_cast<int>(size.width)) + " x " + std::to_string(static_cast<int>(size.height));
}

// The HUD elements left on screen while the game is paused: every GUITexture
// and GUIText under the HUD but the pause and normal-speed buttons, the
// refund and the hint strip's texts, which the pause hides. Each is placed on the canvas from its viewport position, scale
// and pixel inset (a text from its position and pixel offset, as a point),
// top left first like the GUI's rectangles, at one screen size.
struct ShownElement
{
    std::string path;
    Box placed;
};

// Takes the object path out of a reference: "@Hud/Pause#GUITexture" gives "Hud/Pause", and without
// a # the rest of the text is the path. A field that is missing or no such reference gives an
// empty path.
std::string ReferencedPath(const Description& component, const char* field)
{
    if (!component.contains(field) || !component[field].is_string())
        return "";
    std::string reference = component[field].get<std::string>();
    if (reference.rfind("@", 0) != 0)
        return "";
    reference = reference.substr(1);
    return reference.substr(0, reference.find('#'));
}

// Reads one number of an array, with the fallback for a missing array, a short one or an entry
// that is no number. It lets PlaceElement read partly written transforms and insets.
float Member(const Description& values, size_t index, float fallback)
{
    return values.is_array() && index < values.size() && values[index].is_number()
               ? values[index].get<float>()
               : fallback;
}

// The canvas box of the GUI element on `object` (false when it has none).
bool PlaceElement(const ObjectDescription& object, const ScreenSize& size, Box& box)
{
    if (!object.json.contains("components") || !object.json["components"].is_array())
        return false;
    // What the description leaves out gets a default: the position falls back to 0 through Member,
    // the scale to 1.
    const Description transform = object.json.value("transform", Description::object());
    const Description position = transform.value("p", Description::array());
    const Description scale = transform.value("s", Description::array({1, 1, 1}));
    // 1 at 960 wide and 2 at 480, so the same pixel inset covers twice as much of the canvas on
    // the small screen.
    const float unitsPerPixel = kCanvasWidth / size.width;
    for (const Description& component : object.json["components"])
    {
        const std::string kind = component.value("class", "");
        if (kind != "GUITexture" && kind != "GUIText")
            continue;
        // A text takes no size from its scale, and its offset normally has just two numbers, so
        // the size reads below fall back to 0 and it ends up as a point.
        const float width = kind == "GUITexture" ? Member(scale, 0, 1) * kCanvasWidth : 0;
        const float height = kind == "GUITexture" ? Member(scale, 1, 1) * kCanvasHeight : 0;
        const Description inset =
            component.value(kind == "GUITexture" ? "m_PixelInset" : "m_PixelOffset", Description::array());
        // The viewport position is the middle of a texture, hence the half width. At 480 wide,
        // position 0.5, scale 0.1 and an inset starting at 10 and 20 wide give a width of 96 + 40
        // = 136 and an x of 480 - 48 + 20 = 452.
        box.x = Member(position, 0, 0) * kCanvasWidth - width / 2 + Member(inset, 0, 0) * unitsPerPixel;
        box.width = width + Member(inset, 2, 0) * unitsPerPixel;
        box.height = height + Member(inset, 3, 0) * unitsPerPixel;
        const float bottom =
            Member(position, 1, 0) * kCanvasHeight - height / 2 + Member(inset, 1, 0) * unitsPerPixel;
        // Viewport y runs up from the bottom and the box's y down from the top. Position 0.9 and
        // scale 0.1 without inset give height 64 and bottom 576 - 32 = 544, so y is 640 - 544 - 64
        // = 32.
        box.y = kCanvasHeight - bottom - box.height;
        return true;
    }
    return false;
}

// Gathers what lies below the object, not an element on the object itself. A hidden path takes out
// that one element; its children are still gathered, as the walk goes down before the test.
void CollectShownElements(const ObjectDescription& object, const std::vector<std::string>& hidden,
                          const ScreenSize& size, std::vector<ShownElement>& shown)
{
    for (const ObjectDescription& child : object.children)
    {
        CollectShownElements(child, hidden, size, shown);
        Box box;
        if (std::find(hidden.begin(), hidden.end(), child.path) == hidden.end() && PlaceElement(child, size, box))
            shown.push_back({child.path, box});
    }
}

// Searches depth first and returns the first match, or null. The pointer leads into the caller's
// tree.
const ObjectDescription* FindByPath(const std::vector<ObjectDescription>& objects, const std::string& path)
{
    for (const ObjectDescription& object : objects)
    {
        if (object.path == path)
            return &object;
        if (const ObjectDescription* found = FindByPath(object.children, path))
            return found;
    }
    return nullptr;
}

// Looks through the whole tree for objects with a HudDisplay and gathers the elements below each,
// leaving out those that its own fields name as hidden.
void FindShownHudElements(const std::vector<ObjectDescription>& objects, const ScreenSize& size,
                          std::vector<ShownElement>& shown)
{
    for (const ObjectDescription& object : objects)
    {
        if (const Description* hud = Script(object, "HudDisplay"))
        {
            std::vector<std::string> hidden;
            // The fast-forward button is not among these, so it counts as shown while paused and
            // must stay clear of the panel.
            for (const char* field : {"pauseButton", "normalSpeedButton", "refundText", "refundShadow", "priceText",
                                      "priceShadow", "hintText", "hintShadow", "hintBackdrop"})
                hidden.push_back(ReferencedPath(*hud, field));
            CollectShownElements(object, hidden, size, shown);
        }
        FindShownHudElements(object.children, size, shown);
    }
}

// Each HUD button is a fingertip's target at every screen size: 88 canvas
// units on both sides.
void CheckHudButtons(const std::string& file, const std::vector<ObjectDescription>& roots,
                     const std::vector<ObjectDescription>& objects, std::vector<std::string>& errors)
{
    // The walk goes down through objects while roots stays the whole scene, because a button's
    // reference may name an object anywhere in it.
    for (const ObjectDescription& object : objects)
    {
        if (const Description* hud = Script(object, "HudDisplay"))
            for (const char* field : {"pauseButton", "normalSpeedButton", "fastForwardButton"})
            {
                const ObjectDescription* button = FindByPath(roots, ReferencedPath(*hud, field));
                Box box;
                // A size set by viewport scale is the same at both screens, but one set by pixel
                // inset is not: 50 pixels are 50 units at 960 x 640, a fault, and 100 at 480 x
                // 320, which passes. A reference that finds no object adds no fault here.
                for (const ScreenSize& size : kHudScreens)
                    if (button != nullptr && PlaceElement(*button, size, box) &&
                        (box.width < kHudButtonMinimum - kHudButtonSlack ||
                         box.height < kHudButtonMinimum - kHudButtonSlack))
                        errors.push_back(file + ": " + object.path + "#HudDisplay." + field + ": " + button->path +
                                         " " + FormatBox(box) + " is under 88 x 88 canvas units at " +
                                         SizeText(size));
            }
        CheckHudButtons(file, roots, object.children, errors);
    }
}

// For the text of a fault only; the comparison before it uses the unrounded box.
std::string FormatRounded(const Box& box)
{
    return FormatBox({std::round(box.x), std::round(box.y), std::round(box.width), std::round(box.height)});
}

// Applies the page table to a scene and adds the checks that need the scene as a whole: the HUD's
// button sizes, and the pause panel against the HUD elements that stay visible.
class LayoutRules
{
public:
    explicit LayoutRules(std::vector<std::string>& errors) : m_Errors(errors) {}

    void CheckScene(const std::string& file, const std::vector<ObjectDescription>& roots)
    {
        // Roots goes in twice, once as the scene to search for the HUD and once as the first level
        // of the walk.
        Check(file, roots, roots);
        CheckHudButtons(file, roots, roots, m_Errors);
    }

private:
    void Check(const std::string& file, const std::vector<ObjectDescription>& roots,
               const std::vector<ObjectDescription>& objects)
    {
        for (const ObjectDescription& object : objects)
        {
            for (const ScreenLayout& layout : ScreenLayouts())
                if (const Description* component = Script(object, layout.script))
                {
                    // A new checker per component, since its faults and its text prefix belong to
                    // that one object and script.
                    ScreenLayoutChecker checker(file, object.path, layout.script, *component);
                    for (const LayoutPage& page : layout.pages)
                        checker.CheckPage(page);
                    checker.Report(m_Errors);
                    // Only this menu is measured against the HUD. It reuses the checker to place
                    // the panel, after the page faults have been reported.
                    if (layout.script == std::string(kPauseMenu))
                        for (const ScreenSize& size : kHudScreens)
                            CheckPanelClearOfHud(file, roots, object, checker, size);
                }
            Check(file, roots, object.children);
        }
    }

    // The panel lies on the canvas; the HUD's pixel insets do not scale with
    // it, so it is measured at each screen size.
    void CheckPanelClearOfHud(const std::string& file, const std::vector<ObjectDescription>& roots,
                              const ObjectDescription& object, const ScreenLayoutChecker& checker,
                              const ScreenSize& size)
    {
        Box own, panel;
        // Without a panel rectangle there is nothing to compare.
        if (!checker.PlacedField(kPanel, "", own, panel))
            return;
        std::vector<ShownElement> hud;
        // Gathered anew for each screen size, because the pixel insets give other boxes at each.
        FindShownHudElements(roots, size, hud);
        for (const ShownElement& element : hud)
            if (Overlaps(panel, element.placed) ||
                (element.placed.width == 0 && element.placed.height == 0 && element.placed.x > panel.x &&
                 element.placed.x < panel.x + panel.width && element.placed.y > panel.y &&
                 element.placed.y < panel.y + panel.height))
                m_Errors.push_back(file + ": " + object.path + "#" + kPauseMenu + "." + kPanel + ": " +
                                   FormatBox(own) + " meets " + element.path + " " +
                                   FormatRounded(element.placed) + ", shown while paused at " + SizeText(size));
    }

    std::vector<std::string>& m_Errors;
};

// What a fingertip and an eye need of the skins and fonts on the phone's
// 480 x 320 screen, where the 960 x 640 canvas is drawn at half size.
const float kSmallScreenWidth = 480.0f;
const float kLeastLaidOutHeight = 88.0f;
// On the canvas this asks for a bake of 22 or more, as half of it reaches the small screen.
const float kLeastFontPixels = 11.0f;

// The skins' styles the screens lay out as pressable controls: the layout
// gives each the height the style comes to, so that height is its hit
// area's. A style drawn in a rectangle of the page table is measured there.
struct LaidOutStyle
{
    // The name as a skin lists it, built-in or custom.
    const char* style;
    // Goes into the fault's text and decides nothing, so it has to be kept in step with the
    // screens by hand.
    const char* layouts;
};
const LaidOutStyle kLaidOutPressableStyles[] = {
    {"button", "OptionsScreen on pages 0 and 1, UpgradeScreen on the upgrades page"},
    {"ProfileButton", "ProfileScreen on the overview, menu, choose and delete pages"},
    {"ToggleOn", "OptionsScreen on page 0"},
    {"ToggleOff", "OptionsScreen on page 0"},
    {"ToggleAlt", "OptionsScreen on page 0"},
    {"English", "StoryScreen on the language page, OptionsScreen on page 0"},
    {"Deutsch", "StoryScreen on the language page, OptionsScreen on page 0"},
    {"LanguageInUse", "OptionsScreen on page 0"},
    {"Plus", "UpgradeScreen on the upgrades page"},
    {"Minus", "UpgradeScreen on the upgrades page"},
    {"AchievementButton", "AchievementsScreen on the awards page"},
};

// A font a component draws: a style field drawn on the canvas (its m_Font
// at half size on the small screen), or a font field the component draws
// in pixels on a screen under 960 wide, at its bake.
struct ComponentFont
{
    const char* script;
    const char* field;
    // Also tells where the font's name is read: from m_Font of a style object when set, from the
    // field itself when not.
    bool onCanvas;
};
const ComponentFont kComponentFonts[] = {
    {"Tutorial", "BoxStyle", true},
    {"HudDisplay", "smallFont", false},
};

// The built-in style a skin's style starts from: itself for a restyled
// built-in, its "like" (a label unless set) for a custom one.
const DefaultSkinStyle* DefaultStyle(const std::string& name)
{
    // A linear search by exact name. Null leaves the caller with a padding of zero.
    for (size_t s = 0; s < kDefaultSkinStyleCount; ++s)
        if (name == kDefaultSkinStyles[s].name)
            return &kDefaultSkinStyles[s];
    return nullptr;
}

// Measures fonts and style heights as they come out on the small screen. CheckSkins and
// CheckComponents do not depend on each other's order; they share the font rule in CheckFont,
// while the line heights read from font files are kept for the styles of later skins.
class FingertipStyleRules
{
public:
    FingertipStyleRules(const ContentDescription& content, std::vector<std::string>& errors)
        : m_Content(content), m_Errors(errors)
    {
    }

    void CheckSkins()
    {
        const auto skins = m_Content.assets.find("skins");
        if (skins == m_Content.assets.end())
            return;
        // The custom styles whose fonts are held to the canvas rule. A custom style the constant
        // does not list keeps its font unchecked, though its height may still be measured.
        std::vector<std::string> canvasStyles;
        if (const Description* names = FindConstant(m_Content.constants, "styles.names"))
            for (const Description& name : *names)
                if (name.is_string())
                    canvasStyles.push_back(name.get<std::string>());
        for (const auto& [name, own] : skins->second)
        {
            Description whole;
            std::vector<std::string> ignored;
            // A skin whose full description cannot be put together is passed over, and the
            // messages about it are dropped here.
            if (!ExtendedSkinDescription(m_Content, name, own, whole, ignored))
                continue;
            CheckSkin("skins/" + name + ".jsonc: ", own, whole, canvasStyles);
        }
    }

    void CheckComponents(const std::string& file, const std::vector<ObjectDescription>& objects)
    {
        for (const ObjectDescription& object : objects)
        {
            for (const ComponentFont& rule : kComponentFonts)
                if (const Description* component = Script(object, rule.script))
                {
                    if (!component->contains(rule.field))
                        continue;
                    const Description& value = (*component)[rule.field];
                    // A canvas value that is not an object is taken as the font reference itself,
                    // just like the field of a font drawn in pixels.
                    const Description* font = rule.onCanvas && value.is_object() ? FieldOf(value, "m_Font") : &value;
                    if (font != nullptr && font->is_string())
                        CheckFont(file + ": " + object.path + "#" + rule.script + "." + rule.field + ": ",
                                  AssetName(font->get<std::string>()), rule.onCanvas);
                }
            CheckComponents(file, object.children);
        }
    }

private:
    static const Description* FieldOf(const Description& object, const char* field)
    {
        return object.is_object() && object.contains(field) ? &object[field] : nullptr;
    }

    // "asset:fonts/Body24" -> "Body24".
    static std::string AssetName(const std::string& reference)
    {
        // Without a slash rfind returns npos, and adding 1 wraps it to 0, so a bare name comes
        // back whole.
        return reference.substr(reference.rfind('/') + 1);
    }

    // A skin that extends another answers for what its own file sets: its
    // font and the styles it lists; the rest is its base's.
    void CheckSkin(const std::string& where, const Description& own, const Description& whole,
                   const std::vector<std::string>& canvasStyles)
    {
        const bool extends = own.contains("extends");
        const Description* skinFont = FieldOf(whole, "font");
        // Taken from the whole skin even when a base sets it, since styles without a font of their
        // own are measured with it below.
        const std::string font = skinFont != nullptr && skinFont->is_string() ? skinFont->get<std::string>() : "";
        if (!font.empty() && (!extends || own.contains("font")))
            CheckFont(where + "font: ", font, true);
        for (const char* section : {"builtin", "styles"})
        {
            const Description* styles = FieldOf(whole, section);
            const Description* ownStyles = FieldOf(own, section);
            if (styles == nullptr || !styles->is_object())
                continue;
            for (const auto& [name, style] : styles->items())
            {
                // An inherited style is answered for by the base. One that the skin lists itself
                // is measured as it stands in the whole description, not in the skin's own.
                if (extends && (ownStyles == nullptr || !ownStyles->contains(name)))
                    continue;
                const bool builtin = section == std::string("builtin");
                const std::string at = where + section + "." + name + ": ";
                const Description* styleFont = FieldOf(style, "font");
                // A built-in style's font is checked in any case, a custom one's only when
                // styles.names lists it.
                if (styleFont != nullptr && styleFont->is_string() &&
                    (builtin || std::find(canvasStyles.begin(), canvasStyles.end(), name) != canvasStyles.end()))
                    CheckFont(at + "font: ", styleFont->get<std::string>(), true);
                // Styles missing from this table get no height check, so a style newly laid out as
                // a button has to be added there.
                for (const LaidOutStyle& laidOut : kLaidOutPressableStyles)
                    if (name == laidOut.style)
                        CheckLaidOutHeight(at, builtin ? name : style.value("like", std::string("label")), style,
                                           font, laidOut.layouts);
            }
        }
    }

    // The height a laid-out control of the style comes to with one line of
    // text: its fixed height, or its padding (the built-in style's it starts
    // from unless set) round its font's line (no line when it draws its
    // image only).
    void CheckLaidOutHeight(const std::string& where, const std::string& startsFrom, const Description& style,
                            const std::string& skinFont, const char* layouts)
    {
        const Description* fixed = FieldOf(style, "fixedHeight");
        // A fixed height of 0 counts as not set and falls through to the padding. Any other
        // settles the matter alone: 80 is a fault whatever the padding and font.
        if (fixed != nullptr && fixed->is_number() && fixed->get<float>() != 0)
        {
            if (fixed->get<float>() < kLeastLaidOutHeight)
                m_Errors.push_back(where + "fixedHeight " + FormatNumber(fixed->get<float>()) + " is under " +
                                   FormatNumber(kLeastLaidOutHeight) + " units: laid out as a pressable control by " +
                                   layouts);
            return;
        }
        int top = 0, bottom = 0;
        const Description* padding = FieldOf(style, "padding");
        // Entries 2 and 3 are the top and the bottom. A padding that is not four long, or has no
        // numbers there, is ignored in favour of the built-in style's.
        if (padding != nullptr && padding->is_array() && padding->size() == 4 && (*padding)[2].is_number() &&
            (*padding)[3].is_number())
            top = (*padding)[2].get<int>(), bottom = (*padding)[3].get<int>();
        else if (const DefaultSkinStyle* start = DefaultStyle(startsFrom))
            top = start->padding.top, bottom = start->padding.bottom;
        const Description* imagePosition = FieldOf(style, "imagePosition");
        const bool imageOnly = imagePosition != nullptr && *imagePosition == "image-only";
        const Description* styleFont = FieldOf(style, "font");
        const std::string font = styleFont != nullptr && styleFont->is_string() ? styleFont->get<std::string>()
                                                                                 : skinFont;
        const float line = imageOnly ? 0.0f : LineHeight(font);
        // Padding of 30 + 30 round a line of 24 comes to 84 and is a fault; 32 + 32 round the same
        // line makes 88 and passes. A font that cannot be read adds 0, leaving the padding alone.
        const float height = float(top + bottom) + line;
        if (height < kLeastLaidOutHeight)
            m_Errors.push_back(where + "comes to " + FormatNumber(height) + " units high (padding " +
                               std::to_string(top) + " + " + std::to_string(bottom) +
                               (imageOnly ? std::string(", its image only") : " round " + font + "'s line of " +
                                                                                FormatNumber(line)) +
                               "), under " + FormatNumber(kLeastLaidOutHeight) +
                               ": laid out as a pressable control by " + layouts + "; give it a fixedHeight");
    }

    // The font's bake size from fonts.jsonc; 0 when it names none.
    float BakeSize(const std::string& font) const
    {
        const auto fonts = m_Content.assets.find("fonts");
        // The 0 means unknown rather than tiny: CheckFont and LineHeight both leave such a font
        // alone.
        if (fonts == m_Content.assets.end() || fonts->second.count(font) == 0)
            return 0;
        const Description* size = FieldOf(fonts->second.at(font), "size");
        return size != nullptr && size->is_number() ? size->get<float>() : 0;
    }

    // The line a text of the font takes, in its bake's pixels (canvas units
    // on the canvas), as the baked font gives it; 0 when it cannot be read.
    float LineHeight(const std::string& font)
    {
        // An unreadable font is remembered too, with its 0, so its file is not tried again for the
        // next style.
        const auto known = m_LineHeights.find(font);
        if (known != m_LineHeights.end())
            return known->second;
        float line = 0;
        const auto fonts = m_Content.assets.find("fonts");
        std::string path, error;
        std::vector<std::string> ignored;
        FontFace face;
        // The order matters: the size must be known, then ReadFontFile fills in the path that Open
        // needs. Writing the description out and parsing it again hands ReadFontFile a plain
        // nlohmann::json.
        if (fonts != m_Content.assets.end() && fonts->second.count(font) != 0 && BakeSize(font) > 0 &&
            ReadFontFile(nlohmann::json::parse(fonts->second.at(font).dump()), "file", path, ignored) &&
            face.Open(path, int(BakeSize(font)), error))
            line = float(face.LineHeight());
        m_LineHeights[font] = line;
        return line;
    }

    // Drawn on the canvas, a font is half its bake on the small screen; in
    // pixels, its bake.
    void CheckFont(const std::string& where, const std::string& font, bool onCanvas)
    {
        const float size = BakeSize(font);
        // A bake of 20 drawn on the canvas comes to 20 * 480 / 960 = 10 pixels and is a fault;
        // drawn in pixels it stays 20 and passes.
        const float pixels = onCanvas ? size * kSmallScreenWidth / kCanvasWidth : size;
        if (size > 0 && pixels < kLeastFontPixels)
            m_Errors.push_back(where + font + " (baked at " + FormatNumber(size) + ") is " + FormatNumber(pixels) +
                               " px at 480 x 320" + (onCanvas ? ", drawn on the canvas at half size" : "") +
                               ", under " + FormatNumber(kLeastFontPixels));
    }

    const ContentDescription& m_Content;
    std::vector<std::string>& m_Errors;
    // Line heights by font name, filled as LineHeight is asked for them.
    std::map<std::string, float> m_LineHeights;
};
} // namespace

bool CheckScreenContent(const ContentDescription& content, std::vector<std::string>& errors)
{
    // The length at the start is what the result is judged by, which is why the results of the two
    // calls at the end can be ignored: their faults land in the same list.
    const size_t before = errors.size();
    ScreenContentChecker checker(errors);
    LayoutRules layout(errors);
    for (const SceneDescription& scene : content.scenes)
    {
        checker.Check(scene.file, scene.roots);
        // The objects under the scene's path are kept apart from its roots, so they need a walk of
        // their own. They get the list checks but not the layout ones.
        checker.Check(scene.file, scene.path.children);
        layout.CheckScene(scene.file, scene.roots);
    }
    for (const auto& [name, prefab] : content.prefabs)
    {
        (void)name;
        checker.Check(prefab.file, prefab.roots);
    }
    // Runs the font and style rules as well, so a caller that also calls that function itself gets
    // those faults twice.
    CheckFingertipStylesAndFonts(content, errors);
    CheckResultsTexts(content, errors);
    return errors.size() == before;
}

// The part of the check that needs no page table: the skins once, then the fonts that components
// name in scenes and prefabs. It can be run alone.
bool CheckFingertipStylesAndFonts(const ContentDescription& content, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    FingertipStyleRules rules(content, errors);
    rules.CheckSkins();
    for (const SceneDescription& scene : content.scenes)
        rules.CheckComponents(scene.file, scene.roots);
    for (const auto& [name, prefab] : content.prefabs)
    {
        (void)name;
        rules.CheckComponents(prefab.file, prefab.roots);
    }
    return errors.size() == before;
}
