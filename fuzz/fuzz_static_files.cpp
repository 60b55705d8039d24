// The service's answers for the browser build's files: any request path and
// header text gives no answer or one of the loaded files, never anything else.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "service/static_files.h"

namespace {

vg::service::StaticFiles& files() {
  static vg::service::StaticFiles* loaded = [] {
    const auto root = std::filesystem::temp_directory_path() / ("vg_fuzz_static_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "icons");
    std::ofstream(root / "index.html") << "<!doctype html>" << std::string(600, 'x');
    std::ofstream(root / "vornglade.js") << std::string(3000, 'j');
    std::ofstream(root / "icons" / "icon-192.png") << "png";
    auto* f = new vg::service::StaticFiles();
    std::string error;
    if (!f->load(root, error)) std::abort();
    std::filesystem::remove_all(root);
    return f;
  }();
  return *loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // Fields split by newlines: method, path, If-None-Match, Accept-Encoding.
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string part[4];
  for (int i = 0, at = 0; i < 4; ++i) {
    const auto nl = text.find('\n', static_cast<std::size_t>(at));
    part[i] = text.substr(static_cast<std::size_t>(at), nl == std::string::npos ? std::string::npos : nl - at);
    if (nl == std::string::npos) break;
    at = static_cast<int>(nl) + 1;
  }
  const auto a = files().answer(part[0], part[1], part[2], part[3]);
  if (!a) return 0;
  if (a->status != 200 && a->status != 304) std::abort();
  const bool known = part[1] == "/" || part[1] == "/index.html" || part[1] == "/vornglade.js" ||
                     part[1] == "/icons/icon-192.png";
  if (!known) std::abort();
  return 0;
}
