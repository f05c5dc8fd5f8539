// Any bytes as a reply of the link requests: reading never crashes, and every file row it
// accepts has a name that can be an entry of its folder, since its path here is made from it.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/paths.h"
#include "index/link_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const auto expected : {vh::index::LinkReply::kLinks, vh::index::LinkReply::kFiles, vh::index::LinkReply::kBoth}) {
    std::string error;
    const auto tables = vh::index::ParseLinkTables(bytes, expected, error);
    if (!tables) {
      if (error.empty()) __builtin_trap();
      continue;
    }
    for (const auto& row : tables->files)
      if (!vh::base::IsValidUtf8(row.filename) || !vh::base::IsSafeEntryName(row.filename)) __builtin_trap();
  }
  return 0;
}
