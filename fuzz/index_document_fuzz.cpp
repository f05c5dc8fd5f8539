// Any bytes as an index reply: reading never crashes, and whatever is accepted keeps the promises
// the database and the file system rely on (usable entry names, UTF-8 texts).
#include <cstdint>
#include <string>
#include <string_view>

#include "index/index_document.h"
#include "base/paths.h"

namespace {

void Check(bool promise) {
  if (!promise) __builtin_trap();
}

bool UsableName(std::string_view name) { return vh::base::IsValidUtf8(name) && vh::base::IsSafeEntryName(name); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto doc = vh::index::ParseIndexDocument(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!doc) {
    Check(!error.empty());
    return 0;
  }
  Check(error.empty());
  for (const auto& folder : doc->folders) {
    Check(UsableName(folder.foldername) || (folder.prefolderid.empty() && folder.foldername.empty()));
    Check(vh::base::IsValidUtf8(folder.folderid) && vh::base::IsValidUtf8(folder.prefolderid));
  }
  for (const auto& file : doc->files) Check(UsableName(file.filename) && vh::base::IsValidUtf8(file.folderid));
  for (const auto& computer : doc->computers) Check(vh::base::IsValidUtf8(computer.pcname));
  for (const auto& contact : doc->contacts) {
    Check(vh::base::IsValidUtf8(contact.fname) && vh::base::IsValidUtf8(contact.email));
    Check(!contact.activetime || !contact.activetime->empty());
  }
  for (const auto& line : doc->refused_rows) Check(vh::base::IsValidUtf8(line));
  return 0;
}
