/*
 * Chooses the run-time folder: the shared one first, then the caller's fallback, each checked and
 * made private by OpenPrivateFolder, with every refusal logged. Only the path is returned; the
 * descriptor closes at once.
 */
#include "platform/runtime_dir.h"

#include <unistd.h>

#include <cstdlib>

#include "base/error_log.h"
#include "platform/private_folder.h"

namespace vh::platform {
namespace {

std::string SharedRuntimeDir() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  // A relative or empty value is ignored. With euid 1000 the fallback is "/tmp/vanehold-1000".
  if (base != nullptr && base[0] == '/') return std::string(base) + "/vanehold";
  return "/tmp/vanehold-" + std::to_string(geteuid());
}

}  // namespace

std::string RuntimeDir(const std::string& fallback) {
  const std::string shared = SharedRuntimeDir();
  std::string problem;
  if (OpenPrivateFolder(shared, problem).Valid()) return shared;
  base::WriteErrorLog("RuntimeDir", shared + " " + problem +
                                        ": refused as the run-time folder; using " + fallback);
  if (OpenPrivateFolder(fallback, problem).Valid()) return fallback;
  base::WriteErrorLog("RuntimeDir", fallback + " " + problem + ": refused too");
  return {};
}

}  // namespace vh::platform
