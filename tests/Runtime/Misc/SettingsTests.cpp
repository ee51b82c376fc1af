/*
 * Checks the quality settings, the player settings and the screen manager by what they hold, what
 * they store as preferences and how they serialize. The quality and player tests share a fixture
 * whose quality object reports texture limits to recording hooks and asks the global screen
 * manager for a new surface. The screen tests drive a manager of their own and record the window
 * rectangles it tells. Preferences, hooks and the rectangle callback are process-wide, so both
 * fixtures reset the preferences before a test, and TearDown unhooks whatever points into a
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/EngineClasses.h"

namespace
{
// Keeps both kinds of call in one list as text, so that a test can compare values and order in a
// single check.
class RecordingTextureHooks : public QualityTextureHooks
{
public:
    void SetAnisoLimit(int value) override { calls.push_back("aniso " + std::to_string(value)); }
    void SetMasterTextureLimit(int value) override { calls.push_back("master " + std::to_string(value)); }
    std::vector<std::string> calls;
};

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The classes have to be registered before Produce can make a QualitySettings object
        // below.
        EnsureEngineClassRegistry();
        SetPlayerPrefsStore(nullptr);
        // A quality level stored by an earlier test would otherwise be picked up and hide the
        // built-in default.
        PlayerPrefs::DeleteAll();
        CreateScreenManager();
        // Installed before the settings object is made, so a call made while producing it would be
        // recorded too.
        SetQualityTextureHooks(&m_Hooks);
        m_Quality = Object::Produce<QualitySettings>();
        ASSERT_NE(nullptr, m_Quality);
    }
    void TearDown() override
    {
        // The object goes first, while the hooks and the screen manager it can reach are still in
        // place.
        DeleteObject(m_Quality);
        // The hooks are a member of this fixture, and the global pointer to them must not outlive
        // it.
        SetQualityTextureHooks(nullptr);
        ReleaseScreenManager();
        PlayerPrefs::DeleteAll();
    }
    // Whether applying asked the screen for its resolution again.
    bool ResolutionRequested()
    {
        ScreenManagerIPhone& screen = ScreenManagerInstance();
        // Landscape right is a start that a request moves away from: a landscape size ends in
        // landscape left and a portrait size in portrait. A pending request therefore changes the
        // orientation, and that change writes the size keys.
        screen.SetScreenOrientation(kLandscapeRight);
        // Setting the orientation has just written the same keys, so they are erased before Update
        // gets its chance to write them. This erases the stored quality level as well, so a test
        // must read that before it calls this helper.
        PlayerPrefs::DeleteAll();
        screen.Update();
        return PlayerPrefs::HasKey("Screenmanager Resolution Width");
    }

    RecordingTextureHooks m_Hooks;
    QualitySettings* m_Quality = nullptr;
};

TEST_F(SettingsTest, QualityDefaultsAndTheStoredPreferenceChooseTheLevel)
{
    // With no stored preference the level is 3, and the checks below sample defaults from several
    // levels.
    EXPECT_EQ(3, m_Quality->GetCurrentLevel());
    EXPECT_EQ(100.0f, m_Quality->GetLevel(3).shadowDistance);
    EXPECT_EQ(2, m_Quality->GetLevel(4).antiAliasing);
    EXPECT_EQ(1, m_Quality->GetLevel(0).textureQuality);
    EXPECT_TRUE(m_Quality->GetLevel(3).softVegetation);
    EXPECT_FALSE(m_Quality->GetLevel(3).softParticles);

    // There are six levels, 0 to 5, and a stored number outside them is clamped: 7 gives 5 and -2
    // gives 0, while 1 is used as it is.
    const struct
    {
        int stored;
        int level;
    } cases[] = {{7, 5}, {-2, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        PlayerPrefs::SetInt("NivexGraphicsQuality", c.stored);
        // Dropping the earlier calls leaves just those that this Awake makes. The comparison below
        // then demands exactly two, the anisotropic setting before the texture limit.
        m_Hooks.calls.clear();
        m_Quality->Awake(kDidLoadFromDisk);
        EXPECT_EQ(c.level, m_Quality->GetCurrentLevel()) << c.stored;
        EXPECT_EQ((std::vector<std::string>{"aniso " + std::to_string(m_Quality->GetCurrent().anisotropicTextures),
                                            "master " + std::to_string(m_Quality->GetCurrent().textureQuality)}),
                  m_Hooks.calls);
    }
}

TEST_F(SettingsTest, SetCurrentLevelStoresAppliesAndRebuildsTheSurfaceOnlyWhenNeeded)
{
    // Level 3 is already current, so the call has to leave without storing or applying anything,
    // even though expensive changes are allowed.
    m_Quality->SetCurrentLevel(3, true);
    EXPECT_FALSE(PlayerPrefs::HasKey("NivexGraphicsQuality")) << "the current level writes nothing";
    EXPECT_TRUE(m_Hooks.calls.empty());

    m_Quality->SetCurrentLevel(4, true);
    EXPECT_EQ(4, PlayerPrefs::GetInt("NivexGraphicsQuality"));
    EXPECT_TRUE(ResolutionRequested()) << "anti-aliasing differs between levels 3 and 4";
    // Expensive changes are allowed here too, yet going from 4 to 5 must not ask for the
    // resolution again. The helper put the screen back to landscape right and erased the keys, so
    // the earlier request cannot be mistaken for a new one.
    m_Quality->SetCurrentLevel(5, true);
    EXPECT_FALSE(ResolutionRequested());
    // 99 is clamped to the last level, 5.
    m_Quality->SetCurrentLevel(99, false);
    EXPECT_EQ(5, m_Quality->GetCurrentLevel());
    m_Quality->SetCurrentLevel(0, false);
    EXPECT_FALSE(ResolutionRequested()) << "cheap changes never touch the surface";
}

TEST_F(SettingsTest, SettersAndConsistencyKeepLevelsValid)
{
    // Only 1, 2 and 4 cascades are stored. Other numbers go down to the nearest of these, so 3
    // becomes 2 and 9 becomes 4, and anything below 1 becomes 1.
    const struct
    {
        int requested;
        int stored;
    } cascades[] = {{3, 2}, {0, 1}, {-5, 1}, {9, 4}, {1, 1}, {2, 2}, {4, 4}};
    for (const auto& c : cascades)
    {
        m_Quality->SetShadowCascades(c.requested);
        EXPECT_EQ(c.stored, m_Quality->GetCurrent().shadowCascades) << c.requested;
    }
    m_Quality->SetShadowDistance(-3.0f);
    EXPECT_EQ(0.0f, m_Quality->GetCurrent().shadowDistance);

    // The reference points into the settings object, so these writes bypass the setters, and the
    // values CheckConsistency corrects can be read back through the same reference.
    QualitySetting& level = m_Quality->GetLevelForEditing(2);
    level.pixelLightCount = -1;
    level.shadows = 7;
    level.blendWeights = 3;
    level.textureQuality = -4;
    level.antiAliasing = 9;
    // The current level is an index into the six levels, so 12 has to come back as 5.
    m_Quality->m_EditorQuality = 12;
    m_Quality->CheckConsistency();
    EXPECT_EQ(0, level.pixelLightCount);
    EXPECT_EQ(2, level.shadows);
    EXPECT_EQ(2, level.blendWeights);
    EXPECT_EQ(0, level.textureQuality);
    // Anti-aliasing is the one field set here that CheckConsistency leaves as it was, even at 9.
    EXPECT_EQ(9, level.antiAliasing);
    EXPECT_EQ(5, m_Quality->GetCurrentLevel());
}

TEST_F(SettingsTest, ReadingQualityStartsAtTheMobileDefault)
{
    // The two levels differ on purpose: the loaded object can report 4 only if reading starts from
    // the mobile default and not from the editor's level 1.
    m_Quality->m_EditorQuality = 1;
    m_Quality->m_DefaultMobileQuality = 4;
    m_Quality->GetLevelForEditing(5).shadowDistance = 12.5f;
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*m_Quality, bytes, 0);
    // Four ints, then six levels of nine 4-byte values and three bools padded to 4.
    EXPECT_EQ(4u * 4u + 6u * (9u * 4u + 4u), bytes.size());

    // The size above comes to 16 + 6 x 40 = 256 bytes. Reading into a second object shows that the
    // values come from those bytes and not from the object that wrote them.
    QualitySettings* loaded = Object::Produce<QualitySettings>();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
    EXPECT_EQ(4, loaded->GetCurrentLevel());
    EXPECT_EQ(12.5f, loaded->GetLevel(5).shadowDistance);
    DeleteObject(loaded);

    TypeTreeNode root;
    GenerateTypeTree(*m_Quality, root);
    EXPECT_EQ(2, root.m_Version);
    // The four ints and the six levels are direct children of the root, which makes ten, with the
    // last level at the end.
    ASSERT_EQ(10u, root.m_Children.size());
    EXPECT_EQ("Fantastic", root.m_Children.back().m_Name);
    EXPECT_EQ("QualitySetting", root.m_Children.back().m_Type);
    // The path is dotted: first the child named Good, then the field inside it.
    const TypeTreeNode* softVegetation = FindTypeTreeChild(root, "Good.softVegetation");
    ASSERT_NE(nullptr, softVegetation);
    const TypeTreeNode* syncToVBL = FindTypeTreeChild(root, "Good.syncToVBL");
    ASSERT_NE(nullptr, syncToVBL);
}

TEST_F(SettingsTest, PlayerSettingsLayoutDefaultsAndConsistency)
{
    PlayerSettings* settings = Object::Produce<PlayerSettings>();
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(2, settings->targetDevice);
    EXPECT_EQ(1024, settings->defaultScreenWidth);
    EXPECT_TRUE(settings->usePlayerLog);
    EXPECT_TRUE(settings->m_SupportedAspectRatios.others);

    TypeTreeNode root;
    GenerateTypeTree(*settings, root);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    // Stops the test here if the count is wrong, because the fixed indexes below would read past
    // the end of a shorter list.
    ASSERT_EQ(20u, names.size());
    EXPECT_EQ("AndroidProfiler", names[0]);
    EXPECT_EQ("Override IPod Music", names[17]);
    EXPECT_EQ("m_SupportedAspectRatios", names[19]);
    const TypeTreeNode* first = FindTypeTreeChild(root, "m_SupportedAspectRatios");
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(5u, first->m_Children.size());
    EXPECT_EQ("4:3", first->m_Children.front().m_Name);
    EXPECT_EQ("Others", first->m_Children.back().m_Name);

    settings->productName = "Game";
    settings->runInBackground = true;
    // 9 is out of range on purpose. It is written as it stands, and CheckConsistency on the loaded
    // copy brings it down to 2.
    settings->m_RenderingPath = 9;
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*settings, bytes, 0);
    PlayerSettings* loaded = Object::Produce<PlayerSettings>();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
    EXPECT_EQ("Game", loaded->productName);
    EXPECT_TRUE(loaded->GetRunInBackground());
    loaded->CheckConsistency();
    EXPECT_EQ(2, loaded->m_RenderingPath);
    DeleteObject(loaded);
    DeleteObject(settings);
}

// The manager under test is a member and not the global one, but it still writes to the shared
// preferences and tells the shared callback.
class ScreenManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetPlayerPrefsStore(nullptr);
        PlayerPrefs::DeleteAll();
        SetScreenWindowRectCallback(&RecordRect);
        // The list is static and so lives on from one test to the next, while the fixture object
        // is made anew.
        s_Rects.clear();
    }
    void TearDown() override { SetScreenWindowRectCallback(nullptr); }
    static void RecordRect(const float window[4], const float physical[4])
    {
        // Only elements 2 and 3 of each rectangle are kept, the window's pair before the physical
        // one. The tests compare them as width and height.
        s_Rects.push_back({window[2], window[3], physical[2], physical[3]});
    }

    // Static because the callback is a plain function and has no fixture object to store into.
    static std::vector<std::vector<float>> s_Rects;
    ScreenManagerIPhone m_Screen;
};
std::vector<std::vector<float>> ScreenManagerTest::s_Rects;

TEST_F(ScreenManagerTest, OrientationSwapsTheSidesAndIsRemembered)
{
    EXPECT_EQ(320, m_Screen.GetWidth());
    EXPECT_EQ(480, m_Screen.GetHeight());
    m_Screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(480, m_Screen.GetWidth());
    EXPECT_EQ(320, m_Screen.GetHeight());
    EXPECT_EQ(480, PlayerPrefs::GetInt("Screenmanager Resolution Width"));
    EXPECT_EQ(320, PlayerPrefs::GetInt("Screenmanager Resolution Height"));
    // The default of -1 tells a stored 0 apart from a key that was not written.
    EXPECT_EQ(0, PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", -1));
    ASSERT_EQ(1u, s_Rects.size());
    EXPECT_EQ((std::vector<float>{480, 320, 320, 480}), s_Rects[0]);

    // Neither 5 nor -1 is an orientation, and landscape left is already set. None of the three
    // calls may change anything or tell the callback again.
    m_Screen.SetScreenOrientation(5);
    m_Screen.SetScreenOrientation(-1);
    m_Screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ(1u, s_Rects.size());
    EXPECT_EQ(kLandscapeLeft, m_Screen.GetScreenOrientation());
    // The current resolution describes the panel, so it stays 320x480 in each orientation while
    // GetWidth and GetHeight swap.
    for (int o = 1; o <= 4; ++o)
    {
        m_Screen.SetScreenOrientation(o);
        const ScreenResolution current = m_Screen.GetCurrentResolution();
        EXPECT_EQ(320, current.width);
        EXPECT_EQ(480, current.height);
        EXPECT_EQ(60, current.refreshRate);
    }
}

// The panel is the surface as it is. A portrait-shaped one (a square too)
// draws portrait unturned; a landscape-shaped one draws landscape left
// unturned, landscape right half a turn round and either portrait a quarter
// turn, with the portrait sides. Without a known orientation (0) the long
// side lies across on either panel, drawn as landscape left is. The told
// physical rectangle is the panel.
TEST_F(ScreenManagerTest, EachOrientationTurnsByItsAngleFromThePanelsNaturalOne)
{
    typedef ScreenManagerIPhone S;
    const struct
    {
        int panelWidth, panelHeight, orientation;
        int width, height;
        S::Turn turn;
    } cases[] = {
        {320, 480, kScreenOrientationUnknown, 480, 320, S::kTurnRight},
        {320, 480, kPortrait, 320, 480, S::kTurnNone},
        {320, 480, kPortraitUpsideDown, 320, 480, S::kTurnHalf},
        {320, 480, kLandscapeLeft, 480, 320, S::kTurnRight},
        {320, 480, kLandscapeRight, 480, 320, S::kTurnLeft},
        {160, 120, kScreenOrientationUnknown, 160, 120, S::kTurnNone},
        {160, 120, kPortrait, 120, 160, S::kTurnLeft},
        {160, 120, kPortraitUpsideDown, 120, 160, S::kTurnRight},
        {160, 120, kLandscapeLeft, 160, 120, S::kTurnNone},
        {160, 120, kLandscapeRight, 160, 120, S::kTurnHalf},
        {128, 128, kPortrait, 128, 128, S::kTurnNone},
        {128, 128, kLandscapeLeft, 128, 128, S::kTurnRight},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.panelWidth) + "x" + std::to_string(c.panelHeight) + " orientation " +
                     std::to_string(c.orientation));
        // A new manager for each row keeps the orientation of the row before out of the result.
        ScreenManagerIPhone screen;
        screen.SetPhysicalSize(c.panelWidth, c.panelHeight);
        s_Rects.clear();
        screen.SetScreenOrientation(c.orientation);
        EXPECT_EQ(c.turn, screen.GetTurn());
        EXPECT_EQ(c.width, screen.GetWidth());
        EXPECT_EQ(c.height, screen.GetHeight());
        const ScreenResolution current = screen.GetCurrentResolution();
        EXPECT_EQ(c.panelWidth, current.width);
        EXPECT_EQ(c.panelHeight, current.height);
        // Setting an orientation that is already set tells nothing, so the rectangle is asked for
        // outright and the last entry is sure to describe this row.
        screen.TellWindowRect();
        ASSERT_FALSE(s_Rects.empty());
        EXPECT_EQ((std::vector<float>{float(c.width), float(c.height), float(c.panelWidth), float(c.panelHeight)}),
                  s_Rects.back());
    }
    // A number no orientation has is never stored; asked for, it draws unturned.
    ScreenManagerIPhone screen;
    screen.SetPhysicalSize(320, 480);
    EXPECT_EQ(S::kTurnNone, screen.GetTurn(7));
}

TEST_F(ScreenManagerTest, ResolutionRequestsApplyAtTheEndOfTheFrame)
{
    // Only the shape of the request counts, not its size: 1024x768 turns a 320x480 panel to
    // landscape left. A request also drops the reversed variants, so landscape right becomes
    // landscape left and upside down becomes portrait.
    const struct
    {
        int startOrientation;
        int width;
        int height;
        int endOrientation;
    } cases[] = {
        {kPortrait, 480, 320, kLandscapeLeft},      {kLandscapeLeft, 320, 480, kPortrait},
        {kLandscapeRight, 1024, 768, kLandscapeLeft}, {kLandscapeLeft, 1024, 768, kLandscapeLeft},
        {kPortraitUpsideDown, 600, 800, kPortrait},  {kPortrait, 320, 480, kPortrait},
    };
    for (const auto& c : cases)
    {
        m_Screen.SetScreenOrientation(c.startOrientation);
        m_Screen.RequestResolution(c.width, c.height, false, 60);
        EXPECT_EQ(c.startOrientation, m_Screen.GetScreenOrientation()) << "not before Update";
        m_Screen.Update();
        EXPECT_EQ(c.endOrientation, m_Screen.GetScreenOrientation()) << c.width << "x" << c.height;
    }

    // Half a request is never applied.
    m_Screen.SetScreenOrientation(kPortrait);
    // Cleared after the orientation is set, so that a rectangle seen below could come only from
    // the request.
    s_Rects.clear();
    m_Screen.RequestResolution(480, -1, false, 60);
    // The second Update shows that the incomplete request is not held back and applied a frame
    // later.
    m_Screen.Update();
    m_Screen.Update();
    EXPECT_TRUE(s_Rects.empty());
    EXPECT_EQ(kPortrait, m_Screen.GetScreenOrientation());
}

TEST_F(ScreenManagerTest, PhysicalSizeAndAutorotation)
{
    // The panel is now landscape-shaped but the orientation is still portrait, so the window is as
    // wide as the short side, 720.
    m_Screen.SetPhysicalSize(1280, 720);
    EXPECT_EQ(1280, m_Screen.GetLongSide());
    EXPECT_EQ(720, m_Screen.GetShortSide());
    EXPECT_EQ(720, m_Screen.GetWidth());
    EXPECT_EQ(15, m_Screen.GetAutorotationMask());
    // Each allowed orientation is one bit of the mask. All four give 15, and without the bit of
    // value 2 it is 13.
    m_Screen.SetAutorotate(kAutorotateToPortraitUpsideDown, false);
    EXPECT_EQ(13, m_Screen.GetAutorotationMask());
    m_Screen.SetAutorotate(kAutorotateToPortraitUpsideDown, true);
    EXPECT_EQ(15, m_Screen.GetAutorotationMask());
}
}
