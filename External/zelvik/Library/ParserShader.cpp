/*
 * Builds the starting values of the parse records: MakeDefault ties the fog values to the engine's
 * fog properties by index, and a new sub-program reserves room for its parameter lists.
 */
#include "External/zelvik/Library/ParserShader.h"

#include "Runtime/GfxDevice/FastPropertyName.h"

namespace Zelvik
{
ParserState ParserState::MakeDefault()
{
    ParserState state;
    state.fogStart.SetProperty(FastPropertyName("nivex_FogStart").index);
    state.fogEnd.SetProperty(FastPropertyName("nivex_FogEnd").index);
    state.fogDensity.SetProperty(FastPropertyName("nivex_FogDensity").index);
    state.fogColor.SetProperty(FastPropertyName("nivex_FogColor").index);
    return state;
}

ParserSubProgram::ParserSubProgram()
{
    valueParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
}
} // namespace Zelvik
