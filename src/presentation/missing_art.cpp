/*
 * Compares the asset manifest with what is on disk and words the result for the player. The report
 * builds on the file check, and both count a path listed twice once, so its two numbers agree.
 */
#include "presentation/missing_art.h"

#include <filesystem>
#include <set>

#include "presentation/asset_manifest.h"

namespace vg {

std::vector<std::string> MissingArt::files(const std::string& resource_dir) {
  std::vector<std::string> missing;
  std::set<std::string> checked;
  const std::filesystem::path base(resource_dir);
  for (const AssetEntry& e : AssetManifest::entries()) {
    std::string path(e.path);
    if (!checked.insert(path).second) continue;
    // With an error code the check does not throw; a path that cannot be examined counts as
    // missing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(base / path, ec)) missing.push_back(std::move(path));
  }
  return missing;
}

std::string MissingArt::report(const std::string& resource_dir) {
  const auto missing = files(resource_dir);
  if (missing.empty()) return {};
  std::size_t total = 0;
  std::set<std::string_view> seen;
  for (const AssetEntry& e : AssetManifest::entries())
    if (seen.insert(e.path).second) ++total;
  const std::string folder = (std::filesystem::path(resource_dir) / "assets").lexically_normal().string();
  std::string line = "Pictures missing: " + std::to_string(missing.size()) + " of " + std::to_string(total) +
                     " not found in " + folder + " (";
  constexpr std::size_t SHOWN = 3;
  // Five missing files give three names and then the ellipsis; exactly three give no ellipsis.
  for (std::size_t i = 0; i < missing.size() && i < SHOWN; ++i) {
    if (i) line += ", ";
    line += std::filesystem::path(missing[i]).filename().string();
  }
  if (missing.size() > SHOWN) line += ", \u2026";
  return line + ")";
}

}  // namespace vg
