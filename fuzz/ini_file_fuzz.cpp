// Any bytes as a configuration file: reading and rewriting must neither crash nor lose a line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "store/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/vh-ini-fuzz-" + std::to_string(getpid()) + ".ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  vh::store::IniFile ini(path);
  std::string before = ini.Read("app", "str1", "default");
  ini.Write("Option", "language", "english");
  if (!ini.Save()) __builtin_trap();
  vh::store::IniFile again(path);
  // Writing one key keeps every other value readable as it was.
  if (again.Read("app", "str1", "default") != before) __builtin_trap();
  if (again.Read("Option", "language") != "english") __builtin_trap();
  std::remove(path.c_str());
  return 0;
}
