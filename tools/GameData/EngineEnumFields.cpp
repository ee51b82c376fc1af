/*
 * Holds two constant tables, the engine's enums with their named values and the class fields that
 * carry one of them, and uses them to resolve those fields in a parsed description.
 * ResolveEngineEnumFields picks the rows of one class, lets VisitFieldPath find each field in the
 * description and hands what it finds to ResolveEnumValue together with the row's shape. Each
 * table is built on first use and then kept for the life of the process. The field table points
 * into the enum table, so it asks for that one while it is being built, and neither may change
 * afterwards. Supporting a new enum takes an index, a shape and at least one field row.
 */
#include "tools/GameData/EngineEnumFields.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Dynamics/PhysicsKit.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Network/NetworkView.h"
#include "tools/GameData/FieldPaths.h"

namespace
{
namespace physkit = nivex::physkit;

// The enums by name. The engine keeps some as plain numbers it reads by
// their meaning (a text's anchor, a rigidbody's interpolation): those
// members are the scripting API's values.
enum EngineEnumIndex
{
    kCameraClearFlags,
    kRenderingPath,
    kLightType,
    kLightShadows,
    kLightRenderMode,
    kLightmappingMode,
    kTextAnchor,
    kTextAlignment,
    kFontStyle,
    kRigidbodyInterpolation,
    kCollisionDetectionMode,
    // The only shape marked as bits. The combined names are unions of the single ones: 0x02 | 0x04
    // | 0x08 is 0x0e for FreezePosition, 0x10 | 0x20 | 0x40 is 0x70 for FreezeRotation, and the
    // two together are 0x7e for FreezeAll. A changed bit has to be changed in these as well.
    kRigidbodyConstraints,
    kAudioRolloffMode,
    kWrapMode,
    kParticleRenderMode,
    kFogMode,
    kLightmapsMode,
    kSkinQuality,
    kQualityLevel,
    kNetworkStateSynchronization,
    kNetworkLogLevel,
    kConfigurableJointMotion,
    kJointDriveMode,
    kRotationDriveMode,
    kJointProjectionMode,
    // Must stay last: the indices count up from 0, so this one is the number of shapes and sizes
    // the table.
    kEngineEnumCount
};

// Fills the table by index, so the order of the assignments doesn't matter. Values come from the
// engine's own constants where one is used here, and follow those if they change; the plain
// numbers must be kept in step by hand.
std::vector<EnumShape> MakeEngineEnums()
{
    // Sized before anything is assigned, since each shape is stored at its index. An index added
    // to the enum without an assignment below would compile and leave a shape with no name and no
    // members.
    std::vector<EnumShape> enums(kEngineEnumCount);
    enums[kCameraClearFlags] = {"CameraClearFlags",
                                {{"Skybox", Camera::kClearSkybox},
                                 {"SolidColor", Camera::kClearSolidColor},
                                 {"Depth", Camera::kClearDepthOnly},
                                 {"Nothing", Camera::kClearNothing}}};
    // The one shape with a negative value: UsePlayerSettings is -1, so these values can't be
    // handled as unsigned or used directly as an index.
    enums[kRenderingPath] = {"RenderingPath",
                             {{"UsePlayerSettings", -1}, {"VertexLit", 0}, {"Forward", 1}, {"DeferredLighting", 2}}};
    enums[kLightType] = {"LightType",
                         {{"Spot", kLightSpot}, {"Directional", kLightDirectional}, {"Point", kLightPoint}}};
    enums[kLightShadows] = {"LightShadows", {{"None", 0}, {"Hard", 1}, {"Soft", 2}}};
    // The names on the left differ from the engine's: ForcePixel is its "important" and
    // ForceVertex its "not important".
    enums[kLightRenderMode] = {"LightRenderMode",
                               {{"Auto", kLightRenderAuto},
                                {"ForcePixel", kLightRenderImportant},
                                {"ForceVertex", kLightRenderNotImportant}}};
    enums[kLightmappingMode] = {"LightmappingMode",
                                {{"RealtimeOnly", kLightmappingRealtimeOnly},
                                 {"Auto", kLightmappingAuto},
                                 {"BakedOnly", kLightmappingBakedOnly}}};
    // The values run row by row, three to a row: row * 3 + column, so MiddleRight is 1 * 3 + 2 =
    // 5.
    enums[kTextAnchor] = {"TextAnchor",
                          {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                           {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
                           {"LowerRight", 8}}};
    enums[kTextAlignment] = {"TextAlignment", {{"Left", 0}, {"Center", 1}, {"Right", 2}}};
    enums[kFontStyle] = {"FontStyle", {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}}};
    enums[kRigidbodyInterpolation] = {"RigidbodyInterpolation", {{"None", 0}, {"Interpolate", 1}, {"Extrapolate", 2}}};
    enums[kCollisionDetectionMode] = {"CollisionDetectionMode",
                                      {{"Discrete", 0}, {"Continuous", 1}, {"ContinuousDynamic", 2}}};
    // The constraints are bits: any union of the freezes.
    enums[kRigidbodyConstraints] = {"RigidbodyConstraints",
                                    {{"None", 0}, {"FreezePositionX", 0x02}, {"FreezePositionY", 0x04},
                                     {"FreezePositionZ", 0x08}, {"FreezeRotationX", 0x10}, {"FreezeRotationY", 0x20},
                                     {"FreezeRotationZ", 0x40}, {"FreezePosition", 0x0e}, {"FreezeRotation", 0x70},
                                     {"FreezeAll", 0x7e}},
                                    true};
    enums[kAudioRolloffMode] = {"AudioRolloffMode",
                                {{"Logarithmic", AudioSource::kRolloffLogarithmic},
                                 {"Linear", AudioSource::kRolloffLinear},
                                 {"Custom", AudioSource::kRolloffCustom}}};
    // Once and Clamp are two names for the same value, so a number can't be turned back into a
    // single name here.
    enums[kWrapMode] = {"WrapMode",
                        {{"Default", kWrapDefault}, {"Once", kWrapOnce}, {"Clamp", kWrapOnce}, {"Loop", kWrapLoop},
                         {"PingPong", kWrapPingPong}, {"ClampForever", kWrapClampForever}}};
    enums[kParticleRenderMode] = {"ParticleRenderMode",
                                  {{"Billboard", ParticleRenderer::kBillboard},
                                   {"Stretch", ParticleRenderer::kForwardStretch},
                                   {"SortedBillboard", ParticleRenderer::kSortedBillboard},
                                   {"TrailStretch", ParticleRenderer::kTrailStretch},
                                   {"HorizontalBillboard", ParticleRenderer::kHorizontalQuad},
                                   {"VerticalBillboard", ParticleRenderer::kUprightQuad}}};
    // The render settings read 0 as no fog whatever m_Fog says.
    enums[kFogMode] = {"FogMode",
                       {{"Off", kFogDisabled},
                        {"Linear", kFogLinear},
                        {"Exponential", kFogExp},
                        {"ExponentialSquared", kFogExp2}}};
    enums[kLightmapsMode] = {"LightmapsMode", {{"Single", 0}, {"Dual", 1}}};
    // Apart from Auto, the value is the bone count in the name, which is why 3 has no name and
    // Bone4 is 4, not the next number in line.
    enums[kSkinQuality] = {"SkinQuality", {{"Auto", 0}, {"Bone1", 1}, {"Bone2", 2}, {"Bone4", 4}}};
    enums[kQualityLevel] = {"QualityLevel",
                            {{"Fastest", 0}, {"Fast", 1}, {"Simple", 2}, {"Good", 3}, {"Beautiful", 4},
                             {"Fantastic", 5}}};
    enums[kNetworkStateSynchronization] = {"NetworkStateSynchronization",
                                           {{"Off", kNetworkSyncOff},
                                            {"ReliableDeltaCompressed", kNetworkSyncReliableDeltaCompressed},
                                            {"Unreliable", kNetworkSyncUnreliable}}};
    // Full is 3, not 2: the values don't follow the position in the list.
    enums[kNetworkLogLevel] = {"NetworkLogLevel", {{"Off", 0}, {"Informational", 1}, {"Full", 3}}};
    enums[kConfigurableJointMotion] = {"ConfigurableJointMotion",
                                       {{"Locked", physkit::kMotionLocked},
                                        {"Limited", physkit::kMotionLimited},
                                        {"Free", physkit::kMotionFree}}};
    // PositionAndVelocity is the union of the two drive bits, listed as a member of its own
    // because this shape is not marked as bits.
    enums[kJointDriveMode] = {"JointDriveMode",
                              {{"None", 0},
                               {"Position", physkit::kDrivePosition},
                               {"Velocity", physkit::kDriveVelocity},
                               {"PositionAndVelocity", physkit::kDrivePosition | physkit::kDriveVelocity}}};
    enums[kRotationDriveMode] = {"RotationDriveMode", {{"XYAndZ", 0}, {"Slerp", physkit::kD6SlerpDrive}}};
    enums[kJointProjectionMode] = {"JointProjectionMode",
                                   {{"None", 0}, {"PositionOnly", 1}, {"PositionAndRotation", 2}}};
    return enums;
}

// Turns the rows into fields that point at their shapes. Several rows may share a shape, as the
// six joint motions do.
std::vector<EngineEnumField> MakeEngineEnumFields()
{
    // Has to stay a reference to the static table: the fields keep addresses of its elements,
    // which would dangle if this were a local copy.
    const std::vector<EnumShape>& enums = EngineEnums();
    const struct
    {
        const char* className;
        // Dots lead into nested records, so "m_Shadows.m_Type" is the m_Type inside m_Shadows.
        const char* path;
        EngineEnumIndex shape;
    } rows[] = {
        {"Camera", "m_ClearFlags", kCameraClearFlags},
        {"Camera", "m_RenderingPath", kRenderingPath},
        {"PlayerSettings", "m_RenderingPath", kRenderingPath},
        {"Light", "m_Type", kLightType},
        {"Light", "m_Shadows.m_Type", kLightShadows},
        {"Light", "m_RenderMode", kLightRenderMode},
        {"Light", "m_Lightmapping", kLightmappingMode},
        {"TextMesh", "m_Anchor", kTextAnchor},
        {"TextMesh", "m_Alignment", kTextAlignment},
        {"TextMesh", "m_FontStyle", kFontStyle},
        {"GUIText", "m_Anchor", kTextAnchor},
        {"GUIText", "m_Alignment", kTextAlignment},
        {"GUIText", "m_FontStyle", kFontStyle},
        {"Rigidbody", "m_Interpolate", kRigidbodyInterpolation},
        {"Rigidbody", "m_CollisionDetection", kCollisionDetectionMode},
        {"Rigidbody", "m_Constraints", kRigidbodyConstraints},
        {"AudioSource", "rolloffMode", kAudioRolloffMode},
        {"Animation", "m_WrapMode", kWrapMode},
        {"ParticleRenderer", "m_StretchParticles", kParticleRenderMode},
        {"RenderSettings", "m_FogMode", kFogMode},
        {"LightmapSettings", "m_LightmapsMode", kLightmapsMode},
        {"SkinnedMeshRenderer", "m_Quality", kSkinQuality},
        {"QualitySettings", "m_DefaultMobileQuality", kQualityLevel},
        {"NetworkView", "m_StateSynchronization", kNetworkStateSynchronization},
        {"NetworkManager", "m_DebugLevel", kNetworkLogLevel},
        {"ConfigurableJoint", "m_XMotion", kConfigurableJointMotion},
        {"ConfigurableJoint", "m_YMotion", kConfigurableJointMotion},
        {"ConfigurableJoint", "m_ZMotion", kConfigurableJointMotion},
        {"ConfigurableJoint", "m_AngularXMotion", kConfigurableJointMotion},
        {"ConfigurableJoint", "m_AngularYMotion", kConfigurableJointMotion},
        {"ConfigurableJoint", "m_AngularZMotion", kConfigurableJointMotion},
        {"ConfigurableJoint", "m_XDrive.mode", kJointDriveMode},
        {"ConfigurableJoint", "m_YDrive.mode", kJointDriveMode},
        {"ConfigurableJoint", "m_ZDrive.mode", kJointDriveMode},
        {"ConfigurableJoint", "m_AngularXDrive.mode", kJointDriveMode},
        {"ConfigurableJoint", "m_AngularYZDrive.mode", kJointDriveMode},
        {"ConfigurableJoint", "m_SlerpDrive.mode", kJointDriveMode},
        {"ConfigurableJoint", "m_RotationDriveMode", kRotationDriveMode},
        {"ConfigurableJoint", "m_ProjectionMode", kJointProjectionMode},
    };
    std::vector<EngineEnumField> fields;
    // The index becomes an address here. It stays good because the enum table is constant and
    // never grows.
    for (const auto& row : rows)
        fields.push_back({row.className, row.path, &enums[row.shape]});
    return fields;
}
} // namespace

const std::vector<EnumShape>& EngineEnums()
{
    static const std::vector<EnumShape> enums = MakeEngineEnums();
    return enums;
}

const std::vector<EngineEnumField>& EngineEnumFields()
{
    // The enum table is finished while this one is still being built, so it is also destroyed
    // later, and the shape pointers stay valid as long as the fields do.
    static const std::vector<EngineEnumField> fields = MakeEngineEnumFields();
    return fields;
}

// Goes through the whole table without stopping at the first match, as a class can have many rows
// (ConfigurableJoint has 14). A class with no row leaves fields and errors as they were. One call
// can gather errors from several fields.
void ResolveEngineEnumFields(const std::string& className, const TypeTreeNode* tree, Description& fields,
                             std::vector<ValueError>& errors)
{
    for (const EngineEnumField& field : EngineEnumFields())
    {
        // Matched by exact name: a derived class doesn't pick up the rows of its base and needs
        // its own.
        if (className != field.className)
            continue;
        // The value is passed on as a mutable reference into fields, not as a copy, along with the
        // path at which it was found.
        VisitFieldPath(fields, field.path, tree, [&](Description& value, const std::string& at) {
            ResolveEnumValue(*field.shape, value, at, errors);
        });
    }
}
