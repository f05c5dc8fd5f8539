#pragma once

#include <string>
#include <vector>

#include "store/database.h"

namespace vh::sync {

// Removes the index row of a name: (folderid, filename).
inline constexpr const char* kDeleteIndexRow =
    "delete from localsynchronize where folderid=? and filename=?";

// Codes 1 to 6 decide a report; anything else is asked again.
bool IsDecidingCode(int code);
// The service keeps another version under the name: the local file is moved aside.
inline constexpr int kConflictCode = 6;

// The service's answer to an upload report, lines numbered from 0: line 0 the code, line 1 the
// conflict copy's name (Base64), line 2 the version, line 3 the change code, line 4 the time of
// the version; for a conflict line 5 the time and line 6 the content of the version it keeps.
class UploadReply {
 public:
  explicit UploadReply(std::vector<std::string> lines);

  int code = 0;  // 0 when line 0 is not a decimal number

  // The line, or empty when the reply is shorter.
  const std::string& Line(std::size_t index) const;
  std::int64_t Version() const;
  // The lines as received, joined by line feeds.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace vh::sync
