/*
 * Builds GPU programs from parsed shader text and compares a textual description of them with a
 * table. BuildAndDescribe first builds the whole list as one program, then builds every
 * sub-program again by itself, and stores what it finds under string keys that ExpectEntries
 * matches against the row. Messages come back by two routes, the error list and standard output,
 * and both are recorded. The remaining tests cover rejection and reference counting on a device
 * that runs no GPU programs, and the bit counter.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/Program.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgramSupport.h"
#include "ZelvikTables.h"

namespace
{
std::string Escaped(std::string text)
{
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "\\n");
    return text;
}

// Goes from an ID back to its text by putting the ID into an empty FastPropertyName and asking for
// its name.
std::string Name(int id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

std::map<std::string, std::string> BuildAndDescribe(const Zelvik::ParserSubProgramList& parsed)
{
    std::map<std::string, std::string> out;
    Zelvik::ShaderErrors errors;
    // The cache outlives one table row, so the row can state only the growth. The difference is
    // taken before the single sub-programs are built below, which keeps them out of the count.
    const size_t cacheBefore = Zelvik::GetGpuProgramCacheSize();
    // GoogleTest allows one stdout capture at a time, so each capture has to be closed before the
    // next one starts.
    testing::internal::CaptureStdout();
    Zelvik::Program* program = Zelvik::BuildProgram(parsed, errors);
    out["console"] = Escaped(testing::internal::GetCapturedStdout());
    out["cache"] = std::to_string(Zelvik::GetGpuProgramCacheSize() - cacheBefore);
    out["errors"] = RenderErrors(errors);
    out["program.subprograms"] = std::to_string(program->GetSubProgramCount());
    // Bools pass through to_string as integers, so the table writes them as 0 or 1.
    out["program.offered"] = std::to_string(program->HasSubPrograms());
    out["program.rejected"] = std::to_string(program->IsRejected());
    out["program.valid"] = std::to_string(program->IsValid());
    // The program is reference counted; this gives up the reference from BuildProgram, and program
    // must not be used afterwards.
    program->Release();

    for (size_t i = 0; i < parsed.size(); ++i)
    {
        const std::string p = "sub[" + std::to_string(i) + "]";
        // The errors of the whole build are already recorded above, so those of the second build
        // are dropped.
        Zelvik::ShaderErrors ignored;
        testing::internal::CaptureStdout();
        std::unique_ptr<Zelvik::SubProgram> sub(Zelvik::BuildSubProgram(*parsed[i], ignored));
        // The text is thrown away, but the call is needed to end the capture.
        testing::internal::GetCapturedStdout();
        if (!sub)
        {
            // A sub-program that does not build gets this one entry and none of the detailed keys.
            out[p] = "skipped";
            continue;
        }
        std::string offsets;
        // Gives a list such as "_MainTex@3,_BumpMap@4", the texture's name followed by its
        // parameter index.
        for (const auto& binding : sub->GetScaleOffsetBindings())
            offsets += (offsets.empty() ? "" : ",") + Name(binding.textureID) + "@" + std::to_string(binding.paramIndex);
        out[p + ".scaleoffsets"] = offsets;
        out[p + ".values"] = std::to_string(sub->GetValueParams().size());
        out[p + ".matrices"] = std::to_string(sub->GetMatrixParams().size());
        out[p + ".textures"] = std::to_string(sub->GetTextureParams().size());
        out[p + ".size"] = std::to_string(sub->GetParamDataSize());
        const Zelvik::SubProgram::BuiltinMatrixBinding& mvp = sub->GetBuiltinMatrixBinding(0);
        const Zelvik::SubProgram::BuiltinMatrixBinding& texture7 = sub->GetBuiltinMatrixBinding(14);
        // Written as index/rows/columns.
        out[p + ".mvp"] = std::to_string(mvp.index) + "/" + std::to_string(mvp.rows) + "/" + std::to_string(mvp.columns);
        out[p + ".texture7"] =
            std::to_string(texture7.index) + "/" + std::to_string(texture7.rows) + "/" + std::to_string(texture7.columns);
        out[p + ".gpu"] = sub->GetGpuProgram() ? "program" : "null";
        std::string channels;
        for (int target = 0; target < kVertexCompCount; ++target)
        {
            // One bit per target: a map of 0x20 has bit 5 set, and if source 4 feeds that target
            // the entry reads "4>5".
            if (sub->GetChannels().GetTargetMap() & (1u << target))
                channels += (channels.empty() ? "" : ",") + std::to_string(sub->GetChannels().GetSourceForTarget(target)) +
                            ">" + std::to_string(target);
        }
        out[p + ".channels"] = channels;
        out[p + ".direct"] = std::to_string(sub->GetChannels().IsDirectlyWired());
    }
    return out;
}
} // namespace

TEST(ShaderPrograms, ProgramsOfTheTable)
{
    for (const TableRow& row : ReadTable("programs.txt"))
    {
        Zelvik::ShaderErrors parseErrors;
        std::unique_ptr<Zelvik::ParserShader> shader(Parse(row.text, parseErrors));
        ASSERT_TRUE(shader != nullptr) << "programs.txt:" << row.lineNumber << " " << RenderErrors(parseErrors);
        // The cast relies on every row's first pass being an ordinary pass. The row must also hold
        // a vertex or a fragment program, because the fragment list is dereferenced when there is
        // no vertex list.
        const Zelvik::ParserPass& pass = static_cast<const Zelvik::ParserPass&>(*shader->subShaders[0]->passes[0]);
        const Zelvik::ParserSubProgramList& list = pass.vertexProgram ? *pass.vertexProgram : *pass.fragmentProgram;
        ExpectEntries(BuildAndDescribe(list), row, "programs.txt");
    }
}

TEST(ShaderPrograms, TheDeviceRunsNoGpuPrograms)
{
    EXPECT_FALSE(CanUseGpuPrograms());
    // Even a sub-program offered with a GPU program is rejected.
    Zelvik::ShaderErrors errors;
    Zelvik::SubProgram* subProgram = new Zelvik::SubProgram("!!GLES never cached", errors);
    Zelvik::Program* program = new Zelvik::Program(1);
    program->AddSubProgram(subProgram, 0);
    // A null sub-program is accepted too, and neither call raises the count.
    program->AddSubProgram(nullptr, 0);
    EXPECT_EQ(0, program->GetSubProgramCount());
    EXPECT_FALSE(program->IsValid());
    program->UpdateShadowKeywordUse();
    EXPECT_FALSE(program->UsesShadowKeywords());
    program->Retain();
    // A new program starts with one reference, so one Retain makes two and two Release calls
    // balance them.
    EXPECT_EQ(2, program->GetRefCount());
    program->Release();
    program->Release();
}

TEST(ShaderPrograms, CountBitsSet)
{
    const uint32_t cases[] = {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x0F0F0F0Fu, 0x12345678u, 0xAAAAAAABu};
    // The compiler's builtin is the reference. The values cover no bits, the lowest, the highest,
    // all 32 and mixed patterns; 0x12345678, for instance, has 13 bits set.
    for (uint32_t value : cases)
        EXPECT_EQ(__builtin_popcount(value), Zelvik::CountBitsSet(value)) << value;
}
