// The state record every render context starts from.
#include <kvr/IRenderContext.h>

#include <initializer_list>

namespace KVR {

// Passes the type and parameters to the members, then resets every state record, clear value and
// binding to the values listed in resetDefaults.
IRenderContext::IRenderContext(RendererType::Enum type, RenderBackendParameters& parameters)
    : m_type(type)
    , m_parameters(parameters)
{
    // Not virtual here: a derived context applies its own defaults once it is constructed.
    IRenderContext::resetDefaults();
}

IRenderContext::~IRenderContext() = default;

// Each record is replaced by a freshly constructed one before its fields are set. The byte-wise
// equals in RenderStates.cpp relies on construction zero-filling padding, so a record rebuilt here
// compares equal to any other record with the same fields.
void IRenderContext::resetDefaults()
{
    m_blendState = BlendState();
    m_blendState.blendEnabled = false;
    m_blendState.alphaToCoverageEnabled = false;
    m_blendState.srcColor = BlendFunction::One;
    m_blendState.dstColor = BlendFunction::Zero;
    m_blendState.srcAlpha = BlendFunction::One;
    m_blendState.dstAlpha = BlendFunction::Zero;
    m_blendState.colorEquation = BlendEquation::Add;
    m_blendState.alphaEquation = BlendEquation::Add;
    // 15 sets the four low bits of the mask.
    m_blendState.writeMask = 15;
    // Each byte of the blend colour becomes 255.
    for (uint8_t& c : m_blendState.blendColor)
        c = 255;

    m_depthStencilState = DepthStencilState();
    m_depthStencilState.depthTestEnabled = false;
    m_depthStencilState.depthWrite = 0;
    m_depthStencilState.depthFunction = DepthFunction::Less;
    m_depthStencilState.stencilTestEnabled = false;
    m_depthStencilState.stencilReference = 0;
    m_depthStencilState.stencilMask = 255;
    // Front and back faces get the same defaults: the stencil test always passes and every outcome
    // keeps the stored value.
    for (DepthStencilState::Face* face : { &m_depthStencilState.front, &m_depthStencilState.back }) {
        face->function = StencilFunction::Always;
        face->stencilFail = StencilOperation::Keep;
        face->depthFail = StencilOperation::Keep;
        face->pass = StencilOperation::Keep;
    }

    m_rasterizerState = RasterizerState();
    m_rasterizerState.cullMode = CullMode::Back;
    m_rasterizerState.fillMode = FillMode::Solid;
    m_rasterizerState.frontFace = FrontFace::CounterClockwise;
    m_rasterizerState.scissorTestEnabled = false;

    m_clearColor = 0;
    m_viewport = Viewport();
    m_scissors = Scissors();
    m_clearDepth = 1.0f;

    // No buffer, shader, texture or render target is bound after a reset.
    m_vertexBuffer = GenericHandle::Invalid;
    m_indexBuffer = GenericHandle::Invalid;
    m_shader = GenericHandle::Invalid;
    for (GenericHandle& texture : m_textures)
        texture = GenericHandle::Invalid;
    m_renderTarget = GenericHandle::Invalid;
}

} // namespace KVR
