// The device's draw path: DrawPrimitive and the translation of the Direct3D states in force into
// OpenGL state just before a draw (only what changed since the last draw is sent).

#include "host/gfx/Device.h"
#include "host/gfx/Texture.h"
#include "host/gfx/VertexBuffer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace host::gfx {

namespace {

// Attribute locations of the stage programs.
constexpr GLuint kPosition = 0;
// Each location matches one vertex attribute that prepareDraw sets up: a buffer array when the
// vertex format has the element, otherwise a constant value.
constexpr GLuint kDiffuse = 1;
constexpr GLuint kSpecular = 2;
constexpr GLuint kTexCoord = 3;

// Direct3D samples at pixel centres on whole coordinates, OpenGL half a pixel further on. Shifting
// the geometry by slightly less than half a pixel (63/128, as other Direct3D translators do) moves
// the centres over and keeps pixel-aligned edges off them, so Direct3D's top-left fill rule holds
// whatever OpenGL's own rule is. In normalised device units a pixel is 2 / size.
constexpr float kPixelShift = 63.0f / 128.0f;

// Takes the 8-bit channel at bit `shift` of the colour and scales 0..255 to 0..1. For example,
// shift 16 of 0x80FF4000 gives 0xFF, which is 1.0.
float channel(D3DCOLOR color, int shift) {
    return float((color >> shift) & 0xFF) / 255.0f;
}

// Reorders 0xAARRGGBB into OpenGL's RGBA order (red at 16, green at 8, blue at 0, alpha at 24).
// For example, 0x80FF0000 is sent as (1, 0, 0, 0.502).
void sendColor(int location, D3DCOLOR color) {
    glUniform4f(location, channel(color, 16), channel(color, 8), channel(color, 0), channel(color, 24));
}

// Maps a Direct3D blend factor to OpenGL; unknown values become GL_ONE. The two "both" factors
// never reach here because applyBlend handles them first. The blend-factor cases read the constant
// colour that applyBlend sets with glBlendColor.
GLenum blendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Add, and any unknown operation, maps to GL_FUNC_ADD.
GLenum blendEquation(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// D3DCMP_ALWAYS and any value outside the table both give GL_ALWAYS, so an unknown z function lets
// every fragment pass.
GLenum compareFunction(DWORD func) {
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

GLint addressMode(DWORD address) {
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge")
                   ? GL_MIRROR_CLAMP_TO_EDGE
                   : GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

// The vertices `count` primitives of `type` take, and the OpenGL mode that draws them.
std::uint64_t verticesOf(D3DPRIMITIVETYPE type, UINT count, GLenum& mode) {
    // The count is widened to 64 bits so that 3 × n and n + 2 cannot wrap. For example, 0xFFFFFFFF
    // triangles gives 12884901885 vertices, which DrawPrimitive then refuses with its 0x7FFFFFFF
    // limit.
    const std::uint64_t n = count;
    switch (type) {
    case D3DPT_POINTLIST:
        mode = GL_POINTS;
        return n;
    case D3DPT_LINELIST:
        mode = GL_LINES;
        return 2 * n;
    case D3DPT_LINESTRIP:
        mode = GL_LINE_STRIP;
        return n + 1;
    case D3DPT_TRIANGLELIST:
        mode = GL_TRIANGLES;
        return 3 * n;
    case D3DPT_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        return n + 2;
    case D3DPT_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN;
        return n + 2;
    // Leaves `mode` untouched and returns 0; DrawPrimitive rejects types outside the list before
    // calling this.
    default:
        return 0;
    }
}

// True when an operation on these arguments reads the texture.
bool readsTexture(DWORD op, DWORD arg0, DWORD arg1, DWORD arg2) {
    // Only the select bits are compared, so D3DTA_TEXTURE with modifier flags set still counts as
    // reading the texture.
    const auto isTexture = [](DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    if (op == D3DTOP_DISABLE)
        return false;
    // These operations take the texture's alpha as their blend weight, whatever their arguments
    // are.
    if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM)
        return true;
    // SELECTARG1 reads only arg1, SELECTARG2 reads only arg2, and arg0 is read only by MULTIPLYADD
    // and LERP. For example, SELECTARG2 with arg1 = TEXTURE and arg2 = DIFFUSE reads no texture.
    return (isTexture(arg1) && op != D3DTOP_SELECTARG2) || (isTexture(arg2) && op != D3DTOP_SELECTARG1) ||
           (isTexture(arg0) && (op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP));
}

// Arguments an operation does not read are set to 0, so that set-ups differing only there share
// a program.
void dropUnusedArguments(std::uint8_t op, std::uint8_t& arg0, std::uint8_t& arg1, std::uint8_t& arg2) {
    // Only the three-operand operations read arg0.
    if (op != D3DTOP_MULTIPLYADD && op != D3DTOP_LERP)
        arg0 = 0;
    if (op == D3DTOP_SELECTARG1 || op == D3DTOP_DISABLE)
        arg2 = 0;
    if (op == D3DTOP_SELECTARG2 || op == D3DTOP_DISABLE)
        arg1 = 0;
}

} // namespace

// Builds the program key from the states of stage 0 alone, plus the lighting, shading, specular
// and alpha-test render states. The result picks or builds a program in prepareDraw whenever
// kDirtyProgram is set.
StageKey Device::stageKey() const {
    const auto& stage = stageStates_[0];
    const bool textured = textures_[0] != nullptr;
    DWORD colorOp = stage[D3DTSS_COLOROP];
    DWORD colorArg0 = stage[D3DTSS_COLORARG0];
    DWORD colorArg1 = stage[D3DTSS_COLORARG1];
    DWORD colorArg2 = stage[D3DTSS_COLORARG2];
    DWORD alphaOp = stage[D3DTSS_ALPHAOP];
    DWORD alphaArg0 = stage[D3DTSS_ALPHAARG0];
    DWORD alphaArg1 = stage[D3DTSS_ALPHAARG1];
    DWORD alphaArg2 = stage[D3DTSS_ALPHAARG2];
    // Operations beyond LERP are treated as disabled, and a disabled colour operation disables the
    // alpha operation as well.
    if (colorOp == D3DTOP_DISABLE || colorOp > D3DTOP_LERP) // a disabled stage 0 passes the vertex colour
        colorOp = alphaOp = D3DTOP_DISABLE;
    if (alphaOp > D3DTOP_LERP)
        alphaOp = D3DTOP_DISABLE;
    // Direct3D draws a stage whose operation reads an unbound texture as if it selected the
    // current colour (so untextured draws show their vertex colours).
    if (!textured && readsTexture(colorOp, colorArg0, colorArg1, colorArg2)) {
        // For example, MODULATE(TEXTURE, DIFFUSE) with no texture set becomes SELECTARG1(CURRENT);
        // the rewrite runs before masking, so the new argument goes through the same masking and
        // dropping below.
        colorOp = D3DTOP_SELECTARG1;
        colorArg1 = D3DTA_CURRENT;
    }
    if (!textured && readsTexture(alphaOp, alphaArg0, alphaArg1, alphaArg2)) {
        alphaOp = D3DTOP_SELECTARG1;
        alphaArg1 = D3DTA_CURRENT;
    }

    StageKey key;
    key.colorOp = std::uint8_t(colorOp);
    // The 0x3F mask keeps the argument's select value and its modifier flags within the low six
    // bits, so the value fits the key's byte.
    key.colorArg0 = std::uint8_t(colorArg0 & 0x3F);
    key.colorArg1 = std::uint8_t(colorArg1 & 0x3F);
    key.colorArg2 = std::uint8_t(colorArg2 & 0x3F);
    key.alphaOp = std::uint8_t(alphaOp);
    key.alphaArg0 = std::uint8_t(alphaArg0 & 0x3F);
    key.alphaArg1 = std::uint8_t(alphaArg1 & 0x3F);
    key.alphaArg2 = std::uint8_t(alphaArg2 & 0x3F);
    // Unused arguments are zeroed only after masking, so two set-ups that differ only there
    // produce equal keys and share one program.
    dropUnusedArguments(key.colorOp, key.colorArg0, key.colorArg1, key.colorArg2);
    dropUnusedArguments(key.alphaOp, key.alphaArg0, key.alphaArg1, key.alphaArg2);
    // Computed after the rewrite and the dropping, so a texture is sampled only when one is set
    // and an operation that remains still reads it.
    key.sampleTexture = textured && (readsTexture(key.colorOp, key.colorArg0, key.colorArg1, key.colorArg2) ||
                                     readsTexture(key.alphaOp, key.alphaArg0, key.alphaArg1, key.alphaArg2));
    key.resultToTemp = (stage[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
    key.lighting = renderStates_[D3DRS_LIGHTING] != 0;
    key.flatShading = renderStates_[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    key.specularAdd = renderStates_[D3DRS_SPECULARENABLE] != 0;
    // With the alpha test off, alphaFunc keeps StageKey's default; a function outside
    // NEVER..ALWAYS is treated as ALWAYS.
    if (renderStates_[D3DRS_ALPHATESTENABLE]) {
        const DWORD func = renderStates_[D3DRS_ALPHAFUNC];
        key.alphaFunc = std::uint8_t(func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? func : D3DCMP_ALWAYS);
    }
    return key;
}

// Validates the call, counts the vertices, brings OpenGL up to date, copies the vertices into the
// stream ring, and draws them from the ring's index `first`.
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    GLenum mode = GL_TRIANGLES;
    const std::uint64_t vertices = verticesOf(type, primitiveCount, mode);
    // A stride smaller than the format's size would make vertices overlap, so such a draw is
    // refused. Without the context no OpenGL call can be made.
    if (!isCurrent() || !layout_.valid || !stream0_.buffer || stream0_.stride < layout_.size)
        return D3DERR_INVALIDCALL;
    // Returns before the range check, which would otherwise compute vertices − 1 with zero
    // vertices.
    if (primitiveCount == 0)
        return D3D_OK;
    // Every vertex read must lie inside the buffer.
    const std::uint64_t end =
        stream0_.offset + (std::uint64_t(startVertex) + vertices - 1) * stream0_.stride + layout_.size;
    // For example, offset 0, startVertex 2, 4 triangles (12 vertices), stride 24 and size 24 give
    // end = (2 + 12 − 1) × 24 + 24 = 336, so the buffer needs at least 336 bytes. The last vertex
    // needs only layout.size bytes, not a whole stride. The second test keeps the indices within
    // GLint and GLsizei.
    if (end > stream0_.buffer->length_ || startVertex + vertices > 0x7FFFFFFFull)
        return D3DERR_INVALIDCALL;
    GLint first = 0;
    const HRESULT prepared = prepareDraw(layout_, startVertex, UINT(vertices), first);
    if (FAILED(prepared))
        return prepared;
    // Starts at the ring index given by streamVertices, not at startVertex, because only the
    // vertices read were copied.
    glDrawArrays(mode, first, GLsizei(vertices));
    return D3D_OK;
}

// Deletes retired texture names first, while the context is known to be current. The program must
// be chosen before uniforms are sent, because glUniform writes to the program in use. The dirty
// flags are cleared only after the program is found, so a failure here is retried on the next
// draw.
HRESULT Device::prepareDraw(const VertexLayout& layout, UINT startVertex, UINT vertexCount, GLint& first) {
    deleteRetired();
    Texture* texture = textures_[0];

    if (dirty_ & kDirtyProgram) {
        // A null result leaves dirty_ unchanged, so the same states try again at the next draw.
        StageProgram* program = programs_.find(stageKey());
        if (!program)
            return D3DERR_DRIVERINTERNALERROR;
        if (program != program_) {
            glUseProgram(program->name);
            program_ = program;
        }
        // Each program caches the values it was last sent, so switching programs has to recheck
        // every uniform.
        dirty_ |= kDirtyUniforms;
    }
    if (dirty_ & kDirtyUniforms) {
        StageProgram& program = *program_;
        // For example, a width of 640 gives 2 × 0.4921875 / 640 ≈ 0.001538 device units, just
        // under half a pixel to the right. The y offset is negated because device y points up
        // while screen rows go down.
        const float offsetX = 2.0f * kPixelShift / float(width_);
        const float offsetY = -2.0f * kPixelShift / float(height_);
        // uniformsSent is false until a program's first send, which forces every value to be sent
        // once.
        if (!program.uniformsSent || program.pixelOffset[0] != offsetX || program.pixelOffset[1] != offsetY) {
            glUniform2f(program.pixelOffsetLocation, offsetX, offsetY);
            program.pixelOffset[0] = offsetX;
            program.pixelOffset[1] = offsetY;
        }
        const D3DCOLOR factor = renderStates_[D3DRS_TEXTUREFACTOR];
        if (!program.uniformsSent || program.textureFactor != factor) {
            sendColor(program.textureFactorLocation, factor);
            program.textureFactor = factor;
        }
        const D3DCOLOR constant = stageStates_[0][D3DTSS_CONSTANT];
        if (!program.uniformsSent || program.stageConstant != constant) {
            sendColor(program.stageConstantLocation, constant);
            program.stageConstant = constant;
        }
        // Only the low byte of the reference is used, sent as an integer from 0 to 255.
        const std::uint32_t alphaRef = renderStates_[D3DRS_ALPHAREF] & 0xFF;
        if (!program.uniformsSent || program.alphaRef != alphaRef) {
            glUniform1i(program.alphaRefLocation, GLint(alphaRef));
            program.alphaRef = alphaRef;
        }
        program.uniformsSent = true;
    }
    if (dirty_ & kDirtyBlend)
        applyBlend();
    if (dirty_ & kDirtyRaster)
        applyRaster();
    if (dirty_ & kDirtyDepth)
        applyDepth();
    if (dirty_ & kDirtyColorMask)
        applyColorMask();
    if (dirty_ & kDirtySampler)
        applySampler();
    // sampleTexture is set in stageKey only when textures_[0] was non-null. The upload comes
    // before the bind, and bindTexture skips the call when the upload has already bound the same
    // name.
    if (program_->key.sampleTexture) {
        uploadTexture(*texture);
        bindTexture(texture->glName_);
    }

    // The low 16 bits of D3DTSS_TEXCOORDINDEX choose which coordinate set of the vertex feeds the
    // texture.
    const int texCoordSet = int(stageStates_[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
    const bool lighting = renderStates_[D3DRS_LIGHTING] != 0;
    const VertexInput wanted{stream0_.stride, fvf_, texCoordSet, lighting};
    // Attribute pointers are reset only when the flag is set and the stride, format, coordinate
    // set or lighting actually differ from the last set-up.
    if ((dirty_ & kDirtyVertexInput) && !(wanted == vertexInput_)) {
        // Attributes read the stream ring from its start; a draw picks its vertices by index.
        const auto at = [](int offset) { return reinterpret_cast<const void*>(std::uintptr_t(offset)); };
        const GLsizei stride = GLsizei(stream0_.stride);
        glEnableVertexAttribArray(kPosition);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, at(0));
        // Colours are 0xAARRGGBB words, blue first in memory: the BGRA attribute order.
        if (layout.diffuse >= 0) {
            glEnableVertexAttribArray(kDiffuse);
            // A size of GL_BGRA with normalised unsigned bytes reads the bytes B, G, R, A and
            // delivers them as RGBA.
            glVertexAttribPointer(kDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(layout.diffuse));
        } else {
            // Without a vertex colour Direct3D uses opaque white, or, lit, the (black) material.
            glDisableVertexAttribArray(kDiffuse);
            // With the array disabled, every vertex reads this constant attribute value.
            const float value = lighting ? 0.0f : 1.0f;
            glVertexAttrib4f(kDiffuse, value, value, value, value);
        }
        if (layout.specular >= 0) {
            glEnableVertexAttribArray(kSpecular);
            glVertexAttribPointer(kSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(layout.specular));
        } else {
            glDisableVertexAttribArray(kSpecular);
            glVertexAttrib4f(kSpecular, 0, 0, 0, 0);
        }
        // A set the format lacks gets the constant (0, 0, 0, 1); the test also keeps the texCoords
        // index within the format's count.
        if (texCoordSet < layout.texCoordCount) {
            glEnableVertexAttribArray(kTexCoord);
            glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                                  at(layout.texCoords[texCoordSet]));
        } else {
            glDisableVertexAttribArray(kTexCoord);
            glVertexAttrib4f(kTexCoord, 0, 0, 0, 1);
        }
        vertexInput_ = wanted;
    }
    // Cleared before streaming, so if mapping fails the states already applied are not sent again.
    dirty_ = 0;
    return streamVertices(layout, startVertex, vertexCount, first);
}

HRESULT Device::streamVertices(const VertexLayout& layout, UINT startVertex, UINT vertexCount, GLint& first) {
    // The vertices the draw reads, from the buffer's CPU copy, appended to the ring. Space the
    // ring has handed out is never written again until the ring gets new storage, so nothing a
    // queued draw still reads is overwritten and no draw is waited for.
    const std::size_t stride = stream0_.stride;
    // vertexCount is at least 1 here. For example, 12 vertices with stride 24 and size 24 give 11
    // × 24 + 24 = 288 bytes.
    const std::size_t bytes = std::size_t(vertexCount - 1) * stride + layout.size;
    const std::uint8_t* source =
        stream0_.buffer->memory_.get() + stream0_.offset + std::size_t(startVertex) * stride;
    // Rounds the cursor up to a whole vertex so that offset / stride is exact. For example, cursor
    // 100 with stride 24 gives 120, which is index 5.
    std::size_t offset = (ringCursor_ + stride - 1) / stride * stride; // whole vertices from the start
    // When the draw does not fit, glBufferData with null gives the buffer bound to GL_ARRAY_BUFFER
    // new storage, and the draw goes at its start. The size grows to at least `bytes` and never
    // shrinks. This relies on the ring staying bound to GL_ARRAY_BUFFER.
    if (offset + bytes > ringBytes_) {
        ringBytes_ = std::max(ringBytes_, bytes);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ringBytes_), nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    void* target =
        glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    // The cursor is left unchanged on failure, so no space is used up.
    if (!target)
        return D3DERR_DRIVERINTERNALERROR;
    std::memcpy(target, source, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    ringCursor_ = offset + bytes;
    // The whole-vertex index of the copied vertices within the ring, which glDrawArrays takes as
    // its start.
    first = GLint(offset / stride);
    return D3D_OK;
}

// When blending is disabled, the factors and equations stay as they were until blending is next
// enabled and applyBlend runs again.
void Device::applyBlend() {
    if (!renderStates_[D3DRS_ALPHABLENDENABLE]) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // The "both" factors set source and destination together, overriding the destination.
    const auto factors = [](DWORD source, DWORD destination, GLenum& sourceFactor,
                            GLenum& destinationFactor) {
        // BOTHSRCALPHA gives (SRCALPHA, INVSRCALPHA) and BOTHINVSRCALPHA gives the reverse; in
        // both cases the destination state is ignored.
        if (source == D3DBLEND_BOTHSRCALPHA) {
            sourceFactor = GL_SRC_ALPHA;
            destinationFactor = GL_ONE_MINUS_SRC_ALPHA;
        } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
            sourceFactor = GL_ONE_MINUS_SRC_ALPHA;
            destinationFactor = GL_SRC_ALPHA;
        } else {
            sourceFactor = blendFactor(source);
            destinationFactor = blendFactor(destination);
        }
    };
    GLenum source = GL_ONE;
    GLenum destination = GL_ZERO;
    factors(renderStates_[D3DRS_SRCBLEND], renderStates_[D3DRS_DESTBLEND], source, destination);
    // Without separate alpha blending, the alpha channel uses the colour's factors and equation.
    GLenum sourceAlpha = source;
    GLenum destinationAlpha = destination;
    GLenum equation = blendEquation(renderStates_[D3DRS_BLENDOP]);
    GLenum equationAlpha = equation;
    if (renderStates_[D3DRS_SEPARATEALPHABLENDENABLE]) {
        factors(renderStates_[D3DRS_SRCBLENDALPHA], renderStates_[D3DRS_DESTBLENDALPHA], sourceAlpha,
                destinationAlpha);
        equationAlpha = blendEquation(renderStates_[D3DRS_BLENDOPALPHA]);
    }
    glBlendFuncSeparate(source, destination, sourceAlpha, destinationAlpha);
    glBlendEquationSeparate(equation, equationAlpha);
    // The constant colour is sent on every blend update, whether or not a factor reads it.
    const D3DCOLOR factor = renderStates_[D3DRS_BLENDFACTOR];
    glBlendColor(channel(factor, 16), channel(factor, 8), channel(factor, 0), channel(factor, 24));
}

void Device::applyRaster() {
    // Direct3D names the winding that is culled, as seen on the screen; OpenGL's window
    // coordinates are seen the same way round.
    switch (renderStates_[D3DRS_CULLMODE]) {
    // D3DCULL_CW culls clockwise triangles: counter-clockwise is made the front face and back
    // faces are culled. D3DCULL_NONE and unknown values disable culling.
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    switch (renderStates_[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        break;
    case D3DFILL_WIREFRAME:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    // Solid, and any unknown value, fills.
    default:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    }
}

void Device::applyDepth() {
    // Without a depth buffer the z states have nothing to act on, as in Direct3D.
    if (!depthBuffer_ || renderStates_[D3DRS_ZENABLE] == D3DZB_FALSE) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compareFunction(renderStates_[D3DRS_ZFUNC]));
    glDepthMask(renderStates_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
}

void Device::applyColorMask() {
    const DWORD mask = renderStates_[D3DRS_COLORWRITEENABLE];
    // Alpha is written only to an A8R8G8B8 back buffer; with X8R8G8B8 a mask of 0xF still leaves
    // alpha unwritten.
    const bool alpha = backBufferFormat_ == D3DFMT_A8R8G8B8 && (mask & D3DCOLORWRITEENABLE_ALPHA);
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, alpha);
}

// Direct3D's separate minification and mip filters are combined into one OpenGL minification
// filter. For example, min LINEAR with mip NONE gives GL_LINEAR, and min POINT with mip LINEAR
// gives GL_NEAREST_MIPMAP_LINEAR. The >= comparisons treat ANISOTROPIC and higher values as
// linear.
void Device::applySampler() {
    const auto& states = samplerStates_[0];
    const DWORD mag = states[D3DSAMP_MAGFILTER];
    const DWORD min = states[D3DSAMP_MINFILTER];
    const DWORD mip = states[D3DSAMP_MIPFILTER];
    const bool linearMag = mag >= D3DTEXF_LINEAR;
    const bool linearMin = min >= D3DTEXF_LINEAR;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= D3DTEXF_LINEAR)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, minFilter);
    // With a maximum of 1 the anisotropy parameter is never set.
    if (maxAnisotropy_ > 1) {
        // Anisotropic filtering takes its degree from D3DSAMP_MAXANISOTROPY (1 by default, which
        // is plain linear filtering).
        const bool anisotropic = mag == D3DTEXF_ANISOTROPIC || min == D3DTEXF_ANISOTROPIC;
        const int degree =
            anisotropic ? std::clamp(int(states[D3DSAMP_MAXANISOTROPY]), 1, maxAnisotropy_) : 1;
        glSamplerParameterf(sampler_, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(degree));
    }
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, addressMode(states[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, addressMode(states[D3DSAMP_ADDRESSV]));
    const D3DCOLOR border = states[D3DSAMP_BORDERCOLOR];
    const GLfloat borderColor[4] = {channel(border, 16), channel(border, 8), channel(border, 0),
                                    channel(border, 24)};
    glSamplerParameterfv(sampler_, GL_TEXTURE_BORDER_COLOR, borderColor);
    // D3DSAMP_MIPMAPLODBIAS holds a float's bits in a DWORD, so they are reinterpreted, not
    // converted.
    glSamplerParameterf(sampler_, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(states[D3DSAMP_MIPMAPLODBIAS]));
    // The most detailed level Direct3D may use.
    glSamplerParameterf(sampler_, GL_TEXTURE_MIN_LOD, float(states[D3DSAMP_MAXMIPLEVEL]));
}

// boundTexture_ caches the texture bound on unit 0, so any other code that binds a texture there
// must also update boundTexture_.
void Device::bindTexture(unsigned name) {
    if (boundTexture_ != name) {
        glBindTexture(GL_TEXTURE_2D, name);
        boundTexture_ = name;
    }
}

// Sends only levels that are marked dirty and not locked; a locked level stays dirty and is sent
// at a later draw. An upload of level 0 to an automatic-mip texture marks its sub-levels stale.
// Stale sub-levels are regenerated even when the texture has no CPU copy.
void Device::uploadTexture(Texture& texture) {
    if (texture.dirtyLevels_ && texture.hasCpuCopy()) {
        bindTexture(texture.glName_);
        for (UINT level = 0; level < texture.levels_; ++level) {
            if (!(texture.dirtyLevels_ & (1u << level)) || (texture.lockedLevels_ & (1u << level)))
                continue;
            // Each whole level is sent at once from its place in the CPU copy, as BGRA bytes.
            glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(texture.levelWidth(level)),
                            GLsizei(texture.levelHeight(level)), GL_BGRA, GL_UNSIGNED_BYTE,
                            texture.cpuLevels_.get() + texture.levelOffset(level));
            texture.dirtyLevels_ &= ~(1u << level);
            if (level == 0 && texture.autoGenerated())
                texture.mipsStale_ = true;
        }
    }
    if (texture.mipsStale_) {
        bindTexture(texture.glName_);
        glGenerateMipmap(GL_TEXTURE_2D);
        texture.mipsStale_ = false;
    }
}

} // namespace host::gfx
