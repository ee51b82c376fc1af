#pragma once
// The headless shader device with a script mapper in its manager slot, and
// shader assets made from text; everything made here is destroyed in
// TearDown, the mapper last.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/ShaderDevice.h"

class ShaderAssetTest : public ShaderDeviceTest
{
protected:
    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        mapper = Object::Produce<ScriptMapper>();
        GetGlobalManagerTable().managers[kScriptMapperSlot] = mapper;
    }

    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(m_Objects[i]))
                DeleteObject(object);
        }
        m_Objects.clear();
        DeleteObject(mapper);
        mapper = nullptr;
        ShaderDeviceTest::TearDown();
    }

    // A shader asset made at run time from text, mapped under mapName when given.
    Shader* MakeShader(const std::string& text, const std::string& mapName = std::string())
    {
        Shader* shader = Object::Produce<Shader>();
        shader->Reset();
        shader->SetScript(text);
        if (!mapName.empty())
            mapper->AddShader(*shader, mapName);
        Track(shader);
        return shader;
    }

    void ClearScreen() { device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); }

    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateFromShader(shader, 0);
        Track(material);
        return material;
    }

    // Destroyed in TearDown unless already gone.
    template <class T>
    T* Track(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    ScriptMapper* mapper = nullptr;

private:
    std::vector<int> m_Objects;
};
