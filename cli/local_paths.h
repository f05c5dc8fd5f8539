#pragma once

#include <string>

namespace vh::cli {

// A path as the index records it: absolute, without "." or "..", without a trailing "/"; links
// are resolved in the part that exists, since a deleted file's folder may be gone.
std::string AbsolutePath(const std::string& text);

}  // namespace vh::cli
