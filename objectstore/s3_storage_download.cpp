#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <string_view>

#include "platform/beneath.h"
#include "platform/stoppable_thread.h"
#include "base/cipher.h"
#include "base/digest.h"
#include "objectstore/s3_storage.h"
#include "objectstore/s3_storage_names.h"
#include "base/error_log.h"
#include "base/paths.h"
#include "base/text_helpers.h"

namespace vh::objectstore {
namespace {

constexpr std::string_view kTag = "GetS3Object";
constexpr int kTempNameAttempts = 8;

// A file beside the download's target, named so that the directory watcher and start-up
// reconciliation ignore it ("~" ... ".tmp"). Removed when it goes out of scope unless kept. It is
// made, moved and removed through its folder's descriptor (which must outlive it), so a folder
// renamed meanwhile still loses it and nothing reaches it through a link.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!name_.empty()) unlinkat(folder_fd_, name_.c_str(), 0);
  }

  bool Create(int folder_fd, const std::string& folder, std::string_view kind) {
    folder_fd_ = folder_fd;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      std::string name = base::NameOf(base::TemporaryNameIn(folder, kind));
      fd_ = openat(folder_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // Moves the file onto `target`, an entry of the same folder (replacing it); the file is no
  // longer removed then.
  bool RenameOnto(const std::string& target) {
    const bool synced = fsync(fd_) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) return false;
    if (renameat(folder_fd_, name_.c_str(), folder_fd_, base::NameOf(target).c_str()) != 0) return false;
    name_.clear();
    return true;
  }

  bool Append(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

 private:
  std::string name_;
  int folder_fd_ = -1;
  int fd_ = -1;
};

bool MakeFolders(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}

// The download's folder, made first when that is allowed.
platform::Beneath OpenTargetFolder(const std::string& folder, const TargetFolder& target) {
  const bool make = target.creation == FolderCreation::kMake;
  if (!target.root.empty()) {
    return make ? platform::MakeFoldersBeneath(target.root, folder)
                : platform::OpenBeneath(target.root, folder, O_PATH | O_DIRECTORY);
  }
  platform::Beneath opened;
  if (make && !MakeFolders(folder)) return opened;
  opened.fd.Reset(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return opened;
}

// The mount point of the file system holding `folder`; the folder itself when unknown.
std::string MountPointOf(const std::string& folder) {
  struct stat info{};
  if (stat(folder.c_str(), &info) != 0) return folder;
  std::error_code error;
  std::filesystem::path path = std::filesystem::canonical(folder, error);
  if (error) return folder;
  while (path.has_relative_path()) {
    struct stat parent{};
    if (stat(path.parent_path().c_str(), &parent) != 0 || parent.st_dev != info.st_dev) break;
    path = path.parent_path();
  }
  return path.string();
}

std::string LowDiskText(const std::string& folder, std::int64_t free_bytes,
                        const std::string& out_file) {
  return "Free Space(" + MountPointOf(folder) + "):" + base::FormatSizeText(free_bytes) + "\n" +
         "There is not enough space to download this option:" + "\n" + out_file + "\n" +
         "please free up some disk space.";
}

}  // namespace

long TS3Storage::GetS3Object(const std::string& bucket, const std::string& object,
                             const std::string& user_name, const std::string& out_file,
                             const std::string& shown_as, const TargetFolder& target) const {
  std::string folder = base::ParentOf(out_file);
  if (folder.empty()) folder = out_file.starts_with('/') ? "/" : ".";

  // The folder and the file that receives the body are made only once a 2xx reply's body
  // arrives, so a refused or missing object leaves no trace in the target folder.
  platform::UniqueFd folder_fd;  // outlives the temporary files named through it
  TempFile received;
  std::int64_t received_size = 0;
  bool folder_failed = false;
  bool temp_failed = false;
  auto open_received = [&] {
    if (received.IsOpen()) return true;
    platform::Beneath opened = OpenTargetFolder(folder, target);
    if (opened.problem == platform::BeneathProblem::kLink)
      base::WriteErrorLog(kTag, "Not following a symbolic link on the way to " + folder);
    if (!opened.Ok()) {
      (target.creation == FolderCreation::kMake ? folder_failed : temp_failed) = true;
      return false;
    }
    folder_fd = std::move(opened.fd);
    if (!received.Create(folder_fd.Get(), folder, "download")) temp_failed = true;
    return received.IsOpen();
  };
  Call call{.method = "GET", .path = S3ObjectPath(bucket, object)};
  call.sink = [&](std::string_view chunk) {
    if (!open_received() || !received.Append(chunk)) return false;
    received_size += static_cast<std::int64_t>(chunk.size());
    return true;
  };
  const web::HttpResponse response = Perform(call);

  const long status = response.delivered ? response.status : 0;
  // An empty body never reached the sink: its file is made now.
  if (status == 200 && !folder_failed) open_received();
  // The folder could not be made once a 2xx reply (a GET's 200) had arrived.
  if (folder_failed) {
    base::WriteErrorLog(kTag, "Cannot create the folder " + folder);
    if (env_.folder_not_created) env_.folder_not_created();
    return 200;
  }
  if (temp_failed) {
    base::WriteErrorLog(kTag, "Cannot create a temporary file in " + folder);
    return 0;
  }
  if (status != 200) return status;
  return PlaceDownload(received.Fd(), received_size, folder_fd.Get(), folder, user_name, out_file,
                       shown_as.empty() ? out_file : shown_as);
}

long TS3Storage::PlaceDownload(int received_fd, std::int64_t received_size, int folder_fd,
                               const std::string& folder, const std::string& user_name,
                               const std::string& out_file, const std::string& shown_as) const {
  if (env_.service_reachable) {
    while (!env_.service_reachable(env_.stop)) {
      if (!platform::SleepFor(env_.stop, env_.reachable_pause)) return 0;
    }
  }
  for (;;) {
    const std::int64_t free_bytes = env_.free_space(folder);
    // A file system that gives no figure is not waited on: a full disk still fails the write.
    if (free_bytes < 0 || free_bytes > received_size) break;
    if (env_.low_disk_warning_due != nullptr && env_.low_disk_warning_due->exchange(false) &&
        env_.warn)
      env_.warn(kLowDiskCaption, LowDiskText(folder, free_bytes, shown_as));
    if (!platform::SleepFor(env_.stop, env_.free_space_pause)) return 0;
  }
  if (env_.stop.stop_requested()) return 0;

  TempFile plain;
  try {
    if (!plain.Create(folder_fd, folder, "plain")) throw base::CipherError(base::kDestNotCreated);
    base::DecryptStream(received_fd, base::FileKeyOf(user_name), plain.Fd(), base::KeyType::Aes256);
    if (!plain.RenameOnto(out_file)) throw base::CipherError(base::kDecryptStreamError);
  } catch (const std::exception& failure) {
    // As for a body that cannot be decrypted: nothing is written and the fetch counts as done.
    base::WriteErrorLog(kTag, std::string(failure.what()) + " " + out_file);
  }
  return 200;
}

}  // namespace vh::objectstore
