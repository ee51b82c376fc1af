#include "Runtime/Camera/FlareManager.h"

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i] = FlareEntry();
            m_Entries[i].used = true;
            return int(i);
        }
    m_Entries.push_back(FlareEntry());
    m_Entries.back().used = true;
    return int(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, int layerMask, int ignoreLayers)
{
    if (handle < 0 || size_t(handle) >= m_Entries.size() || !m_Entries[size_t(handle)].used)
        return;
    FlareEntry& entry = m_Entries[size_t(handle)];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    if (handle >= 0 && size_t(handle) < m_Entries.size())
        m_Entries[size_t(handle)] = FlareEntry();
}

const FlareEntry* FlareManager::GetEntry(int handle) const
{
    if (handle < 0 || size_t(handle) >= m_Entries.size() || !m_Entries[size_t(handle)].used)
        return nullptr;
    return &m_Entries[size_t(handle)];
}

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}
