// Any bytes as a file's versions or the recycle bin: reading never crashes, and every row it
// accepts has a name that can be an entry of its folder, since a restore writes the file there.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/paths.h"
#include "index/file_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto history = vh::index::ParseFileHistory(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!history) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const auto& row : history->rows)
    if (!vh::base::IsValidUtf8(row.filename) || !vh::base::IsSafeEntryName(row.filename)) __builtin_trap();
  return 0;
}
