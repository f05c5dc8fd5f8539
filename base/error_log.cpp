/*
 * Keeps one process-wide DiagnosticLog that stamps each report with the local time, masks
 * registered secrets, folds line breaks, and writes the result to a file, standard error or both.
 * Two mutexes split the work: secrets_mutex_ guards the secret list in AddSecret and Sanitize, and
 * write_mutex_ guards the file and echo flag in Write and Configure. The reporting functions catch
 * every exception, so logging never throws into a caller. Tracing is switched by an atomic flag
 * read without a lock.
 */
#include "base/error_log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vh::base {
namespace {

// Secrets shorter than this would mask ordinary words and numbers all over the log.
constexpr std::size_t kMinSecretLength = 4;
// Secrets are registered per sign-in; the newest ones are the live ones.
constexpr std::size_t kMaxSecrets = 64;

class DiagnosticLog {
 public:
  void Write(std::string_view tag, std::string_view text) {
    // The line is built and sanitized before write_mutex_ is taken. Slow masking therefore does
    // not hold up other writers, and the two mutexes are never held together.
    const std::string line = Timestamp() + " [" + std::string(tag) + "] " + Sanitize(text) + "\n";
    std::lock_guard lock(write_mutex_);
    if (file_ != nullptr) {
      std::fputs(line.c_str(), file_);
      std::fflush(file_);
    }
    if (file_ == nullptr || echo_) std::fputs(line.c_str(), stderr);
  }

  void Configure(const std::string& path, bool echo) {
    std::FILE* opened = nullptr;
    if (!path.empty()) {
      opened = std::fopen(path.c_str(), "ae");  // append, close-on-exec
      if (opened == nullptr) std::fprintf(stderr, "Cannot open log file %s; logging to stderr\n", path.c_str());
    }
    std::FILE* previous = nullptr;
    {
      std::lock_guard lock(write_mutex_);
      previous = file_;
      // The new file is opened outside the lock and swapped in under it. A failed open leaves
      // file_ null, which sends every later line to standard error.
      file_ = opened;
      echo_ = echo;
    }
    // Closed after the swap, when no Write holding the lock can still be using it.
    if (previous != nullptr) std::fclose(previous);
  }

  void AddSecret(std::string_view secret) {
    if (secret.size() < kMinSecretLength) return;
    std::lock_guard lock(secrets_mutex_);
    auto same = std::find(secrets_.begin(), secrets_.end(), secret);
    // A repeated secret is moved to the back, so it counts as newest and is not dropped before
    // older ones.
    if (same != secrets_.end()) secrets_.erase(same);
    secrets_.emplace_back(secret);
    if (secrets_.size() > kMaxSecrets) secrets_.pop_front();
  }

 private:
  static std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
  }

  // Masks every secret (longest first, so a secret that contains another is masked whole), then
  // keeps the report on one line.
  std::string Sanitize(std::string_view text) {
    std::string result(text);
    {
      std::lock_guard lock(secrets_mutex_);
      std::vector<const std::string*> by_length;
      for (const auto& s : secrets_) by_length.push_back(&s);
      std::stable_sort(by_length.begin(), by_length.end(),
                       [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
      for (const std::string* secret : by_length) ReplaceAll(result, *secret, "***");
    }
    // "\r\n" is replaced first, so a Windows line end becomes one " | " rather than two.
    ReplaceAll(result, "\r\n", " | ");
    ReplaceAll(result, "\r", " | ");
    ReplaceAll(result, "\n", " | ");
    return result;
  }

  static void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Searching resumes after the inserted text, so a replacement that contains `from` is not
    // rescanned. Masking "abcdabcd" with the secret "abcd" gives "******".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }

  std::mutex write_mutex_;
  std::FILE* file_ = nullptr;
  bool echo_ = false;
  std::mutex secrets_mutex_;
  std::deque<std::string> secrets_;
};

// Never destroyed: threads may still report while static objects are being torn down.
DiagnosticLog& Log() {
  static DiagnosticLog* log = new DiagnosticLog;
  return *log;
}

}  // namespace

bool WriteErrorLog(std::string_view tag, std::string_view text) {
  try {
    Log().Write(tag, text);
  } catch (...) {
  }
  return false;
}

void WriteInfoLog(std::string_view tag, std::string_view text) {
  try {
    Log().Write(tag, text);
  } catch (...) {
  }
}

namespace {
std::atomic<bool> trace_enabled{false};
}  // namespace

void EnableTraceLog(bool on) { trace_enabled.store(on); }
bool TraceLogEnabled() { return trace_enabled.load(); }

void WriteTraceLog(std::string_view tag, std::string_view text) {
  if (TraceLogEnabled()) WriteInfoLog(tag, text);
}

void ConfigureLog(const std::string& file_path, bool echo) {
  try {
    Log().Configure(file_path, echo);
  } catch (...) {
  }
}

void RegisterSecret(std::string_view secret) {
  try {
    Log().AddSecret(secret);
  } catch (...) {
  }
}

}  // namespace vh::base
