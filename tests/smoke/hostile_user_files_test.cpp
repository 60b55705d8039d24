// Hostile per-user files against the real game's start-up: a FIFO, a folder
// or a device in a file's place, a valid profile above the read cap, and
// counts a file sets (tutorial sections, loadout slots, affixes, set-aside
// depth). Each start must end cleanly within the time limit (a hang guard,
// not a speed goal), say what happened, and leave the file where it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/record.h"

namespace fs = std::filesystem;
using vg::Record;

namespace {

constexpr const char* PROFILE = "vornglade_profile.json";
constexpr const char* DEVICE = "0123456789abcdef0123456789abcdef";
// Far beyond a clean start; a start that hangs is stopped here and fails.
constexpr int TIME_LIMIT_SECONDS = 90;

struct Started {
  int exit_code = -1;
  std::string output;
};

Started start_game(const fs::path& user) {
  const std::string exe = std::string(VG_BINARY_DIR) + "/vornglade";
  const std::string cmd = "VORNGLADE_USER_DIR='" + user.string() +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null timeout -s KILL " +
                          std::to_string(TIME_LIMIT_SECONDS) + " '" + exe + "' --frames 5 2>&1";
  Started s;
  if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, p)) s.output += line;
    const int status = ::pclose(p);
    s.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return s;
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string profile(const std::string& extra) {
  return std::string("{\"device_id\":\"") + DEVICE + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

Record a_valid_item() {
  if (!vg::VornItemCatalog::is_loaded()) vg::VornItemCatalog::load(VG_RESOURCE_DIR);
  vg::VornItemFactory factory(5);
  Record item;
  for (int i = 0; item.empty() && i < 1000; ++i) item = factory.generate_item_for_source("frostfrog", 2, "normal");
  return item;
}

// What a file is, to check it was left as it was.
std::string fingerprint(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return "missing";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(p).string();
  return "file of " + std::to_string(st.st_size) + " bytes";
}

struct Case {
  const char* what;
  std::string file;                               // the hostile file's name in the user folder
  std::function<void(const fs::path&)> make;      // makes it
  std::vector<std::string> said;                  // what the start must say (any one of them)
  std::function<void(const fs::path& user)> after = {};
  bool rewritten = false;  // a valid profile the start cleans and saves
};

void fifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }

const std::vector<Case>& hostile_cases() {
  static const std::string pipe = "it is a pipe, not a file";
  static const std::vector<Case> cases = {
      {"a FIFO as the profile", PROFILE, fifo, {std::string(PROFILE) + " could not be read (" + pipe}},
      {"a FIFO as the backup", std::string(PROFILE) + ".bak", fifo, {".bak could not be read (" + pipe}},
      {"a FIFO as the write-ahead file", std::string(PROFILE) + ".wal", fifo, {".wal could not be read (" + pipe}},
      {"a FIFO as the settings", "vornglade_settings.json", fifo, {"settings could not be opened"}},
      {"a FIFO as the account file", "vornglade_account.json", fifo, {"vornglade_account.json could not be read"}},
      {"a FIFO as the credentials", "vornglade_account.credentials", fifo, {""}},
      {"a FIFO as the tutorial file", "vornglade_tutorial.cfg", fifo, {"vornglade_tutorial.cfg could not be read"}},
      {"a folder as the profile", PROFILE, [](const fs::path& p) { fs::create_directory(p); },
       {"could not be read (it is a folder, not a file"}},
      {"a symlink to /dev/zero as the profile", PROFILE,
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, {"it is a device, not a file"}},
      {"a valid profile of 70 MB", PROFILE,
       [](const fs::path& p) { write(p, profile("\"gold\":5,\"junk\":\"" + std::string(70u << 20, 'x') + "\"")); },
       {"could not be read (larger than 64 MB"}},
      {"100,000 tutorial sections", "vornglade_tutorial.cfg",
       [](const fs::path& p) {
         std::string text;
         for (int i = 0; i < 100000; ++i) text += "[guest-" + std::to_string(i) + "]\ncompleted=true\nversion=1\n";
         write(p, text);
       },
       {""}},
      {"100,000 loadout slots", PROFILE,
       [](const fs::path& p) {
         std::string slots;
         for (int i = 0; i < 100000; ++i)
           slots += (i ? "," : "") + std::string("\"s") + std::to_string(i) + "\":\"id" + std::to_string(i) + "\"";
         write(p, profile("\"equipped\":{\"0\":{" + slots + "},\"1\":{}}"));
       },
       {""}, {}, true},
      {"300,000 affixes on one item", PROFILE,
       [](const fs::path& p) {
         Record item = a_valid_item();
         ASSERT_FALSE(item.empty());
         Record affixes = Record::array();
         for (int i = 0; i < 300000; ++i)
           affixes.push_back(Record{{"id", "a" + std::to_string(i)}, {"value", 1}, {"rolled_min", 0}, {"rolled_max", 2}});
         item["affixes"] = std::move(affixes);
         write(p, profile("\"inventory\":[" + vg::dump_record(item) + "]"));
       },
       {"invalid item(s) kept aside"}, {}, true},
      {"an invalid item nested at the limit", PROFILE,
       [](const fs::path& p) {
         // 62 levels inside the item: the file is at the limit, and an item
         // kept aside one level deeper would have gone past it.
         write(p, profile("\"inventory\":[{\"id\":\"deep\",\"junk\":" + std::string(61, '[') + std::string(61, ']') + "}]"));
       },
       {"invalid item(s) kept aside"},
       [](const fs::path& user) {
         // The next start reads what the first one saved.
         const Started again = start_game(user);
         EXPECT_EQ(again.exit_code, 0) << again.output;
         EXPECT_EQ(again.output.find("nests too deep"), std::string::npos) << again.output;
         EXPECT_EQ(again.output.find("kept aside: "), std::string::npos) << again.output;
         EXPECT_NE(slurp(user / PROFILE).find("\"item_text\""), std::string::npos);
       },
       true},
  };
  return cases;
}

class HostileUserFiles : public ::testing::TestWithParam<std::size_t> {};

}  // namespace

TEST_P(HostileUserFiles, EachStartsCleanlySaysWhatHappenedAndKeepsTheFile) {
  {
    const Case& c = hostile_cases()[GetParam()];
    SCOPED_TRACE(c.what);
    const fs::path user = fs::temp_directory_path() /
                          ("vornglade_hostile_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
    fs::remove_all(user);
    fs::create_directories(user);
    const fs::path file = user / c.file;
    c.make(file);
    const std::string before = fingerprint(file);
    const Started s = start_game(user);
    EXPECT_EQ(s.exit_code, 0) << "the start did not end cleanly within " << TIME_LIMIT_SECONDS << " s\n" << s.output;
    bool said = false;
    for (const auto& text : c.said) said = said || s.output.find(text) != std::string::npos;
    EXPECT_TRUE(said) << "expected \"" << c.said.front() << "\" in:\n" << s.output;
    if (c.rewritten) {
      // A valid profile the game cleaned and saved: the player's own, never set aside.
      EXPECT_NE(slurp(file).find(DEVICE), std::string::npos);
    } else {
      EXPECT_EQ(fingerprint(file), before) << "the file is left as it was";
    }
    for (const auto& e : fs::directory_iterator(user))
      EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
    if (c.after) c.after(user);
    fs::remove_all(user);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileUserFiles, ::testing::Range<std::size_t>(0, 14),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name;
                           for (char ch : std::string(hostile_cases()[info.param].what))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });
