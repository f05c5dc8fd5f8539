#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

namespace vh::store {

// Every connection opened to one database file, by any thread. A thread's connections close
// when the thread ends (so a transaction it left open rolls back instead of blocking every other
// writer); whatever is still open closes with CloseAll.
class ConnectionRegistry {
 public:
  void Adopt(sqlite3* handle);
  void Forget(sqlite3* handle);  // closes it, unless CloseAll already did
  void CloseAll();

 private:
  std::mutex mutex_;
  bool closed_ = false;
  std::vector<sqlite3*> handles_;
};

// The calling thread's connection to the database known by `database_id`, or nullptr.
sqlite3* ThisThreadConnection(std::uint64_t database_id);

// Makes `handle` the calling thread's connection to that database until the thread ends or the
// registry closes it.
void KeepThisThreadConnection(std::uint64_t database_id, const std::shared_ptr<ConnectionRegistry>& registry,
                              sqlite3* handle);

}  // namespace vh::store
