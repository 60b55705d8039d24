/*
 * Reads a web page's folder into memory once and then answers GET and HEAD requests from that
 * copy. StaticFiles::load walks the folder and stores, under each file's relative path, the body,
 * the content type, the cache rule, an entity tag and, where it pays, a gzip copy.
 * StaticFiles::answer looks the request path up in that table and chooses between no answer, a
 * 304, the plain body and the gzip one. It never touches the disk, so load has to succeed first,
 * and later changes on disk show up only after another load.
 */
#include "service/static_files.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace vg::service {
namespace {

// A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension while
// "a/b.tar.gz" gives "gz". Case is kept, so "PNG" won't match the lower-case keys in content_type.
std::string extension(std::string_view name) {
  const auto dot = name.rfind('.');
  const auto slash = name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(name.substr(dot + 1));
}

bool compressible(std::string_view type) {
  return type.rfind("text/", 0) == 0 || type.find("javascript") != std::string_view::npos ||
         type.find("json") != std::string_view::npos || type == "application/wasm" ||
         type == "application/octet-stream" || type == "image/svg+xml";
}

// Returns an empty string on failure, which answer takes as "no gzip copy" and sends the plain
// body.
std::string gzip(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format, as "Content-Encoding: gzip" requires. The slowest level is affordable because each
  // file is compressed at load, not per request.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
  // without a loop to grow the buffer.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

// Depends on the content alone, so an unchanged file keeps its tag across reloads. The quotes are
// part of the value, as HTTP's ETag syntax demands.
std::string etag_of(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string tag = "\"";
  // Twelve digest bytes become 24 hex digits, 26 characters with the quotes.
  for (unsigned int i = 0; i < 12 && i < length; ++i) {
    tag += hex[digest[i] >> 4];
    tag += hex[digest[i] & 15];
  }
  return tag + "\"";
}

// Whether a comma-separated header lists `token` (case-insensitive, q=0 counts as absent).
bool lists(std::string_view header, std::string_view token) {
  std::size_t at = 0;
  // The last item sets at to size + 1, which ends the loop; an empty header still gets one pass,
  // with an empty item.
  while (at <= header.size()) {
    std::size_t end = header.find(',', at);
    if (end == std::string_view::npos) end = header.size();
    std::string_view item = header.substr(at, end - at);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    const auto semi = item.find(';');
    std::string_view name = item.substr(0, semi);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    bool same = name.size() == token.size();
    for (std::size_t i = 0; same && i < name.size(); ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(token[i]));
    if (same) {
      const std::string_view params = semi == std::string_view::npos ? std::string_view() : item.substr(semi);
      // The first matching item decides: "gzip;q=0" is a refusal, while "gzip;q=0.5" also contains
      // "q=0" but is let through by the "q=0." test.
      return params.find("q=0") == std::string_view::npos || params.find("q=0.") != std::string_view::npos;
    }
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string StaticFiles::content_type(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> types = {
      {"html", "text/html; charset=utf-8"},   {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"}, {"wasm", "application/wasm"},
      {"data", "application/octet-stream"},   {"webmanifest", "application/manifest+json"},
      {"json", "application/json"},           {"png", "image/png"},
      {"css", "text/css; charset=utf-8"},     {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},                {"txt", "text/plain; charset=utf-8"}};
  const auto it = types.find(extension(name));
  return it == types.end() ? "application/octet-stream" : it->second;
}

// The page's files keep their names from build to build: a browser asks again
// each time (a 304 when unchanged) and the service worker keeps the offline copy.
// Icons change rarely and may be kept for a day.
std::string StaticFiles::cache_control(std::string_view name) {
  if (name.rfind("icons/", 0) == 0) return "public, max-age=86400";
  return "no-cache";
}

bool StaticFiles::load(const std::filesystem::path& folder, std::string& error) {
  files_.clear();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "not a folder: " + folder.string();
    return false;
  }
  // The web build's folder (build/web) holds the page in "page".
  std::filesystem::path root = folder;
  // An index.html directly in the folder wins; "page" is tried only without one.
  if (!std::filesystem::exists(folder / "index.html", ec) && std::filesystem::is_regular_file(folder / "page" / "index.html", ec))
    root = folder / "page";
  std::size_t total = 0;
  std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::none, ec), end;
  if (ec) {
    error = "cannot read " + root.string() + ": " + ec.message();
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      error = "cannot read " + root.string() + ": " + ec.message();
      return false;
    }
    const std::string name = it->path().filename().string();
    if (!name.empty() && name.front() == '.') {
      // Skipping the entry alone would still descend into a hidden folder, whose files may have
      // ordinary names.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // Links are left out, so only regular files found under root itself are loaded.
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    // The generic form uses forward slashes on every platform, so the key matches a URL path
    // without its leading slash.
    const std::string relative = std::filesystem::relative(it->path(), root, ec).generic_string();
    if (ec || relative.empty() || relative.find("..") != std::string::npos) continue;
    if (files_.size() >= MAX_FILES) {
      error = "more than " + std::to_string(MAX_FILES) + " files in " + root.string();
      return false;
    }
    std::ifstream in(it->path(), std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without end-of-file, so it stops the
    // load instead of being stored as empty.
    if (!in.good() && !in.eof()) {
      error = "cannot read " + it->path().string();
      return false;
    }
    // Only plain bodies count towards the limit; gzip copies take memory on top of it.
    total += body.size();
    if (total > MAX_TOTAL_BYTES) {
      error = root.string() + " holds more than " + std::to_string(MAX_TOTAL_BYTES >> 20) + " MiB";
      return false;
    }
    File f;
    f.type = content_type(relative);
    f.cache = cache_control(relative);
    f.etag = etag_of(body);
    if (compressible(f.type) && body.size() >= 512) {
      f.gzipped = gzip(body);
      // For a 1000-byte body, a 900-byte copy is kept and a 901-byte one dropped.
      if (f.gzipped.size() * 10 > body.size() * 9) f.gzipped.clear();  // saves under a tenth: not worth it
    }
    f.body = std::move(body);
    files_.emplace(relative, std::move(f));
  }
  if (!files_.count("index.html")) {
    error = root.string() + " has no index.html";
    return false;
  }
  return true;
}

// Returns nullopt for other methods and unknown paths, leaving the reply to the caller. The path
// is compared as given, with no decoding, and "/" stands for index.html.
std::optional<StaticAnswer> StaticFiles::answer(std::string_view method, std::string_view path,
                                                std::string_view if_none_match, std::string_view accept_encoding) const {
  if ((method != "GET" && method != "HEAD") || path.empty() || path.front() != '/') return std::nullopt;
  std::string_view key = path.substr(1);
  if (key.empty()) key = "index.html";
  const auto it = files_.find(key);
  if (it == files_.end()) return std::nullopt;
  const File& f = it->second;
  StaticAnswer a;
  a.headers = {{"Content-Type", f.type},
               {"Cache-Control", f.cache},
               {"ETag", f.etag},
               {"X-Content-Type-Options", "nosniff"},
               {"Vary", "Accept-Encoding"}};
  if (key == "sw.js") a.headers.emplace_back("Service-Worker-Allowed", "/");
  // The header may hold one tag, a comma-separated list or "*". This comes before the encoding
  // choice because a 304 carries no body.
  if (!if_none_match.empty() && (if_none_match == f.etag || lists(if_none_match, f.etag) || if_none_match == "*")) {
    a.status = 304;
    return a;
  }
  const bool gz = !f.gzipped.empty() && lists(accept_encoding, "gzip");
  if (gz) a.headers.emplace_back("Content-Encoding", "gzip");
  // HEAD gets no body, so the length GET would send, after the gzip choice, is stated explicitly.
  if (method == "GET") a.body = gz ? f.gzipped : f.body;
  else a.headers.emplace_back("Content-Length", std::to_string(gz ? f.gzipped.size() : f.body.size()));
  return a;
}

}  // namespace vg::service
