#pragma once
// The option word of a whole object transfer and the flag word of each field.

// Options of a binary read or write of one object.
enum TransferOptions
{
    kNoTransferOptions = 0,
    // References are stored file-local as ("m_FileID", "m_PathID") and mapped
    // through the persistent manager. Without it (memory copies) a reference is
    // stored as its instance ID followed by 0.
    kReadWriteFromSerializedFile = 0x1,
    // The object's bytes are big-endian.
    kSwapEndianess = 0x200,
    // The object is read on the loading thread.
    kThreadedSerialization = 0x800000,
    // Built-in resources: no engine-version check, objects get the four hide flags.
    kIsBuiltinResourcesFile = 0x1000000,
    // Type trees only: fields flagged kNotIndexedField get index -1.
    kTypeTreeSkipNotIndexedFields = 0x20,
};

// Flags passed with every field. Bits without an effect here are only
// recorded in type-tree nodes.
enum TransferFieldFlags
{
    kNoTransferFlags = 0,
    kRecordedFieldFlag0x1 = 0x1,
    kKeepReferenceOnRemap = 0x2,
    kClearReferenceWithRemapFlag = 0x4,
    kRecordedFieldFlag0x10 = 0x10,
    kRecordedFieldFlag0x20 = 0x20,
    kStrongReference = 0x40,
    kClearReferenceOutsideRemapTable = 0x80,
    kRecordedFieldFlag0x800 = 0x800,
    kNotIndexedField = 0x1000,
    kMathValueTypeField = 0x2000,
    kAlignAfterField = 0x4000,
    kAnyChildAligned = 0x8000,
    kRecordedFieldFlag0x10000 = 0x10000,
    // Type tree: a field stored after every field of the class's first
    // stored form (TransferOptionalTrailingField). Data written before the
    // field existed ends where the fields before it do, and is whole so.
    kOptionalTrailingField = 0x100000,
};

// Flags of a RemapFunctorVectorMap itself.
enum RemapFunctorFlags
{
    // Keep unmapped references only when their target is stored in a file.
    kRemapKeepOnlyFileReferences = 0x1,
    // Clear references whose field carries kClearReferenceWithRemapFlag.
    kRemapClearFlaggedReferences = 0x4,
};
