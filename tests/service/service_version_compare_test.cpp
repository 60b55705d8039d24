// The service's version precedence, which decides who gets 426: it must rank
// versions as the game does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/version_policy.h"

namespace vg::service {
namespace {

TEST(ServiceVersionOrder, RanksVersionsBySemanticPrecedence) {
  struct Row {
    std::string left, right;
    int expected;
  };
  const std::vector<Row> rows = {
      {"1.2.3", "1.2.3", 0},
      {" v1.2.3 ", "1.2.3", 0},
      {"1.2.3+build.7", "1.2.3", 0},
      {"1.2.3-alpha", "1.2.3", -1},
      {"1.2.3-alpha", "1.2.3-alpha.1", -1},
      {"1.2.3-alpha.1", "1.2.3-alpha.beta", -1},
      {"1.2.3-beta.2", "1.2.3-beta.11", -1},
      {"1.2.3-beta", "1.2.3-rc", -1},
      {"1.2.3-rc.1+exp", "1.2.3-rc.1", 0},
      {"0.23.0", "0.20.0", 1},
      {"0.9.0", "0.10.0", -1},
      {"1.2.10", "1.2.9", 1},
      // Anything invalid compares as equal.
      {"1.2", "1.2.3", 0},
      {"1.2.3.4", "0.0.1", 0},
      {"1.x.3", "0.0.1", 0},
      {"", "0.0.1", 0},
      {"V1.2.3", "0.0.1", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.left + " vs " + row.right);
    EXPECT_EQ(compare_semver(row.left, row.right), row.expected);
    EXPECT_EQ(compare_semver(row.right, row.left), -row.expected);
  }
}

}  // namespace
}  // namespace vg::service
