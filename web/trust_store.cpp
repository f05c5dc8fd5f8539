#include "web/trust_store.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

namespace vh::web {
namespace {

struct FileStamp {
  bool exists = false;
  timespec modified{};
  off_t size = 0;

  bool operator==(const FileStamp& other) const {
    return exists == other.exists && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && size == other.size;
  }
};

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return {};
  return {true, info.st_mtim, info.st_size};
}

struct CachedStore {
  FileStamp stamp;
  X509_STORE* store = nullptr;  // the cache's own reference
};

// Where libcurl would look for the system's certificates on its own.
void AddSystemSet(X509_STORE* store) {
  CURL* easy = curl_easy_init();
  const char* file = nullptr;
  const char* folder = nullptr;
  if (easy != nullptr) {
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &file);
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &folder);
  }
  if (file == nullptr && folder == nullptr) {
    X509_STORE_set_default_paths(store);
  } else {
    if (file != nullptr) X509_STORE_load_file(store, file);
    if (folder != nullptr) X509_STORE_load_path(store, folder);
  }
  if (easy != nullptr) curl_easy_cleanup(easy);
}

X509_STORE* BuildStore(const std::string& extra_file) {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  AddSystemSet(store);
  if (!extra_file.empty()) X509_STORE_load_file(store, extra_file.c_str());
  // What libcurl sets on the stores it fills itself.
  X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
  // Unreadable files and missing folders only trust less; their errors must not linger.
  ERR_clear_error();
  return store;
}

}  // namespace

X509_STORE* SharedTrustStore(const std::string& extra_file) {
  static std::mutex mutex;
  static std::map<std::string, CachedStore> stores;  // by extra file; lives as long as the process
  const FileStamp stamp = StampOf(extra_file);
  std::lock_guard lock(mutex);
  CachedStore& cached = stores[extra_file];
  if (cached.store == nullptr || !(cached.stamp == stamp)) {
    X509_STORE* fresh = BuildStore(extra_file);
    if (fresh == nullptr) return nullptr;
    if (cached.store != nullptr) X509_STORE_free(cached.store);  // connections keep their own references
    cached = {stamp, fresh};
  }
  X509_STORE_up_ref(cached.store);
  return cached.store;
}

}  // namespace vh::web
