// Writes the seed corpora of the image, texture, mesh and material fuzz targets:
//   build/fuzz/write_fuzz_corpus fuzz/corpus
// Images come from the libraries' own writers (every colour type and depth
// the decoders transform, interlacing, CMYK, files cut short); textures are
// stored Texture2D fields written by the engine's own transfer, valid ones
// and ones whose fields disagree with their data; meshes are stored Mesh
// fields, raw and compressed, then cut, flipped and with counts raised;
// materials and shaders are written by their own transfers, whole, cut
// short and with flipped counts; lights, cameras and render and lightmap
// settings likewise, cut, flipped and with values out of range; fonts made
// in code and baked from the packaged font; movies by
// the movie kit's fixture writer.

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Platform/Image/ImageFixtureWriter.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Platform/Movie/MovieFixtureWriter.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "tools/FontBaker/FontBaker.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/File.h"
#include "tools/lib/PVSStreamWriter.h"
#include "tools/lib/PrimitiveMeshes.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tools/lib/StreamedBundleWriter.h"

namespace
{
// Steps a 32-bit linear generator once per byte and keeps its top eight bits; the multiplication
// wraps modulo 2^32 by the rules of unsigned arithmetic. The same count and seed give the same
// bytes on every run, so the corpus can be rebuilt unchanged. Seed 1 becomes 1103527590 after one
// step, whose top byte is 65.
std::vector<uint8_t> Pattern(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
    {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

// Reports a failure instead of stopping, so callers gather results with "ok &=" and the entries
// after a failed one are still written. Empty bytes count as a failure too: the test on them comes
// first, so no write is tried and the path is printed.
bool Save(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + name;
    if (bytes.empty() || !WriteBytesToFile(bytes.data(), bytes.size(), path))
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Takes the vector by value, so the caller's copy stays whole and can be cut or flipped again for
// the next entry. The minimum matters because resize would otherwise pad a short stream with
// zeros: 50 bytes with keep 60 stay 50.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep)
{
    bytes.resize(std::min(bytes.size(), keep));
    return bytes;
}

// Tiny movies in both containers the fixture writer knows, one without
// sound, and the first cut short and with its middle overwritten.
bool WriteMovieSeeds(const std::string& folder)
{
    // One fixture is encoded three times with fields changed in between, so each change carries
    // over to the later encodings. The container has to be set back to mp4 before the silent
    // movie, or that one would be written as avi.
    MovieFixture movie;
    movie.width = 16;
    movie.height = 16;
    movie.framesPerSecond = 10;
    movie.frameColors = {{{200, 40, 40}}, {{40, 200, 40}}};
    movie.toneFrequency = 440.0;
    movie.sampleRate = 8000;
    std::string error;
    std::vector<uint8_t> mp4, avi, silent;
    bool ok = EncodeMovieFixture(movie, mp4, error);
    movie.container = "avi";
    // The short-circuit skips later encodings once one has failed, which leaves the message of the
    // failing one in error for the print below.
    ok = ok && EncodeMovieFixture(movie, avi, error);
    movie.container = "mp4";
    movie.toneFrequency = 0.0;
    ok = ok && EncodeMovieFixture(movie, silent, error);
    // Comes before the first Save, so a failed encoding leaves no movie entry written rather than
    // some of them.
    if (!ok)
    {
        std::fprintf(stderr, "cannot encode the movies: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> overwritten = mp4;
    // Overwrites the middle third and keeps both ends as encoded. For 900 bytes this covers 300 to
    // 599, and byte 300 becomes 139, the low eight bits of 300 * 131 + 7 = 39307.
    for (size_t i = overwritten.size() / 3; i < overwritten.size() * 2 / 3; ++i)
        overwritten[i] = uint8_t(i * 131u + 7u);
    ok &= Save(folder, "tiny.mp4", mp4);
    ok &= Save(folder, "tiny.avi", avi);
    ok &= Save(folder, "silent.mp4", silent);
    ok &= Save(folder, "truncated.mp4", Cut(mp4, mp4.size() / 2));
    ok &= Save(folder, "overwritten.mp4", overwritten);
    return ok;
}

// The first file of an asset bundle: its table of contents at local ID 1
// and two text assets, the second under the same path with a preload slice
// of preloadSize entries from preloadIndex.
std::vector<uint8_t> BundleContents(int32_t preloadIndex, int32_t preloadSize)
{
    SerializedFileWriter writer;
    AssetBundle toc(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    TextAsset first(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    first.SetScript("first");
    TextAsset second(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    second.SetScript("second");
    AssetInfo a, b;
    // The instance IDs tie three places together: the asset entries here, the MapReference calls
    // that turn 1000001 and 1000003 into local IDs 2 and 3, and the AddObject calls that store the
    // texts under those IDs. Changing one without the others makes a reference name the wrong
    // object.
    a.asset.SetInstanceID(1000001);
    b.asset.SetInstanceID(1000003);
    b.preloadIndex = preloadIndex;
    b.preloadSize = preloadSize;
    writer.MapReference(1000001, 0, 2);
    writer.MapReference(1000003, 0, 3);
    // The preload table gets exactly one entry, so a slice of index 0 and size 1 covers it. The
    // callers' other slices miss it: one begins at 1 with size 0x7fffffff, where index plus size
    // no longer fits a signed 32-bit integer, and one begins at -5.
    toc.m_PreloadTable.push_back(PPtr<Object>());
    toc.m_PreloadTable.back().SetInstanceID(1000001);
    toc.m_Container.insert(std::make_pair(std::string("asset"), a));
    toc.m_Container.insert(std::make_pair(std::string("asset"), b));
    toc.m_MainAsset = a;
    writer.AddObject(1, toc);
    writer.AddObject(2, first);
    writer.AddObject(3, second);
    return writer.WriteToMemory();
}

// Makes a texture, fills its pixels with repeatable bytes and returns its stored form. The texture
// is deleted once its bytes are written, so the caller owns nothing but the vector.
std::vector<uint8_t> StoredTexture(int width, int height, int format, int flags)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->InitTexture(width, height, format, flags, 1);
    if (texture->GetRawImageData() != nullptr)
    {
        // The length is asked of the texture instead of being worked out from width and height,
        // since block formats and mip chains need other amounts. Size and format go into the seed,
        // so textures that differ in them generally get different pixels.
        const std::vector<uint8_t> fill = Pattern(size_t(texture->GetCompleteImageSize()), uint32_t(width * 31 + format));
        std::copy(fill.begin(), fill.end(), texture->GetRawImageData());
    }
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*texture, bytes, 0);
    DeleteObject(texture);
    return bytes;
}

// Leaves the mesh alone and does not delete it, so a caller can change one setting and store the
// same mesh again, as WriteMeshCorpus does for each compression level.
std::vector<uint8_t> StoredMesh(Mesh& mesh)
{
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(mesh, bytes, 0);
    return bytes;
}

// A unit quad of two triangles with one UV set, skinned on three bones
// (identity bind poses); the last vertex has no weight at all.
void BuildSkinnedQuad(Mesh& mesh)
{
    const Vector3f v[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh.SetVertices(v, 4);
    // The two triangles share the edge between vertices 1 and 2, so four vertices serve six
    // indices.
    const int indices[] = {0, 1, 2, 2, 1, 3};
    mesh.SetTriangles(indices, 6, 0, false);
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
    mesh.SetUV(uv, 4);
    // Each entry holds four weights, then four bone indices. The first three vertices have weights
    // that add up to 1, as in 0.5 + 0.3 + 0.2; the third names bone 1 twice, and the fourth names
    // bone 2 with no weight. All indices stay below the three bind poses set further down.
    const BoneInfluence skin[4] = {{{0.5f, 0.3f, 0.2f, 0}, {0, 1, 2, 0}},
                                   {{1, 0, 0, 0}, {1, 0, 0, 0}},
                                   {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 1}},
                                   {{0, 0, 0, 0}, {2, 0, 0, 0}}};
    mesh.SetBoneWeights(skin, 4);
    const Matrix4x4f poses[3] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    mesh.SetBindPoses(poses, 3);
}

// A skinned quad with every channel and both collision usage flags.
bool WriteMeshCorpus(const std::string& folder)
{
    // A single mesh runs through all the quad entries, so what one step sets stays for the next.
    // The raw entries have to be stored before the second UV set and the compression are added.
    Mesh* mesh = Object::Produce<Mesh>();
    BuildSkinnedQuad(*mesh);
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
    // All four are unit vectors, the tilted one included: 0.6 squared plus 0.8 squared is 1. The
    // third points the other way along z, so both signs are stored.
    const Vector3f n[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(0.6f, 0, 0.8f)};
    mesh->SetNormals(n, 4);
    // The fourth component takes the values 1, -1 and 0, so both signs and a zero reach the stored
    // tangents.
    const Vector4f t[] = {Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, -1), Vector4f(0, 1, 0, 1), Vector4f(0, 0, 1, 0)};
    mesh->SetTangents(t, 4);
    const ColorRGBAf c[] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                            ColorRGBAf(1, 1, 1, 1)};
    mesh->SetColors(c, 4);
    // 6 is 2 + 4, two flag bits set at once.
    mesh->SetMeshUsageFlags(6);
    mesh->SetName("Corpus");

    bool ok = true;
    const std::vector<uint8_t> raw = StoredMesh(*mesh);
    ok &= Save(folder, "raw_quad_skinned", raw);
    ok &= Save(folder, "raw_cut", Cut(raw, raw.size() / 2));
    std::vector<uint8_t> flipped = raw;
    // Starts at 20 to leave the 12 bytes of the name and the 8 after them as written, so that a
    // reader gets past the start. From there every 37th byte changes: 20, 57, 94 and so on.
    for (size_t i = 20; i < flipped.size(); i += 37)
        flipped[i] ^= 0x5A;
    ok &= Save(folder, "raw_flipped", flipped);
    // The name "Corpus" takes 12 bytes; the first sub-mesh's index count is at 24.
    std::vector<uint8_t> raised = raw;
    raised[24] = 200;
    ok &= Save(folder, "raw_submesh_count_raised", raised);
    // Starts again from the untouched bytes so that this entry carries a single change; without
    // the reset, byte 24 would still hold 200.
    raised = raw;
    raised[raised.size() - 8] = 9;  // m_CollisionVertexCount
    ok &= Save(folder, "raw_collision_count_raised", raised);

    mesh->SetUV1(uv, 4);
    mesh->SetMeshCompression(1);
    const std::vector<uint8_t> packed = StoredMesh(*mesh);
    ok &= Save(folder, "compressed_level1", packed);
    ok &= Save(folder, "compressed_cut", Cut(packed, packed.size() * 2 / 3));
    // The raw bind poses (4 + 3 * 64 bytes) and the empty arrays come before
    // the packed positions' item count.
    const size_t vertexCountAt = 12 + 4 + 4 + 48 + 4 + 4 + 4 + 4 + 4 + 3 * 64 + 16;
    // The terms of the offset add up to 296. It holds for this mesh at this level: a name of
    // another length, a different number of bind poses or another array filled earlier in the
    // stream moves the count, and the sum has to follow.
    std::vector<uint8_t> counts = packed;
    // The cast keeps the sum within one byte, so 254 would become 1 and the neighbouring bytes
    // keep their values.
    counts[vertexCountAt] = uint8_t(counts[vertexCountAt] + 3);
    ok &= Save(folder, "compressed_vertex_count_raised", counts);
    mesh->SetMeshCompression(3);
    ok &= Save(folder, "compressed_level3", StoredMesh(*mesh));
    // Turning compression off does not undo the second UV set added above, so this entry differs
    // from raw_quad_skinned in that channel as well as in its index setting.
    mesh->SetMeshCompression(0);
    mesh->SetUse16BitIndices(false);
    ok &= Save(folder, "raw_32bit_indices", StoredMesh(*mesh));
    DeleteObject(mesh);

    Mesh* cube = Object::Produce<Mesh>();
    BuildCubeMesh(*cube);
    cube->SetMeshCompression(2);
    ok &= Save(folder, "compressed_cube", StoredMesh(*cube));
    DeleteObject(cube);
    return ok;
}

// A stored mesh and a stored skinned mesh renderer in the skinned-mesh
// target's framing: a 32-bit mesh length, the mesh, the renderer.
std::vector<uint8_t> SkinnedPair(const std::vector<uint8_t>& mesh, int quality, int boneCount)
{
    // The renderer exists just long enough to be stored. Its bones are default-made references, so
    // the entry varies in how many there are and not in what they point to. boneCount must not be
    // negative, because the cast to size_t would turn it into a huge length.
    SkinnedMeshRenderer* renderer = Object::Produce<SkinnedMeshRenderer>();
    renderer->SetQuality(quality);
    renderer->SetBones(std::vector<PPtr<Transform>>(size_t(boneCount)));
    std::vector<uint8_t> stored;
    WriteObjectToMemory(*renderer, stored, 0);
    DeleteObject(renderer);
    // The length covers the mesh alone, not itself or the renderer, and is copied in the machine's
    // own byte order. With a mesh of 300 bytes the vector holds 300 in bytes 0 to 3, the mesh from
    // 4 and the renderer from 304.
    const uint32_t length = uint32_t(mesh.size());
    std::vector<uint8_t> bytes(4 + mesh.size() + stored.size());
    std::memcpy(bytes.data(), &length, 4);
    std::copy(mesh.begin(), mesh.end(), bytes.begin() + 4);
    std::copy(stored.begin(), stored.end(), bytes.begin() + 4 + std::ptrdiff_t(mesh.size()));
    return bytes;
}

// The skinned quad with 3 bind poses under each bones-per-vertex setting,
// with too few bones, with a bone index past the bones, and cut short.
bool WriteSkinnedMeshCorpus(const std::string& folder)
{
    Mesh* mesh = Object::Produce<Mesh>();
    BuildSkinnedQuad(*mesh);
    const Vector3f n[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    mesh->SetNormals(n, 4);
    const std::vector<uint8_t> good = StoredMesh(*mesh);
    BoneInfluence skin[4];
    // The copy has no bound of its own; it fits because BuildSkinnedQuad sets weights for exactly
    // four vertices, the size of this array.
    std::copy(mesh->GetSkin().begin(), mesh->GetSkin().end(), skin);
    // Vertex 2 is the one whose fourth weight is not zero, so index 40 carries a quarter of that
    // vertex and is not masked by a zero weight. The good mesh was stored before this change.
    skin[2].boneIndex[3] = 40;
    mesh->SetBoneWeights(skin, 4);
    const std::vector<uint8_t> badIndex = StoredMesh(*mesh);
    DeleteObject(mesh);

    bool ok = true;
    for (int quality : {1, 2, 4})
        ok &= Save(folder, "quad_quality" + std::to_string(quality), SkinnedPair(good, quality, 3));
    ok &= Save(folder, "quad_quality3", SkinnedPair(good, 3, 3));
    // Two bones face three bind poses, and vertex 0 still gives weight 0.2 to bone index 2, which
    // is past the end of a list of two.
    ok &= Save(folder, "two_bones_three_poses", SkinnedPair(good, 4, 2));
    ok &= Save(folder, "bone_index_past_bones", SkinnedPair(badIndex, 4, 3));
    const std::vector<uint8_t> pair = SkinnedPair(good, 2, 3);
    // A third of the way in falls inside the mesh as long as the mesh and its length make up more
    // than a third of the pair. The next entry loses six bytes from the end, where the renderer
    // is.
    ok &= Save(folder, "cut_in_mesh", Cut(pair, pair.size() / 3));
    ok &= Save(folder, "cut_in_renderer", Cut(pair, pair.size() - 6));
    return ok;
}

// Builds a shader from the text and a material from that shader, then stores the material alone.
// The shader is an object of its own here, so both have to be deleted before returning.
std::vector<uint8_t> StoredMaterial(const char* shaderText, bool withShaderReference)
{
    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    shader->SetScript(shaderText);
    Material* material = Material::CreateFromShader(shader, 0);
    material->SetName("Fuzz");
    // The shader text handed in by SaveMaterials declares no property of this name, so the
    // material is given a value its shader does not ask for.
    material->SetFloat(FastPropertyName("_Unknown"), 3);
    // The reference is dropped after the material has been made from the shader, so both variants
    // start from the same material and differ in the reference.
    if (!withShaderReference)
        material->SetShader(nullptr);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*material, bytes, 0);
    DeleteObject(material);
    DeleteObject(shader);
    return bytes;
}

// Also used with text that does not parse as a whole shader, so its caller gets whatever the
// shader stores after being given such a script.
std::vector<uint8_t> StoredShader(const char* text)
{
    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    shader->SetScript(text);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*shader, bytes, 0);
    DeleteObject(shader);
    return bytes;
}

// Animation inputs: an operations byte, a clip count byte, then the stored
// Animation and each clip with a 16-bit length in front.
std::vector<uint8_t> StoredBytes(Object& object)
{
    // Runs the object's own write transfer over a store that fills this vector. Finish closes the
    // transfer before the bytes are returned.
    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer writer;
    writer.Attach(store);
    object.VirtualTransferWrite(writer);
    writer.Finish();
    return bytes;
}

// Writes the length low byte first, then the piece: 300 bytes give 0x2C, 0x01 and the data. Two
// bytes hold at most 65535, so a piece has to stay below 65536 bytes for its length to be true.
void AppendPiece(std::vector<uint8_t>& input, const std::vector<uint8_t>& piece)
{
    input.push_back(uint8_t(piece.size() & 0xFF));
    input.push_back(uint8_t(piece.size() >> 8));
    input.insert(input.end(), piece.begin(), piece.end());
}

// Puts two keys on the curve and gives both the same slope on either side. The slope is taken as
// passed and not worked out from the values, so the curve is straight only when it matches: a rise
// from 0 to 1 with slope 1 is straight over one second and bends over half a second.
template <class Curve, class Value>
void Line(Curve& curve, float t0, const Value& v0, float t1, const Value& v1, const Value& slope)
{
    KeyframeTpl<Value> keys[2];
    keys[0].time = t0;
    keys[0].value = v0;
    keys[1].time = t1;
    keys[1].value = v1;
    keys[0].inSlope = keys[0].outSlope = keys[1].inSlope = keys[1].outSlope = slope;
    curve.Assign(keys, keys + 2);
}

// Makes a clip with one position, one rotation and one scale curve and a set of float curves, all
// running from 0 to length. A length of 0 puts both keys of each curve at the same time, which is
// how the Pose clip is made. The caller owns the clip and deletes it.
AnimationClip* CorpusClip(const char* name, int wrapMode, float length, bool events)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->SetName(name);
    clip->SetWrapMode(wrapMode);
    clip->GetPositionCurves().emplace_back();
    Line(clip->GetPositionCurves().back().curve, 0.0f, Vector3f(0, 0, 0), length, Vector3f(1, 2, 0), Vector3f(1, 1, 0));
    clip->GetRotationCurves().emplace_back();
    clip->GetRotationCurves().back().path = "A/B";
    Line(clip->GetRotationCurves().back().curve, 0.0f, Quaternionf::identity, length, Quaternionf(0, 1, 0, 0),
         Quaternionf(0, 0, 0, 0));
    clip->GetScaleCurves().emplace_back();
    clip->GetScaleCurves().back().path = "C";
    Line(clip->GetScaleCurves().back().curve, 0.0f, Vector3f(1, 1, 1), length, Vector3f(2, 2, 2), Vector3f(0, 0, 0));
    // The rows vary how a curve names its target: a plain attribute, one with a component after a
    // dot, and one with an index in brackets in front. The last row uses a path no other curve
    // has, and an attribute without the component that the row before it carries.
    const struct
    {
        const char* path;
        int classID;
        const char* attribute;
    } floats[] = {{"", 114, "glow"}, {"", 21, "_Glow"}, {"", 21, "[1]._Color.r"}, {"", 21, "_MainTex.offset.y"},
                  {"", 21, "[7]._Color.g"}, {"", 45, "m_Enabled"}, {"A", 4, "m_LocalPosition.z"}, {"Gone", 4, "m_LocalScale"}};
    for (const auto& f : floats)
    {
        clip->GetFloatCurves().emplace_back();
        // The reference is taken anew for each curve, after the append, because a container that
        // grows can move its elements and leave an older reference dangling.
        FloatCurve& curve = clip->GetFloatCurves().back();
        curve.path = f.path;
        curve.classID = f.classID;
        curve.attribute = f.attribute;
        Line(curve.curve, 0.0f, 0.0f, length, 1.0f, 1.0f);
    }
    if (events)
    {
        const char* names[] = {"OnFloat", "OnInt", "OnString", "OnObject", "OnEvent", "OnBool", "OnRoutine",
                               "OnThrow", "OnDestroyNow", "OnDeactivate"};
        // Ten events at steps of a ninth of the length put the first at 0 and the last at about
        // the end of the clip. For a length of 0.5 the step is roughly 0.056; repeated float
        // addition may leave the last a hair off 0.5.
        float time = 0.0f;
        for (const char* function : names)
        {
            AnimationEvent event;
            event.time = time;
            event.functionName = function;
            event.data = "text";
            event.floatParameter = 0.5f;
            clip->AddEvent(event);
            time += length / 9.0f;
        }
    }
    // Comes after the curves and events are in place, so the clip wakes with its whole content
    // before any caller stores it.
    clip->Awake(kDefaultAwakeFromLoad);
    return clip;
}

bool SaveAnimations(const std::string& folder)
{
    Animation* animation = Object::Produce<Animation>();
    animation->SetWrapMode(kWrapLoop);
    const std::vector<uint8_t> component = StoredBytes(*animation);
    AnimationClip* walk = CorpusClip("Walk", kWrapLoop, 1.0f, false);
    AnimationClip* wave = CorpusClip("Wave", kWrapOnce, 0.5f, true);
    AnimationClip* bounce = CorpusClip("Bounce", kWrapPingPong, 2.0f, true);
    AnimationClip* pose = CorpusClip("Pose", kWrapLoop, 0.0f, false);
    // The order here gives the numbers used in the inputs below: 0 is Walk, 1 Wave, 2 Bounce and 3
    // Pose. Moving a clip changes which ones each input gets.
    const std::vector<uint8_t> clips[] = {StoredBytes(*walk), StoredBytes(*wave), StoredBytes(*bounce),
                                          StoredBytes(*pose)};
    bool ok = true;
    const struct
    {
        const char* name;
        uint8_t operations;
        std::vector<int> clips;
    } inputs[] = {{"walk_and_wave_cross_fades", 0x00, {0, 1}},
                  {"queued_layers_additive", 0xC5, {0, 1, 2}},
                  {"blend_stop_sync_mixing", 0x3E, {2, 0, 1, 3}},
                  {"zero_length_pose", 0x1B, {3}}};
    std::vector<uint8_t> longest;
    for (const auto& input : inputs)
    {
        // The second byte holds the number of clips less one, so three clips are written as 2. An
        // input needs at least one clip, since an empty list would wrap to 255.
        std::vector<uint8_t> bytes = {input.operations, uint8_t(input.clips.size() - 1)};
        AppendPiece(bytes, component);
        for (int index : input.clips)
            AppendPiece(bytes, clips[index]);
        ok &= Save(folder, input.name, bytes);
        // Each input has the same component and some of the four clips, so the one that lists all
        // four ends up here and feeds the two damaged entries below.
        if (bytes.size() > longest.size())
            longest = bytes;
    }
    ok &= Save(folder, "cut_short", Cut(longest, longest.size() * 2 / 3));
    std::vector<uint8_t> flipped = longest;
    // Beginning at 40 keeps the operations byte, the clip count and the first piece's length as
    // written, so the damage falls in the stored objects and in later lengths.
    for (size_t i = 40; i < flipped.size(); i += 97)
        flipped[i] ^= 0xFF;
    ok &= Save(folder, "flipped_bytes", flipped);
    // The element type has to be spelled out because the list mixes an Animation pointer with
    // AnimationClip pointers, from which no common type is deduced.
    for (Object* object : std::initializer_list<Object*>{animation, walk, wave, bounce, pose})
        DeleteObject(object);
    return ok;
}

bool SaveMaterials(const std::string& folder)
{
    const char* const kShader = "Shader \"F\" { Properties { _Color (\"c\", Color) = (1,0,0,1) _Gloss (\"g\", "
                                "Float) = 0.5 _MainTex (\"t\", 2D) = \"white\" { } } SubShader { Pass { "
                                "SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } } }";
    bool ok = true;
    const std::vector<uint8_t> material = StoredMaterial(kShader, true);
    ok &= Save(folder, "material", material);
    ok &= Save(folder, "material_without_shader", StoredMaterial(kShader, false));
    ok &= Save(folder, "material_cut", Cut(material, material.size() / 2));
    // The name's length and the first map's count made huge.
    std::vector<uint8_t> flipped = material;
    // With the low byte first, the length 4 of the name "Fuzz" becomes 132, more than the four
    // letters that follow it.
    flipped[0] ^= 0x80;
    ok &= Save(folder, "material_huge_name", flipped);
    std::vector<uint8_t> counts = material;
    // Changes the lowest and the highest byte of the 32-bit word at 16 and leaves its sign bit as
    // it was: a count of 1 becomes 0x7F0000FE. The size test keeps both writes inside the vector.
    if (counts.size() > 20)
        counts[19] ^= 0x7F, counts[16] ^= 0xFF;
    ok &= Save(folder, "material_flipped_counts", counts);
    ok &= Save(folder, "shader", StoredShader(kShader));
    // Three braces open and two close, and Cull has no mode after it, so the text breaks off
    // inside the shader and also holds an incomplete command.
    ok &= Save(folder, "shader_broken", StoredShader("Shader \"B\" { SubShader { Pass { Cull } } "));
    return ok;
}

// One rendering object of a level, with its selector byte (0 light, 1
// camera, 2 render settings, 3 lightmap settings) in front of its stream.
std::vector<uint8_t> Selected(uint8_t selector, Object& object)
{
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(object, bytes, 0);
    // Putting the selector in front moves the whole stream up by one, so stored offset n is byte n
    // + 1 of the entry. The patches in SaveLevelRender count on this.
    bytes.insert(bytes.begin(), selector);
    return bytes;
}

// The golden scenes' light, camera and settings; then cut short, with bytes
// flipped and with values out of range.
bool SaveLevelRender(const std::string& folder)
{
    bool ok = true;
    Light* light = Object::Produce<Light>();
    light->Reset();
    light->SetType(kLightSpot);
    light->SetRange(10.0f);
    light->SetDrawHalo(true);
    const std::vector<uint8_t> spot = Selected(0, *light);
    ok &= Save(folder, "light_spot", spot);
    ok &= Save(folder, "light_cut", Cut(spot, spot.size() / 2));
    light->SetRange(0.0f);
    ok &= Save(folder, "light_no_range", Selected(0, *light));
    // The light keeps what was set before, so this entry still asks for a halo while its range,
    // angle and type are all changed. The spot bytes were taken earlier and are not affected.
    light->SetRange(-5.0f);
    light->SetSpotAngle(500.0f);
    light->SetType(9);
    ok &= Save(folder, "light_out_of_range", Selected(0, *light));
    std::vector<uint8_t> flipped = spot;
    // Byte 0 is left out because it is the selector; flipping it would send the entry to another
    // reader than the light's. SaveEffects starts at 1 for the same reason.
    for (size_t i = 1; i < flipped.size(); i += 7)
        flipped[i] ^= 0xA5;
    ok &= Save(folder, "light_flipped", flipped);
    DeleteObject(light);

    Camera* camera = Object::Produce<Camera>();
    camera->Reset();
    camera->SetClearFlags(Camera::kClearSolidColor);
    const std::vector<uint8_t> view = Selected(1, *camera);
    ok &= Save(folder, "camera", view);
    ok &= Save(folder, "camera_cut", Cut(view, view.size() / 3));
    // The near plane at 50 lies beyond the far plane at 0.001, and the field of view is negative,
    // so the view volume is inverted in more than one way.
    camera->SetNear(50.0f);
    camera->SetFar(0.001f);
    camera->SetFov(-20.0f);
    ok &= Save(folder, "camera_out_of_range", Selected(1, *camera));
    DeleteObject(camera);

    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    settings->SetUseFog(true);
    settings->SetFogMode(2);
    settings->SetFogDensity(0.1f);
    const std::vector<uint8_t> fog = Selected(2, *settings);
    ok &= Save(folder, "render_settings_fog", fog);
    // Nine bytes are the selector, the fog flag with its padding and the first colour float (1 + 4
    // + 4), so the stream ends inside the colour.
    ok &= Save(folder, "render_settings_cut", Cut(fog, 9));
    // The stored fog mode (after the flag, its padding and four colour floats) made 7, then -1.
    std::vector<uint8_t> mode = fog;
    // The flag and its padding take 4 bytes and the colour 16, which puts the mode at 20 in the
    // stream and at 21 behind the selector. One byte is enough for 7, because the upper three are
    // zero for the mode 2 stored before.
    mode[1 + 20] = 7;
    ok &= Save(folder, "render_settings_fog_mode_7", mode);
    // Four bytes of 0xFF are -1 as a signed 32-bit integer; they also replace the 7 written just
    // above.
    mode[1 + 20] = 0xFF, mode[1 + 21] = 0xFF, mode[1 + 22] = 0xFF, mode[1 + 23] = 0xFF;
    ok &= Save(folder, "render_settings_fog_mode_minus_1", mode);
    settings->SetFogDensity(5.0f);
    settings->SetHaloStrength(-3.0f);
    ok &= Save(folder, "render_settings_out_of_range", Selected(2, *settings));
    DeleteObject(settings);

    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->Reset();
    lightmaps->SetLightmaps(std::vector<LightmapData>(2));
    const std::vector<uint8_t> maps = Selected(3, *lightmaps);
    ok &= Save(folder, "lightmap_settings", maps);
    std::vector<uint8_t> count = maps;
    // Bytes 1 to 4, low byte first, become 0x7FFFFFFF, the largest signed 32-bit value, while the
    // data of just two lightmaps follows.
    count[1] = 0xFF, count[2] = 0xFF, count[3] = 0xFF, count[4] = 0x7F;
    ok &= Save(folder, "lightmap_settings_huge_count", count);
    DeleteObject(lightmaps);
    return ok;
}

// Occlusion streams from the stream writer: two cells over three targets,
// then cut short, with bits flipped, with a missing symbol tree and with a
// tree child outside its tree.
bool SavePVS(const std::string& folder)
{
    // Width counts the targets and height the cells, and Set takes the target first. Cell 0 sees
    // targets 0 and 2, and cell 1 sees target 1.
    PVSSource source;
    source.width = 3;
    source.height = 2;
    source.Set(0, 0);
    source.Set(2, 0);
    source.Set(1, 1);
    source.cellRows = {0, 1};
    source.targetColumns = {0, 1, 2};
    source.objects = {0, 1, 2};
    source.boundsMin = Vector3f(-20, -20, -20);
    source.boundsMax = Vector3f(20, 20, 20);
    // The last two arguments of Split are positions in this same vector. The root at 0 therefore
    // leads to the leaves at 1 and 2, one for each cell.
    source.viewTree = {PVSTreeNodeSource::Split(0, 0, 1, 2), PVSTreeNodeSource::Leaf(0),
                       PVSTreeNodeSource::Leaf(1)};
    // Five nodes: the root leads to node 1 and to the leaf of target 2, and node 1 leads to nodes
    // 3 and 4, the leaves of targets 0 and 1. Inserting a node means renumbering these positions.
    source.targetTree = {PVSTreeNodeSource::Split(0, 2, 1, 2), PVSTreeNodeSource::Split(1, 0, 3, 4),
                         PVSTreeNodeSource::Leaf(2), PVSTreeNodeSource::Leaf(0), PVSTreeNodeSource::Leaf(1)};
    const std::vector<uint8_t> good = WritePVSStream(source);
    bool ok = Save(folder, "two_cells", good);
    ok &= Save(folder, "cut_in_matrix", Cut(good, 20));
    ok &= Save(folder, "cut_in_trees", Cut(good, good.size() - 5));
    // Each entry flips bits in one byte of a fresh copy. The last position is counted from the
    // end, so its number, and with it the file name, changes whenever the writer's stream changes
    // length.
    for (size_t byte : {size_t(6), size_t(9), size_t(17), good.size() - 10})
    {
        std::vector<uint8_t> flipped = good;
        flipped[byte] ^= 0xA5;
        ok &= Save(folder, "flipped_" + std::to_string(byte), flipped);
    }
    PVSSource missing = source;
    missing.symbolTreePresent[0] = false;
    ok &= Save(folder, "missing_symbol_tree", WritePVSStream(missing));
    PVSSource outside = source;
    // The target tree has five nodes, so a first child of 40 points far outside it. Node 1 is a
    // split, where the child position has a meaning; on a leaf the change would not test the same
    // thing.
    outside.targetTree[1].firstChild = 40;
    ok &= Save(folder, "child_outside_tree", WritePVSStream(outside));
    PVSSource big;
    big.width = big.height = 64;
    // 7 and 64 share no factor, so each row and each column gets exactly one mark: i = 10 gives 70
    // % 64 = 6. The 64 in the loop has to agree with the width and height above.
    for (uint32_t i = 0; i < 64; ++i)
        big.Set(i, (i * 7) % 64);
    ok &= Save(folder, "diagonal_64", WritePVSStream(big));
    return ok;
}
} // namespace

// The network-view readers of the network packet target: the selector byte,
// the case byte, then the bytes the reader gets (see NetworkPacketFuzzer.cpp).
bool WriteNetworkViewCorpus(const std::string& folder)
{
    // Joins whole head bytes with the bytes the bit stream has used. The body thus starts on a
    // byte boundary, however many bits it was written with, and the reader can be given everything
    // after the head.
    auto entry = [](std::initializer_list<uint8_t> head, const BitStream& body) {
        std::vector<uint8_t> bytes(head);
        bytes.insert(bytes.end(), body.GetData(), body.GetData() + body.GetNumberOfBytesUsed());
        return bytes;
    };
    // With changedBits a 1 bit goes in front of each float, the form of an update that marks which
    // values are sent; without it the floats follow one another bare.
    auto floats = [](BitStream& out, std::initializer_list<float> values, bool changedBits) {
        for (float v : values)
        {
            if (changedBits)
                out.Write1();
            out.WriteFloat(v);
        }
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CreateDirectoryRecursive(folder);
    bool ok = true;

    BitStream moved;
    // One marked float and nine 0 bits make ten fields, the same number that the NaN entry below
    // sends in full. The cut entry further down stops after two of them.
    floats(moved, {1.0f}, true);
    for (int i = 0; i < 9; ++i)
        moved.Write0();
    ok &= Save(folder, "state_transform_update", entry({7, 0}, moved));
    BitStream poisoned;
    floats(poisoned, {nan, 0, 0, 0, 0, 0, 1, 1, 1, 1}, true);
    ok &= Save(folder, "state_transform_nan", entry({7, 4}, poisoned));
    BitStream cut;
    floats(cut, {1, 2}, true);
    ok &= Save(folder, "state_transform_cut", entry({7, 4}, cut));
    BitStream animation;
    // Here one bit covers a whole state and two bare floats follow it, while the delta entry below
    // has a bit of its own in front of each float.
    for (int state = 0; state < 2; ++state)
    {
        animation.Write1();
        floats(animation, {0.5f, 0.25f}, false);
    }
    ok &= Save(folder, "state_animation_unreliable", entry({7, 3}, animation));
    BitStream animationDelta;
    animationDelta.Write1();
    floats(animationDelta, {0.75f, nan}, true);
    ok &= Save(folder, "state_animation_delta_nan", entry({7, 1}, animationDelta));

    // Starts each call body with view ID 9 and three bits taken from the mode byte, so a mode has
    // to lie between 0 and 7. What follows is no longer aligned to bytes.
    auto header = [](BitStream& out, uint8_t mode) {
        NetworkViewID::Allocated(9).Write(out);
        out.WriteBits(&mode, 3);
    };
    // Writes one argument of each kind and then a byte array whose stated length comes from the
    // caller, while four bytes follow in any case. Only echo(4) agrees with its data; the other
    // calls claim 0x7FFFFFFF or -1 bytes.
    auto echo = [&](int32_t length) {
        BitStream call;
        header(call, 1);
        call.Write1();
        call.WriteInt32(-7);
        call.WriteFloat(-0.0f);
        call.WriteString("text");
        call.WriteInt32(1);
        NetworkViewID::Allocated(60).Write(call);
        floats(call, {1, 2, 3, 0, 0, 0, 1}, false);
        call.WriteInt32(length);
        for (int i = 0; i < 4; ++i)
            call.WriteUInt8(uint8_t(i));
        return call;
    };
    ok &= Save(folder, "call_echo", entry({8, 0}, echo(4)));
    ok &= Save(folder, "call_echo_length_huge", entry({8, 0}, echo(0x7FFFFFFF)));
    ok &= Save(folder, "call_echo_length_negative", entry({8, 0}, echo(-1)));
    BitStream relay;
    header(relay, 3);
    relay.Write1();
    relay.WriteInt32(2);
    relay.WriteInt32(5);
    ok &= Save(folder, "call_relay_to_absent_player", entry({8, 1}, relay));
    BitStream single;
    header(single, 6);
    single.WriteInt32(5);
    ok &= Save(folder, "call_single_buffered", entry({8, 1}, single));
    BitStream colour;
    header(colour, 0);
    floats(colour, {1, 0, 0, 1}, false);
    ok &= Save(folder, "call_unsupported_type", entry({8, 3}, colour));

    // The count is passed apart from the IDs so that the two can disagree: the huge entry claims
    // 0x7FFFFFFF IDs and sends one. x goes into the first of the seven floats, which is where the
    // NaN entry puts its bad value.
    auto instantiate = [&](std::initializer_list<uint32_t> ids, int32_t count, float x) {
        BitStream payload;
        payload.WriteInt32(0);
        for (uint32_t word : {1u, 2u, 3u, 4u})
            payload.WriteUInt32(word);
        payload.WriteUInt8(255);
        floats(payload, {x, 0, 0, 0, 0, 0, 1}, false);
        payload.WriteInt32(count);
        for (uint32_t id : ids)
            NetworkViewID::Allocated(id).Write(payload);
        return payload;
    };
    ok &= Save(folder, "instantiate_own_ids", entry({9, 0}, instantiate({50, 51}, 2, 1)));
    ok &= Save(folder, "instantiate_foreign_ids", entry({9, 0}, instantiate({1, 2}, 2, 1)));
    ok &= Save(folder, "instantiate_count_huge", entry({9, 0}, instantiate({50}, 0x7FFFFFFF, 1)));
    ok &= Save(folder, "instantiate_nan", entry({9, 0}, instantiate({50, 51}, 2, nan)));
    ok &= Save(folder, "instantiate_on_client", entry({9, 2}, instantiate({1, 2, 3}, 3, 1)));
    // One body is saved under two case bytes, 1 and 3, so the same destroy message is tried on
    // both sides.
    for (uint32_t id : {60u, 5u})
    {
        BitStream destroy;
        NetworkViewID::Allocated(id).Write(destroy);
        ok &= Save(folder, "destroy_" + std::to_string(id), entry({9, 1}, destroy));
        ok &= Save(folder, "destroy_on_client_" + std::to_string(id), entry({9, 3}, destroy));
    }
    for (int32_t player : {-1, 2})
    {
        BitStream removal;
        removal.WriteUInt8(130);
        removal.WriteInt32(player);
        NetworkViewID::Unassigned().Write(removal);
        removal.WriteUInt32(0xFFFFFFFFu);
        // Adding 1 keeps a minus sign out of the file name: player -1 is saved as 0 and player 2
        // as 3. This entry has a single head byte, unlike the two-byte heads above.
        ok &= Save(folder, "server_remove_rpcs_player_" + std::to_string(player + 1), entry({0}, removal));
    }
    return ok;
}

// Fonts: a grid font, a rectangle font with pair kerning in stored order and
// out of it, a dynamic font, and the faults: unusable grid counts, NaN
// floats, records of any index, and the stored form cut short.
std::vector<uint8_t> StoredFont(void (*fill)(Font&))
{
    // fill is a plain function pointer, which a lambda converts to only if it captures nothing;
    // that is why the lambdas in SaveFonts make their own NaN values. Reset runs before fill, so
    // each font starts from the defaults and differs in what fill sets.
    Font* font = Object::Produce<Font>();
    font->Reset();
    fill(*font);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*font, bytes, 0);
    DeleteObject(font);
    return bytes;
}

void FillRectangleFont(Font& font)
{
    font.m_GridFont = false;
    font.m_LineSpacing = 19;
    // Makes 95 records for the codes 32 to 126 in rising order, so record i holds code 32 + i.
    // SaveFonts relies on this when it changes records by position.
    for (unsigned code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        info.index = code;
        info.width = code == 32 ? 5 : 9;
        info.vert = Rectf(0, -2, 8, -11);
        // Lays the characters on a 16 by 16 sheet: 'A', code 65, is in column 1 and row 4 and gets
        // 0.0625 and 0.25. The row needs the integer division to finish before the conversion to
        // float.
        info.uv = Rectf(float(code % 16) / 16, float(code / 16) / 16, 1.0f / 16, 1.0f / 16);
        font.m_CharacterRects.push_back(info);
    }
    // The pair that starts with 'A' comes before the one that starts with 'V'. The unordered entry
    // clears the list and adds the same two the other way round.
    font.m_KerningValues.push_back({{'A', 'V'}, -1});
    font.m_KerningValues.push_back({{'V', 'A'}, -1});
}

bool SaveFonts(const std::string& folder)
{
    bool ok = true;
    const std::vector<uint8_t> rectangles = StoredFont(FillRectangleFont);
    ok &= Save(folder, "rectangle_font", rectangles);
    ok &= Save(folder, "rectangle_font_cut", Cut(rectangles, rectangles.size() / 3));
    ok &= Save(folder, "grid_font", StoredFont([](Font& font) {
                   font.m_AsciiStartOffset = 32;
                   font.m_LineSpacing = 1;
                   // The second pair is for code 9, which lies below the start offset of 32, and
                   // it also comes after the larger code 65.
                   font.m_PerCharacterKerning = {{65, 0.5f}, {9, 4}};
               }));
    ok &= Save(folder, "grid_zero_counts", StoredFont([](Font& font) {
                   font.m_FontCountX = 0;
                   font.m_FontCountY = -1;
               }));
    ok &= Save(folder, "nan_floats", StoredFont([](Font& font) {
                   FillRectangleFont(font);
                   const float nan = std::numeric_limits<float>::quiet_NaN();
                   font.m_Kerning = nan;
                   font.m_LineSpacing = nan;
                   // Records 10 and 11 are the characters 42 and 43, '*' and '+', so one visible
                   // character has an unusable rectangle and its neighbour an infinite width.
                   font.m_CharacterRects[10].vert = Rectf(nan, nan, nan, nan);
                   font.m_CharacterRects[11].width = std::numeric_limits<float>::infinity();
               }));
    ok &= Save(folder, "unordered_kerning_any_index", StoredFont([](Font& font) {
                   FillRectangleFont(font);
                   font.m_KerningValues.clear();
                   font.m_KerningValues.push_back({{'V', 'A'}, -1});
                   font.m_KerningValues.push_back({{'A', 'V'}, -1});
                   font.m_KerningValues.push_back({{0xFFFF, 0}, 1e30f});
                   // These replace the codes 35, 36 and 37, so '#', '$' and '%' are no longer in
                   // the font. The new values are the largest unsigned and the largest signed
                   // 32-bit integers and one just too large for a byte.
                   font.m_CharacterRects[3].index = 0xFFFFFFFFu;
                   font.m_CharacterRects[4].index = 0x7FFFFFFFu;
                   font.m_CharacterRects[5].index = 300;
               }));
    ok &= Save(folder, "dynamic_font", StoredFont([](Font& font) {
                   font.m_ConvertCase = Font::kDynamicFont;
                   font.m_FontData = {'t', 't', 'f', 0};
                   font.m_FontSize = 16;
               }));
    BakedFont baked;
    std::string error;
    // A failed bake ends the function here: the entries above are already written, and the baked
    // font and the design size entry are left out.
    if (!BakeFont(NIVEX_DEJAVU_SANS, FontBakeOptions(), baked, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    Font* bakedFont = Object::Produce<Font>();
    bakedFont->Reset();
    ApplyBakedFont(baked, *bakedFont);
    std::vector<uint8_t> bakedBytes;
    WriteObjectToMemory(*bakedFont, bakedBytes, 0);
    DeleteObject(bakedFont);
    ok &= Save(folder, "baked_font", bakedBytes);
    ok &= Save(folder, "design_size_one", StoredFont([](Font& font) {
                   FillRectangleFont(font);
                   font.m_FontSize = 1;
               }));
    return ok;
}

// Text components, each behind its kind byte (0 text mesh, 1 GUI text, 2
// GUI texture): plain ones, anchors and alignments outside their tables, NaN
// sizes, borders far beyond the image, and a stored form cut short.
template <class T>
std::vector<uint8_t> StoredTextComponent(uint8_t kind, void (*fill)(T&))
{
    // T cannot be deduced from a lambda, since that would need a conversion to the function
    // pointer first, so callers name the type. The kind byte they pass must match that type,
    // because nothing here checks the two against each other.
    T* object = Object::Produce<T>();
    object->Reset();
    fill(*object);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*object, bytes, 0);
    DeleteObject(object);
    bytes.insert(bytes.begin(), kind);
    return bytes;
}

bool SaveTextComponents(const std::string& folder)
{
    bool ok = true;
    // The text mixes tabs within a line and at its start, a double space, an empty line and a last
    // line without a line break after it.
    const std::vector<uint8_t> mesh = StoredTextComponent<TextMesh>(0, [](TextMesh& t) {
        t.m_Text = "Ab c\tdef\n\tg  hij\n\nk";
        t.m_Anchor = 4;
        t.m_Alignment = 1;
    });
    ok &= Save(folder, "text_mesh", mesh);
    ok &= Save(folder, "text_mesh_cut", Cut(mesh, mesh.size() / 2));
    ok &= Save(folder, "text_mesh_bad_anchor_nan", StoredTextComponent<TextMesh>(0, [](TextMesh& t) {
                   t.m_Text = "x\ty";
                   // The fields are assigned directly, so no setter gets a chance to adjust a
                   // value that is outside the table.
                   t.m_Anchor = -7;
                   t.m_Alignment = 300;
                   t.m_CharacterSize = std::numeric_limits<float>::quiet_NaN();
                   t.m_TabSize = 0;
               }));
    ok &= Save(folder, "gui_text", StoredTextComponent<GUIText>(1, [](GUIText& t) {
                   t.m_Text = "Nivex 42";
                   t.m_Anchor = 4;
                   t.m_Alignment = 1;
               }));
    ok &= Save(folder, "gui_text_bad_anchor_nan", StoredTextComponent<GUIText>(1, [](GUIText& t) {
                   t.m_Text = "a\n\tb";
                   t.m_Anchor = 9;
                   t.m_Alignment = -1;
                   t.m_LineSpacing = std::numeric_limits<float>::quiet_NaN();
                   t.m_PixelCorrect = false;
               }));
    ok &= Save(folder, "gui_texture_borders", StoredTextComponent<GUITexture>(2, [](GUITexture& t) {
                   t.m_PixelInset = Rectf(-32, -32, 64, 64);
                   t.SetBorders(4, 4, 4, 4);
               }));
    ok &= Save(folder, "gui_texture_huge_borders", StoredTextComponent<GUITexture>(2, [](GUITexture& t) {
                   // Each number fits a signed 32-bit integer, but not each sum does: 2000000000
                   // plus 1 << 30 is 3073741824, above the limit of 2147483647.
                   t.SetBorders(-2000000000, 2000000000, -1, 1 << 30);
                   t.m_Color = ColorRGBAf(-1, 2, 0.5f, 1);
               }));
    return ok;
}

// One effects object with its selector byte (0 flare, 1 lens flare, 2 halo,
// 3 projector, 4 skybox, 5 line, 6 trail, 7 wind zone): each as made, cut
// short, with its bytes flipped, and with values a damaged file may hold.
bool SaveEffects(const std::string& folder)
{
    bool ok = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stores the object as it is at the time of the call and writes three entries from it, so the
    // same object can be changed and passed again under another name. It captures ok by reference,
    // which lets a failed save in here reach the function's result.
    auto saveVariants = [&](const char* name, uint8_t selector, Object& object) {
        const std::vector<uint8_t> whole = Selected(selector, object);
        ok &= Save(folder, name, whole);
        ok &= Save(folder, std::string(name) + "_cut", Cut(whole, whole.size() / 2));
        std::vector<uint8_t> flipped = whole;
        for (size_t i = 1; i < flipped.size(); i += 5)
            flipped[i] ^= 0x5A;
        ok &= Save(folder, std::string(name) + "_flipped", flipped);
    };

    Flare* flare = Object::Produce<Flare>();
    flare->Reset();
    // Element 0 keeps its default values, so a plain element is stored next to three that each
    // have one extreme field.
    flare->GetElements().resize(4);
    flare->GetElements()[1].m_ImageIndex = 0xFFFFFFFFu;
    flare->GetElements()[2].m_Size = nan;
    flare->GetElements()[3].m_Position = -1e30f;
    flare->SetTextureLayout(-3);
    saveVariants("flare", 0, *flare);
    // The elements keep their extreme values; this pass changes the layout and shows them under a
    // layout number of 1 instead of -3.
    flare->SetTextureLayout(1);
    saveVariants("flare_layout_one", 0, *flare);
    DeleteObject(flare);

    LensFlare* lensFlare = Object::Produce<LensFlare>();
    lensFlare->Reset();
    lensFlare->SetBrightness(nan);
    saveVariants("lens_flare_nan", 1, *lensFlare);
    DeleteObject(lensFlare);

    Halo* halo = Object::Produce<Halo>();
    halo->Reset();
    saveVariants("halo", 2, *halo);
    halo->SetSize(-4.0f);
    saveVariants("halo_negative", 2, *halo);
    DeleteObject(halo);

    Projector* projector = Object::Produce<Projector>();
    projector->Reset();
    saveVariants("projector", 3, *projector);
    // Near lies beyond far, 10 against 1, and the angle is not a number, so no usable projection
    // follows from the stored values.
    projector->SetNearClipPlane(10.0f);
    projector->SetFarClipPlane(1.0f);
    projector->SetFieldOfView(nan);
    saveVariants("projector_degenerate", 3, *projector);
    DeleteObject(projector);

    Skybox* skybox = Object::Produce<Skybox>();
    skybox->Reset();
    saveVariants("skybox", 4, *skybox);
    DeleteObject(skybox);

    LineRenderer* line = Object::Produce<LineRenderer>();
    line->Reset();
    line->SetVertexCount(5);
    line->SetWidth(nan, -3.0f);
    saveVariants("line", 5, *line);
    DeleteObject(line);

    TrailRenderer* trail = Object::Produce<TrailRenderer>();
    trail->Reset();
    trail->SetAutodestruct(true);
    trail->SetTime(nan);
    saveVariants("trail", 6, *trail);
    DeleteObject(trail);

    WindZone* zone = Object::Produce<WindZone>();
    zone->Reset();
    zone->SetMode(1);
    zone->SetRadius(0.0f);
    saveVariants("wind_zone", 7, *zone);
    DeleteObject(zone);
    return ok;
}

// Writes one folder of entries per fuzz target below the given path and returns 0 only if each
// save succeeded. The groups follow one another with a shared ok, so one failed entry does not
// hold back the others; a wrong argument count or a missing graphics device ends the run early
// with 1.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    InitializeEngineClassRegistry();
    const std::string images = std::string(argv[1]) + "/ImageDecode";
    const std::string textures = std::string(argv[1]) + "/Texture2D";
    CreateDirectory(images);
    CreateDirectory(textures);
    bool ok = true;

    PNGFixture rgb;
    rgb.width = 8;
    rgb.height = 8;
    rgb.samples = Pattern(8 * 8 * 3, 1);
    ok &= Save(images, "rgb.png", WritePNGFixture(rgb));
    // 60 bytes hold the 8-byte signature and the 25 bytes of the header chunk, so the size of the
    // image is known and the file ends in the chunks after it.
    ok &= Save(images, "rgb_truncated.png", Cut(WritePNGFixture(rgb), 60));
    PNGFixture interlaced = rgb;
    interlaced.interlaced = true;
    ok &= Save(images, "rgb_interlaced.png", WritePNGFixture(interlaced));
    PNGFixture gamma = rgb;
    gamma.gamma = 0.45455;
    ok &= Save(images, "rgb_gamma.png", WritePNGFixture(gamma));
    PNGFixture palette;
    palette.width = 4;
    palette.height = 2;
    palette.colorType = 3;
    palette.samples = {0, 1, 2, 1, 2, 0, 1, 2};
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Two alpha values for three colours: index 0 is fully transparent and index 1 half so, while
    // index 2 has no entry, which PNG reads as opaque.
    palette.transparency = {0, 128};
    ok &= Save(images, "palette_trns.png", WritePNGFixture(palette));
    PNGFixture grey16;
    grey16.width = 2;
    grey16.height = 2;
    grey16.colorType = 4;
    grey16.bitDepth = 16;
    // Grey and alpha at 16 bits each take 4 bytes a pixel; the RGBA image below takes 8 in the
    // same way.
    grey16.samples = Pattern(2 * 2 * 4, 2);
    ok &= Save(images, "grey_alpha_16bit.png", WritePNGFixture(grey16));
    PNGFixture grey2;
    grey2.width = 8;
    grey2.height = 2;
    grey2.colorType = 0;
    grey2.bitDepth = 2;
    // Four pixels share a byte: 0x1B is the levels 0, 1, 2, 3 and 0xE4 the same in reverse. Eight
    // pixels make two bytes a row, so four bytes fill both rows and use every level.
    grey2.samples = {0x1B, 0xE4, 0x1B, 0xE4};
    // For a grey image these two bytes are a single 16-bit level, high byte first, and not a list
    // of alphas: they make level 3, the brightest, transparent.
    grey2.transparency = {0, 3};
    ok &= Save(images, "grey_2bit_trns.png", WritePNGFixture(grey2));
    PNGFixture rgba16;
    rgba16.width = 3;
    rgba16.height = 3;
    rgba16.colorType = 6;
    rgba16.bitDepth = 16;
    rgba16.samples = Pattern(3 * 3 * 8, 3);
    ok &= Save(images, "rgba_16bit.png", WritePNGFixture(rgba16));

    JPEGFixture colour;
    colour.width = 16;
    colour.height = 16;
    colour.samples = Pattern(16 * 16 * 3, 4);
    ok &= Save(images, "rgb.jpg", WriteJPEGFixture(colour));
    ok &= Save(images, "rgb_truncated.jpg", Cut(WriteJPEGFixture(colour), WriteJPEGFixture(colour).size() / 2));
    JPEGFixture progressive = colour;
    progressive.progressive = true;
    ok &= Save(images, "rgb_progressive.jpg", WriteJPEGFixture(progressive));
    ok &= Save(images, "rgb_progressive_truncated.jpg",
               Cut(WriteJPEGFixture(progressive), WriteJPEGFixture(progressive).size() * 2 / 3));
    JPEGFixture grey = colour;
    grey.components = 1;
    // The samples have to be replaced along with the component count, since the copy still holds
    // three bytes a pixel; the CMYK image below needs four.
    grey.samples = Pattern(16 * 16, 5);
    ok &= Save(images, "grey.jpg", WriteJPEGFixture(grey));
    JPEGFixture cmyk = colour;
    cmyk.components = 4;
    cmyk.samples = Pattern(16 * 16 * 4, 6);
    ok &= Save(images, "cmyk.jpg", WriteJPEGFixture(cmyk));
    // What scripts hand to Texture2D.LoadImage: a JPEG start followed by garbage.
    std::vector<uint8_t> jpegGarbage = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
    // The six bytes above and these 58 make 64. The segment length of 16 is plausible, so the
    // start looks like a JPEG and the contents then do not.
    for (uint8_t b : Pattern(58, 7))
        jpegGarbage.push_back(b);
    ok &= Save(images, "jpeg_header_garbage.jpg", jpegGarbage);

    const std::vector<uint8_t> rgba4 = StoredTexture(4, 4, kTexFormatRGBA32, 0);
    ok &= Save(textures, "rgba32_4x4", rgba4);
    // The image is 4 * 4 * 4 = 64 bytes of pixels, and the stream loses its last 48 bytes while
    // the stored size fields still describe the whole image.
    ok &= Save(textures, "rgba32_4x4_short_data", Cut(rgba4, rgba4.size() - 48));
    ok &= Save(textures, "rgb24_10x6_mipmapped", StoredTexture(10, 6, kTexFormatRGB24, Texture2D::kMipMapFlag));
    // Neither side is a multiple of the 4-pixel block, so the data is rounded up to two by two
    // blocks: 4 blocks of 8 bytes are 32 bytes.
    ok &= Save(textures, "etc1_6x6", StoredTexture(6, 6, kTexFormatETC_RGB4, 0));
    ok &= Save(textures, "etc1_8x8_mipmapped", StoredTexture(8, 8, kTexFormatETC_RGB4, Texture2D::kMipMapFlag));
    ok &= Save(textures, "dxt5_12x4", StoredTexture(12, 4, kTexFormatDXT5, 0));
    ok &= Save(textures, "pvrtc4_8x8_mipmapped", StoredTexture(8, 8, kTexFormatPVRTC_RGB4, Texture2D::kMipMapFlag));
    ok &= Save(textures, "argb4444_3x5", StoredTexture(3, 5, kTexFormatARGB4444, 0));
    ok &= Save(textures, "alpha8_2x2", StoredTexture(2, 2, kTexFormatAlpha8, 0));
    std::vector<uint8_t> negative = rgba4;
    // Turns the width 4 into -4, low byte first. Offset 4 is right because the texture has no name
    // and its stream begins with a 4-byte length of zero; the offsets 16 and 24 patched below
    // depend on that too.
    negative[4] = 0xFC, negative[5] = negative[6] = negative[7] = 0xFF;
    ok &= Save(textures, "rgba32_negative_width", negative);
    std::vector<uint8_t> unknown = rgba4;
    unknown[16] = 13;
    ok &= Save(textures, "unknown_format", unknown);
    std::vector<uint8_t> images2 = rgba4;
    images2[24] = 2;
    ok &= Save(textures, "two_images_one_stored", images2);
    const std::string fonts = std::string(argv[1]) + "/Font";
    CreateDirectory(fonts);
    ok &= SaveFonts(fonts);
    const std::string texts = std::string(argv[1]) + "/TextComponents";
    CreateDirectory(texts);
    ok &= SaveTextComponents(texts);
    const std::string meshes = std::string(argv[1]) + "/Mesh";
    CreateDirectory(meshes);
    ok &= WriteMeshCorpus(meshes);
    const std::string skinned = std::string(argv[1]) + "/SkinnedMesh";
    CreateDirectory(skinned);
    ok &= WriteSkinnedMeshCorpus(skinned);
    // Shaders build their passes on a device.
    static EGLHeadlessSurface surface;
    // Stops the run if there is no device. The entries written above stay, and none of the folders
    // below, including those that need no device, are filled.
    if (CreateHeadlessGfxDevice(surface, 16, 16) == nullptr)
    {
        std::fprintf(stderr, "no headless graphics context for the shader entries\n");
        return 1;
    }
    const std::string materials = std::string(argv[1]) + "/Material";
    CreateDirectory(materials);
    ok &= SaveMaterials(materials);
    const std::string levelRender = std::string(argv[1]) + "/LevelRender";
    CreateDirectory(levelRender);
    ok &= SaveLevelRender(levelRender);
    const std::string effects = std::string(argv[1]) + "/Effects";
    CreateDirectory(effects);
    ok &= SaveEffects(effects);

    // Streamed bundles from the bundle writer, sound and with each fault it can make.
    const std::string webStreams = std::string(argv[1]) + "/WebStream";
    CreateDirectoryRecursive(webStreams);
    StreamedBundleWriter bundle;
    // The two files hold 3200 bytes together, which the options below are measured against: the
    // level ends stay within the first file, and a directory moved by 100000 is far past the data.
    bundle.AddFile("CustomAssetBundle-a", Pattern(3000, 11));
    bundle.AddFile("CustomAssetBundle-a.sharedAssets", Pattern(200, 12));
    StreamedBundleOptions options;
    ok &= Save(webStreams, "two_files", bundle.Write(options));
    options.version = 1;
    ok &= Save(webStreams, "version_one", bundle.Write(options));
    // Options are set back to their defaults before each new case, so a bundle has one departure
    // from the sound form and not the sum of those before it.
    options = StreamedBundleOptions();
    options.levelEnds = {1000, 2000, 3000};
    options.levelsBeforePlay = 2;
    ok &= Save(webStreams, "three_levels", bundle.Write(options));
    options = StreamedBundleOptions();
    options.decompressedTrim = 1;
    ok &= Save(webStreams, "one_byte_short", bundle.Write(options));
    options = StreamedBundleOptions();
    options.corruptPropertyByte = 0xff;
    ok &= Save(webStreams, "corrupt_properties", bundle.Write(options));
    options = StreamedBundleOptions();
    options.corruptDataAt = 20;
    ok &= Save(webStreams, "corrupt_data", bundle.Write(options));
    options = StreamedBundleOptions();
    options.directoryOffsetDelta = 100000;
    ok &= Save(webStreams, "directory_past_data", bundle.Write(options));
    StreamedBundleWriter evil;
    // The name climbs out of the folder it would be unpacked into, so a reader has to refuse it
    // and not join it to a path.
    evil.AddFile("../evil", Pattern(10, 13));
    ok &= Save(webStreams, "parent_path_name", evil.Write());
    options = StreamedBundleOptions();
    options.overlapBytes = 100;
    ok &= Save(webStreams, "overlapping_files", bundle.Write(options));
    StreamedBundleWriter ownName;
    // A bundled file with the same name as the cache's own record file, so the two would meet in
    // one folder.
    ownName.AddFile("__info", Pattern(10, 14));
    ok &= Save(webStreams, "info_file_name", ownName.Write());

    // The download cache's "__info" files, sound and faulty.
    const std::string cacheInfos = std::string(argv[1]) + "/CacheInfo";
    CreateDirectoryRecursive(cacheInfos);
    auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    // The third line states how many names follow, here two and two. In entry_count_past_lines it
    // claims 99 with a single name behind it.
    ok &= Save(cacheInfos, "entry", text("-1\n2000000000\n2\nCustomAssetBundle-a\nCustomAssetBundle-a.sharedAssets\n"));
    ok &= Save(cacheInfos, "entry_parent_path", text("-1\n5\n1\n../evil\n"));
    ok &= Save(cacheInfos, "entry_count_past_lines", text("-1\n5\n99\na\n"));
    ok &= Save(cacheInfos, "cache", text("2000000000\n1\n0\n"));
    // Differs from the entry before it in the first line alone, 1 in place of 2000000000.
    ok &= Save(cacheInfos, "cache_expired", text("1\n1\n0\n"));
    ok &= Save(cacheInfos, "cache_first_line_only", text("4000000000\n"));

    const std::string bundles = std::string(argv[1]) + "/AssetBundle";
    CreateDirectoryRecursive(bundles);
    const std::vector<uint8_t> contents = BundleContents(0, 1);
    ok &= Save(bundles, "two_entries_one_path", contents);
    ok &= Save(bundles, "preload_slice_past_table", BundleContents(1, 0x7fffffff));
    ok &= Save(bundles, "negative_preload_index", BundleContents(-5, 2));
    ok &= Save(bundles, "cut_short", Cut(contents, contents.size() / 2));
    const std::string pvs = std::string(argv[1]) + "/PVS";
    CreateDirectoryRecursive(pvs);
    ok &= SavePVS(pvs);

    // No folder is made here because WriteNetworkViewCorpus creates its own; the other writers
    // expect theirs to exist already.
    ok &= WriteNetworkViewCorpus(std::string(argv[1]) + "/NetworkPacket");
    const std::string animations = std::string(argv[1]) + "/Animation";
    CreateDirectoryRecursive(animations);
    ok &= SaveAnimations(animations);

    const std::string movies = std::string(argv[1]) + "/MovieDecode";
    CreateDirectoryRecursive(movies);
    ok &= WriteMovieSeeds(movies);
    return ok ? 0 : 1;
}
