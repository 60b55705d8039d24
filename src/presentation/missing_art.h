#pragma once
// The pictures of the asset manifest that are not in the resource folder.
// Without them a run plays with invisible sprites; the camp says so where it
// lists problems with the data.
#include <string>
#include <vector>

namespace vg {

struct MissingArt {
  // Paths relative to the resource folder, in manifest order.
  static std::vector<std::string> files(const std::string& resource_dir);
  // One line for the player naming the folder searched and the first few
  // missing files; empty when every picture is there.
  static std::string report(const std::string& resource_dir);
};

}  // namespace vg
