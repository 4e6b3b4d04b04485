#pragma once
// host/gfx: StagePrograms
//
// PLATFORM:     stands in for the fixed-function pixel pipeline of Direct3D 9 as the system uses
//               it: texture stage 0 (every colour and alpha operation, arguments with their
//               complement and alpha-replicate modifiers, the result register), lighting without
//               lights, flat or Gouraud shading, specular add and the alpha test.
// BUILT ON:     one GLSL 3.30 shader, specialised per combination of those states: the
//               combination is the key, each program is compiled on its first use and kept.
// LIMITATIONS:  stage 0 only: later stages count as disabled (the system draws with one
//               stage). Bump mapping and premodulate pass the current colour through.
// LEAVES OUT:   fog, lights, vertex shaders and pixel shaders.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::gfx {

// Everything the generated program depends on. Texture-stage values are the Direct3D ones,
// already rewritten for an unbound texture (see Device::stageKey).
struct StageKey {
    std::uint8_t colorOp = 0;
    std::uint8_t colorArg0 = 0;
    std::uint8_t colorArg1 = 0;
    std::uint8_t colorArg2 = 0;
    std::uint8_t alphaOp = 0;
    std::uint8_t alphaArg0 = 0;
    std::uint8_t alphaArg1 = 0;
    std::uint8_t alphaArg2 = 0;
    std::uint8_t resultToTemp = 0; // stage result goes to the temporary register
    std::uint8_t sampleTexture = 0;
    std::uint8_t lighting = 0; // lit without lights: the colour's red, green and blue are 0
    std::uint8_t flatShading = 0;
    std::uint8_t specularAdd = 0;
    std::uint8_t alphaFunc = 0; // D3DCMPFUNC of the alpha test, 0 when the test is off

    bool operator==(const StageKey&) const = default;
};

// A compiled program and the last values given to its uniforms.
struct StageProgram {
    StageKey key;
    unsigned name = 0;
    int pixelOffsetLocation = -1;
    int textureFactorLocation = -1;
    int stageConstantLocation = -1;
    int alphaRefLocation = -1;
    float pixelOffset[2] = {0, 0};
    std::uint32_t textureFactor = 0; // 0xAARRGGBB last sent
    std::uint32_t stageConstant = 0;
    std::uint32_t alphaRef = 0;
    bool uniformsSent = false;
};

// The programs of one context. Their OpenGL names go with the context.
class StagePrograms {
  public:
    // The program for `key`, compiled now if it is new; null when compiling fails.
    [[nodiscard]] StageProgram* find(const StageKey& key);

    // The shader sources for `key` (exposed for the compile error message and for tests).
    [[nodiscard]] static std::string vertexSource(const StageKey& key);
    [[nodiscard]] static std::string fragmentSource(const StageKey& key);

  private:
    std::vector<std::unique_ptr<StageProgram>> programs_;
    StageProgram* last_ = nullptr;
};

} // namespace host::gfx
