#pragma once
// Fonts made in code for the text tests: a 16 x 16 grid font and rectangle
// fonts written record by record. Each is destroyed with the holder.

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Support/EngineClasses.h"

class TestFonts
{
public:
    TestFonts() { EnsureEngineClassRegistry(); }
    ~TestFonts()
    {
        for (int id : m_Fonts)
            if (Object* font = InstanceIDToObjectIfLoaded(id))
                DeleteObject(font);
    }
    TestFonts(const TestFonts&) = delete;
    TestFonts& operator=(const TestFonts&) = delete;

    Font* NewFont()
    {
        Font* font = Object::Produce<Font>();
        font->Reset();
        m_Fonts.push_back(font->GetInstanceID());
        return font;
    }

    // 16 x 16 cells, codes from 32.
    Font* Grid()
    {
        Font* font = NewFont();
        font->m_AsciiStartOffset = 32;
        font->m_LineSpacing = 1;
        font->Awake(kDidLoadFromDisk);
        return font;
    }

    static CharacterInfo Glyph(unsigned index, float advance, const Rectf& vert = Rectf(0, 0, 3, -8),
                               const Rectf& uv = Rectf(0, 0, 0.1f, 0.1f))
    {
        CharacterInfo info;
        info.index = index;
        info.width = advance;
        info.vert = vert;
        info.uv = uv;
        return info;
    }

    // Every code 33-126 advances `advance`, the space `space`; lines
    // lineSpacing apart.
    Font* Rectangles(float advance, float space, float lineSpacing)
    {
        Font* font = NewFont();
        font->m_GridFont = false;
        font->m_LineSpacing = lineSpacing;
        font->m_CharacterRects.push_back(Glyph(32, space, Rectf(), Rectf()));
        for (unsigned c = 33; c < 127; ++c)
            font->m_CharacterRects.push_back(Glyph(c, advance, Rectf(0, 0, advance - 1, -lineSpacing)));
        font->Awake(kDidLoadFromDisk);
        return font;
    }

private:
    std::vector<int> m_Fonts;
};
