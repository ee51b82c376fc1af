/*
 * Exercises a light through its public calls: limits on its values, which cookies it accepts, the
 * record built for vertex lighting, halo bookkeeping and a write and read round trip. Lights come
 * from MakeLight, which attaches the component to a game object with a transform, so position and
 * direction are set there and not on the light. Outcomes are read from the light's getters, the
 * captured log, GL light state, or the halo manager that the fixture puts in the global manager
 * table. A light can take a halo only while that table slot is filled.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LightingFixture.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace
{
const float kPi = 3.14159265358979f;
}

TEST_F(LightingTest, StoredValuesAreMadeConsistentOnLoad)
{
    Light& light = MakeLight(kLightSpot, Vector3f::zero);
    struct Case
    {
        // Inputs first, then the values the getters must report; the bias is the same in each case
        // and so has no column.
        float spotAngle, range, intensity;
        float expectedAngle, expectedRange, expectedIntensity;
    };
    // The angle is held to 1..179, so 0 becomes 1 and 200 becomes 179. A range below 0 becomes 0,
    // and intensity is held to 0..8, so 10 becomes 8. NaN must end at the lower bound of each; as
    // NaN compares unequal even to itself, one left in place would fail the exact comparisons. The
    // last row is already in range and must come through unchanged.
    const Case cases[] = {{0.0f, -3.0f, 10.0f, 1.0f, 0.0f, 8.0f},
                          {200.0f, 5.0f, -1.0f, 179.0f, 5.0f, 0.0f},
                          {NAN, NAN, NAN, 1.0f, 0.0f, 0.0f},
                          {45.0f, 0.0f, 2.0f, 45.0f, 0.0f, 2.0f}};
    for (const Case& c : cases)
    {
        light.SetSpotAngle(c.spotAngle);
        light.SetRange(c.range);
        light.SetIntensity(1.0f);
        // Stands in for a stored intensity: the setter clamps at once.
        light.GetShadowSettings().m_Bias = 20.0f;
        // The bias of 20 was written straight into the settings struct, past any setter, so this
        // call is what has to bring it down to 10.
        light.CheckConsistency();
        EXPECT_EQ(light.GetSpotAngle(), c.expectedAngle) << c.spotAngle;
        EXPECT_EQ(light.GetRange(), c.expectedRange) << c.range;
        EXPECT_EQ(light.GetShadowSettings().m_Bias, 10.0f);
        // Intensity is tested apart from the consistency pass: the getter is read right after the
        // setter, with no CheckConsistency between them.
        light.SetIntensity(c.intensity);
        EXPECT_EQ(light.GetIntensity(), c.expectedIntensity) << c.intensity;
    }
}

TEST_F(LightingTest, CookiesOfTheWrongKindAreDropped)
{
    Texture2D* flat = MakeSolidTexture(4, 4, ColorRGBA32(255, 255, 255, 255));
    Texture2D* wide = MakeSolidTexture(64, 32, ColorRGBA32(255, 255, 255, 255));
    Cubemap* cube = Object::Produce<Cubemap>();
    cube->Reset();
    cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6);

    Light& point = MakeLight(kLightPoint, Vector3f::zero);
    Light& spot = MakeLight(kLightSpot, Vector3f::zero);
    LogCapture log;
    point.SetCookie(flat);
    EXPECT_EQ(point.GetCookie(), nullptr);
    point.SetCookie(cube);
    EXPECT_EQ(point.GetCookie(), cube);
    spot.SetCookie(cube);
    EXPECT_EQ(spot.GetCookie(), nullptr);
    // The cube was refused for its kind, so the message about shape must not appear; the 64 x 32
    // texture below is the right kind and is refused with that message, once.
    EXPECT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), 0u);
    spot.SetCookie(wide);
    EXPECT_EQ(spot.GetCookie(), nullptr);
    EXPECT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), 1u);
    spot.SetCookie(flat);
    EXPECT_EQ(spot.GetCookie(), flat);
    // The light lets go of the cubemap before it is deleted, so it holds no reference to a dead
    // object when the fixture destroys it later.
    point.SetCookie(nullptr);
    DeleteObject(cube);
}

TEST_F(LightingTest, VertexRecordsOfEachType)
{
    // Tilted 60 degrees down about x: forward (0, 0, 1) turns to (0, -sin 60, cos 60).
    Light& directional = MakeLight(kLightDirectional, Vector3f(1, 2, 3), Vector3f(60, 0, 0));
    // Intensity 2 multiplies the four channels, alpha included: (1, 0.5, 0.25, 1) becomes (2, 1,
    // 0.5, 2), with no clamp at 1.
    directional.SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
    directional.SetIntensity(2.0f);
    const GfxVertexLight& d = directional.GetVertexLight();
    // For a directional light the position field carries the forward direction, about (0, -0.866,
    // 0.5); the object's place (1, 2, 3) does not enter it. The 0 in w tells a direction from a
    // point, as in GL light positions.
    EXPECT_NEAR(d.position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.position.y, -std::sin(kPi / 3), 1e-5f);
    EXPECT_NEAR(d.position.z, std::cos(kPi / 3), 1e-5f);
    EXPECT_EQ(d.position.w, 0.0f);
    EXPECT_EQ(d.quadAtten, 0.0f);
    // A spot angle of -1 marks a light without a cone; the point light below reports the same.
    EXPECT_EQ(d.spotAngle, -1.0f);
    EXPECT_EQ(d.color, ColorRGBAf(2, 1, 0.5f, 2));

    Light& point = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    point.SetRange(5.0f);
    const GfxVertexLight& p = point.GetVertexLight();
    EXPECT_EQ(p.position.x, 1.0f);
    EXPECT_EQ(p.position.w, 1.0f);
    EXPECT_EQ(p.quadAtten, 1.0f);
    EXPECT_EQ(p.spotAngle, -1.0f);

    Light& spot = MakeLight(kLightSpot, Vector3f::zero);
    spot.SetSpotAngle(40.0f);
    EXPECT_EQ(spot.GetVertexLight().spotAngle, 40.0f);
    EXPECT_NEAR(spot.GetVertexLight().spotDirection.z, 1.0f, 1e-6f);

    // A moved light's record follows its transform.
    TransformOf(point).SetPosition(Vector3f(4, 0, 0));
    // The record is asked for again after the move, with no other call to tell the light that its
    // transform changed.
    EXPECT_EQ(point.GetVertexLight().position.x, 4.0f);

    LogCapture log;
    // SetType stores a type the light does not support; the message is expected once over this
    // call and the record request together.
    point.SetType(7);
    point.GetVertexLight();
    EXPECT_EQ(log.Count("Unsupported light type"), 1u);
}

TEST_F(LightingTest, ALightOfNoRangeStaysFiniteInGLAndImportance)
{
    Light& light = MakeLight(kLightPoint, Vector3f::zero);
    light.SetRange(0.0f);
    light.CheckConsistency();
    const GfxVertexLight& record = light.GetVertexLight();
    // Dividing by the square of a zero range would give infinity. The record must hold a finite
    // factor instead, yet one above 1e30 so that the light still fades out at once.
    EXPECT_TRUE(std::isfinite(record.quadAtten));
    EXPECT_GT(record.quadAtten, 1e30f);
    // Squared distance 0 is the edge case: even at the light's own position a light of no range
    // contributes nothing.
    for (float q : {0.0f, 1.0f, 1e30f})
        EXPECT_EQ(light.AttenuationAtSquaredDistance(q), 0.0f) << q;
    light.SetupVertexLight(0);
    float quadratic = 0.0f;
    // Reads the value back from GL light 0, the slot set up above, to see that the factor stays
    // finite on its way to the device.
    GLES().GetLightfv(gl::LIGHT0, gl::QUADRATIC_ATTENUATION, &quadratic);
    EXPECT_TRUE(std::isfinite(quadratic));
}

TEST_F(LightingTest, HaloFollowsStrengthRangeAndEnabledState)
{
    settings->SetHaloStrength(0.5f);
    Light& light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    light.SetRange(10.0f);
    // With strength, intensity and alpha combined to 0.5, the halo's channels are 127.5, 63.75, 0
    // and 127.5 out of 255, which round to the 128, 64, 0, 128 expected below.
    light.SetColor(ColorRGBAf(1, 0.5f, 0, 1));
    light.SetDrawHalo(true);
    // The manager is new for this test, so the first handle is 1; 0 stands for no halo.
    EXPECT_EQ(light.GetHaloHandle(), 1);
    // The pointer leads into the manager's own list, so it is not read after the light is disabled
    // and the list is emptied.
    const HaloRecord* record = HaloOf(1);
    ASSERT_NE(record, nullptr);
    // Range 10 under strength 0.5.
    EXPECT_EQ(record->size, 5.0f);
    EXPECT_EQ(record->position, Vector3f(1, 2, 3));
    // k = 0.5 x intensity 1 x alpha 1.
    EXPECT_EQ(record->color, ColorRGBA32(128, 64, 0, 128));
    EXPECT_EQ(record->layerMask, 1);

    light.SetEnabled(false);
    EXPECT_TRUE(halos->GetHalos().empty());
    EXPECT_EQ(light.GetHaloHandle(), 0);
    // An index of -1 means the light is no longer registered with the light manager.
    EXPECT_EQ(light.GetLightManagerIndex(), -1);
    light.SetEnabled(true);
    // Enabling takes a halo again, and the freed handle 1 is given out a second time.
    EXPECT_EQ(light.GetHaloHandle(), 1);
    EXPECT_EQ(halos->GetHalos().size(), 1u);

    // Without a halo manager in its slot no halo is taken.
    GetGlobalManagerTable().managers[kHaloManagerSlot] = nullptr;
    // Switching off first makes the second call a real change, so the light has to ask for a halo
    // while the slot is null.
    light.SetDrawHalo(false);
    light.SetDrawHalo(true);
    EXPECT_EQ(light.GetHaloHandle(), 0);
    // The slot is filled again so that the fixture destroys the light with the manager in place.
    GetGlobalManagerTable().managers[kHaloManagerSlot] = halos;
}

TEST_F(LightingTest, ALightWrittenAndReadBackIsEqual)
{
    Light& light = MakeLight(kLightSpot, Vector3f::zero);
    light.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    light.SetIntensity(3.0f);
    light.SetRange(7.0f);
    light.SetSpotAngle(50.0f);
    light.SetCookieSize(3.0f);
    light.SetShadowType(2);
    light.GetShadowSettings().m_Softness = 2.0f;
    light.SetRenderMode(kLightRenderImportant);
    light.SetCullingMask(0x0F0F);
    light.SetLightmapping(kLightmappingBakedOnly);
    light.SetActuallyLightmapped(true);

    // The byte image is kept because it serves twice: as input for the copy and as the reference
    // for the second write.
    const std::vector<uint8_t> bytes = WriteObject(light);
    Light* copy = Object::Produce<Light>();
    // Stops here on a failed read, since the comparisons below would then describe a half-filled
    // object.
    ASSERT_TRUE(ReadObject(*copy, bytes));
    EXPECT_EQ(copy->GetType(), kLightSpot);
    EXPECT_EQ(copy->GetColor(), light.GetColor());
    EXPECT_EQ(copy->GetIntensity(), 3.0f);
    EXPECT_EQ(copy->GetRange(), 7.0f);
    EXPECT_EQ(copy->GetSpotAngle(), 50.0f);
    EXPECT_EQ(copy->GetCookieSize(), 3.0f);
    EXPECT_EQ(copy->GetShadowType(), 2);
    EXPECT_EQ(copy->GetShadowSettings().m_Softness, 2.0f);
    EXPECT_EQ(copy->GetRenderMode(), kLightRenderImportant);
    EXPECT_EQ(copy->GetCullingMask(), 0x0F0F);
    EXPECT_EQ(copy->GetLightmapping(), kLightmappingBakedOnly);
    EXPECT_TRUE(copy->GetActuallyLightmapped());
    // Writing the copy must give the same bytes, which also covers stored fields that have no
    // getter check above.
    EXPECT_EQ(WriteObject(*copy), bytes);
    // The copy was produced without a game object, so it is not in the fixture's list of things to
    // destroy.
    DeleteObject(copy);
}
