// Texture formats, vertex declarations and the state records' byte-wise comparison.
#include <kvr/FNVHash.h>
#include <kvr/RenderStates.h>
#include <kvr/TextureFormat.h>
#include <kvr/VertexDeclaration.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using KVR::TextureFormat;
using KVR::VertexAttributeFormat;

// Float is 4 bytes, so 3 floats take offsets 0 to 11 and 2 floats take 12 to 19, a stride of 20.
TEST(VertexDeclaration, PacksAttributesInOrderWithoutAlignment)
{
    KVR::VertexDeclaration declaration;
    declaration.begin()
        .addAttribute("aPosition", VertexAttributeFormat::Float, 3, false)
        .addAttribute("aTexCoord", VertexAttributeFormat::Float, 2, false)
        .end();
    EXPECT_EQ(declaration.getStride(), 20);
    ASSERT_EQ(declaration.getAttributes().getSize(), 2u);
    EXPECT_EQ(declaration.getAttributes()[0].offset, 0u);
    EXPECT_EQ(declaration.getAttributes()[1].offset, 12u);
    // The stored hash must equal FNVHash applied to the same name string.
    EXPECT_EQ(declaration.getAttributes()[1].nameHash, KVR::FNVHash()("aTexCoord"));

    // Adding after end() still extends the declaration: three 1-byte values at offset 20 give 23,
    // with no padding to a 4-byte boundary.
    declaration.addAttribute("aColor", VertexAttributeFormat::Uint8, 3, true);
    EXPECT_EQ(declaration.getStride(), 23);
    EXPECT_EQ(declaration.getAttributes()[2].offset, 20u);

    // A copy keeps both the stride and all three attributes.
    const KVR::VertexDeclaration copy = declaration;
    EXPECT_EQ(copy.getStride(), 23);
    EXPECT_EQ(copy.getAttributes().getSize(), 3u);
}

TEST(VertexDeclaration, UndefinedFormatAddsNothingAndSeventeenthAttributeIsDropped)
{
    // 8 is cast to a format value for which getSize answers 0, so the attribute adds nothing to
    // the stride.
    const auto undefined = static_cast<VertexAttributeFormat::Enum>(8);
    EXPECT_EQ(VertexAttributeFormat::getSize(undefined), 0u);
    KVR::VertexDeclaration declaration;
    declaration.addAttribute("a", undefined, 4, false);
    EXPECT_EQ(declaration.getStride(), 0);

    KVR::VertexDeclaration full;
    // Seventeen adds of 4-byte attributes: only the first 16 are kept, and 16 x 4 = 64.
    for (int i = 0; i < 17; ++i)
        full.addAttribute("a", VertexAttributeFormat::Float, 1, false);
    EXPECT_EQ(full.getAttributes().getSize(), 16u);
    EXPECT_EQ(full.getStride(), 64);
}

TEST(VertexDeclaration, EachAttributeSizeCountsModulo256)
{
    KVR::VertexDeclaration declaration;
    declaration.addAttribute("a", VertexAttributeFormat::Float, 70, false); // 280 bytes -> 24
    EXPECT_EQ(declaration.getStride(), 24);
}

TEST(TextureFormat, CompressedImageSizesRoundUpToBlocks)
{
    // Each case gives the size asked for, the size calculateImageSize rounds it to in place, and
    // the bytes it returns.
    struct Case {
        TextureFormat::Enum format;
        uint16_t width, height;
        uint16_t roundedWidth, roundedHeight;
        uint32_t bytes;
    } const cases[] = {
        { TextureFormat::RGB_DXT1, 1, 1, 4, 4, 8 },
        { TextureFormat::RGBA_DXT5, 5, 9, 8, 12, 96 },
        { TextureFormat::PVRTC_RGB_2BPP, 1, 1, 16, 8, 32 },
        { TextureFormat::PVRTC_RGB_4BPP, 20, 3, 20, 8, 80 },
    };
    // Worked case: RGBA_DXT5 at 5 x 9 rounds to 8 x 12, which is 2 x 3 blocks of 16 bytes = 96;
    // PVRTC_RGB_2BPP at 1 x 1 rounds up to 16 x 8, which is 128 texels at 2 bits = 32 bytes.
    for (const Case& c : cases) {
        // Puts the failing format in the message.
        SCOPED_TRACE(c.format);
        // Copies, because calculateImageSize writes the rounded width and height back through its
        // arguments.
        uint16_t w = c.width;
        uint16_t h = c.height;
        EXPECT_EQ(TextureFormat::calculateImageSize(TextureFormat::getCompressionDescription(c.format), w, h),
            c.bytes);
        EXPECT_EQ(w, c.roundedWidth);
        EXPECT_EQ(h, c.roundedHeight);
    }
}

TEST(TextureFormat, DepthAndStencilTogetherOnlyForD24S8)
{
    int both = 0;
    // Walks every format; each description must carry its own enum, so the table order matches the
    // enum order.
    for (uint32_t f = 0; f < TextureFormat::Count; ++f) {
        const auto format = TextureFormat::Enum(f);
        const TextureFormat::Description& d = TextureFormat::getDescription(format);
        EXPECT_EQ(d.format, format);
        // The first 16 enum values must be the compressed ones, and no later value may be.
        EXPECT_EQ(TextureFormat::isCompressed(format), f < 16) << f;
        // Only D24S8 may report both depth and stencil, and the count below requires it exactly
        // once.
        if (TextureFormat::hasDepthComponent(format) && TextureFormat::hasStencilComponent(format)) {
            EXPECT_EQ(format, TextureFormat::D24S8);
            ++both;
        }
    }
    EXPECT_EQ(both, 1);
    EXPECT_TRUE(TextureFormat::hasDepthComponent(TextureFormat::D16));
    EXPECT_FALSE(TextureFormat::hasStencilComponent(TextureFormat::D32F));
    EXPECT_TRUE(TextureFormat::hasStencilComponent(TextureFormat::S8));
    EXPECT_FALSE(TextureFormat::hasDepthComponent(TextureFormat::None));
}

// Each change of one field must make the records differ; equal fields compare equal.
template <typename Record>
void expectEveryFieldCounts(const std::vector<std::function<void(Record&)>>& changes)
{
    // A default-constructed record is the baseline, and two fresh ones must compare equal.
    const Record base;
    EXPECT_TRUE(KVR::equals(base, Record()));
    for (size_t i = 0; i < changes.size(); ++i) {
        Record changed = base;
        EXPECT_TRUE(KVR::equals(changed, base)) << "copy " << i;
        // Each lambda must set a value other than the one a default record holds; otherwise the
        // change is not seen and a field that does count would fail.
        changes[i](changed);
        EXPECT_FALSE(KVR::equals(changed, base)) << "field " << i;
    }
}

// The values chosen (One, Less, Back, 255 and so on) all differ from a default-constructed record,
// so they count as changes here even though the render context starts from some of them.
TEST(RenderStates, ZeroFilledRecordsCompareByEveryField)
{
    // The last of the ten blend changes touches only blendColor[3], so a difference in a single
    // array element must also count.
    expectEveryFieldCounts<KVR::BlendState>({
        [](KVR::BlendState& s) { s.blendEnabled = true; },
        [](KVR::BlendState& s) { s.alphaToCoverageEnabled = true; },
        [](KVR::BlendState& s) { s.srcColor = KVR::BlendFunction::One; },
        [](KVR::BlendState& s) { s.dstColor = KVR::BlendFunction::One; },
        [](KVR::BlendState& s) { s.srcAlpha = KVR::BlendFunction::One; },
        [](KVR::BlendState& s) { s.dstAlpha = KVR::BlendFunction::One; },
        [](KVR::BlendState& s) { s.colorEquation = KVR::BlendEquation::Max; },
        [](KVR::BlendState& s) { s.alphaEquation = KVR::BlendEquation::Max; },
        [](KVR::BlendState& s) { s.writeMask = 8; },
        [](KVR::BlendState& s) { s.blendColor[3] = 1; },
    });
    // The front and back faces each get two changes, which together cover function, pass,
    // stencilFail and depthFail.
    expectEveryFieldCounts<KVR::DepthStencilState>({
        [](KVR::DepthStencilState& s) { s.depthTestEnabled = true; },
        [](KVR::DepthStencilState& s) { s.depthWrite = 1; },
        [](KVR::DepthStencilState& s) { s.depthFunction = KVR::DepthFunction::Less; },
        [](KVR::DepthStencilState& s) { s.stencilTestEnabled = true; },
        [](KVR::DepthStencilState& s) { s.stencilReference = 2; },
        [](KVR::DepthStencilState& s) { s.stencilMask = 255; },
        [](KVR::DepthStencilState& s) { s.front.function = KVR::StencilFunction::Greater; },
        [](KVR::DepthStencilState& s) { s.front.pass = KVR::StencilOperation::Replace; },
        [](KVR::DepthStencilState& s) { s.back.stencilFail = KVR::StencilOperation::Invert; },
        [](KVR::DepthStencilState& s) { s.back.depthFail = KVR::StencilOperation::Zero; },
    });
    // Each of these four rasterizer changes moves a field away from its default.
    expectEveryFieldCounts<KVR::RasterizerState>({
        [](KVR::RasterizerState& s) { s.cullMode = KVR::CullMode::Back; },
        [](KVR::RasterizerState& s) { s.fillMode = KVR::FillMode::Wireframe; },
        [](KVR::RasterizerState& s) { s.frontFace = KVR::FrontFace::CounterClockwise; },
        [](KVR::RasterizerState& s) { s.scissorTestEnabled = true; },
    });
}

} // namespace
