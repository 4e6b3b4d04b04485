#pragma once
// host/text: fontLookup
//
// PLATFORM:     stands in for the font mapper GDI consults when CreateFont names a face: which
//               installed face a name gives, and whether that is the face asked for.
// BUILT ON:     fontconfig and its substitution rules (fontLookup.cpp, every system), so that a
//               name such as "Arial" gives a metric-compatible face where one is installed. On
//               Windows the player ships fontconfig with a fonts.conf naming the system's fonts
//               folder: one lookup, with the same substitution rules, on every system.
// LIMITATIONS:  the answer is the installed fonts' and the machine's configuration at the time of
//               the call; another machine may answer otherwise.
// LEAVES OUT:   character sets, pitch and family hints.

#include <cstdint>
#include <string>

namespace host::text {

enum class FaceMatch : std::uint8_t {
    Named,    // the face asked for, or a stand-in bound to its name (a metric-compatible face):
              // text takes the room its author planned for
    Other,    // another face draws the text, with other widths
    NoFace,   // no face at all
    NoLookup, // the lookup service does not start
    NoMemory,
};

struct FaceLookup {
    FaceMatch match = FaceMatch::NoFace;
    std::string family; // the face that draws the text (Named and Other)
};

// What the face name `faceName` (UTF-8) gives.
[[nodiscard]] FaceLookup lookUpFace(const std::string& faceName);

// The name of the service behind the lookup, for messages.
[[nodiscard]] const char* fontLookupName();

} // namespace host::text
