#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/soak/content_ledger.h"

namespace vh::soak {

// A backup folder's synchronised entries: relative path -> the content's digest, or "<dir>".
using DigestTree = std::map<std::string, std::string>;
DigestTree ReadDigestTree(const std::string& root);

// Each check returns what it found wrong, one line per fault (empty: passed).
std::vector<std::string> CompareTrees(const DigestTree& a, const DigestTree& b, const std::string& what);
// Every content a user wrote and nobody destroyed is somewhere in the tree.
std::vector<std::string> OwedContentsPresent(const ContentLedger& ledger, const DigestTree& tree);
// No file the users deleted is back at its path with the content it had.
std::vector<std::string> NothingDeletedCameBack(const ContentLedger& ledger, const DigestTree& tree);
// Nothing but the backup folder (and the Trash) below `home`, no temporary name inside the
// backup folder, nothing left in the data folder's cache.
std::vector<std::string> NothingStray(const std::string& home, const std::string& backup_folder,
                                      const std::string& data_dir);
// The live folders and files the service lists in the account's default backup folder.
DigestTree ServiceTree(const std::string& service_data_dir);

}  // namespace vh::soak
