/*
 * Serializes script fields of type AnimationCurve through the native curve behind each managed
 * object: the type-tree, write and read overloads forward to one template, which looks up that
 * curve and runs its own Transfer.
 */
#include "Runtime/Export/ScriptCurveFields.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Export/Generated/Animations.h"
#include "Runtime/Mono/ScriptCurveTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace
{
class ManagedCurveFields : public ScriptCurveTransfer
{
public:
    const char* GetTypeString() override { return AnimationCurve::GetTypeString(); }
    void Transfer(MonoObject* managedCurve, TypeTreeBuilder& transfer) override { TransferCurve(managedCurve, transfer); }
    void Transfer(MonoObject* managedCurve, BinaryWriteTransfer& transfer) override
    {
        TransferCurve(managedCurve, transfer);
    }
    void Transfer(MonoObject* managedCurve, BinaryReadTransfer& transfer) override
    {
        TransferCurve(managedCurve, transfer);
    }

private:
    template <class TransferFunction>
    static void TransferCurve(MonoObject* managedCurve, TransferFunction& transfer)
    {
        AnimationCurve* curve = NativeCurveOfManagedCurve(managedCurve);
        // Without a native curve a default one is transferred, so the data keeps its layout; what
        // a read puts into it is dropped.
        AnimationCurve standIn;
        (curve != nullptr ? *curve : standIn).Transfer(transfer);
    }
};
} // namespace

void InstallScriptCurveFields()
{
    // Static, so the pointer handed over stays valid after this call returns.
    static ManagedCurveFields fields;
    SetScriptCurveTransfer(&fields);
}
