#pragma once
// Turns a piece of SVG art into texels: the `${name}` placeholders are
// replaced by the description's values first, then the text is checked for
// what a texture must not depend on (text drawn with whatever fonts the
// machine has, and files or addresses outside the document), and only then
// handed to librsvg, which draws it into a cairo image of the texture's size.

#include <map>
#include <string>
#include <vector>

#include "tools/GameData/Assets/DescriptionValues.h"

// Replaces every ${name} by its value; false with a message per unknown
// name or unclosed placeholder.
bool SubstituteSvgVariables(const std::string& text, const std::map<std::string, std::string>& values,
                            std::string& out, std::vector<std::string>& errors);

// False with a message when the document holds <text> (or <tspan>,
// <textPath>), a DOCTYPE or entity, an @import, or an href or url() that
// names anything but a fragment of the document itself ("#id").
bool CheckSvgIsSelfContained(const std::string& text, std::vector<std::string>& errors);

// The document scaled to width x height; texels top row first, straight
// (not premultiplied) alpha.
bool RasterizeSvg(const std::string& text, int width, int height, std::vector<RGBA8>& texels, std::string& error);
