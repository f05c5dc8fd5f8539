#pragma once

#include <string>

namespace vh::platform {

// Folder of the running client's lock and busy marks: $XDG_RUNTIME_DIR/vanehold, or
// /tmp/vanehold-<uid> when the variable is unset; created with mode 0700 when missing, and a
// folder of ours that others may only read is narrowed to 0700. One that is a link, belongs to
// another user or that others may write is refused (another user could hold our lock or plant
// links there): the log says why and `fallback`, made private the same way, is used instead.
// Empty when the fallback is refused too.
std::string RuntimeDir(const std::string& fallback);

}  // namespace vh::platform
