// MatchesPattern of text_helpers.h, apart because of <regex>: GCC 12 with -fsanitize=address
// reports a false "may be used uninitialized" inside libstdc++'s regex compiler.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <regex>

#include "base/text_helpers.h"

namespace vh::base {

bool MatchesPattern(std::string_view text, std::string_view pattern) {
  try {
    const std::regex expression(pattern.begin(), pattern.end(),
                                std::regex::ECMAScript | std::regex::icase);
    return std::regex_search(text.begin(), text.end(), expression);
  } catch (const std::regex_error&) {
    return false;
  }
}

}  // namespace vh::base
