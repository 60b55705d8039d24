/*
 * Wraps POSIX file calls so that failures come back as return values. Reads go through read_file,
 * which read_text reduces to text or nothing; writes go through write_synced and write_all to a
 * replaceable write function. To swap a file's content, a caller runs write_synced on a temporary
 * name, then replace, then sync_folder, in that order.
 */
#include "platform/storage/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace vg {

namespace {
std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }
long real_write(int fd, const void* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }
// One plain pointer shared by all writes in the process, so it should be changed only while no
// other thread is writing.
FileSystem::WriteFunction write_function = real_write;
}  // namespace

void FileSystem::set_write_function(WriteFunction fn) { write_function = fn ? fn : real_write; }

std::string FileSystem::too_large_text(std::size_t max_bytes) {
  constexpr std::size_t MB = std::size_t{1} << 20;
  // Only whole multiples are given in MB, so the text is never rounded: 2097152 gives "2 MB",
  // 1500000 stays in bytes.
  if (max_bytes >= MB && max_bytes % MB == 0) return "larger than " + std::to_string(max_bytes / MB) + " MB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

FileRead FileSystem::read_file(const std::filesystem::path& file, std::size_t max_bytes) {
  FileRead result;
  // Never blocks: a FIFO in the file's place opens at once and is refused by
  // its type below, instead of waiting for a writer that never comes.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    // ENOTDIR means a parent in the path is not a folder, so the file cannot exist; both cases
    // keep the default status, Missing.
    if (err == ENOENT || err == ENOTDIR) return result;
    result.status = FileRead::Status::Unreadable;
    result.error = errno_text(err);
    return result;
  }
  // The error number comes in as an argument, read before close can change errno. Text read so far
  // is dropped.
  auto fail = [&](int err) {
    ::close(fd);
    result.status = FileRead::Status::Unreadable;
    result.error = errno_text(err);
    result.text.clear();
    return result;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) {
    // A folder, a FIFO or a device is no file of ours: unreadable, left alone.
    ::close(fd);
    result.status = FileRead::Status::Unreadable;
    result.error = not_regular_text(st.st_mode);
    return result;
  }
  // Refuses a large file before reading any of it. The size may be reported as 0 or grow later, so
  // the loop checks again.
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    result.status = FileRead::Status::TooLarge;
    result.error = too_large_text(max_bytes);
    return result;
  }
  if (st.st_size > 0) result.text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the call before any data came; the read is simply tried again.
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    result.text.append(buf, static_cast<std::size_t>(n));
    // A file of exactly max_bytes is accepted. The text can pass the cap by at most one buffer
    // before it is dropped.
    if (result.text.size() > max_bytes) {
      ::close(fd);
      result.status = FileRead::Status::TooLarge;
      result.error = too_large_text(max_bytes);
      result.text.clear();
      return result;
    }
  }
  ::close(fd);
  result.status = FileRead::Status::Ok;
  return result;
}

std::string FileSystem::not_regular_text(unsigned mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "not a regular file";
}

std::optional<std::string> FileSystem::read_text(const std::filesystem::path& file, std::size_t max_bytes) {
  FileRead r = read_file(file, max_bytes);
  if (!r.ok()) return std::nullopt;
  return std::move(r.text);
}

bool FileSystem::exists(const std::filesystem::path& file) {
  struct stat st {};
  // lstat looks at the link itself, so a dangling symlink exists. set_aside needs this, as its
  // rename would replace such a link. Any failure of the call counts as not existing.
  return ::lstat(file.c_str(), &st) == 0;
}

std::optional<std::int64_t> FileSystem::modified_unix_ms(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  // 12 s and 345678901 ns give 12345 ms.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

bool FileSystem::ensure_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return true;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  std::filesystem::create_directories(folder, ec);
  // Asks again instead of using the result of create_directories, which is also false when the
  // folder already exists, for example because another process just made it.
  return std::filesystem::is_directory(folder, ec);
}

bool FileSystem::sync_folder(const std::filesystem::path& folder) {
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool FileSystem::write_all(int fd, std::string_view text, std::string* error) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts at
    // offset 4 with 6 left. A replacement function must set errno when it returns a negative
    // number.
    const long n = write_function(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errno_text(errno);
      return false;
    }
    if (n == 0) {
      // No progress and no error: the disk takes nothing more. Looping would never end.
      if (error) *error = "nothing could be written";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The mode given to open is cut by the umask and ignored for an existing file, so fchmod sets it
// again before any text is written. After a failure the partial file stays, and the caller has to
// remove it.
bool FileSystem::write_synced(const std::filesystem::path& file, std::string_view text, unsigned mode,
                              std::optional<std::size_t> fail_after, std::string* error) {
  // Our own temporary names: a symlink or a FIFO put there is never followed or waited on.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                        static_cast<mode_t>(mode));
  if (fd < 0) {
    if (error) *error = errno_text(errno);
    return false;
  }
  ::fchmod(fd, static_cast<mode_t>(mode));
  // With fail_after 3, "hello" leaves "hel" on disk and the call fails. It fails even when the
  // limit covers the whole text.
  const std::size_t limit = fail_after ? std::min(*fail_after, text.size()) : text.size();
  bool ok = write_all(fd, text.substr(0, limit), error);
  if (ok && fail_after) {
    ok = false;
    if (error) *error = "short write";
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    if (error) *error = errno_text(errno);
  }
  // close runs in every case, but its error is reported only if nothing failed earlier, so the
  // first cause is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    if (error) *error = errno_text(errno);
  }
  return ok;
}

std::filesystem::path FileSystem::set_aside(const std::filesystem::path& file, std::int64_t unix_ms) {
  const std::string base = file.string() + ".corrupt-" + std::to_string(unix_ms);
  std::filesystem::path target = base;
  // rename would silently replace an existing target, so a free name is looked for first. After
  // the plain name come "-2" to "-1000"; if all are taken, the file stays where it is.
  for (int n = 2; exists(target); ++n) {
    if (n > 1000) return {};
    target = base + "-" + std::to_string(n);
  }
  if (::rename(file.c_str(), target.c_str()) != 0) return {};
  sync_folder(file.parent_path());
  return target;
}

bool FileSystem::replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename swaps the name in one step, so a reader sees the old or the new file; it fails across
  // file systems.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// A file that is already gone counts as removed, so cleanup can run without checking first.
bool FileSystem::remove(const std::filesystem::path& file) { return ::unlink(file.c_str()) == 0 || errno == ENOENT; }

}  // namespace vg
