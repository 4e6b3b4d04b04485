#pragma once
// Splitting of a command-line text into arguments. Only the space character separates; a token
// that starts with a double quote runs to the next double quote (or the end of the text) and
// loses its quotes; there are no escapes, quotes inside an unquoted token are ordinary
// characters, and an empty pair of quotes is an empty argument.

#include <cstdint>

namespace platform {

// The number of arguments splitCommandLine finds in `text` (null counts as empty).
[[nodiscard]] std::uint32_t countCommandLineArguments(const char* text);

// Splits `text` in place: the character ending each argument becomes a zero byte and
// `arguments[i]` points at argument i. Stops after `capacity` arguments, leaving the rest of the
// text untouched. Returns the number of arguments stored.
std::uint32_t splitCommandLine(char* text, char** arguments, std::uint32_t capacity);

} // namespace platform
