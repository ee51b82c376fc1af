/*
 * Builds runtime shaders from the text of shader assets and answers pass, queue and
 * level-of-detail requests from them. Text is handled in two steps, Parse and then PostParse, both
 * on load and when a script is set. A Shader either owns its runtime shader or points at one
 * shared error shader, and comparing the two pointers decides both ownership and support. User
 * materials sit in an intrusive list, through which queue changes are pushed to them.
 */
#include "Runtime/Shaders/Shader.h"

#include <vector>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/Pass.h"
#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderBuilder.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Shader, nullptr, &Shader::StaticCleanup)
IMPLEMENT_OBJECT_SERIALIZE(Shader)
IMPLEMENT_OBJECT_CLASS(CGProgram)

namespace
{
const char kErrorShaderText[] = "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
                                "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";

// Shared by the shaders that have no usable build of their own; only StaticCleanup deletes it.
Zelvik::IntShader* gErrorShader = nullptr;
// Instance ID of the object made by GetDefault. It returns to 0 when that object is destroyed, so
// the next request creates a new one.
int gDefaultShaderID = 0;

// The error shader, parsed once the library runs.
void EnsureErrorShader()
{
    Zelvik::InitShaderLibrary();
    if (gErrorShader != nullptr)
        return;
    Zelvik::ShaderErrors errors;
    Zelvik::ParserShader* parsed = nullptr;
    // This can run from a Shader constructor while another text is being built, so the global
    // parsed name must survive the parse below.
    const std::string savedName = Zelvik::GetParsedShaderName();
    gErrorShader = Zelvik::ParseAndBuildShader(kErrorShaderText, sizeof(kErrorShaderText) - 1, parsed, errors);
    delete parsed;
    Zelvik::GetParsedShaderName() = savedName;
    if (errors.HasErrors() || gErrorShader == nullptr)
        ErrorString("Default Shader has errors! Something is wrong.");
    // An empty runtime shader takes the place of a failed build, so the pointer is not null from
    // here on and Setup can be called.
    if (gErrorShader == nullptr)
        gErrorShader = new Zelvik::IntShader();
    gErrorShader->Setup();
}
} // namespace

Shader::Shader(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode)
{
    EnsureErrorShader();
    m_Shader = gErrorShader;
}

Shader::~Shader()
{
    DeleteOwnedShader();
    // Persistent shaders stay in the mapper, so a later search by name can load them again.
    if (!IsPersistent())
    {
        if (ScriptMapper* mapper = GetScriptMapperIfExists())
            mapper->RemoveShader(*this);
    }
    if (GetInstanceID() == gDefaultShaderID)
        gDefaultShaderID = 0;
    // The nodes belong to materials that may outlive this shader; detaching them leaves none
    // linked to a destroyed list. Each pass removes the first node, which ends the loop.
    while (!m_Users.IsEmpty())
        m_Users.begin()->RemoveFromList();
}

void Shader::DeleteOwnedShader()
{
    // The error shader is shared and must not be deleted here. After StaticCleanup both pointers
    // are null, so nothing is deleted then either.
    if (m_Shader != gErrorShader)
        delete m_Shader;
    m_Shader = gErrorShader;
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    if constexpr (TransferFunction::IsRemapping())
    {
        // Only the reference walk sees what the text depends on.
        std::vector<PPtr<Shader>> used;
        for (int instanceID : m_Shader->GetReferencedShaders())
        {
            used.emplace_back();
            // Only the ID is set, so that the walk receives a reference built from the number the
            // runtime shader recorded.
            used.back().SetInstanceID(instanceID);
        }
        transfer.Transfer(used, "usedScriptsPPtrHack");
        // The fallback is known by name alone and must be looked up to become a reference. With no
        // mapper, or no match, a null reference is reported.
        if (!m_Shader->GetFallbackName().empty())
        {
            ScriptMapper* mapper = GetScriptMapperIfExists();
            PPtr<Shader> fallback(mapper != nullptr ? mapper->FindShader(m_Shader->GetFallbackName()) : nullptr);
            transfer.Transfer(fallback, "m_Fallback");
        }
    }
}

void Shader::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    Parse(m_Script.data(), m_Script.size());
    PostParse();
}

void Shader::SetScript(const std::string& text, bool keepAsIs)
{
    TextAsset::SetScript(text, keepAsIs);
    Parse(m_Script.data(), m_Script.size());
    PostParse();
}

bool Shader::SetScriptAndReportSupport(const std::string& text)
{
    SetScript(text, false);
    return IsSupported();
}

void Shader::Parse(const char* text, size_t length)
{
    // The old build goes first, which leaves the error shader in place. Both early returns below
    // rely on this: a failed parse needs no further fallback.
    DeleteOwnedShader();
    // A name lookup during the build can reach this same shader; the flag lets
    // ScriptMapper::FindShaderForParser recognise that case.
    m_BeingParsed = true;
    Zelvik::ParserShader* parsed = nullptr;
    Zelvik::IntShader* built = Zelvik::ParseAndBuildShader(text, length, parsed, m_ParseErrors);
    delete parsed;
    m_BeingParsed = false;
    // Taken before the result is checked, so the messages below and GetName have the name even
    // when the build failed.
    m_ParsedName = Zelvik::GetParsedShaderName();
    if (built == nullptr)
    {
        ConsolePrintf("Unsupported: %s\n", m_ParsedName.c_str());
        return;
    }
    // A build without subshaders has nothing to draw, so it is deleted and the shader stays
    // unsupported.
    if (built->GetSubShaders().empty())
    {
        char message[256];
        // A name too long for the buffer is cut, and the message stays terminated.
        snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", m_ParsedName.c_str());
        ErrorStringObject(message, GetInstanceID());
        delete built;
        return;
    }
    m_Shader = built;
}

void Shader::PostParse()
{
    m_Shader->Setup();
}

bool Shader::IsSupported() const
{
    // The object from GetDefault also reports false, since it draws with the error shader.
    return m_Shader != gErrorShader;
}

Zelvik::ShaderProperties* Shader::CreateProperties() const
{
    return m_Shader->CreateProperties();
}

const ChannelAssigns* Shader::SetPass(int subShaderIndex, int passIndex, const Zelvik::ShaderProperties* props)
{
    const std::vector<Zelvik::SubShader*>& subShaders = m_Shader->GetSubShaders();
    if (subShaderIndex < 0 || size_t(subShaderIndex) >= subShaders.size())
        return nullptr;
    Zelvik::SubShader& subShader = *subShaders[size_t(subShaderIndex)];
    // The limit is the total pass count, a different query from the one GetPassCount makes, so the
    // two numbers should not be assumed equal.
    if (passIndex < 0 || passIndex >= subShader.GetTotalPassCount())
        return nullptr;
    return subShader.GetPass(passIndex)->ApplyPass(props);
}

int Shader::GetPassCount(int subShaderIndex) const
{
    const std::vector<Zelvik::SubShader*>& subShaders = m_Shader->GetSubShaders();
    if (subShaderIndex < 0 || size_t(subShaderIndex) >= subShaders.size())
        return 0;
    return subShaders[size_t(subShaderIndex)]->GetPassCount();
}

int Shader::GetRenderQueue() const
{
    return m_Shader->GetQueue();
}

int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    const std::vector<Zelvik::SubShader*>& subShaders = m_Shader->GetSubShaders();
    for (size_t i = 0; i < subShaders.size(); ++i)
    {
        const Zelvik::TagMap& tags = subShaders[i]->GetTags();
        Zelvik::TagMap::const_iterator it = tags.find(tagID);
        // The first match in subshader order wins; -1 means that no subshader carries this tag
        // with this value.
        if (it != tags.end() && it->second == valueID)
            return int(i);
    }
    return -1;
}

void Shader::AddMaterialUser(IntrusiveListNode& node)
{
    // A node can be in one list at a time, so it leaves its previous shader's list first. Adding
    // it again to the same shader moves it to the end.
    node.RemoveFromList();
    m_Users.PushBack(node);
}

void Shader::FixUserMaterialQueues()
{
    const int queue = m_Shader->GetQueue();
    for (IntrusiveListNode& node : m_Users)
    {
        // The cast requires each node in the list to be a MaterialUserNode with its owner set,
        // although AddMaterialUser accepts any list node.
        Material& material = *static_cast<MaterialUserNode&>(node).owner;
        // A queue of 3000 is stored as 0x80000BB8. The added bit marks it explicit, so later calls
        // skip this material.
        if (!material.HasExplicitRenderQueue())
            material.SetRawRenderQueue(int(unsigned(queue) | Material::kExplicitQueueBit));
    }
}

void Shader::SetMaximumLOD(int lod)
{
    if (lod == m_Shader->GetMaximumLOD())
        return;
    m_Shader->SetMaximumLOD(lod);
    FixUserMaterialQueues();
}

int Shader::GetMaximumLOD() const
{
    return m_Shader->GetMaximumLOD();
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == Zelvik::GetGlobalMaximumLOD())
        return;
    // The limit must change before the loop: each shader runs Setup under the new value, and only
    // then is its queue copied to its materials.
    Zelvik::SetGlobalMaximumLOD(lod);
    std::vector<Object*> shaders;
    Object::FindObjectsOfClassID(Shader::kClassID, &shaders);
    for (Object* object : shaders)
    {
        Shader& shader = static_cast<Shader&>(*object);
        shader.m_Shader->Setup();
        shader.FixUserMaterialQueues();
    }
}

int Shader::GetGlobalMaximumLOD()
{
    return Zelvik::GetGlobalMaximumLOD();
}

Shader* Shader::GetDefault()
{
    // Looking up the ID instead of keeping a pointer means a deleted default shader is noticed and
    // replaced.
    if (Object* existing = InstanceIDToObjectIfLoaded(gDefaultShaderID))
        return static_cast<Shader*>(existing);
    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    shader->m_Shader = GetErrorShader();
    shader->PostParse();
    shader->SetHideFlags(13);
    gDefaultShaderID = shader->GetInstanceID();
    return shader;
}

Zelvik::IntShader* Shader::GetErrorShader()
{
    EnsureErrorShader();
    return gErrorShader;
}

void Shader::StaticCleanup()
{
    if (Object* shader = InstanceIDToObjectIfLoaded(gDefaultShaderID))
        DeleteObject(shader);
    gDefaultShaderID = 0;
    // Loaded shaders still pointing at the error shader must not outlive it.
    std::vector<Object*> shaders;
    Object::FindObjectsOfClassID(Shader::kClassID, &shaders);
    for (Object* object : shaders)
    {
        Shader& shader = static_cast<Shader&>(*object);
        // With null on both sides, a later destructor sees equal pointers and deletes nothing. A
        // stale pointer would differ from the cleared global and be deleted a second time.
        if (shader.m_Shader == gErrorShader)
            shader.m_Shader = nullptr;
    }
    delete gErrorShader;
    gErrorShader = nullptr;
    Zelvik::CleanupShaderLibrary();
}
