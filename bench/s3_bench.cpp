// PUT and GET through TS3Storage and through rclone against the same S3 server in one run:
// one object of 1 GiB and 1,000 objects of 16 KiB. Prints the throughput of both, their ratio
// and the client's peak resident memory in each phase (it must not grow with the object size).
//
// Usage: s3_bench ENDPOINT [WORK_FOLDER]   (bench/s3_vs_rclone.sh starts a Swift and calls it)
// VH_S3_ACCESS_KEY / VH_S3_SECRET_KEY override the test Swift's "test:tester" / "testing";
// VH_BENCH_LARGE_MIB changes the size of the large object (default 1024).
//
// The objects are bytes in the stored object format (a length header, then whole blocks), so
// both clients move exactly the same bytes and they can still be decrypted. The raw GET of
// TS3Storage writes the body as received; the decrypted one decrypts it as it arrives, the way
// the download worker does.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "objectstore/s3_storage.h"
#include "base/digest.h"
#include "base/object_decryptor.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSmallCount = 1000;
constexpr std::int64_t kSmallSize = 16 << 10;
constexpr int kParallel = 4;  // ours and rclone's --transfers alike
constexpr const char* kUser = "bench@example.com";

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// An object of `plain_size` bytes of content: the 8-byte length header, then pseudo-random
// whole blocks. Written in pieces, so making it takes no memory to speak of.
void WriteObject(const std::string& path, std::int64_t plain_size, std::uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  char header[8];
  for (int i = 0; i < 8; ++i) header[i] = static_cast<char>((plain_size >> (8 * i)) & 0xFF);
  out.write(header, 8);
  std::vector<std::uint64_t> piece(1 << 17);
  std::int64_t left = (plain_size + 15) / 16 * 16;
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  while (left > 0) {
    for (std::uint64_t& word : piece) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      word = state;
    }
    const std::int64_t bytes = std::min<std::int64_t>(left, piece.size() * 8);
    out.write(reinterpret_cast<const char*>(piece.data()), bytes);
    left -= bytes;
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Peak resident memory of this process since the last reset, in MiB.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Seconds(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// Runs `count` jobs on kParallel threads; false when any failed.
bool RunParallel(int count, const std::function<bool(int)>& job) {
  std::atomic<int> next{0};
  std::atomic<bool> ok{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < kParallel; ++t)
    threads.emplace_back([&] {
      for (int i; (i = next++) < count;)
        if (!job(i)) ok = false;
    });
  for (std::thread& thread : threads) thread.join();
  return ok;
}

bool RunRclone(const std::string& config, std::vector<std::string> args) {
  std::vector<std::string> argv = {"rclone", "--config", config, "-q", "--ignore-checksum",
                                   "--s3-disable-checksum", "--no-check-dest",
                                   "--transfers", std::to_string(kParallel)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& arg : argv) raw.push_back(arg.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "rclone", nullptr, nullptr, raw.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Result {
  const char* phase;
  double ours_seconds = 0;
  double rclone_seconds = 0;
  double ours_peak_mib = 0;
  double amount = 0;  // MB or objects
  const char* unit = "MB/s";
};

void Print(const Result& r) {
  const double ours = r.amount / r.ours_seconds;
  const double theirs = r.rclone_seconds > 0 ? r.amount / r.rclone_seconds : 0;
  std::printf("%-30s %10.1f %10.1f %6s %7.2f %12.1f\n", r.phase, ours, theirs, r.unit,
              theirs > 0 ? ours / theirs : 0.0, r.ours_peak_mib);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ENDPOINT [WORK_FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string endpoint = argv[1];
  const std::string access_key = EnvOr("VH_S3_ACCESS_KEY", "test:tester");
  const std::string secret_key = EnvOr("VH_S3_SECRET_KEY", "testing");
  const std::int64_t large_size = std::stoll(EnvOr("VH_BENCH_LARGE_MIB", "1024")) << 20;
  const fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "vh-s3-bench";
  fs::create_directories(work / "small");
  fs::create_directories(work / "get-ours-small");
  fs::create_directories(work / "get-rclone-small");

  const std::string large = (work / "large.object").string();
  WriteObject(large, large_size, 1);
  for (int i = 0; i < kSmallCount; ++i)
    WriteObject((work / "small" / std::to_string(i)).string(), kSmallSize, i + 2);
  // rclone's S3 SDK cannot apply AWS_CA_BUNDLE to its own transport and refuses to start.
  unsetenv("AWS_CA_BUNDLE");
  const std::string config = (work / "rclone.conf").string();
  std::ofstream(config) << "[swift]\ntype = s3\nprovider = Other\nendpoint = " << endpoint
                        << "\naccess_key_id = " << access_key << "\nsecret_access_key = "
                        << secret_key << "\nv2_auth = true\nforce_path_style = true\n";

  vh::objectstore::S3Environment env;
  env.endpoint = endpoint;
  const vh::objectstore::TS3Storage storage(access_key, secret_key, env);
  // GET into `path`: as received, or decrypted as it arrives.
  auto fetch = [&](const std::string& object, const std::string& path, bool decrypt) {
    std::ofstream out(path, std::ios::binary);
    auto write = [&](std::string_view bytes) {
      return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    };
    vh::base::ObjectDecryptor decryptor(vh::base::FileKeyOf(kUser), vh::base::KeyType::Aes256, write);
    const long status = storage.GetS3Object("bench-ours", object, [&](std::string_view chunk) {
      return decrypt ? decryptor.Feed(chunk) : write(chunk);
    });
    return status == 200 && (!decrypt || decryptor.Complete()) && out.flush().good();
  };
  if (storage.CreateBucket("bench-ours") != 200 ||
      !RunRclone(config, {"mkdir", "swift:bench-rclone"})) {
    std::fprintf(stderr, "cannot create the buckets at %s\n", endpoint.c_str());
    return 1;
  }

  const double large_mb = static_cast<double>(large_size + 8) / 1e6;
  std::vector<Result> results;
  auto ours = [&](Result& r, const std::function<bool()>& run) {
    ResetPeak();
    const auto start = Clock::now();
    if (!run()) throw std::runtime_error(std::string("TS3Storage failed: ") + r.phase);
    r.ours_seconds = Seconds(start, Clock::now());
    r.ours_peak_mib = PeakMiB();
    return start;
  };
  auto theirs = [&](Result& r, std::vector<std::string> args) {
    const auto start = Clock::now();
    if (!RunRclone(config, std::move(args)))
      throw std::runtime_error(std::string("rclone failed: ") + r.phase);
    r.rclone_seconds = Seconds(start, Clock::now());
  };

  Result put_large{"PUT 1 object (large)"};
  put_large.amount = large_mb;
  ours(put_large, [&] { return storage.PutS3Object("bench-ours", "large", large, true) == 200; });
  theirs(put_large, {"copyto", large, "swift:bench-rclone/large"});
  results.push_back(put_large);
  // rclone splits a large upload into parts sent four at a time; also timed as one PUT like ours.
  Result put_large_single{"PUT 1 object, rclone 1 PUT"};
  put_large_single.amount = large_mb;
  put_large_single.ours_seconds = put_large.ours_seconds;
  put_large_single.ours_peak_mib = put_large.ours_peak_mib;
  theirs(put_large_single,
         {"copyto", "--s3-upload-cutoff", "5G", large, "swift:bench-rclone/large-single"});
  results.push_back(put_large_single);

  Result get_large_raw{"GET 1 object, raw"};
  get_large_raw.amount = large_mb;
  Result get_large_full{"GET 1 object, decrypted"};
  get_large_full.amount = large_mb;
  ours(get_large_raw, [&] { return fetch("large", (work / "get-ours-raw.large").string(), false); });
  ours(get_large_full, [&] { return fetch("large", (work / "get-ours.large").string(), true); });
  theirs(get_large_raw, {"copyto", "swift:bench-rclone/large", (work / "get-rclone.large").string()});
  get_large_full.rclone_seconds = get_large_raw.rclone_seconds;
  results.push_back(get_large_raw);
  results.push_back(get_large_full);
  // rclone reads a large object in four ranges at once; also timed as one stream like ours.
  Result get_large_single{"GET 1 object, rclone 1 GET"};
  get_large_single.amount = large_mb;
  get_large_single.ours_seconds = get_large_raw.ours_seconds;
  get_large_single.ours_peak_mib = get_large_raw.ours_peak_mib;
  theirs(get_large_single, {"copyto", "--multi-thread-streams", "0", "swift:bench-rclone/large",
                            (work / "get-rclone-single.large").string()});
  results.push_back(get_large_single);

  Result put_small{"PUT 1000 x 16 KiB", 0, 0, 0, kSmallCount, "obj/s"};
  ours(put_small, [&] {
    return RunParallel(kSmallCount, [&](int i) {
      const std::string name = std::to_string(i);
      return storage.PutS3Object("bench-ours", "small/" + name, (work / "small" / name).string(),
                                 true) == 200;
    });
  });
  theirs(put_small, {"copy", (work / "small").string(), "swift:bench-rclone/small"});
  results.push_back(put_small);

  Result get_small{"GET 1000 x 16 KiB, decrypted", 0, 0, 0, kSmallCount, "obj/s"};
  ours(get_small, [&] {
    return RunParallel(kSmallCount, [&](int i) {
      const std::string name = std::to_string(i);
      return fetch("small/" + name, (work / "get-ours-small" / name).string(), true);
    });
  });
  theirs(get_small, {"copy", "swift:bench-rclone/small", (work / "get-rclone-small").string()});
  results.push_back(get_small);

  std::printf("large object: %.0f MiB; %d small objects of %lld bytes; %d transfers at once\n",
              static_cast<double>(large_size) / (1 << 20), kSmallCount,
              static_cast<long long>(kSmallSize), kParallel);
  std::printf("%-30s %10s %10s %6s %7s %12s\n", "phase", "TS3Storage", "rclone", "unit", "ratio",
              "our peak MiB");
  for (const Result& r : results) Print(r);
  return 0;
}
