/*
 * Reads the class scopes into a map and reports failure through `error`, never through a
 * half-filled map. load fetches the whole text and hands it to parse, which rejects a wrong outer
 * structure but only skips single bad entries.
 */
#include "abilities/ability_scopes.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/record.h"

namespace vg {

namespace {
AbilityScopes failed(std::string why) {
  AbilityScopes scopes;
  scopes.error = std::move(why);
  return scopes;
}
}  // namespace

AbilityScopes AbilityScopes::parse(std::string_view text) {
  const std::optional<Record> root = parse_object(text);
  if (!root) return failed("the file is not a JSON object");
  const Record* exclusive = find_field(*root, "exclusive");
  if (exclusive == nullptr) return failed("the object has no \"exclusive\" key");
  if (!exclusive->is_object()) return failed("\"exclusive\" is not an object");

  AbilityScopes scopes;
  for (const auto& [id, value] : exclusive->items()) {
    // The is_string test has to come before get_ref, which demands a string value.
    if (id.empty() || !value.is_string() || value.get_ref<const std::string&>().empty()) {
      log_warning("Ability scope entry \"" + id + "\" ignored: the class id must be a non-empty text");
      continue;
    }
    scopes.exclusive[id] = value.get<std::string>();
  }
  return scopes;
}

AbilityScopes AbilityScopes::load(const std::filesystem::path& resource_dir) {
  const std::filesystem::path path = resource_dir / FILE_NAME;
  // With an error code, a failed lookup comes back as false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return failed(path.string() + " is missing");
  std::ifstream in(path, std::ios::binary);
  if (!in) return failed(path.string() + " cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return failed(path.string() + " cannot be read");
  AbilityScopes scopes = parse(text.str());
  // parse knows only the text, so the path is put in front of its message here.
  if (!scopes.ok()) scopes.error = path.string() + ": " + scopes.error;
  return scopes;
}

}  // namespace vg
