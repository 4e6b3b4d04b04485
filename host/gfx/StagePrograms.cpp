/*
 * Turns a StageKey into a GLSL vertex and fragment shader pair, links them and keeps the program
 * under that key. find tries the program it returned last, then scans the kept ones, and builds
 * only when no key matches. Building calls vertexSource and fragmentSource; fragmentSource
 * assembles its main() from the strings that argument, operation and comparison return. A failed
 * build keeps nothing, so the same key is tried again on the next find. find makes OpenGL calls,
 * so a context must be current, and a newly built program is left bound.
 */
#include "host/gfx/StagePrograms.h"

#include "host/gfx/d3dTypes.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <new>

namespace host::gfx {

namespace {

// Attribute locations shared with the device's vertex input set-up.
constexpr const char* kVertexHeader = "#version 330 core\n"
                                      "layout(location = 0) in vec3 aPosition;\n"
                                      "layout(location = 1) in vec4 aDiffuse;\n"
                                      "layout(location = 2) in vec4 aSpecular;\n"
                                      "layout(location = 3) in vec2 aTexCoord;\n"
                                      // Moves Direct3D's pixel centres onto OpenGL's.
                                      "uniform vec2 uPixelOffset;\n";

// The value of one argument register, with its modifiers, as a vec4 expression.
std::string argument(std::uint8_t arg) {
    std::string value;
    // Only the low four bits choose the register; the modifier bits lie above the mask and are
    // tested below, so 0x12 reads the texel and then complements it.
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        value = "diffuse";
        break;
    case D3DTA_CURRENT:
        value = "current";
        break; // stage 0: the diffuse colour
    case D3DTA_TEXTURE:
        value = "texel";
        break;
    case D3DTA_TFACTOR:
        value = "uTextureFactor";
        break;
    case D3DTA_SPECULAR:
        value = "specular";
        break;
    case D3DTA_TEMP:
        value = "vec4(0.0)";
        break; // nothing has written it before stage 0
    case D3DTA_CONSTANT:
        value = "uStageConstant";
        break;
    // Any other source inside the mask reads as zero.
    default:
        value = "vec4(0.0)";
        break;
    }
    // Replicate is applied before complement, so D3DTA_TEXTURE with both bits gives (vec4(1.0) -
    // (texel).aaaa): the texel's alpha is spread over four channels, then inverted.
    if (arg & D3DTA_ALPHAREPLICATE)
        value = "(" + value + ").aaaa";
    if (arg & D3DTA_COMPLEMENT)
        value = "(vec4(1.0) - " + value + ")";
    return value;
}

// The operation on the argument registers a0, a1, a2 (arg 0, 1, 2), taking the components `c`
// (".rgb" for colour, ".a" for alpha). Results are clamped by the caller.
std::string operation(std::uint8_t op, const char* c, bool colour) {
    const std::string a0 = std::string("a0") + c;
    const std::string a1 = std::string("a1") + c;
    const std::string a2 = std::string("a2") + c;
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
        return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X:
        return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD:
        return a1 + " + " + a2;
    // The 0.5 bias makes 0.5 the neutral value: 0.5 + 0.5 - 0.5 = 0.5, while 0.2 + 0.1 - 0.5 =
    // -0.2 is clamped to 0.
    case D3DTOP_ADDSIGNED:
        return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
        return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // mix(a2, a1, t) is a2 at t = 0 and a1 at t = 1, so the alpha weights arg 1.
    case D3DTOP_BLENDDIFFUSEALPHA:
        return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + a2 + ", " + a1 + ", texel.a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return a1 + " + " + a2 + " * (1.0 - texel.a)";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + a2 + ", " + a1 + ", current.a)";
    // These four fold a1's alpha into the colour, so their colour text names a1 and a2 directly;
    // as an alpha operation each of them just selects arg 1.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return colour ? "a1.rgb + a1.a * a2.rgb" : a1;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return colour ? "a1.rgb * a2.rgb + a1.a" : a1;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return colour ? "(1.0 - a1.a) * a2.rgb + a1.rgb" : a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return colour ? "(vec3(1.0) - a1.rgb) * a2.rgb + a1.a" : a1;
    case D3DTOP_DOTPRODUCT3: {
        // Each channel moves from 0..1 to -0.5..0.5 first: a1 = a2 = (1, 0.5, 0.5) gives 4 * 0.25
        // = 1.0. The colour pass spreads the scalar over three channels.
        const std::string dot = "clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0)";
        return colour ? "vec3(" + dot + ")" : dot;
    }
    case D3DTOP_MULTIPLYADD:
        return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
        return std::string("current") + c; // disable, premodulate, bump mapping
    }
}

const char* comparison(std::uint8_t func) {
    switch (func) {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "alpha8 < uAlphaRef";
    case D3DCMP_EQUAL:
        return "alpha8 == uAlphaRef";
    case D3DCMP_LESSEQUAL:
        return "alpha8 <= uAlphaRef";
    case D3DCMP_GREATER:
        return "alpha8 > uAlphaRef";
    case D3DCMP_NOTEQUAL:
        return "alpha8 != uAlphaRef";
    case D3DCMP_GREATEREQUAL:
        return "alpha8 >= uAlphaRef";
    default:
        return "true";
    }
}

// Returns the shader name, or 0 after a failed compile, with the failed shader deleted.
unsigned compileShader(GLenum kind, const std::string& source) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Never expected: the sources are generated. Say why on standard error for whoever
        // extends the generator.
        char log[1024] = {};
        // A log longer than the buffer is cut to its 1024 bytes.
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "host/gfx: shader does not compile: %s\n%s\n", log, source.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

std::string StagePrograms::vertexSource(const StageKey& key) {
    // Both stages take the qualifier from the same flag, so flat outputs here meet flat inputs in
    // fragmentSource; mismatched interpolation qualifiers would fail to link.
    const char* qualifier = key.flatShading ? "flat out" : "out";
    std::string source = kVertexHeader;
    source += std::string(qualifier) + " vec4 vDiffuse;\n";
    source += std::string(qualifier) + " vec4 vSpecular;\n";
    source += "out vec2 vTexCoord;\n"
              "void main() {\n"
              // No transform is ever set: positions are clip space, w = 1. Direct3D's depth
              // range is 0..1, OpenGL's -1..1.
              "    gl_Position = vec4(aPosition.xy + uPixelOffset, aPosition.z * 2.0 - 1.0, 1.0);\n";
    // Lighting on with no lights: no light reaches the vertex, ambient and emissive are 0, and
    // the opacity stays the vertex's.
    source += key.lighting ? "    vDiffuse = vec4(0.0, 0.0, 0.0, aDiffuse.a);\n    vSpecular = vec4(0.0);\n"
                           : "    vDiffuse = aDiffuse;\n    vSpecular = aSpecular;\n";
    source += "    vTexCoord = aTexCoord;\n"
              "}\n";
    return source;
}

std::string StagePrograms::fragmentSource(const StageKey& key) {
    const char* qualifier = key.flatShading ? "flat in" : "in";
    std::string source = "#version 330 core\n";
    source += std::string(qualifier) + " vec4 vDiffuse;\n";
    source += std::string(qualifier) + " vec4 vSpecular;\n";
    source += "in vec2 vTexCoord;\n"
              "uniform sampler2D uTexture;\n"
              "uniform vec4 uTextureFactor;\n"
              "uniform vec4 uStageConstant;\n"
              "uniform int uAlphaRef;\n"
              "out vec4 fragColor;\n"
              "void main() {\n"
              "    vec4 diffuse = vDiffuse;\n"
              "    vec4 specular = vSpecular;\n"
              "    vec4 current = diffuse;\n";
    // Without sampling, the texel reads as opaque white, so modulating by it leaves the other
    // argument unchanged.
    source += key.sampleTexture ? "    vec4 texel = texture(uTexture, vTexCoord);\n"
                                : "    vec4 texel = vec4(1.0);\n";

    // The colour pass is complete before the alpha arguments overwrite a0 to a2, which is what
    // lets the two passes share the three variables.
    source += "    vec4 a0 = " + argument(key.colorArg0) + ";\n";
    source += "    vec4 a1 = " + argument(key.colorArg1) + ";\n";
    source += "    vec4 a2 = " + argument(key.colorArg2) + ";\n";
    source += "    vec3 color = clamp(" + operation(key.colorOp, ".rgb", true) + ", 0.0, 1.0);\n";
    source += "    a0 = " + argument(key.alphaArg0) + ";\n";
    source += "    a1 = " + argument(key.alphaArg1) + ";\n";
    source += "    a2 = " + argument(key.alphaArg2) + ";\n";
    // A dot product in the colour operation goes to all four channels, whatever the alpha
    // operation says.
    if (key.colorOp == D3DTOP_DOTPRODUCT3)
        source += "    float alpha = color.r;\n";
    else
        source += "    float alpha = clamp(" + operation(key.alphaOp, ".a", false) + ", 0.0, 1.0);\n";
    // A result written to the temporary register leaves the current colour as it was.
    source += key.resultToTemp ? "    vec4 result = current;\n" : "    vec4 result = vec4(color, alpha);\n";
    // Specular is added after the result is chosen, so with resultToTemp it lands on the unchanged
    // current colour.
    if (key.specularAdd)
        source += "    result.rgb = clamp(result.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.alphaFunc) {
        // Rounds onto the reference's 0..255 scale: alpha 0.5 gives int(128.0) = 128.
        source += "    int alpha8 = int(result.a * 255.0 + 0.5);\n";
        // A fragment survives only while the test holds: D3DCMP_GREATER with a reference of 0
        // drops every fragment whose alpha8 is 0.
        source += std::string("    if (!(") + comparison(key.alphaFunc) + ")) discard;\n";
    }
    source += "    fragColor = result;\n"
              "}\n";
    return source;
}

StageProgram* StagePrograms::find(const StageKey& key) {
    // Checked before the scan, so a run of draws with one state costs one key comparison each.
    if (last_ && last_->key == key)
        return last_;
    for (auto& program : programs_)
        if (program->key == key)
            return last_ = program.get();

    std::unique_ptr<StageProgram> program(new (std::nothrow) StageProgram);
    if (!program)
        return nullptr;
    const unsigned vertex = compileShader(GL_VERTEX_SHADER, vertexSource(key));
    // The fragment shader is compiled only after the vertex shader succeeds, so !fragment covers
    // both failures.
    const unsigned fragment = vertex ? compileShader(GL_FRAGMENT_SHADER, fragmentSource(key)) : 0;
    if (!fragment) {
        if (vertex)
            glDeleteShader(vertex);
        return nullptr;
    }
    const GLuint name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    // The output binding takes effect at the next link, so it has to come before glLinkProgram.
    glBindFragDataLocation(name, 0, "fragColor");
    glLinkProgram(name);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(name);
        return nullptr;
    }
    program->key = key;
    program->name = name;
    // A location is -1 for a uniform the linker drops as unused, and OpenGL ignores uniform calls
    // at location -1.
    program->pixelOffsetLocation = glGetUniformLocation(name, "uPixelOffset");
    program->textureFactorLocation = glGetUniformLocation(name, "uTextureFactor");
    program->stageConstantLocation = glGetUniformLocation(name, "uStageConstant");
    program->alphaRefLocation = glGetUniformLocation(name, "uAlphaRef");
    // Setting the sampler needs the program bound, which leaves it bound for the caller.
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, "uTexture"), 0);
    programs_.push_back(std::move(program));
    // Each program sits behind its own unique_ptr, so last_ stays valid while the vector grows.
    return last_ = programs_.back().get();
}

} // namespace host::gfx
