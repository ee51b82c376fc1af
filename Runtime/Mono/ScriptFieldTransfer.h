#pragma once
// The transfer of a script instance's managed fields under each visitor:
// type tree, binary write, binary read and reference remap. The same walk
// serves all four (ScriptFieldSelection.h says which fields take part).

#include "Runtime/Mono/ScriptFieldSelection.h"

class MonoBehaviour;
class TypeTreeBuilder;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;

// Instantiated for TypeTreeBuilder, BinaryWriteTransfer, BinaryReadTransfer
// and ReferenceRemapTransfer.
template <class TransferFunction>
void TransferScriptFields(ScriptFieldContext& context, TransferFunction& transfer);

// The fields of the component's script instance; nothing without one.
template <class TransferFunction>
void TransferScriptFieldsOfComponent(MonoBehaviour& behaviour, TransferFunction& transfer);
