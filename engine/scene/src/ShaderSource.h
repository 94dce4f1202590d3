// Composition of the renderers' shader sources: "#version 150", one texture-format define, the
// renderer's feature defines, then its body; and the fragment text the panorama, cube-map and
// camera renderers share (output adaptation, frame sampling and colour by format).
#pragma once

#include <kvr/FixedString.h>
#include <kvr/GenericHandle.h>
#include <kvr/RenderTypes.h>

#include <cstdint>
#include <initializer_list>

namespace KVR {

// Holds the longest composed source (under 5 KiB) with room to spare.
using ShaderText = FixedString<8192>;

extern const char* const kShaderVersion; // "#version 150\n"
extern const char* const kDefineStMatrix; // "#define ENABLE_ST_MATRIX\n"
// ENABLE_SAMPLER_2D_RECT and SAMPLER_TYPE sampler2DRect: frames are rectangle textures.
extern const char* const kDefineRectangleSampler;

// "#define TEXTURE_RGB\n" … "#define TEXTURE_NV12\n" for formats 1 to 5; "" for any other.
const char* getFormatDefine(int32_t format);

// Output adaptation, the frame's sampler uniforms (uSource, uSourceY, uSourceU, uSourceV,
// uSourceUV) and vec3 sampleFrame(vec2 coordinate), which samples at a normalised coordinate and
// converts to RGB by the format define. With NV12_AS_YUV_420 defined first, NV12 is converted by
// the three-plane formula with 128/255 as the chroma middle.
extern const char* const kFrameSampling;

// Appends each text in order; false when the result does not fit.
bool composeSource(ShaderText& out, const char* const* parts, int count);

// The sampler uniforms of the frame's planes in one program (any may be Invalid).
struct PlaneSamplers {
    ShaderConstantID source; // RGB, RGBA, 4:2:2
    ShaderConstantID y;
    ShaderConstantID u;
    ShaderConstantID v;
    ShaderConstantID uv; // NV12 chroma
};

// One uniform of a program: where its handle goes, its name and how it is uploaded.
struct ConstantSlot {
    ShaderConstantID* handle;
    const char* name;
    ShaderConstantType::Enum type;
};

// Builds the program and looks each constant up; frameSamplers, when given, receives the handles
// of uSource, uSourceY, uSourceU, uSourceV and uSourceUV. The program is Invalid when it does not
// build; every constant handle is then Invalid too, so nothing is left to free.
ShaderID createProgram(const ShaderText& vertex, const ShaderText& fragment, PlaneSamplers* frameSamplers,
    std::initializer_list<ConstantSlot> constants);
// When program is valid, frees the constants in the order given, then the frame samplers, then the
// program, each handle back to Invalid.
void destroyProgram(
    ShaderID& program, PlaneSamplers* frameSamplers, std::initializer_list<ShaderConstantID*> constants);

} // namespace KVR
