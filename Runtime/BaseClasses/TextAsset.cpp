/*
 * Stores a block of text or bytes and serializes it together with a path name.
 */
#include "Runtime/BaseClasses/TextAsset.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/UTF8.h"

IMPLEMENT_OBJECT_CLASS(TextAsset)

void TextAsset::SetScript(const std::string& text, bool keepAsIs)
{
    if (keepAsIs || IsValidUTF8(text.data(), text.size()))
    {
        m_Script = text;
        return;
    }
    // One invalid sequence costs the text every byte above 126, valid multi-byte characters
    // included: bytes 61 FF 62 become "ab".
    m_Script.clear();
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) <= 126)
            m_Script.push_back(c);
    }
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Script, "m_Script", kRecordedFieldFlag0x1);
    transfer.Align();
    transfer.Transfer(m_PathName, "m_PathName", kRecordedFieldFlag0x1);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
