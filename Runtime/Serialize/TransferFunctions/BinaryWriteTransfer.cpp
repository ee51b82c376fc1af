/*
 * Stores a reference as the two 32-bit words that BinaryReadTransfer::ReadReferenceInstanceID
 * takes back under the same option.
 */
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"

void BinaryWriteTransfer::WritePPtr(int instanceID)
{
    int32_t fileID = instanceID;
    int32_t pathID = 0;
    if (m_Options & kReadWriteFromSerializedFile)
    {
        FileLocalReference reference;
        if (instanceID != 0 && InstanceIDToFileLocalReference(instanceID, reference))
        {
            fileID = reference.fileID;
            pathID = int32_t(reference.pathID);
        }
        else
        {
            // A reference without a file-local form is stored like null, as 0 and 0.
            fileID = 0;
        }
    }
    m_Cache.Write(fileID);
    m_Cache.Write(pathID);
}
