// Any bytes as a posted form: decoding never crashes, and what decodes survives a round trip
// through the client's encoding.
#include <cstdint>
#include <string>
#include <vector>

#include "web/form_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  std::vector<vh::web::FormField> fields;
  if (!vh::web::DecodeFormBody(body, fields)) return 0;
  for (const auto& f : fields) {
    if (f.name.find('=') != std::string::npos) continue;
    std::vector<vh::web::FormField> again;
    std::string line = f.name + "=" + vh::web::EncodeFormValue(f.value);
    if (!vh::web::DecodeFormBody(line, again)) __builtin_trap();
    if (f.name.empty() && again.empty()) continue;
    if (again.size() != 1 || again[0].value != f.value) __builtin_trap();
  }
  return 0;
}
