// What the build knows of itself; written at build time.
#pragma once

namespace quire {

// The project version, followed by " (git DESCRIBE)" when the program was
// built from a git checkout.
extern const char* const VersionText;

}  // namespace quire
