/*
 * Checks input handling from key codes up to named axes and buttons. The fixture tests push raw
 * state in through setters, let ProcessInput turn it into axis values and let NextFrame end the
 * frame, then compare the getters with numbers worked by hand. Key and button reads follow the
 * setters at once, while named axis reads wait for ProcessInput, so it matters where in a frame a
 * test asserts. Several tests reach the default axes by index, so they depend on the order that
 * the reset test pins down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Support/EngineClasses.h"

namespace
{
// At this step an axis that moves 3 units a second changes by 3 / 30 = 0.1 a frame, which is where
// the tenths in the ramp tests come from.
const float kFrame = 1.0f / 30.0f;

class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        m_Input = Object::Produce<InputManager>();
        ASSERT_NE(m_Input, nullptr);
    }
    void TearDown() override { DeleteObject(m_Input); }

    // One frame: keys as given, then the axes, then the end of frame.
    void Frame(float deltaTime = kFrame)
    {
        // Axes are computed while the press and release marks of the frame still stand; NextFrame
        // then clears those marks, so after Frame() a held key reads as held but no longer as just
        // pressed.
        m_Input->ProcessInput(deltaTime);
        m_Input->NextFrame();
    }

    // The reference points into the manager's vector, so it holds until a test resizes or replaces
    // the list.
    InputAxis& Axis(size_t index) { return m_Input->GetAxes()[index]; }

    InputManager* m_Input = nullptr;
};

TEST(KeyNames, TableSizeNamesAndCaseSensitiveLookups)
{
    EXPECT_EQ(KeyNameCount(), 438);
    struct Case
    {
        const char* name;
        int code;
    };
    // The numbered names run in blocks. "joystick button N" is 330 + N, and "joystick J button B"
    // is 350 + (J - 1) * 20 + B, so joystick 9 button 19 gives 350 + 160 + 19 = 529, the last
    // code.
    const Case cases[] = {
        {"backspace", 8},   {"space", 32},       {"!", 33},           {"$", 36},
        {"&", 38},          {"@", 64},           {"[", 91},           {"`", 96},
        {"a", 97},          {"z", 122},          {"delete", 127},     {"world 0", 160},
        {"world 95", 255},  {"[0]", 256},        {"[+]", 270},        {"page down", 281},
        {"f15", 296},       {"numlock", 300},    {"left cmd", 310},   {"undo", 322},
        {"mouse 0", 323},   {"mouse 6", 329},    {"joystick button 0", 330},
        {"joystick button 19", 349},             {"joystick 1 button 0", 350},
        {"joystick 9 button 19", 529},
    };
    // Both directions are checked for each row, so a name that maps to the right code but back to
    // another name would still fail.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyNameToKeyCode(c.name), c.code);
        EXPECT_EQ(KeyCodeToKeyName(c.code), c.name);
    }
    // Unnamed codes, unknown and differently cased names.
    for (int code : {0, 37, 65, 90, 128, 159, 297, 299, -1, 530})
        EXPECT_EQ(KeyCodeToKeyName(code), "") << code;
    // Code 0 is the answer for an unknown name and has no name itself, which lets it stand for "no
    // key" in an axis.
    for (const char* name : {"", "A", "Space", "Mouse 0", "joystick 0 button 0", "f16"})
        EXPECT_EQ(KeyNameToKeyCode(name), 0) << name;
}

TEST_F(InputManagerTest, KeyStatesAcrossFrames)
{
    // No frame ends between the two calls, so the release must not wipe out the press, or a quick
    // tap would be lost to code that polls once a frame.
    m_Input->SetKeyState(97, true);
    m_Input->SetKeyState(97, false);
    // Pressed and released between two frames: all three in that frame.
    EXPECT_TRUE(m_Input->GetKey(97));
    EXPECT_TRUE(m_Input->GetKeyDown(97));
    EXPECT_TRUE(m_Input->GetKeyUp(97));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_TRUE(m_Input->GetAnyKeyDown());
    Frame();
    EXPECT_FALSE(m_Input->GetKey(97));
    EXPECT_FALSE(m_Input->GetAnyKey());

    // 529 is the highest valid code; its neighbour 530 is tried further down as the first one out
    // of range.
    m_Input->SetKeyState(529, true);
    Frame();
    EXPECT_TRUE(m_Input->GetKey(529));
    EXPECT_FALSE(m_Input->GetKeyDown(529));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_FALSE(m_Input->GetAnyKeyDown());
    // The key is still down here, so the reset has to drop held state without any release being
    // reported.
    m_Input->ResetAllInput();
    EXPECT_FALSE(m_Input->GetKey(529));
    // Out of range codes read as never pressed and are not stored.
    m_Input->SetKeyState(530, true);
    m_Input->SetKeyState(-1, true);
    EXPECT_FALSE(m_Input->GetKey(530));
    EXPECT_FALSE(m_Input->GetKeyDown(-1));
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(InputManagerTest, SeventeenDefaultAxesAfterReset)
{
    // The list and the composition string are spoiled first, so that the checks below can pass
    // through the work of Reset alone.
    m_Input->GetAxes().clear();
    m_Input->GetAxes().push_back(InputAxis("Custom"));
    m_Input->SetCompositionString("x");
    m_Input->Reset();
    const std::vector<InputAxis>& axes = m_Input->GetAxes();
    ASSERT_EQ(axes.size(), 17u);
    EXPECT_EQ(m_Input->GetCompositionString(), "");
    // Entries 11 to 16 repeat the names of entries 0 to 5. A lookup by name therefore has to weigh
    // two axes, which the test of same-named axes relies on.
    const char* names[17] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X",
                             "Mouse Y", "Mouse ScrollWheel", "Window Shake X", "Window Shake Y",
                             "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump"};
    // Type 0 reads keys, 1 the mouse and 2 a joystick axis. The second Fire and Jump entries are
    // type 0 too, because joystick buttons are key codes.
    const int types[17] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 3, 3, 2, 2, 0, 0, 0, 0};
    for (size_t i = 0; i < 17; ++i)
    {
        EXPECT_EQ(axes[i].m_Name, names[i]) << i;
        EXPECT_EQ(axes[i].type, types[i]) << i;
    }
    EXPECT_EQ(axes[0].m_PositiveKey, KeyNameToKeyCode("right"));
    EXPECT_EQ(axes[0].m_AltNegativeKey, KeyNameToKeyCode("a"));
    EXPECT_TRUE(axes[0].snap);
    // 323 is "mouse 0", so the left mouse button fires as well; the button test below presses this
    // code.
    EXPECT_EQ(axes[2].m_AltPositiveKey, 323);
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_FLOAT_EQ(axes[12].dead, 0.19f);
    EXPECT_TRUE(axes[12].invert);
    // 333 is 330 + 3, "joystick button 3".
    EXPECT_EQ(axes[16].m_PositiveKey, 333);
}

TEST_F(InputManagerTest, HorizontalRisesToOneAndFallsExactlyToZero)
{
    int right = KeyNameToKeyCode("right");
    m_Input->SetKeyState(right, true);
    // Twelve frames go two past the ten that the ramp needs, so an axis that overshot 1 would be
    // caught. The raw value skips the ramp and is 1 from the first frame.
    for (int frame = 1; frame <= 12; ++frame)
    {
        Frame();
        float expected = std::fmin(frame * 0.1f, 1.0f);
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), expected, 1e-5f) << frame;
        EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);
    }
    // Sums of 0.1 carry rounding errors, hence the tolerance inside the loop. The end value is
    // compared exactly, because clamping must land on 1 itself, as it must on 0 after the fall.
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 1.0f);

    m_Input->SetKeyState(right, false);
    for (int frame = 1; frame <= 12; ++frame)
    {
        Frame();
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), std::fmax(1.0f - frame * 0.1f, 0.0f), 1e-5f) << frame;
        EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);
    }
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputManagerTest, SnapBothKeysAndTimeScaleZero)
{
    InputAxis& horizontal = Axis(0);
    int right = KeyNameToKeyCode("right");
    int left = KeyNameToKeyCode("left");

    // Snap: the opposite direction first jumps to 0, then moves.
    horizontal.m_Value = 0.6f;
    m_Input->SetKeyState(left, true);
    Frame();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    Frame();
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.1f, 1e-6f);

    // Both keys: the value waits, the raw value is 0.
    m_Input->SetKeyState(right, true);
    Frame();
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.1f, 1e-6f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);

    // No time passing: the value stays, the raw value follows the keys.
    m_Input->SetKeyState(right, false);
    // The step is a rate times the delta, so a delta of 0 moves nothing, neither towards the held
    // key nor back to 0 after its release.
    Frame(0.0f);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.1f, 1e-6f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
    m_Input->SetKeyState(left, false);
    Frame(0.0f);
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.1f, 1e-6f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);

    // A snap-less axis moving against its value gets gravity added.
    InputAxis custom("Custom");
    custom.m_PositiveKey = right;
    custom.sensitivity = 1.0f;
    custom.gravity = 2.0f;
    custom.m_Value = -0.5f;
    m_Input->SetKeyState(right, true);
    custom.Update(*m_Input, 0.1f);
    // Sensitivity adds 1 * 0.1 and gravity 2 * 0.1, so the value goes from -0.5 to -0.2 in one
    // step.
    EXPECT_NEAR(custom.GetValue(), -0.5f + 0.1f + 0.2f, 1e-6f);
}

TEST_F(InputManagerTest, JoystickDeadZoneAndInversion)
{
    struct Case
    {
        float raw;
        float horizontal; // dead zone 0.19, sensitivity 1
    };
    // Past the dead zone the rest is stretched back to the full range: (0.595 - 0.19) / (1 - 0.19)
    // = 0.405 / 0.81 = 0.5. An input of 1.5 would give about 1.62 and is clamped to 1. The sign is
    // put back afterwards, so negative input mirrors this.
    const Case cases[] = {{0.0f, 0.0f},   {0.19f, 0.0f},  {-0.19f, 0.0f}, {0.595f, 0.5f},
                          {-0.595f, -0.5f}, {1.0f, 1.0f}, {1.5f, 1.0f},   {-1.5f, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raw);
        // The same number goes to joystick axes 0 and 1, which feed entries 11 and 12, so one pass
        // covers the plain and the inverted axis.
        m_Input->SetJoystickAxisValue(0, 0, c.raw);
        m_Input->SetJoystickAxisValue(0, 1, c.raw);
        Frame();
        EXPECT_NEAR(Axis(11).GetValue(), c.horizontal, 1e-5f);
        // Joystick axes have no ramp: one frame reaches the target, and the raw value has the dead
        // zone applied as well.
        EXPECT_EQ(Axis(11).GetRawValue(), Axis(11).GetValue());
        // The default joystick "Vertical" is inverted.
        EXPECT_NEAR(Axis(12).GetValue(), -c.horizontal, 1e-5f);
    }
    EXPECT_EQ(m_Input->GetJoystickAxisValue(10, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(0, 20), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(-1, -1), 0.0f);

    // A dead zone covering the whole range reads 0 instead of dividing by zero.
    InputAxis whole("Whole");
    whole.type = kAxisJoystick;
    // The divisor 1 - dead is 0 here, and with a full input of 1 the numerator is 0 as well.
    whole.dead = 1.0f;
    whole.sensitivity = 1.0f;
    m_Input->SetJoystickAxisValue(0, 0, 1.0f);
    whole.Update(*m_Input, kFrame);
    EXPECT_EQ(whole.GetValue(), 0.0f);
}

TEST_F(InputManagerTest, SameNamedAxesMouseAxesAndButtons)
{
    // Joystick "Horizontal" larger than the key one: it wins; equal: the earlier.
    m_Input->SetJoystickAxisValue(0, 0, -1.0f);
    Frame();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), -1.0f);
    // Both now have size 1, and the sign does not count in the comparison, so entry 0 wins over
    // entry 11. Writing the field avoids another frame, which would pull the value back towards 0.
    Axis(0).m_Value = 1.0f;
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(m_Input->GetAxis("No such axis"), 0.0f);
    EXPECT_FALSE(m_Input->GetButton("No such axis"));

    // Mouse axes scale the movement, also in their raw value.
    m_Input->SetMouseMotion(5.0f, -2.0f, 1.0f);
    // The two halves of Frame() are called apart so that the axes are read before the frame ends.
    // The motion (5, -2, 1) times 0.1 gives 0.5, -0.2 and 0.1.
    m_Input->ProcessInput(kFrame);
    EXPECT_FLOAT_EQ(m_Input->GetAxisRaw("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse Y"), -0.2f);
    EXPECT_FLOAT_EQ(m_Input->GetAxis("Mouse ScrollWheel"), 0.1f);
    m_Input->NextFrame();

    // Buttons by any of an axis' keys; down and up only for key axes.
    m_Input->SetKeyState(323, true);
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    EXPECT_FALSE(m_Input->GetButtonUp("Fire1"));
    Frame();
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));
    // The press belongs to an earlier frame, so the button is no longer held at once. This differs
    // from a press and release inside one frame, where the key still reads as held.
    m_Input->SetKeyState(323, false);
    EXPECT_TRUE(m_Input->GetButtonUp("Fire1"));
    EXPECT_FALSE(m_Input->GetButton("Fire1"));
}

TEST_F(InputManagerTest, AxesRoundTripThroughTheirStoredForm)
{
    InputAxis axis("Thrust");
    // Keys are stored by name, so a code survives the trip if its name leads back to it.
    axis.m_PositiveKey = KeyNameToKeyCode("joystick 9 button 19");
    axis.m_NegativeKey = KeyNameToKeyCode("page down");
    axis.m_AltPositiveKey = 65; // a code without a name is stored as ""
    axis.gravity = 2.5f;
    axis.dead = 0.25f;
    axis.sensitivity = 4.0f;
    axis.snap = true;
    axis.invert = true;
    axis.type = kAxisJoystick;
    axis.axis = 3;
    axis.joyNum = 2;
    // One axis replaces the whole default list.
    m_Input->GetAxes().assign(1, axis);

    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*m_Input, bytes, 0);
    InputManager* copy = Object::Produce<InputManager>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    // The new manager starts with its own default axes, so a size of 1 shows that reading replaces
    // the list and does not append to it.
    ASSERT_EQ(copy->GetAxes().size(), 1u);
    const InputAxis& read = copy->GetAxes()[0];
    EXPECT_EQ(read.m_Name, "Thrust");
    EXPECT_EQ(read.m_PositiveKey, 529);
    EXPECT_EQ(read.m_NegativeKey, 281);
    // 65 was written as an empty name, and an unknown name reads back as 0.
    EXPECT_EQ(read.m_AltPositiveKey, 0);
    EXPECT_EQ(read.m_AltNegativeKey, 0);
    EXPECT_FLOAT_EQ(read.gravity, 2.5f);
    EXPECT_FLOAT_EQ(read.dead, 0.25f);
    EXPECT_FLOAT_EQ(read.sensitivity, 4.0f);
    EXPECT_TRUE(read.snap);
    EXPECT_TRUE(read.invert);
    EXPECT_EQ(read.type, kAxisJoystick);
    EXPECT_EQ(read.axis, 3);
    EXPECT_EQ(read.joyNum, 2);
    DeleteObject(copy);
}
} // namespace
