/*
 * Overwrites the vector of every stored entry with the given name; a name not in the list adds
 * nothing.
 */
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

void TextureVectorList::Replace(int nameID, const float vector[4])
{
    if (nameID == -1)
        return;
    for (int i = 0; i < count && i < kCapacity; ++i)
    {
        if (entries[i].nameID != nameID)
            continue;
        for (int c = 0; c < 4; ++c)
            entries[i].vector[c] = vector[c];
    }
}
