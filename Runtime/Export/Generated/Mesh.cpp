// Internal-call bodies of meshes and mesh filters.

#include "Runtime/Export/Generated/Mesh.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"

namespace
{
// The managed CombineInstance as it lies in an array: the reference is
// pointer-aligned, the index and the matrix follow without padding.
struct CombineInstanceManaged
{
    // Array elements are read in place through this struct, so its stride must equal the managed
    // one. With 8-byte pointers the fields lie at 0, 8 and 12 and end at 76, which alignment
    // rounds up to 80; with 4-byte pointers they lie at 0, 4 and 8 and the size is 72.
    MonoObject* mesh;
    int subMeshIndex;
    // Plain floats need only 4-byte alignment, which lets the matrix start directly after the
    // index, at offset 12 on a 64-bit build.
    float transform[16];
};
static_assert(offsetof(CombineInstanceManaged, subMeshIndex) == sizeof(void*), "index after the reference");
static_assert(offsetof(CombineInstanceManaged, transform) == sizeof(void*) + 4, "matrix after the index");
// Four weights and four indices of 4 bytes each make 32. The bone weight getter and setter pass
// whole arrays without converting elements, so a change of this size would shift every element
// after the first.
static_assert(sizeof(BoneInfluence) == 32, "bone weights cross unchanged");

// Pairs each managed field name with the native offset it must have. Renaming or moving a field on
// either side means changing this table along with the struct.
const ManagedRecordField kCombineFields[] = {
    {"m_Mesh", offsetof(CombineInstanceManaged, mesh)},
    {"m_SubMeshIndex", offsetof(CombineInstanceManaged, subMeshIndex)},
    {"m_Transform", offsetof(CombineInstanceManaged, transform)},
};
const ManagedRecordField kBoneWeightFields[] = {
    {"m_Weight0", offsetof(BoneInfluence, weight[0])},       {"m_Weight1", offsetof(BoneInfluence, weight[1])},
    {"m_Weight2", offsetof(BoneInfluence, weight[2])},       {"m_Weight3", offsetof(BoneInfluence, weight[3])},
    {"m_BoneIndex0", offsetof(BoneInfluence, boneIndex[0])}, {"m_BoneIndex1", offsetof(BoneInfluence, boneIndex[1])},
    {"m_BoneIndex2", offsetof(BoneInfluence, boneIndex[2])}, {"m_BoneIndex3", offsetof(BoneInfluence, boneIndex[3])},
};
// The last number of each row is the length of its field table and is written by hand: 3 for the
// combine fields, 8 for the bone weight fields. Adding a field means raising it too.
const ManagedRecordLayout kMeshLayouts[] = {
    {"CombineInstance", sizeof(CombineInstanceManaged), kCombineFields, 3},
    {"BoneWeight", sizeof(BoneInfluence), kBoneWeightFields, 8},
};

// Renderers address sub-meshes in 16 bits.
const int kMaxSubMeshCount = 65535;

// One block copy of a channel; an empty channel gives an empty array.
template <class T>
MonoArray* ChannelArray(const T* data, size_t count, MonoClass* elementClass)
{
    // The count is narrowed to int, the length type of managed arrays. With a count of 0 the data
    // pointer is replaced by null, so whatever an empty container returns from data() is not
    // passed on.
    return CreateManagedArrayFromBuffer(count > 0 ? data : nullptr, int(count), elementClass);
}

// Gives a pointer straight into the managed array's storage, not a copy, so it is good only while
// that array stays alive. T must have exactly the layout of the managed element, because sizeof(T)
// is used as the stride and nothing here checks the element class.
template <class T>
const T* ArrayData(MonoArray* array)
{
    // Element 0 is addressed only when there is one; a length of zero gives null, which the
    // setters pass on together with a count of 0.
    return ManagedArrayLengthOrZero(array) > 0
               ? reinterpret_cast<const T*>(mono_array_addr_with_size(array, sizeof(T), 0))
               : nullptr;
}

// The new array has Int32 elements, so the list must hold 32-bit indices for the copy to line up.
MonoArray* IndexArray(const Mesh::TriangleList& indices)
{
    return CreateManagedArrayFromBuffer(indices.data(), int(indices.size()), mono_get_int32_class());
}

} // namespace

// The table has static storage: the caller reads it and must not free it. The count is derived
// from the array, so a new row needs no change here.
const ManagedRecordLayout* GetMeshRecordLayouts(int* count)
{
    *count = int(sizeof(kMeshLayouts) / sizeof(kMeshLayouts[0]));
    return kMeshLayouts;
}

// ---------------------------------------------------------------------------
// Mesh

extern "C" void Mesh_CUSTOM_Internal_Create(MonoObject* self)
{
    // The order matters: the mesh is reset to its defaults, then tied to the wrapper that the
    // script is constructing, and only then woken, so that Awake already runs on a bound object.
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    BindNewManagedWrapper(self, mesh);
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

extern "C" int Mesh_CUSTOM_get_vertexCount(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    return mesh != nullptr ? mesh->GetVertexCount() : 0;
}

extern "C" MonoArray* Mesh_CUSTOM_get_vertices(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    return mesh != nullptr ? ChannelArray(mesh->GetVertices().data(), mesh->GetVertices().size(),
                                          CommonManagedClass(&EngineClassCache::vector3))
                           : nullptr;
}

extern "C" void Mesh_CUSTOM_set_vertices(MonoObject* self, MonoArray* values)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return;
    // A null array is an error for positions, and the mesh keeps those it had. The exception is
    // recorded, not thrown from here, so the function must return by itself before the array is
    // touched.
    if (values == nullptr)
        return RecordNullReferenceExceptionFormat("%s", "");
    mesh->SetVertices(ArrayData<Vector3f>(values), size_t(ManagedArrayLength(values)));
}

extern "C" MonoArray* Mesh_CUSTOM_get_normals(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    return mesh != nullptr ? ChannelArray(mesh->GetNormals().data(), mesh->GetNormals().size(),
                                          CommonManagedClass(&EngineClassCache::vector3))
                           : nullptr;
}

extern "C" void Mesh_CUSTOM_set_normals(MonoObject* self, MonoArray* values)
{
    // Unlike positions and tangents, a null array is not an error here: it is handed on as a count
    // of 0, the same as an empty array.
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetNormals(ArrayData<Vector3f>(values), size_t(ManagedArrayLengthOrZero(values)));
}

extern "C" MonoArray* Mesh_CUSTOM_get_tangents(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    return mesh != nullptr ? ChannelArray(mesh->GetTangents().data(), mesh->GetTangents().size(),
                                          CommonManagedClass(&EngineClassCache::vector4))
                           : nullptr;
}

extern "C" void Mesh_CUSTOM_set_tangents(MonoObject* self, MonoArray* values)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return;
    // Tangents follow the rule of positions, not of normals: null records an exception and leaves
    // the channel as it was, while an empty array goes through with a count of 0.
    if (values == nullptr)
        return RecordNullReferenceExceptionFormat("%s", "");
    mesh->SetTangents(ArrayData<Vector4f>(values), size_t(ManagedArrayLength(values)));
}

extern "C" MonoArray* Mesh_CUSTOM_get_uv(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    return mesh != nullptr ? ChannelArray(mesh->GetUV().data(), mesh->GetUV().size(),
                                          CommonManagedClass(&EngineClassCache::vector2))
                           : nullptr;
}

extern "C" void Mesh_CUSTOM_set_uv(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetUV(ArrayData<Vector2f>(values), size_t(ManagedArrayLengthOrZero(values)));
}

extern "C" MonoArray* Mesh_CUSTOM_get_uv2(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    // The script's uv2 is the native UV1, since the native side counts the sets from zero; the
    // setter below uses the same pairing.
    return mesh != nullptr ? ChannelArray(mesh->GetUV1().data(), mesh->GetUV1().size(),
                                          CommonManagedClass(&EngineClassCache::vector2))
                           : nullptr;
}

extern "C" void Mesh_CUSTOM_set_uv2(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetUV1(ArrayData<Vector2f>(values), size_t(ManagedArrayLengthOrZero(values)));
}

extern "C" MonoArray* Mesh_CUSTOM_get_colors(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // Colours are stored as four bytes, while the script's element is four floats, so this channel
    // cannot be block copied like the others and is widened first.
    const ObjectVector<ColorRGBA32>& bytes = mesh->GetColors();
    std::vector<ColorRGBAf> colours(bytes.size());
    // Dividing by 255 maps the byte range onto 0 to 1 exactly at both ends: 0 gives 0, 255 gives 1
    // and 51 gives 0.2.
    for (size_t i = 0; i < bytes.size(); ++i)
        colours[i] = ColorRGBAf(bytes[i].r / 255.0f, bytes[i].g / 255.0f, bytes[i].b / 255.0f, bytes[i].a / 255.0f);
    return ChannelArray(colours.data(), colours.size(), CommonManagedClass(&EngineClassCache::color));
}

extern "C" void Mesh_CUSTOM_set_colors(MonoObject* self, MonoArray* values)
{
    // The floats go in as they are and the narrowing to bytes is left to SetColors. A round trip
    // is therefore not exact: 0.5 lies between 127/255 and 128/255, so the getter cannot return
    // it.
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetColors(ArrayData<ColorRGBAf>(values), size_t(ManagedArrayLengthOrZero(values)));
}

extern "C" MonoArray* Mesh_CUSTOM_get_boneWeights(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    return mesh != nullptr ? ChannelArray(mesh->GetSkin().data(), mesh->GetSkin().size(),
                                          CommonManagedClass(&EngineClassCache::boneWeight))
                           : nullptr;
}

extern "C" void Mesh_CUSTOM_set_boneWeights(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetBoneWeights(ArrayData<BoneInfluence>(values), size_t(ManagedArrayLengthOrZero(values)));
}

extern "C" MonoArray* Mesh_CUSTOM_get_bindposes(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    return mesh != nullptr ? ChannelArray(mesh->GetBindPoses().data(), mesh->GetBindPoses().size(),
                                          CommonManagedClass(&EngineClassCache::matrix4x4))
                           : nullptr;
}

extern "C" void Mesh_CUSTOM_set_bindposes(MonoObject* self, MonoArray* values)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetBindPoses(ArrayData<Matrix4x4f>(values), size_t(ManagedArrayLengthOrZero(values)));
}

extern "C" void Mesh_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* bounds)
{
    // Without a native mesh the caller's bounds are left unwritten, so the caller must not rely on
    // a value being set.
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        *bounds = mesh->GetBounds();
}

extern "C" void Mesh_CUSTOM_INTERNAL_set_bounds(MonoObject* self, const AABB* bounds)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetBounds(*bounds);
}

extern "C" int Mesh_CUSTOM_get_subMeshCount(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    return mesh != nullptr ? mesh->GetSubMeshCount() : 0;
}

extern "C" void Mesh_CUSTOM_set_subMeshCount(MonoObject* self, int count)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return;
    // Both ends are allowed: 0 and 65535 pass, -1 and 65536 record an exception. The test comes
    // before the native call, so a rejected count leaves the mesh unchanged.
    if (count < 0 || count > kMaxSubMeshCount)
        return RecordArgumentException("Mesh.subMeshCount %d is outside 0..%d", count, kMaxSubMeshCount);
    mesh->SetSubMeshCount(count);
}

extern "C" MonoArray* Mesh_CUSTOM_get_triangles(MonoObject* self)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    Mesh::TriangleList indices;
    mesh->GetTriangles(indices);
    return IndexArray(indices);
}

extern "C" void Mesh_CUSTOM_set_triangles(MonoObject* self, MonoArray* values)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return;
    // The whole list goes into sub-mesh 0, so the count is set to 1 first: this makes sure that
    // sub-mesh exists and drops the others. It happens for a null or empty array as well.
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(ArrayData<int>(values), size_t(ManagedArrayLengthOrZero(values)), 0, false);
}

extern "C" MonoArray* Mesh_CUSTOM_GetTriangles(MonoObject* self, int subMesh)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // Out of range logs and gives an empty array: the mesh combiner reads an
    // empty strip as "no strip" and carries on.
    Mesh::TriangleList indices;
    mesh->GetTriangles(indices, subMesh);
    return IndexArray(indices);
}

extern "C" MonoArray* Mesh_CUSTOM_GetTriangleStrip(MonoObject* self, int subMesh)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    Mesh::TriangleList indices;
    mesh->GetTriangleStrip(indices, subMesh);
    return IndexArray(indices);
}

extern "C" void Mesh_CUSTOM_SetTriangles(MonoObject* self, MonoArray* values, int subMesh)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetTriangles(ArrayData<int>(values), size_t(ManagedArrayLengthOrZero(values)), subMesh, false);
}

extern "C" void Mesh_CUSTOM_SetTriangleStrip(MonoObject* self, MonoArray* values, int subMesh)
{
    // The same native call as SetTriangles; only the last argument differs and marks the indices
    // as a strip. The sub-mesh index is passed on unchecked.
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetTriangles(ArrayData<int>(values), size_t(ManagedArrayLengthOrZero(values)), subMesh, true);
}

extern "C" void Mesh_CUSTOM_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* values,
                                                                      mono_bool strip, int subMesh)
{
    // Here the strip choice travels as a flag value, 2 for a strip and 0 for a list, instead of
    // the bool that SetTriangles takes. Note that strip comes before subMesh in the parameters.
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->SetIndicesWithFlags(ArrayData<int>(values), size_t(ManagedArrayLengthOrZero(values)), subMesh,
                                  strip ? 2 : 0);
}

extern "C" void Mesh_CUSTOM_INTERNAL_CALL_Clear(MonoObject* self)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->Clear();
}

extern "C" void Mesh_CUSTOM_INTERNAL_CALL_RecalculateNormals(MonoObject* self)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->RecalculateNormals();
}

extern "C" void Mesh_CUSTOM_INTERNAL_CALL_RecalculateBounds(MonoObject* self)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->RecalculateBounds();
}

extern "C" void Mesh_CUSTOM_INTERNAL_CALL_Optimize(MonoObject* self)
{
    if (Mesh* mesh = NativeObjectOrRecord<Mesh>(self))
        mesh->Optimize();
}

extern "C" void Mesh_CUSTOM_CombineMeshes(MonoObject* self, MonoArray* combine, mono_bool mergeSubMeshes,
                                          mono_bool useMatrices)
{
    Mesh* mesh = NativeObjectOrRecord<Mesh>(self);
    if (mesh == nullptr)
        return;
    // With a count of 0 the element pointer below is null, but the loop does not run and the
    // combiner is called with an empty list.
    const int count = ManagedArrayLengthOrZero(combine);
    std::vector<CombineInstance> records(static_cast<size_t>(count));
    const CombineInstanceManaged* elements = ArrayData<CombineInstanceManaged>(combine);
    for (int i = 0; i < count; ++i)
    {
        // Each element keeps its place even if no native mesh is found for it, so record i always
        // describes element i and the combiner has to cope with a null mesh.
        records[size_t(i)].mesh = NativeObjectFromManagedIfExists<Mesh>(elements[i].mesh);
        records[size_t(i)].subMeshIndex = elements[i].subMeshIndex;
        // The size is that of the array member, 64 bytes, not of a pointer. The matrix is copied
        // even when useMatrices is false; that flag is only passed on to the combiner.
        std::memcpy(records[size_t(i)].transform.m_Data, elements[i].transform, sizeof(elements[i].transform));
    }
    // By now everything has been copied out of the managed array, so the combiner works on native
    // records only. The mesh behind self is the destination.
    CombineMeshes(records, *mesh, mergeSubMeshes != 0, useMatrices != 0);
}

// ---------------------------------------------------------------------------
// MeshFilter

extern "C" MonoObject* MeshFilter_CUSTOM_get_sharedMesh(MonoObject* self)
{
    MeshFilter* filter = NativeObjectOrRecord<MeshFilter>(self);
    // The filter holds a reference that is resolved on each read, and the script gets the wrapper
    // of the shared mesh itself, so edits through it reach every user of that mesh.
    return filter != nullptr ? GetOrCreateManagedObject(filter->GetSharedMesh().Dereference()) : nullptr;
}

extern "C" void MeshFilter_CUSTOM_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    if (MeshFilter* filter = NativeObjectOrRecord<MeshFilter>(self))
        filter->SetSharedMesh(PPtrOfWrapper<Mesh>(mesh));
}

extern "C" MonoObject* MeshFilter_CUSTOM_get_mesh(MonoObject* self)
{
    MeshFilter* filter = NativeObjectOrRecord<MeshFilter>(self);
    // This goes through the filter's instantiated mesh, not the shared one, so it is not
    // interchangeable with the sharedMesh getter.
    return filter != nullptr ? GetOrCreateManagedObject(filter->GetInstantiatedMesh()) : nullptr;
}

extern "C" void MeshFilter_CUSTOM_set_mesh(MonoObject* self, MonoObject* mesh)
{
    // Ends in the same SetSharedMesh as the sharedMesh setter. The difference is the reference:
    // here it is built from the native object found now, so a wrapper without one gives an empty
    // reference, whereas the other setter derives it from the wrapper.
    if (MeshFilter* filter = NativeObjectOrRecord<MeshFilter>(self))
        filter->SetSharedMesh(PPtr<Mesh>(NativeObjectFromManagedIfExists<Mesh>(mesh)));
}

#include "Runtime/Export/Generated/Mesh.entries.inc"
