// Pixel-unpack buffers orphaned by invalidation, rectangle textures, and the objects left for the
// render thread by decoders destroyed elsewhere.
#include "DecoderTextures.h"

#include <kvr/GLContext.h>
#include <kvr/GLFunctions.h>
#include <kvr/RenderBackend.h>

#include <mutex>
#include <vector>

namespace KVR {

namespace {

using Key = DecoderTextures::Owner;

// Per thread, set only through setCurrentContext. here() pairs it with the thread id to make the
// owner key of objects made now.
thread_local const void* t_context = nullptr;

Key here()
{
    // Owner equality compares only contexts when one is set, so the thread id decides only when
    // the context is null.
    return Key { t_context, std::this_thread::get_id() };
}

// Everything one released decoder leaves behind: the first bufferCount buffer names, the GL
// texture names of both sets, and their engine handles, deleted together by deleteObjects.
struct Orphan {
    Key key;
    uint32_t buffers[DecoderTextures::BufferCount];
    uint32_t bufferCount;
    uint32_t textures[DecoderTextures::SetCount * 2];
    TextureID handles[DecoderTextures::SetCount * 2];
};

// The lock guards only s_orphans. GL deletion always happens after it is released.
std::mutex s_orphanLock;
std::vector<Orphan> s_orphans;

void deleteObjects(const Orphan& objects)
{
    for (const TextureID& handle : objects.handles)
        RenderBackend::destroyTexture(handle);
    // A buffer deleted while mapped is unmapped with it.
    gl.DeleteBuffers(GLsizei(objects.bufferCount), objects.buffers);
    // All 2 × SetCount names are passed, including 0 for a set never made. OpenGL ignores name 0
    // when deleting textures.
    gl.DeleteTextures(GLsizei(DecoderTextures::SetCount * 2), objects.textures);
}

// Deletes the orphans whose key is key.
void deleteOrphansOf(const Key& key)
{
    // Matching orphans move to a local list under the lock and are deleted outside it. Erasing at
    // i without advancing keeps the element that slides into i from being skipped.
    std::vector<Orphan> mine;
    {
        std::lock_guard<std::mutex> lock(s_orphanLock);
        // Most frames find no orphans, and this returns before allocating anything.
        if (s_orphans.empty())
            return;
        for (size_t i = 0; i < s_orphans.size();) {
            if (s_orphans[i].key == key) {
                mine.push_back(s_orphans[i]);
                s_orphans.erase(s_orphans.begin() + ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    }
    for (const Orphan& objects : mine)
        deleteObjects(objects);
}

GLint integer(GLenum name)
{
    GLint value = 0;
    // Reads one piece of GL integer state, starting from 0 in case the call writes nothing.
    gl.GetIntegerv(name, &value);
    return value;
}

uint8_t* mapBuffer()
{
    // Maps the currently bound unpack buffer for writing. The result is null when the driver
    // refuses.
    return static_cast<uint8_t*>(gl.MapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY));
}

} // namespace

// Chroma is half size, rounded up, with two bytes per sample. For example, 1920 by 1080 gives
// chroma 960 by 540 and 2073600 + 2 × 518400 = 3110400 bytes. An odd width of 1281 gives chroma
// width 641.
DecoderTextures::DecoderTextures(uint32_t width, uint32_t height)
    : m_width(width)
    , m_height(height)
    , m_chromaWidth((width + 1) / 2)
    , m_chromaHeight((height + 1) / 2)
    , m_bufferSize(uint64_t(width) * height + 2ull * m_chromaWidth * m_chromaHeight)
{
}

DecoderTextures::~DecoderTextures() = default;

bool DecoderTextures::create(PBOPicture (&pictures)[BufferCount], uint32_t count)
{
    // A second call returns true without touching pictures or making anything.
    if (m_created)
        return true;
    if (!GLContext::functionsLoaded())
        return false;
    // The owner is the context current on this thread at creation. release compares the caller
    // against it to decide between deleting now and leaving orphans.
    m_owner = here();
    // All BufferCount slots are reset, so slots past count hold empty pictures until addBuffers
    // fills them.
    for (PBOPicture& picture : pictures)
        picture = PBOPicture();
    m_buffersMade = 0;
    // m_created must be set before addBuffers, which makes nothing otherwise.
    m_created = true;
    addBuffers(pictures, count);
    m_set = 0;
    m_uploaded = false;
    // Only set 0 is made here. upload makes set 1 when it first needs it.
    createSet(0);
    return true;
}

uint32_t DecoderTextures::addBuffers(PBOPicture (&pictures)[BufferCount], uint32_t count)
{
    if (!m_created)
        return 0;
    uint32_t made = 0;
    // Slots fill in order from m_buffersMade and stop at count or at BufferCount. For example,
    // with 4 made and count 30, 28 more are made and 28 is returned.
    for (; made < count && m_buffersMade < BufferCount; ++made) {
        PBOPicture& picture = pictures[m_buffersMade++];
        picture = PBOPicture();
        gl.GenBuffers(1, &picture.buffer);
        gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, picture.buffer);
        // Storage is allocated without data and mapped at once, so the decoder can write the first
        // picture straight into it.
        gl.BufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(m_bufferSize), nullptr, GL_STREAM_DRAW);
        picture.mapped = mapBuffer();
        picture.flag = true;
    }
    // Unbinds the buffer, because while a pixel-unpack buffer is bound, texture uploads elsewhere
    // would read their data pointer as an offset into it.
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return made;
}

void DecoderTextures::createSet(uint32_t set)
{
    // The caller's rectangle binding is saved and restored at the end, so making a set leaves that
    // GL state as it found it.
    const GLint bound = integer(GL_TEXTURE_BINDING_RECTANGLE);
    // Index 0 is the single-channel luma plane at full size. Index 1 is the two-channel
    // interleaved chroma plane at half size.
    const GLint formats[2] = { GL_R8, GL_RG8 };
    const GLenum layouts[2] = { GL_RED, GL_RG };
    const uint32_t widths[2] = { m_width, m_chromaWidth };
    const uint32_t heights[2] = { m_height, m_chromaHeight };
    const TextureFormat::Enum engineFormats[2] = { TextureFormat::R8, TextureFormat::RG8 };
    gl.GenTextures(2, m_textures[set]);
    ImageSourceTexture& record = m_records[set];
    record = ImageSourceTexture();
    record.format = ImageSourceTexture::NV12;
    for (int i = 0; i < 2; ++i) {
        gl.BindTexture(GL_TEXTURE_RECTANGLE, m_textures[set][i]);
        gl.TexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // createSet only runs while no unpack buffer is bound, so null here allocates storage
        // without data rather than reading offset 0 of a buffer.
        gl.TexImage2D(GL_TEXTURE_RECTANGLE, 0, formats[i], GLsizei(widths[i]), GLsizei(heights[i]), 0,
            layouts[i], GL_UNSIGNED_BYTE, nullptr);
        // The engine handles take uint16 sizes, which is why the frame is limited to 65535 pixels
        // on each side.
        record.planes[1 + i]
            = RenderBackend::createNativeTexture2D(NativeTextureDesc { TextureType::TextureRectangle,
                uint16_t(widths[i]), uint16_t(heights[i]), engineFormats[i], &m_textures[set][i] });
    }
    record.planeCount = 2;
    record.width = uint16_t(m_width);
    record.height = uint16_t(m_height);
    record.stMatrix = Matrix44Identity;
    record.stMatrix.m[5] = -1.0f;
    record.stMatrix.m[13] = 1.0f;
    gl.BindTexture(GL_TEXTURE_RECTANGLE, GLuint(bound));
}

void DecoderTextures::upload(PBOPicture& picture)
{
    const GLint bound2D = integer(GL_TEXTURE_BINDING_2D);
    const GLint boundRectangle = integer(GL_TEXTURE_BINDING_RECTANGLE);
    // The first picture goes to m_set (0), and each later one to the other set, so sets go 0, 1,
    // 0, 1. m_set changes only at the end, so sourceTexture keeps giving the previous set during
    // the upload.
    const uint32_t set = m_uploaded ? (m_set + 1) % SetCount : m_set;
    m_uploaded = true;
    if (m_textures[set][0] == 0)
        createSet(set);
    // The caller's alignment is saved. Alignment 1 and a row length equal to the plane width make
    // GL read tightly packed rows of any width.
    const GLint alignment = integer(GL_UNPACK_ALIGNMENT);
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, picture.buffer);
    // The buffer must be unmapped before GL may read it as the source of the texture uploads
    // below.
    gl.UnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(m_width));
    gl.BindTexture(GL_TEXTURE_RECTANGLE, m_textures[set][0]);
    // With the buffer bound, the null pointer is offset 0: luma starts the buffer.
    gl.TexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, GLsizei(m_width), GLsizei(m_height), GL_RED,
        GL_UNSIGNED_BYTE, nullptr);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(m_chromaWidth));
    gl.BindTexture(GL_TEXTURE_RECTANGLE, m_textures[set][1]);
    gl.TexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, GLsizei(m_chromaWidth), GLsizei(m_chromaHeight), GL_RG,
        GL_UNSIGNED_BYTE, reinterpret_cast<const void*>(uintptr_t(uint64_t(m_width) * m_height)));
    // Row length goes back to 0 and alignment back to the saved value, so later uploads elsewhere
    // read with default layout.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // Orphaned by invalidation: a driver still reading the old storage maps new storage, so the
    // decoder writes the next picture without waiting for it, and one that has already copied it
    // (a software rasteriser does so at once) maps the same memory again instead of allocating
    // and clearing a whole picture's bytes for every frame.
    picture.mapped = static_cast<uint8_t*>(gl.MapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0,
        GLsizeiptr(m_bufferSize), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    m_set = set;
    gl.BindTexture(GL_TEXTURE_RECTANGLE, GLuint(boundRectangle));
    gl.BindTexture(GL_TEXTURE_2D, GLuint(bound2D));
}

void DecoderTextures::release(const PBOPicture* pictures, uint32_t count)
{
    if (!m_created)
        return;
    // Cleared first, so a second release returns at once and nothing is queued or deleted twice.
    m_created = false;
    m_buffersMade = 0;
    Orphan objects {};
    objects.key = m_owner;
    // Only nonzero buffer names among the first count pictures are kept, capped at BufferCount.
    for (uint32_t i = 0; i < count && i < BufferCount; ++i) {
        if (pictures[i].buffer != 0)
            objects.buffers[objects.bufferCount++] = pictures[i].buffer;
    }
    for (uint32_t set = 0; set < SetCount; ++set) {
        objects.textures[2 * set] = m_textures[set][0];
        objects.textures[2 * set + 1] = m_textures[set][1];
        objects.handles[2 * set] = m_records[set].planes[1];
        objects.handles[2 * set + 1] = m_records[set].planes[2];
        // Records and names are emptied, so this object no longer refers to objects about to be
        // deleted, and create can make fresh ones.
        m_records[set] = ImageSourceTexture();
        m_textures[set][0] = m_textures[set][1] = 0;
    }
    // Deleted now only when the caller's key matches the owner and GL entry points exist.
    // Otherwise the objects are queued under the lock for the owner's next deleteOrphans.
    if (here() == m_owner && GLContext::functionsLoaded()) {
        deleteObjects(objects);
        return;
    }
    std::lock_guard<std::mutex> lock(s_orphanLock);
    s_orphans.push_back(objects);
}

void DecoderTextures::deleteOrphans()
{
    // Uses the calling thread's current key, so each context deletes only what was made for it.
    deleteOrphansOf(here());
}

void DecoderTextures::deleteOrphans(const void* context)
{
    // With a non-null context, the thread id in the key does not take part in the comparison. Only
    // a null context matches by this thread.
    deleteOrphansOf(Key { context, std::this_thread::get_id() });
}

const void* DecoderTextures::setCurrentContext(const void* context)
{
    // Thread-local, so each thread's context is independent of the others.
    const void* previous = t_context;
    t_context = context;
    return previous;
}

} // namespace KVR
