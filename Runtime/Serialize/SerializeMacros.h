#pragma once
// Serialization boilerplate of engine classes.
//
// In an Object class body: DECLARE_OBJECT_SERIALIZE() declares the field
// transfer `template<class TransferFunction> void Transfer(TransferFunction&)`
// and the overrides of Object's transfer entries. In the class's .cpp, after
// the Transfer definition and with the visitors included
// (TransferFunctions/SerializeTransfers.h): IMPLEMENT_OBJECT_SERIALIZE(Type)
// defines the overrides and instantiates Transfer for each visitor, so that
// derived classes in other files can run it as their base part.
//
// A Transfer body starts with TRANSFER_BASE_CLASS(transfer), which runs the
// base class's transfer when the base has one (Object and the field-less
// bases have none).
//
// The swapped reader is not overridden: no class reads big-endian data, so
// such objects keep their constructed state.
//
// Value classes (not Objects) use DECLARE_SERIALIZE(TypeName) in their body
// and define the Transfer template in the header.

#include <type_traits>
#include <utility>

template <class Base, class TransferFunction, class = void>
struct HasSerializeTransfer : std::false_type
{
};
template <class Base, class TransferFunction>
struct HasSerializeTransfer<Base, TransferFunction,
                            std::void_t<decltype(std::declval<Base&>().Transfer(std::declval<TransferFunction&>()))>>
    : std::true_type
{
};

template <class Base, class Self, class TransferFunction>
inline void TransferBaseClassFields(Self& self, TransferFunction& transfer)
{
    if constexpr (HasSerializeTransfer<Base, TransferFunction>::value)
        self.Base::Transfer(transfer);
    else
    {
        (void)self;
        (void)transfer;
    }
}

#define TRANSFER_BASE_CLASS(transfer) TransferBaseClassFields<Super>(*this, transfer)

#define DECLARE_OBJECT_SERIALIZE()                                                                           \
public:                                                                                                      \
    template <class TransferFunction>                                                                        \
    void Transfer(TransferFunction& transfer);                                                               \
    void VirtualTransferTypeTree(TypeTreeBuilder& transfer) override;                                        \
    void VirtualTransferWrite(BinaryWriteTransfer& transfer) override;                                       \
    void VirtualTransferRead(BinaryReadTransfer& transfer) override;                                         \
    void VirtualTransferRemap(ReferenceRemapTransfer& transfer) override;

#define IMPLEMENT_OBJECT_SERIALIZE(TYPE)                                                                     \
    void TYPE::VirtualTransferTypeTree(TypeTreeBuilder& transfer)                                            \
    {                                                                                                        \
        transfer.OpenNode("Base", TYPE::GetClassStringStatic(), this, 0);                                    \
        Transfer(transfer);                                                                                  \
        transfer.CloseNode();                                                                                \
    }                                                                                                        \
    void TYPE::VirtualTransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }                   \
    void TYPE::VirtualTransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }                     \
    void TYPE::VirtualTransferRemap(ReferenceRemapTransfer& transfer) { Transfer(transfer); }                \
    template void TYPE::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);                                         \
    template void TYPE::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);                                 \
    template void TYPE::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                                   \
    template void TYPE::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);

#define DECLARE_SERIALIZE(TYPENAME)                                                                          \
public:                                                                                                      \
    static const char* GetTypeString() { return #TYPENAME; }                                                 \
    template <class TransferFunction>                                                                        \
    void Transfer(TransferFunction& transfer);
