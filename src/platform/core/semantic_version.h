#pragma once
// Semantic versions as the game and its service both read them: "1.2.3",
// "v1.2.3-rc.1+build.7", blanks around allowed. One reading for both sides,
// so the game and the service never disagree on whether a client is too old.
#include <string_view>

namespace vg {

struct SemanticVersionParts {
  // Decimal digit runs of any length, and the pre-release text (empty if none).
  std::string_view major, minor, patch, pre_release;
};

// Splits `text`; false when it is not a version (the parts then mean nothing).
bool split_semantic_version(std::string_view text, SemanticVersionParts& out);
bool is_semantic_version(std::string_view text);
// -1, 0 or 1 by semantic-versioning precedence (numbers of any length, build
// metadata ignored); 0 when either side is not a version.
int compare_semantic_versions(std::string_view left, std::string_view right);

}  // namespace vg
