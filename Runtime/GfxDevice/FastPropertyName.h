#pragma once
// Shader property IDs. Every property a shader text, a material or engine
// code names is addressed at run time by an interned 32-bit ID. The two top
// bits tag the built-in parameters whose values the graphics device holds:
// 01 vector, 10 matrix slot, 11 texture; 00 is an ordinary property counted
// from 0 in first-interning order (so IDs differ between runs and are never
// stored: files keep names). -1 is "not initialised".

#include <string>

enum
{
    kBuiltinVectorParamCount = 74,
    kBuiltinMatrixParamCount = 12,
    kBuiltinTexEnvParamCount = 13,
};

struct FastPropertyName
{
    enum : unsigned
    {
        kTagMask = 0xC0000000u,
        kTagVector = 0x40000000u,
        kTagMatrix = 0x80000000u,
        kTagTexEnv = 0xC0000000u,
        kIndexMask = 0x3FFFFFFFu,
    };

    int index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Interns name (registering it when new) and stores its ID.
    void Init(const char* name);
    // The name of this ID; "<noninit>" for -1 and for an ordinary ID never
    // handed out. Stable until StaticCleanup.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (unsigned(index) & kTagMask) != 0; }
    bool IsBuiltinVector() const { return index != -1 && (unsigned(index) & kTagMask) == kTagVector; }
    bool IsBuiltinMatrix() const { return index != -1 && (unsigned(index) & kTagMask) == kTagMatrix; }
    bool IsBuiltinTexEnv() const { return index != -1 && (unsigned(index) & kTagMask) == kTagTexEnv; }
    // The slot in the device's table of that kind.
    int BuiltinIndex() const { return int(unsigned(index) & kIndexMask); }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }

    // Serialized as "FastPropertyName" with one string "name"; reading interns it.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Frees the registry and starts the ordinary counter again at 0 (shader
    // library shutdown; tests).
    static void StaticCleanup();
};

template <class TransferFunction>
void FastPropertyName::Transfer(TransferFunction& transfer)
{
    std::string name;
    if (!transfer.IsReading())
        name = GetName();
    transfer.Transfer(name, "name");
    transfer.Align();
    if (transfer.IsReading())
        Init(name.c_str());
}

// Whether name is a built-in parameter of that kind, and its index (for
// matrices the slot, after the second spellings are mapped).
bool GetBuiltinVectorParamIndex(const char* name, int& index);
bool GetBuiltinMatrixParamIndex(const char* name, int& index);
bool GetBuiltinTexEnvParamIndex(const char* name, int& index);
