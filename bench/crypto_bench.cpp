// Throughput of the content digest and the object cipher on one large file.
// VH_BENCH_FILE names the file to use; without it a 256 MiB file of random bytes is made in a
// temporary folder and removed afterwards. Peak resident memory is printed at the end: it must
// not grow with the file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "base/cipher.h"
#include "base/digest.h"

namespace {

constexpr std::size_t kDefaultSize = std::size_t{256} << 20;

class BenchFile {
 public:
  BenchFile() {
    if (const char* given = std::getenv("VH_BENCH_FILE"); given != nullptr && *given != '\0') {
      path_ = given;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vh-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = folder_ + "/content";
    Fill(path_, kDefaultSize);
  }
  ~BenchFile() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  const std::string& path() const { return path_; }
  // A scratch path beside the generated file, or in the temp folder for a given file.
  std::string Scratch() const {
    return (folder_.empty() ? std::filesystem::temp_directory_path().string() : folder_) +
           "/vh-bench-object-" + std::to_string(::getpid());
  }
  std::int64_t size() const { return static_cast<std::int64_t>(std::filesystem::file_size(path_)); }

 private:
  static void Fill(const std::string& path, std::size_t size) {
    std::mt19937_64 engine(42);
    std::vector<std::uint64_t> chunk((1 << 20) / sizeof(std::uint64_t));
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < size; written += chunk.size() * sizeof(std::uint64_t)) {
      for (auto& word : chunk) word = engine();
      out.write(reinterpret_cast<const char*>(chunk.data()),
                static_cast<std::streamsize>(chunk.size() * sizeof(std::uint64_t)));
    }
  }

  std::string folder_;
  std::string path_;
};

BenchFile& File() {
  static BenchFile file;
  return file;
}

const std::string kFileKey = vh::base::FileKeyOf("benchmark@example.org");

void BM_MD5File(benchmark::State& state) {
  const std::string& path = File().path();
  for (auto _ : state) benchmark::DoNotOptimize(vh::base::MD5File(path));
  state.SetBytesProcessed(state.iterations() * File().size());
}

// Encrypts into /dev/null, as `openssl enc ... -out /dev/null` does, so both measure the cipher
// and the reads alone.
void BM_EncryptStream(benchmark::State& state) {
  const int source = ::open(File().path().c_str(), O_RDONLY | O_CLOEXEC);
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) vh::base::EncryptStream(source, kFileKey, sink, vh::base::KeyType::Aes256);
  ::close(sink);
  ::close(source);
  state.SetBytesProcessed(state.iterations() * File().size());
}

// The upload worker's real case: the object lands in a file.
void BM_EncryptStreamToFile(benchmark::State& state) {
  const int source = ::open(File().path().c_str(), O_RDONLY | O_CLOEXEC);
  const std::string object = File().Scratch();
  const int dest = ::open(object.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  for (auto _ : state) {
    ::ftruncate(dest, 0);
    ::lseek(dest, 0, SEEK_SET);
    vh::base::EncryptStream(source, kFileKey, dest, vh::base::KeyType::Aes256);
  }
  ::close(dest);
  ::close(source);
  ::unlink(object.c_str());
  state.SetBytesProcessed(state.iterations() * File().size());
}

BENCHMARK(BM_MD5File)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptStream)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptStreamToFile)->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintPeakMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) std::cerr << "peak " << line << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  File();  // made before timing starts
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintPeakMemory();
  return 0;
}
