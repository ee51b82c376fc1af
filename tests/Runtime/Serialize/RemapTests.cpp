/*
 * Checks how the references inside an object are visited and rewritten by instance ID. Linked
 * holds references under different transfer flags, so one object shows how a remap, the reference
 * collector and a recording functor each treat those flags. The fixture builds objects with
 * placement new from the default allocator and keeps them in a list that TearDown deletes, so a
 * test must not delete them itself. One test also sets a query through a global function and has
 * to clear it again.
 */
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "SerializeTestSupport.h"
#include "Support/EngineClasses.h"

namespace
{
// An object with one reference of each remapping kind.
class Linked : public Object
{
public:
    typedef Object Super;
    static const char* GetClassStringStatic() { return "Linked"; }
    explicit Linked(BaseAllocator* allocator) : Object(allocator) {}

    DECLARE_OBJECT_SERIALIZE()

    std::vector<PPtr<Object>> m_Materials;  // kept (0x2)
    PPtr<Object> m_Father;                  // cleared outside the table (0x80)
    PPtr<Object> m_Strong;                  // followed by the collector (0x40)
    PPtr<Object> m_Plain;
    PPtr<Object> m_Clearable;               // cleared by functor flag 0x4 (0x4)
    HeldReference m_Slot;                   // nested, strong: its reference sees the field's flags
};

// The order of these calls is the order in which a functor sees the references, and
// FlagStackCombinesNestedFlags compares against it, so moving a field means changing its expected
// list.
template <class TransferFunction>
void Linked::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Materials, "m_Materials", kKeepReferenceOnRemap);
    transfer.Transfer(m_Father, "m_Father", kClearReferenceOutsideRemapTable | kRecordedFieldFlag0x10000);
    transfer.Transfer(m_Strong, "m_Strong", kStrongReference);
    transfer.Transfer(m_Plain, "m_Plain");
    transfer.Transfer(m_Clearable, "m_Clearable", kClearReferenceWithRemapFlag);
    transfer.TransferWithFlags(m_Slot, "m_Slot", kStrongReference);
}

IMPLEMENT_OBJECT_SERIALIZE(Linked)

class RemapTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassRegistry(); }
    void TearDown() override
    {
        for (Linked* object : m_Objects)
            DeleteObject(object);
    }
    Linked* Make()
    {
        BaseAllocator* allocator = &GetNivexDefaultAllocator();
        Linked* object = new (allocator->Allocate(sizeof(Linked))) Linked(allocator);
        // Tests refer to objects by instance ID, as in Ref(d->GetInstanceID()), so each one gets
        // its ID before it is handed out.
        Object::AssignNewInstanceID(object);
        m_Objects.push_back(object);
        return object;
    }
    static PPtr<Object> Ref(int id) { return PPtr<Object>::FromInstanceID(id); }

    std::vector<Linked*> m_Objects;
};
} // namespace

TEST_F(RemapTest, FunctorFlagsSixKeepFlaggedClearFatherAndKeepOtherUnmapped)
{
    Linked* object = Make();
    object->m_Materials = {Ref(100), Ref(102)};
    object->m_Father = Ref(104);
    object->m_Strong = Ref(100);
    object->m_Plain = Ref(106);
    object->m_Clearable = Ref(100);
    object->m_Slot.target = Ref(102);

    // 104 and 106 have no entry, so the father shows clearing and the plain reference shows that
    // this flag pair leaves an unmapped ID as it was.
    const RemapFunctorVectorMap::Table table = {{100, 200}, {102, 202}};
    RemapInstanceIDs(*object, table, kRemapClearFlaggedReferences | kKeepReferenceOnRemap);

    EXPECT_EQ(object->m_Materials[0].GetInstanceID(), 100);
    EXPECT_EQ(object->m_Materials[1].GetInstanceID(), 102);
    EXPECT_EQ(object->m_Father.GetInstanceID(), 0);
    EXPECT_EQ(object->m_Strong.GetInstanceID(), 200);
    EXPECT_EQ(object->m_Plain.GetInstanceID(), 106);
    // 100 is in the table, yet the reference ends at 0 instead of 200: the clear flag wins over
    // the mapping.
    EXPECT_EQ(object->m_Clearable.GetInstanceID(), 0);
    EXPECT_EQ(object->m_Slot.target.GetInstanceID(), 202);
}

TEST_F(RemapTest, KeepOnlyFileReferencesAsksWhetherTheTargetIsStored)
{
    Linked* object = Make();
    object->m_Plain = Ref(106);
    object->m_Strong = Ref(108);
    SetInstanceIDStoredInFileQuery([](int id) { return id == 108; });
    RemapInstanceIDs(*object, {}, kRemapKeepOnlyFileReferences);
    // Taken out again at once, since the query is global and would otherwise stay set for later
    // tests.
    SetInstanceIDStoredInFileQuery(nullptr);
    EXPECT_EQ(object->m_Plain.GetInstanceID(), 0);
    EXPECT_EQ(object->m_Strong.GetInstanceID(), 108);
}

TEST_F(RemapTest, CollectorFollowsOnlyStrongReferencesAndVisitsCyclesOnce)
{
    Linked* a = Make();
    Linked* b = Make();
    Linked* c = Make();
    Linked* d = Make();
    a->m_Strong = b;
    b->m_Slot.target = a;  // strong through the nested field's flags
    b->m_Plain = c;      // not followed
    a->m_Materials = {Ref(d->GetInstanceID())};

    std::set<int> ids;
    CollectReferencedObjects(*a, ids);
    EXPECT_EQ(ids, (std::set<int>{a->GetInstanceID(), b->GetInstanceID()}));
    // Visiting changes nothing.
    EXPECT_EQ(b->m_Plain.GetInstanceID(), c->GetInstanceID());
}

TEST_F(RemapTest, FlagStackCombinesNestedFlags)
{
    struct Recorder : GenerateIDFunctor
    {
        int MapInstanceID(int id, int flags) override
        {
            seen.push_back(flags);
            return id;
        }
        std::vector<int> seen;
    } recorder;
    Linked* object = Make();
    ReferenceRemapTransfer transfer(recorder, false);
    EXPECT_EQ(transfer.GetMetaFlags(), 0);
    object->VirtualTransferRemap(transfer);
    // Each pushed flag set is popped again, so the visit ends at 0 as it began. The father's entry
    // below is 0x10000 | 0x80 = 0x10080, and the slot's target reports 0x40, which comes from the
    // slot field and not from its own call.
    EXPECT_EQ(transfer.GetMetaFlags(), 0);
    // Materials are empty; then father, strong, plain, clearable, the slot's target.
    EXPECT_EQ(recorder.seen, (std::vector<int>{0x10080, 0x40, 0, 0x4, 0x40}));
}
