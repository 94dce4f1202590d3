// Mappings from the engine's enumerations to OpenGL values, and small OpenGL queries. A value
// outside an enumeration maps to all bits set, which OpenGL rejects.
#pragma once

#include <kvr/RenderStates.h>
#include <kvr/RenderTypes.h>

#include <kvr/GLFunctions.h>

namespace KVR {

constexpr GLenum kInvalidGL = 0xFFFFFFFFu;

struct TextureFormatGL {
    GLenum internalFormat;
    GLenum format; // pixel format; not used for compressed formats
    GLenum type; // pixel type; not used for compressed formats
};

GLenum getFillModeGL(FillMode::Enum mode);
// 0 for CullMode::None (culling off).
GLenum getCullModeGL(CullMode::Enum mode);
GLenum getFrontFaceGL(FrontFace::Enum face);
GLenum getBlendFunctionGL(BlendFunction::Enum function);
GLenum getBlendEquationGL(BlendEquation::Enum equation);
GLenum getBufferUsageGL(BufferAccess::Enum access);
GLenum getDepthFunctionGL(DepthFunction::Enum function);
GLenum getStencilFunctionGL(StencilFunction::Enum function);
GLenum getStencilOperationGL(StencilOperation::Enum operation);
GLenum getPrimitiveTypeGL(PrimitiveType::Enum type);
GLenum getTextureTypeGL(TextureType::Enum type);
GLenum getTextureAddressModeGL(TextureAddressMode::Enum mode);
GLenum getTextureMinFilterModeGL(TextureFilterMode::Enum filter, bool hasMipLevels);
GLenum getTextureMagFilterModeGL(TextureFilterMode::Enum filter);
GLenum getVertexAttributeFormatGL(VertexAttributeFormat::Enum format);
// All bits set in each field for a format outside the enumeration.
TextureFormatGL getTextureFormatGL(TextureFormat::Enum format);

// The binding query of a texture target (GL_TEXTURE_BINDING_2D for GL_TEXTURE_2D…); 0 for others.
GLenum getTextureBindingGL(GLenum target);
// Bytes per pixel that OpenGL reads for an upload of the format (its pixel format and type); 0 for
// compressed formats and values outside the enumeration.
uint32_t getUploadBytesPerPixelGL(TextureFormat::Enum format);

// glGetString / glGetStringi, or "KVR_NULL" when the driver returns null.
const char* getStringGL(GLenum name);
const char* getStringGL(GLenum name, GLuint index);
// glGetIntegerv; 0 when the driver writes nothing.
GLint getIntegerGL(GLenum name);
// Uploads a 1x1 image of the format into a scratch texture and reports whether OpenGL took it.
bool supportsTextureFormatGL(TextureFormat::Enum format);

} // namespace KVR
