#pragma once

#include <functional>
#include <string>

namespace vh::watch {

// What happened to an entry; the ordinal values 0 to 3 are part of the contract.
enum class TFileOperation { foAdded, foRemoved, foModified, foRenamed };

// FileName1: full path (the old path of a rename); FileName2: the new full path of a rename,
// else empty.
using TFileDealMethod = std::function<void(TFileOperation FileOperation,
                                           const std::string& FileName1,
                                           const std::string& FileName2)>;

struct FileChange {
  TFileOperation operation = TFileOperation::foAdded;
  std::string name1;
  std::string name2;

  bool operator==(const FileChange&) const = default;
};

}  // namespace vh::watch
