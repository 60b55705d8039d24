/*
 * Checks how a PlatformInfo answers questions about platform kind, feature tags, environment
 * variables and settings. The tests change an object through its setters, or the process
 * environment around its use, and read the answers back. Variables set in the process are unset
 * again in the same test, so they do not leak into later ones.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/core/platform_info.h"

using namespace vg;

TEST(PlatformInfo, KindTagsAndAddedFeatures) {
  struct Case {
    PlatformKind kind;
    const char* name;
    bool mobile;
  };
  const Case cases[] = {{PlatformKind::Desktop, "desktop", false},
                        {PlatformKind::Android, "android", true},
                        {PlatformKind::Ios, "ios", true},
                        {PlatformKind::Web, "web", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformInfo info;
    info.set_kind(c.kind);
    EXPECT_EQ(info.name(), c.name);
    EXPECT_EQ(info.has_mobile_feature(), c.mobile);
    // Desktop is the exception: its tag is pc, while the other kinds use their own name.
    EXPECT_EQ(info.has_feature(c.kind == PlatformKind::Desktop ? "pc" : c.name), true);
  }
  PlatformInfo web;
  web.set_kind(PlatformKind::Web);
  // Web is not mobile by itself; this added tag makes it so, and removing it takes that back.
  web.add_feature("web_android");
  EXPECT_TRUE(web.has_mobile_feature());
  web.remove_feature("web_android");
  EXPECT_FALSE(web.has_mobile_feature());
}

TEST(PlatformInfo, FeaturesFromTheEnvironmentList) {
  ::setenv("VORNGLADE_FEATURES", " vornglade_portrait ,,vornglade_live,", 1);
  // The list is split at commas, blanks are trimmed and empty entries dropped. The object keeps
  // its features after the variable is unset.
  const PlatformInfo info = PlatformInfo::from_environment();
  ::unsetenv("VORNGLADE_FEATURES");
  EXPECT_TRUE(info.has_feature("vornglade_portrait"));
  EXPECT_TRUE(info.has_feature("vornglade_live"));
  EXPECT_FALSE(info.has_feature(""));
  // Tags match whole, so a shared prefix is not enough.
  EXPECT_FALSE(info.has_feature("vornglade"));
  // The platform's own tags are listed along with the added ones, in alphabetical order rather
  // than the order given.
  EXPECT_EQ(info.features(), (std::vector<std::string>{"pc", "linux", "vornglade_live", "vornglade_portrait"}));
  EXPECT_FALSE(PlatformInfo::from_environment().has_feature("vornglade_portrait"));
}

TEST(PlatformInfo, EnvOverridesHideOrReplaceTheProcessEnvironment) {
  ::setenv("VORNGLADE_FORCE_PORTRAIT_UI", "1", 1);
  PlatformInfo info;
  EXPECT_EQ(info.env("VORNGLADE_FORCE_PORTRAIT_UI"), "1");
  // An override without a value hides the variable, although the process still has it.
  info.set_env("VORNGLADE_FORCE_PORTRAIT_UI", std::nullopt);
  EXPECT_FALSE(info.env("VORNGLADE_FORCE_PORTRAIT_UI").has_value());
  info.set_env("VORNGLADE_FORCE_PORTRAIT_UI", "yes");
  EXPECT_EQ(info.env_or("VORNGLADE_FORCE_PORTRAIT_UI", "0"), "yes");
  ::unsetenv("VORNGLADE_FORCE_PORTRAIT_UI");
  // Overrides belong to one object, so a new one sees the process environment, where the variable
  // is now gone.
  EXPECT_EQ(PlatformInfo().env_or("VORNGLADE_FORCE_PORTRAIT_UI", "0"), "0");
}

TEST(PlatformInfo, SettingsFallBackToDefaults) {
  PlatformInfo info;
  EXPECT_EQ(info.setting("vornglade/network/local_http_url"), "http://127.0.0.1:3190");
  EXPECT_EQ(info.setting("vornglade/network/local_ws_host"), "127.0.0.1:3190");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(info.setting("vornglade/network/live_http_url").rfind("https://", 0), 0u);
  EXPECT_TRUE(info.has_setting("vornglade/network/live_ws_host"));
  EXPECT_EQ(info.setting("no/such/key"), "");
  EXPECT_FALSE(info.has_setting("no/such/key"));
  info.set_setting("vornglade/network/local_http_url", "http://127.0.0.1:4000");
  EXPECT_EQ(info.setting("vornglade/network/local_http_url"), "http://127.0.0.1:4000");
}
