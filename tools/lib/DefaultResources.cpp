/*
 * Collects the built-in resources from their builders in one writer and saves them as a single
 * file once every builder has succeeded.
 */
#include "tools/lib/DefaultResources.h"

#include "Runtime/Misc/ResourceManager.h"
#include "tools/lib/DefaultParticleResources.h"
#include "tools/lib/DefaultShaderResources.h"
#include "tools/lib/PrimitiveMeshes.h"
#include "tools/lib/SerializedFileWriter.h"

bool WriteDefaultResources(const std::string& folder, const std::function<bool(SerializedFileWriter&)>& addMore)
{
    SerializedFileWriter writer;
    if (addMore && !addMore(writer))
        return false;
    // From here each builder runs even after another has failed, since its call stands left of &&.
    bool added = AddPrimitiveMeshResources(writer);
    added = AddDefaultShaderResources(writer) && added;
    added = AddDefaultParticleResources(writer) && added;
    return added && writer.WriteToFile(folder + "/" + kBuiltinResourcesFileName);
}
