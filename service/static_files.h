#pragma once
// The browser build's files, served by the service at its own origin (the
// game's HTTP base is the page's origin). The folder is read once at start:
// a request can only name a file that was there, so no request path ever
// reaches the file system. Text-like files are also kept gzip-compressed.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vg::service {

struct StaticAnswer {
  int status = 200;  // 200, or 304 when the client's copy is current
  std::string body;  // empty for 304 and HEAD
  std::vector<std::pair<std::string, std::string>> headers;
};

class StaticFiles {
 public:
  static constexpr std::size_t MAX_FILES = 4096;
  static constexpr std::size_t MAX_TOTAL_BYTES = std::size_t(512) << 20;

  // Reads every regular file under `folder` (links and dot-files are
  // skipped), or under its "page" folder when that holds the page (a web
  // build's folder: build/web).
  // False with `error` when the folder cannot be read or is too large.
  bool load(const std::filesystem::path& folder, std::string& error);
  std::size_t size() const { return files_.size(); }

  // The answer for a GET or HEAD of `path` ("/" is index.html), or nothing
  // when the path names no file of the build (the API then answers).
  // `if_none_match` and `accept_encoding` are the request's headers ("" when absent).
  std::optional<StaticAnswer> answer(std::string_view method, std::string_view path, std::string_view if_none_match,
                                     std::string_view accept_encoding) const;

  static std::string content_type(std::string_view file_name);
  static std::string cache_control(std::string_view file_name);

 private:
  struct File {
    std::string body;
    std::string gzipped;  // empty when not worth it
    std::string etag;
    std::string type;
    std::string cache;
  };
  std::map<std::string, File, std::less<>> files_;  // by path without the leading "/"
};

}  // namespace vg::service
