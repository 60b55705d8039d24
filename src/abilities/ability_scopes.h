#pragma once
// Class scopes of upgrades and unions: which ids only one hero class may take.
// Read from "data/ability_scopes.json", one object {"exclusive": {id: class_id}}.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace vg {

struct AbilityScopes {
  static constexpr const char* FILE_NAME = "data/ability_scopes.json";
  static constexpr const char* MISSING_MESSAGE = "Missing canonical ability scopes";

  // id -> the one class id that may take it. Ids not listed are open to every class.
  std::map<std::string, std::string> exclusive;
  // Empty when the file was read and understood; otherwise why not (the map is then empty).
  std::string error;

  bool ok() const { return error.empty(); }

  // Parses the file's text. Entries whose key or class id is not a non-empty
  // string are skipped; other top-level keys are ignored.
  static AbilityScopes parse(std::string_view text);
  // Reads <resource_dir>/data/ability_scopes.json. Never throws.
  static AbilityScopes load(const std::filesystem::path& resource_dir);
};

}  // namespace vg
