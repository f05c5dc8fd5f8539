/*
 * Each thread holds its own sqlite3 handle per database id in a thread_local map, and each handle
 * is also listed in that database's shared ConnectionRegistry. A handle closes when its thread
 * ends, because the map's destructor calls Forget, or at CloseAll, whichever comes first. closed_
 * makes the later of the two do nothing, so no handle is closed twice.
 */
#include "store/thread_connections.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

namespace vh::store {

void ConnectionRegistry::Adopt(sqlite3* handle) {
  std::lock_guard lock(mutex_);
  handles_.push_back(handle);
}

void ConnectionRegistry::Forget(sqlite3* handle) {
  std::lock_guard lock(mutex_);
  // After CloseAll every listed handle is already closed and handles_ is empty, so Forget must not
  // close the handle again.
  if (closed_) return;
  handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end());
  sqlite3_close_v2(handle);
}

void ConnectionRegistry::CloseAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (sqlite3* handle : handles_) sqlite3_close_v2(handle);
  handles_.clear();
}

namespace {

class ThreadConnections {
 public:
  ThreadConnections() = default;
  ThreadConnections(const ThreadConnections&) = delete;
  ThreadConnections& operator=(const ThreadConnections&) = delete;
  ~ThreadConnections() {
    for (auto& [id, entry] : entries_) {
      // The registry is held only weakly, so a thread that ends after its database's registry is
      // gone leaves the handle alone.
      if (auto registry = entry.registry.lock()) registry->Forget(entry.handle);
    }
  }

  sqlite3* Find(std::uint64_t database_id) const {
    auto found = entries_.find(database_id);
    return found == entries_.end() ? nullptr : found->second.handle;
  }

  void Keep(std::uint64_t database_id, const std::shared_ptr<ConnectionRegistry>& registry, sqlite3* handle) {
    // Databases that are gone never come back (ids are not reused): drop their entries.
    std::erase_if(entries_, [](const auto& item) { return item.second.registry.expired(); });
    registry->Adopt(handle);
    entries_[database_id] = Entry{registry, handle};
  }

 private:
  struct Entry {
    std::weak_ptr<ConnectionRegistry> registry;
    sqlite3* handle;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
};

thread_local ThreadConnections this_thread_connections;

}  // namespace

sqlite3* ThisThreadConnection(std::uint64_t database_id) { return this_thread_connections.Find(database_id); }

void KeepThisThreadConnection(std::uint64_t database_id, const std::shared_ptr<ConnectionRegistry>& registry,
                              sqlite3* handle) {
  this_thread_connections.Keep(database_id, registry, handle);
}

}  // namespace vh::store
