#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace vh::test {

// Another local account ("nobody"), the owner of what a hostile user plants for ours. Only
// root can give files away, so there is none for a test run by anyone else.
struct OtherUser {
  uid_t uid;
  gid_t gid;

  static std::optional<OtherUser> Find() {
    if (geteuid() != 0) return std::nullopt;
    const passwd* entry = getpwnam("nobody");
    if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
    return OtherUser{entry->pw_uid, entry->pw_gid};
  }

  // Makes the user the owner of `path`; a link itself, not what it points at.
  void Owns(const std::string& path) const {
    if (lchown(path.c_str(), uid, gid) != 0) throw std::runtime_error("lchown failed: " + path);
  }
};

}  // namespace vh::test
