#pragma once
// Where the game keeps its files.
//
// User folder (written): VORNGLADE_USER_DIR when set, else
// $XDG_DATA_HOME/vornglade, else ~/.local/share/vornglade. Created on demand.
// Resource folder (read-only): VORNGLADE_RESOURCES when set, else the folder
// "resources" beside the executable. It holds data/ and assets/.
#include <filesystem>
#include <string_view>

namespace vg {

class StoragePaths {
 public:
  static std::filesystem::path user_dir();
  // A file directly in the user folder; empty for a name with a folder part.
  static std::filesystem::path user_file(std::string_view file_name);
  static std::filesystem::path resource_dir();
  // Resolves "data/..." or "assets/..." inside the resource folder; empty for
  // absolute paths and paths that climb out with "..".
  static std::filesystem::path resource(std::string_view relative);
  // The folder of the running executable.
  static std::filesystem::path executable_dir();
  // After writing user files: the browser build copies the folder to the
  // page's persistent storage here. Nothing to do on desktop.
  static void flush_user_dir() {}
};

}  // namespace vg
