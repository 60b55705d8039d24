// Hostile and damaged profile files: whatever the file holds, the game loads,
// nothing crashes, no number is corrupted, and a damaged file is kept aside
// with the player told once what happened.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loot/loot_fixture.h"
#include "loot/profile_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"

using namespace vg;
using test::read_file;
using test::write_file;
using Notice = ProfileStore::LoadNotice::Kind;

namespace {

// The device id after a load tells where the profile came from: ID_OLD is the main file, ID_BACKUP
// the backup, and ID_FRESH a new profile made because neither could be used.
const std::string ID_OLD(32, 'a');
const std::string ID_BACKUP(32, 'b');
const std::string ID_FRESH = "0123456789abcdef0123456789abcdef";

std::string profile(const std::string& extra, const std::string& id = ID_OLD) {
  return "{\"device_id\":\"" + id + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

// Builds the nest as plain text, so depths far beyond what the parser accepts need no Record. A
// depth of 63 inside the profile object makes 64 levels.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string long_list(std::size_t n, const std::string& entry) {
  std::string out = "[";
  // Room for each entry with a comma and for the two brackets: two entries of "0" reserve 6
  // characters for the 5 of [0,0]. Without it, the lists of two million entries would be regrown
  // many times.
  out.reserve(n * (entry.size() + 1) + 2);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    out += entry;
  }
  return out + "]";
}

// Callers may ask for the slots the fixture catalogue can fill from frostfrog for that hero. The
// duplicate, wrong slot and affix cases start from such a valid item and then spoil one thing.
Record make_item(VornItemFactory& f, const char* hero, const char* slot) {
  return f.generate_item_for_source("frostfrog", 3, "normal", "", hero, slot);
}

// One row of the table. Rows are filled by position, so a field added anywhere but at the end
// shifts the values after it. `main` is a function because some texts need items from a factory,
// which run_cases creates for each row.
struct Hostile {
  const char* what;
  std::function<std::string(VornItemFactory&)> main;
  bool with_backup = false;  // a valid backup with 40 gold behind it
  // Expected after load:
  std::string device_id;
  Notice notice = Notice::None;
  // Counts damaged profile files moved aside, not items. A profile that loads with a bad item
  // inside has 0 here, and the item goes to the set-aside list within the profile.
  std::size_t set_aside = 0;
  // Left empty when the id, the notice and the file count say enough; run_cases then skips it.
  std::function<void(ProfileStore&)> check = {};
};

class ProfileHostileTest : public ::testing::Test {
 protected:
  void SetUp() override { test::install_fixture_catalog(); }
  void run_cases(const std::vector<Hostile>& cases);
  ScriptedClock clock_;
};

}  // namespace

TEST_F(ProfileHostileTest, EveryHostileFileLoadsAndRecoversAsExpected) {
  constexpr std::int64_t MAX = ProfileStore::MAX_WHOLE;
  // What matters is whether the text parses. 1e400 is beyond the largest double, so the whole file
  // counts as damaged, while 1e300 further down fits one and merely saturates. The truncated rows
  // keep 30 characters, 14 up to the opening quote of the id and 16 of its 32 letters, so neither
  // the id nor the gold survives in them.
  const std::vector<Hostile> cases = {
      {"100,000-deep array under an unknown key", [](auto&) { return profile("\"junk\":" + nested(100000)); },
       false, ID_FRESH, Notice::NewProfile, 1},
      {"deep nesting with a backup", [](auto&) { return profile("\"junk\":" + nested(100000)); }, true, ID_BACKUP,
       Notice::Restored, 1, [](ProfileStore& s) { EXPECT_EQ(s.gold(), 40); }},
      {"64 levels are still fine", [](auto&) { return profile("\"junk\":" + nested(63)); }, false, ID_OLD},
      {"1e400", [](auto&) { return profile("\"gold\":1e400"); }, true, ID_BACKUP, Notice::Restored, 1},
      {"NaN literal", [](auto&) { return profile("\"gold\":NaN"); }, false, ID_FRESH, Notice::NewProfile, 1},
      {"NaN as text is no number", [](auto&) { return profile("\"gold\":\"NaN\",\"victories\":\"1e999\""); },
       false, ID_OLD, Notice::None, 0,
       [](ProfileStore& s) {
         EXPECT_EQ(s.gold(), 0);
         // The victories text "1e999" is no number and counts as 0, so one win has to give exactly
         // 1.
         s.record_run({}, 1.0, 1, true);
         EXPECT_EQ(s.data()["victories"], 1);
       }},
      {"invalid UTF-8 in a string", [](auto&) { return profile("\"name\":\"\xff\xfe\xc3\""); }, true, ID_BACKUP,
       Notice::Restored, 1},
      {"unsigned 64-bit numbers saturate, never read as negative or zero",
       [](auto&) { return profile("\"gold\":18446744073709551615,\"total_runs\":18446744073709551615"); }, false,
       ID_OLD, Notice::None, 0,
       [MAX](ProfileStore& s) {
         EXPECT_EQ(s.gold(), MAX);
         // One more run on a counter already at the limit must leave it there.
         s.record_run({}, 1.0, 1, false);
         EXPECT_EQ(s.data()["total_runs"], MAX) << "out of signed range is the most there is, not -1 or absent";
       }},
      {"INT64_MAX gold saturates and stays there",
       [](auto&) { return profile("\"gold\":9223372036854775807,\"gold_earned_total\":1e300"); }, false, ID_OLD,
       Notice::None, 0,
       [MAX](ProfileStore& s) {
         EXPECT_EQ(s.gold(), MAX);
         EXPECT_EQ(s.data()["gold_earned_total"], MAX) << "a real beyond 64 bits saturates too";
         EXPECT_TRUE(s.add_gold(10));
         EXPECT_EQ(s.gold(), MAX);
       }},
      {"duplicate item ids: the first valid copy stays",
       [](VornItemFactory& f) {
         Record cap = make_item(f, "revorad", "head");
         Record boots = make_item(f, "revorad", "boots");
         // Three items now share the cap's id, and the loadout refers to that id as well.
         boots["id"] = cap["id"];
         Record broken = cap;
         broken["slot"] = "tail";  // invalid, so not "the first valid"
         // Braces around three objects make a JSON array, and its order is the test: the broken
         // copy comes first and must not win over the valid cap behind it. The boots come last and
         // lose although they are valid.
         return profile("\"inventory\":" + Record{broken, cap, boots}.dump() + ",\"equipped\":{\"0\":{\"head\":" +
                        cap["id"].dump() + "}}");
       },
       false, ID_OLD, Notice::None, 0,
       [](ProfileStore& s) {
         // Of three items one stays in the bag and one is in the set-aside list. The loadout's id
         // must now lead to the cap, not to another item that carried it.
         ASSERT_EQ(s.inventory().size(), 1u);
         EXPECT_EQ(s.inventory()[0]["slot"], "head");
         EXPECT_EQ(s.data()[ProfileStore::SET_ASIDE_ITEMS_KEY].size(), 1u);
         ASSERT_EQ(s.equipped_items_for_hero(0).size(), 1u);
         EXPECT_EQ(s.equipped_items_for_hero(0)[0]["slot"], "head");
       }},
      {"a loadout slot holding an item of another slot is emptied",
       [](VornItemFactory& f) {
         Record boots = make_item(f, "revorad", "boots");
         // The boots themselves are valid. Only the reference from the head slot is wrong, so it
         // is removed and the file still loads without a notice.
         return profile("\"inventory\":[" + boots.dump() + "],\"equipped\":{\"0\":{\"head\":" + boots["id"].dump() +
                        "}}");
       },
       false, ID_OLD, Notice::None, 0, [](ProfileStore& s) { EXPECT_EQ(s.equipped_for_hero(0), Record::object()); }},
      {"an affix value beyond the catalogue is kept aside, not equipped",
       [](VornItemFactory& f) {
         Record cap = make_item(f, "revorad", "head");
         // Value and rolled maximum are raised together, so the value stays within the range the
         // item itself claims. Only a comparison with the catalogue can reject it.
         cap["affixes"][0]["value"] = 1e300;
         cap["affixes"][0]["rolled_max"] = 1e300;
         return profile("\"inventory\":[" + cap.dump() + "]");
       },
       false, ID_OLD, Notice::None, 0,
       [](ProfileStore& s) {
         EXPECT_TRUE(s.inventory().empty());
         const Record& aside = s.data()[ProfileStore::SET_ASIDE_ITEMS_KEY];
         ASSERT_EQ(aside.size(), 1u);
         const Record kept = parse_object(aside[0]["item_text"].get<std::string>()).value();
         EXPECT_FALSE(s.equip_item(kept["id"].get<std::string>(), 0));
       }},
      {"a number as economy_profile_id names no owner", [](auto&) { return profile("\"economy_profile_id\":42"); },
       false, ID_OLD, Notice::None, 0, [](ProfileStore& s) { EXPECT_EQ(s.economy_owner(), ID_OLD); }},
      {"wrong container types are repaired",
       [](auto&) {
         // Fields of the wrong type here are replaced by empty ones and the profile lives on. An
         // inventory of the wrong type is treated differently: the next row expects the whole file
         // to be set aside.
         return profile(
             "\"gear_sale_receipts\":[1],\"economy_item_locks\":\"x\",\"dungeon_progress\":[],"
             "\"boss_reward_receipts\":{},\"postboss_gold_outbox\":[],\"equipped\":{\"0\":[],\"1\":3}");
       },
       false, ID_OLD, Notice::None, 0,
       [](ProfileStore& s) {
         EXPECT_EQ(s.data()["gear_sale_receipts"], Record::object());
         EXPECT_EQ(s.data()["economy_item_locks"], Record::object());
         EXPECT_EQ(s.data()["boss_reward_receipts"], Record::array());
         // Both hero keys survive with an empty loadout; only their contents are replaced.
         EXPECT_EQ(s.data()["equipped"], (Record{{"0", Record::object()}, {"1", Record::object()}}));
         EXPECT_EQ(s.unlocked_dungeon(), 0);
       }},
      {"inventory as a map is invalid as a whole", [](auto&) { return profile("\"inventory\":{}"); }, true,
       ID_BACKUP, Notice::Restored, 1},
      {"truncated main with a backup", [](auto&) { return profile("\"gold\":99").substr(0, 30); }, true, ID_BACKUP,
       Notice::Restored, 1, [](ProfileStore& s) { EXPECT_EQ(s.gold(), 40); }},
      {"truncated main without a backup", [](auto&) { return profile("\"gold\":99").substr(0, 30); }, false,
       ID_FRESH, Notice::NewProfile, 1, [](ProfileStore& s) { EXPECT_EQ(s.gold(), 0); }},
  };

  run_cases(cases);
}

// Separate, so that ctest runs the big one beside the others.
TEST_F(ProfileHostileTest, TwoMillionEntryListsLoad) {
  // The lists take 4,000,001 and 6,000,001 characters, so the file stays well under the 64 MB read
  // cap. No inventory entry is an item, yet the file does not count as damaged and no notice is
  // expected.
  run_cases({{"2,000,000-entry lists", [](auto&) {
                return profile("\"inventory\":" + long_list(2000000, "0") + ",\"boss_reward_receipts\":" +
                               long_list(2000000, "{}"));
              },
              false, ID_OLD, Notice::None, 0,
              [](ProfileStore& s) {
                EXPECT_TRUE(s.inventory().empty());
                EXPECT_EQ(s.data()["boss_reward_receipts"].size(), ProfileStore::MAX_BOSS_RECEIPTS) << "the newest stay";
              }}});
}

// Writes a row's file, loads it, compares the outcome with the row, then saves and loads once
// more. Each row gets its own folder and its own factory, so neither files nor rolled items carry
// over from the row before.
void ProfileHostileTest::run_cases(const std::vector<Hostile>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir(false);
    const auto main = dir.path() / ProfileStore::PROFILE_FILE;
    VornItemFactory factory(77);
    const std::string text = c.main(factory);
    write_file(main, text);
    if (c.with_backup) write_file(main.string() + ".bak", profile("\"gold\":40", ID_BACKUP));

    // The callback's id should end up in the profile only when neither the main file nor a backup
    // could be used.
    auto store = std::make_unique<ProfileStore>(clock_, dir.path(), [] { return ID_FRESH; });
    store->load();
    EXPECT_EQ(store->device_id(), c.device_id);
    EXPECT_EQ(store->load_notice().kind, c.notice);
    std::vector<std::string> aside;
    for (const auto& name : test::files_starting(dir.path(), std::string(ProfileStore::PROFILE_FILE) + ".corrupt-"))
      aside.push_back(name);
    // Asserted, since the block below reads the first name in the list.
    ASSERT_EQ(aside.size(), c.set_aside);
    if (c.set_aside > 0) {
      EXPECT_EQ(read_file(dir.path() / aside[0]), text) << "the damaged bytes are kept";
      EXPECT_NE(store->load_notice().text.find(aside[0]), std::string::npos) << store->load_notice().text;
      EXPECT_EQ(store->profile_notice(), store->load_notice().text);
      // The notice stays until it is marked as shown, and from then on the text for the player is
      // empty.
      store->mark_load_notice_shown();
      EXPECT_EQ(store->profile_notice(), "") << "told once";
    }
    // A check may change the store, for instance by adding gold or recording a run. It runs before
    // the save so that the round trip covers those changes too.
    if (c.check) c.check(*store);

    // The profile saves, and what was saved loads back the same.
    ASSERT_TRUE(store->save());
    const Record saved = store->snapshot();
    store.reset();
    // This callback returns an id found in no file, so a reload that fell back to a new profile
    // would differ from the saved data. A notice here would mean that the first load left
    // something unrepaired.
    ProfileStore again(clock_, dir.path(), [] { return "ffffffffffffffffffffffffffffffff"; });
    again.load();
    EXPECT_EQ(again.data(), saved);
    EXPECT_EQ(again.load_notice().kind, Notice::None);
  }
}

// A file that cannot be read is not damage: nothing is set aside, nothing is
// written over it, and the player is told the profile could not be read.
TEST_F(ProfileHostileTest, AnUnreadableProfileIsLeftAloneAndThisSessionDoesNotSave) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& main)> make_unreadable;
    // Returns true for the steps that should fail. Left empty for the folder case, where the disk
    // itself causes the failure.
    std::function<bool(AtomicStep)> fault;
  };
  const Case cases[] = {
      {"read error on the main file", [](const auto&) {}, [](AtomicStep s) { return s == AtomicStep::ReadMain; }},
      {"read errors on main and backup", [](const auto&) {},
       [](AtomicStep s) { return s == AtomicStep::ReadMain || s == AtomicStep::ReadBackup; }},
      {"the main name is a folder",
       [](const auto& main) {
         // The test has already written a file under this name, and a folder cannot be created
         // until it is gone.
         std::filesystem::remove(main);
         std::filesystem::create_directory(main);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir(false);
    const auto main = dir.path() / ProfileStore::PROFILE_FILE;
    const std::string main_text = profile("\"gold\":75");
    const std::string backup_text = profile("\"gold\":40", ID_BACKUP);
    write_file(main, main_text);
    write_file(main.string() + ".bak", backup_text);
    c.make_unreadable(main);

    ProfileStore store(clock_, dir.path(), [] { return ID_FRESH; });
    // Set before load(), because the reads that should fail happen there.
    if (c.fault) store.set_fault_hook(c.fault);
    store.load();
    // In the first row the backup is readable and holds 40 gold, yet it is not used: the main file
    // may be intact, and its 75 gold must not give way to an older state.
    EXPECT_EQ(store.load_notice().kind, Notice::Unreadable);
    EXPECT_NE(store.load_notice().text.find("could not be read"), std::string::npos);
    EXPECT_TRUE(store.save_status().read_only || !store.save_problem_text().empty());
    EXPECT_FALSE(store.add_gold(5));
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(test::files_starting(dir.path(), std::string(ProfileStore::PROFILE_FILE) + ".corrupt-").empty());
    EXPECT_EQ(read_file(main.string() + ".bak"), backup_text);
    EXPECT_FALSE(std::filesystem::exists(main.string() + ".tmp"));
    if (!c.fault) {
      EXPECT_TRUE(std::filesystem::is_directory(main));
    } else {
      // The bytes are unchanged, so the refused add_gold and save wrote nothing.
      EXPECT_EQ(read_file(main), main_text);
      // Once the fault clears, the next start reads the real profile.
      ProfileStore later(clock_, dir.path(), [] { return ID_FRESH; });
      later.load();
      EXPECT_EQ(later.device_id(), ID_OLD);
      // Still 75, not 80: the 5 gold refused earlier left no trace for a later start to pick up.
      EXPECT_EQ(later.gold(), 75);
      EXPECT_EQ(later.load_notice().kind, Notice::None);
    }
  }
}
