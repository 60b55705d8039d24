/*
 * Checks how a profile is loaded, repaired, changed and saved, mostly by comparing the store's
 * memory with the files in a temporary folder. Loading tries the main file, then the backup, then
 * the temporary file, and makes a fresh profile only when none is usable. Saving runs through
 * numbered steps, and a fault hook can fail any of them. Operations differ in what a failed save
 * does: equipment changes are rolled back, while gold, items, hero and progress stay in memory for
 * a later save. Opening a second store on the same folder stands for a restart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "loot/loot_fixture.h"
#include "loot/profile_fixture.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/core/clock.h"

using namespace vg;
using test::read_file;
using test::write_file;
using Step = AtomicStep;
// Correct only while SyncFolder is the last step and the steps count up from 0. A step added
// behind it would be left out of SaveFaultAtEveryStep.
constexpr int SAVE_STEP_COUNT = static_cast<int>(AtomicStep::SyncFolder) + 1;

namespace {

// Valid ids of 32 hex digits, one for each candidate file, so the id found after loading tells
// which file was used.
const std::string ID_A(32, 'a');
const std::string ID_B(32, 'b');
const std::string ID_C(32, 'c');
// Comes from the injected id source, so finding it in a folder that already had files means a new
// profile was made.
const std::string ID_FRESH = "0123456789abcdef0123456789abcdef";

// All stores of a test share one folder and one scripted clock, so a later store sees what an
// earlier one wrote, and no test waits in real time.
class ProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { test::install_fixture_catalog(); }

  // Every call builds a new store on the same folder and loads it, which also writes the main file
  // if there was none.
  std::unique_ptr<ProfileStore> open_store() {
    auto store = std::make_unique<ProfileStore>(clock_, dir_.path(), [] { return ID_FRESH; });
    store->load();
    return store;
  }
  std::filesystem::path main_file() const { return dir_.path() / ProfileStore::PROFILE_FILE; }
  std::filesystem::path backup_file() const { return main_file().string() + ".bak"; }
  std::filesystem::path temp_file() const { return main_file().string() + ".tmp"; }
  // Gives a null record when the file does not parse, so a damaged main file shows up as a failed
  // comparison and not as an exception from the parser.
  Record main_on_disk() const { return parse_record(read_file(main_file())).value_or(Record()); }
  std::vector<std::string> all_set_aside() const {
    std::vector<std::string> out;
    for (const auto& name : test::files_starting(dir_.path(), ProfileStore::PROFILE_FILE))
      if (name.find(".corrupt-") != std::string::npos) out.push_back(name);
    return out;
  }
  // All calls draw from one seeded factory. Calls with equal arguments still give items with
  // different ids, which the tests need when they add two of a kind.
  Record item(const char* family = "frostfrog", std::int64_t tier = 3, const char* hero = "", const char* slot = "") {
    return factory_.generate_item_for_source(family, tier, "normal", "", hero, slot);
  }

  ScriptedClock clock_;
  test::TempDir dir_{false};
  VornItemFactory factory_{123};
};

// Builds a profile with little more than its id, leaving the load to fill in the other keys. For
// example, ID_B with "gold":40 gives an object of just those two keys.
std::string profile_text(const std::string& device_id, const std::string& extra = "") {
  return "{\"device_id\":\"" + device_id + "\"" + (extra.empty() ? "" : "," + extra) + "}";
}

}  // namespace

TEST_F(ProfileStoreTest, FreshProfileHasEveryKeyAndIsWrittenCompactAndSorted) {
  auto store = open_store();
  const Record& d = store->data();
  EXPECT_EQ(d.size(), 27u);
  EXPECT_EQ(store->device_id(), ID_FRESH);
  // The first 12 digits, 0123456789ab, in capitals and split into two groups of six.
  EXPECT_EQ(store->short_device_id(), "012345-6789AB");
  EXPECT_EQ(d["economy_profile_id"], ID_FRESH);
  EXPECT_EQ(d["best_level"], 1);
  EXPECT_EQ(d["dungeon_progress"], (Record{{"unlocked", 0}, {"clears", {0, 0, 0, 0, 0}}}));
  EXPECT_EQ(d["equipped"], (Record{{"0", Record::object()}, {"1", Record::object()}}));
  EXPECT_EQ(store->economy_identity_generation(), 1);

  const std::string text = read_file(main_file());
  EXPECT_EQ(text, dump_record(d)) << "compact JSON with sorted keys";
  EXPECT_FALSE(std::filesystem::exists(temp_file()));
  EXPECT_TRUE(all_set_aside().empty());

  // The real secure source gives 32 lower-case hex digits.
  test::TempDir other(false);
  // No id source is passed here, so the store falls back on its own.
  ProfileStore real(clock_, other.path());
  real.load();
  EXPECT_TRUE(ProfileStore::valid_profile_snapshot(real.data()));
  EXPECT_EQ(ascii_lower(real.device_id()), real.device_id());
  EXPECT_NE(real.device_id(), ID_FRESH);
}

// Each row puts text into up to three files and names the id that must win. Valid JSON is not
// enough: a wrong id length, a non-hex digit or a wrong container type also disqualifies a file.
TEST_F(ProfileStoreTest, LoadRecoveryOrder) {
  const std::string garbage = "{\"device_id\": \"aaaa";
  struct Case {
    const char* what;
    std::string main, backup, temp;  // "" = no file
    std::string expect_id;
    std::size_t set_aside;
  };
  const std::string upper(32, 'A');
  Record complete = ProfileStore::default_profile(ID_B);
  // With economy_profile_id filled in, the load has nothing to repair. The row using it shows that
  // the main file is rewritten because it was damaged, not because the profile changed.
  complete["economy_profile_id"] = ID_B;
  const std::string complete_b = dump_record(complete);
  const std::vector<Case> cases = {
      {"all valid: main wins", profile_text(ID_A), profile_text(ID_B), profile_text(ID_C), ID_A, 0},
      {"damaged main: backup", garbage, profile_text(ID_B), "", ID_B, 1},
      {"damaged main: backup before temp", garbage, profile_text(ID_B), profile_text(ID_C), ID_B, 1},
      {"complete backup needing no repair is still put back", garbage, complete_b, "", ID_B, 1},
      {"only temp", "", "", profile_text(ID_C), ID_C, 0},
      {"31-digit id", profile_text(std::string(31, 'a')), profile_text(ID_B), "", ID_B, 1},
      {"id outside hex", profile_text(std::string(31, 'a') + "g"), profile_text(ID_B), "", ID_B, 1},
      {"inventory is a map", profile_text(ID_A, "\"inventory\":{}"), profile_text(ID_B), "", ID_B, 1},
      {"equipped is a list", profile_text(ID_A, "\"equipped\":[]"), "", profile_text(ID_C), ID_C, 1},
      {"not an object", "[1,2]", "", profile_text(ID_C), ID_C, 1},
      {"empty main file", " ", profile_text(ID_B), "", ID_B, 1},
      {"zero-byte main file", "<empty>", profile_text(ID_B), "", ID_B, 1},
      {"upper-case id stays", profile_text(upper), "", "", upper, 0},
      {"damaged backup behind a good main", profile_text(ID_A), garbage, "", ID_A, 1},
      {"everything damaged: fresh, nothing lost", garbage, "[]", "{\"device_id\":7}", ID_FRESH, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir(false);
    const auto main = dir.path() / ProfileStore::PROFILE_FILE;
    // An empty string already means that no file is written, so a file of zero bytes needs its own
    // marker.
    if (!c.main.empty()) write_file(main, c.main == "<empty>" ? "" : c.main);
    if (!c.backup.empty()) write_file(main.string() + ".bak", c.backup);
    if (!c.temp.empty()) write_file(main.string() + ".tmp", c.temp);
    ProfileStore store(clock_, dir.path(), [] { return ID_FRESH; });
    store.load();
    EXPECT_EQ(store.device_id(), c.expect_id);
    // Holds for the short texts as well, since missing keys are filled in at load.
    EXPECT_EQ(store.data().size(), 27u);
    // A valid main file is back in place, holding the loaded profile.
    const Record on_disk = parse_record(read_file(main)).value_or(Record());
    EXPECT_TRUE(ProfileStore::valid_profile_snapshot(on_disk));
    EXPECT_EQ(on_disk, store.data());
    // Damaged files are kept, byte for byte, under a set-aside name.
    std::vector<std::string> aside;
    // A set counts distinct contents, so two damaged files with equal text would count once. The
    // last row therefore uses three different texts to reach 3.
    std::set<std::string> contents;
    for (const auto& name : test::files_starting(dir.path(), ProfileStore::PROFILE_FILE))
      if (name.find(".corrupt-") != std::string::npos) contents.insert(read_file(dir.path() / name));
    EXPECT_EQ(contents.size(), c.set_aside);
    if (c.main == garbage) {
      EXPECT_TRUE(contents.count(garbage));
    }
  }
}

// An ordinary save turns the previous main file into the backup. Doing that during recovery would
// replace the only good profile with the damaged one.
TEST_F(ProfileStoreTest, DamagedMainNeverTouchesTheBackup) {
  write_file(main_file(), "not json");
  const std::string backup = profile_text(ID_B, "\"gold\":40");
  write_file(backup_file(), backup);
  auto store = open_store();
  EXPECT_EQ(store->gold(), 40);
  EXPECT_EQ(read_file(backup_file()), backup) << "the last good profile stays in the backup";
  EXPECT_EQ(main_on_disk()["gold"], 40);
  ASSERT_EQ(all_set_aside().size(), 1u);
  // The damaged text is moved aside and not deleted, so it can still be examined.
  EXPECT_EQ(read_file(dir_.path() / all_set_aside()[0]), "not json");
}

// One file carries many kinds of damage at once. Each bad entry is dropped or corrected by itself,
// without rejecting the profile or losing its neighbours.
TEST_F(ProfileStoreTest, SanitisingPassAtLoad) {
  Record a = item(), b = item();
  a["rarity"] = "legendary";  // the catalogue grades it back
  Record receipts = Record::object();
  // Receipts 0 to 119 are synced and 120 to 129 pending. None has a sale time, so their age
  // follows the key order.
  for (int i = 0; i < 130; ++i) {
    char key[40];
    std::snprintf(key, sizeof key, "request-%04d-abcdefgh", i);
    const std::string item_id = "sold-" + std::to_string(i);
    receipts[key] = Record{{"request_id", key},
                           {"item_id", item_id},
                           {"status", i < 120 ? "synced" : "pending_sync"},
                           {"item", Record{{"id", item_id}}}};
  }
  receipts["request-0000-abcdefgh"].erase("status");  // counts as pending
  // The key has 5 characters, fewer than a request id may have, so the receipt goes although its
  // item ids agree.
  receipts["short"] = Record{{"item_id", "x"}, {"item", Record{{"id", "x"}}}};
  // Here the key is fine, but item_id says x while the stored item says y.
  receipts["request-mismatch-0001"] = Record{{"item_id", "x"}, {"item", Record{{"id", "y"}}}};
  Record profile = ProfileStore::default_profile(ID_A);
  profile["economy_profile_id"] = ID_A;
  // Only the two objects are items; the number and the string are dropped.
  profile["inventory"] = Record{3, a, "x", b};
  profile["gold"] = -5;
  // Fractions are cut off and not rounded: 12.9 becomes 12.
  profile["gold_earned_total"] = 12.9;
  profile["equipped"] = Record{{"0", 7}};
  profile["equipped_revision"] = -3;
  profile["dungeon_progress"] = Record{{"unlocked", 9}, {"clears", {2}}};
  profile["gear_sale_receipts"] = receipts;
  // Only the first lock survives, without its extra key. The second has a kind that is not
  // accepted, and the third belongs to an item that is not in the inventory.
  profile["economy_item_locks"] =
      Record{{a["id"].get<std::string>(), {{"kind", "auction"}, {"reference_id", "L1"}, {"extra", 1}}},
             {b["id"].get<std::string>(), {{"kind", "loan"}, {"reference_id", "L2"}}},
             {"itm-gone", {{"kind", "trade"}, {"reference_id", "T1"}}}};
  // The request filed under an old key moves to the item its item_id names. It takes the place of
  // that item's own entry, whose request id is invalid; the request for the absent item is
  // dropped.
  profile["gear_sale_requests"] =
      Record{{a["id"].get<std::string>(), {{"request_id", "request-kept-000001"}, {"created_at", 5.7}}},
             {"itm-gone", {{"request_id", "request-gone-000001"}}},
             {"filed-under-an-old-key", {{"item_id", b["id"]}, {"request_id", "request-moved-00001"}}},
             {b["id"].get<std::string>(), {{"request_id", "bad id"}}}};
  profile["boss_reward_receipts"] = "oops";
  profile["postboss_gold_outbox"] = 3;
  // Keys the store does not know must survive loading and saving, or data it cannot interpret
  // would be lost.
  profile["mystery_key"] = Record{{"kept", true}};
  write_file(main_file(), dump_record(profile));

  auto store = open_store();
  const Record& d = store->data();
  ASSERT_EQ(d["inventory"].size(), 2u);
  EXPECT_EQ(d["inventory"][0]["rarity"], VornItemFactory::canonical_rarity_for_base(a["base_id"].get<std::string>()));
  EXPECT_EQ(d["gold"], 0);
  EXPECT_EQ(d["gold_earned_total"], 12);
  EXPECT_EQ(d["equipped"], (Record{{"0", Record::object()}}));
  // The stored map has no entry for hero 1 and none is added; the getter answers with an empty
  // object instead.
  EXPECT_EQ(store->equipped_for_hero(1), Record::object());
  EXPECT_EQ(d["equipped_revision"], 0);
  EXPECT_EQ(d["dungeon_progress"]["clears"], (Record{2, 0, 0, 0, 0}));
  // The stored 9 is limited to 4, the index of the last of the five chapters.
  EXPECT_EQ(store->unlocked_dungeon(), 4);
  EXPECT_EQ(d["economy_item_locks"],
            (Record{{a["id"].get<std::string>(), {{"kind", "auction"}, {"reference_id", "L1"}}}}));
  EXPECT_EQ(d["gear_sale_requests"],
            (Record{{a["id"].get<std::string>(),
                     {{"item_id", a["id"]}, {"request_id", "request-kept-000001"}, {"created_at", 5}}},
                    {b["id"].get<std::string>(),
                     {{"item_id", b["id"]}, {"request_id", "request-moved-00001"}, {"created_at", 0}}}}));
  // 11 pending (one without a status) and the last 89 synced remain.
  const Record& kept = d["gear_sale_receipts"];
  // The 11 pending receipts leave room for 89 of the 119 synced ones. Keys 0001 to 0030 go, and
  // 0031 is the first synced one kept.
  EXPECT_EQ(kept.size(), 100u);
  EXPECT_TRUE(kept.contains("request-0000-abcdefgh"));
  EXPECT_FALSE(kept.contains("request-0030-abcdefgh"));
  EXPECT_TRUE(kept.contains("request-0031-abcdefgh"));
  EXPECT_TRUE(kept.contains("request-0129-abcdefgh"));
  EXPECT_FALSE(kept.contains("short"));
  EXPECT_FALSE(kept.contains("request-mismatch-0001"));
  EXPECT_EQ(d["boss_reward_receipts"], Record::array());
  EXPECT_EQ(d["postboss_gold_outbox"], Record::object());
  EXPECT_EQ(d["mystery_key"], (Record{{"kept", true}}));

  // The cleaned inventory reached the file at once; the unknown key was written back.
  const Record on_disk = main_on_disk();
  // Dropping inventory entries makes the load save at once, unlike the repairs in the next test.
  EXPECT_EQ(on_disk["inventory"].size(), 2u);
  EXPECT_EQ(on_disk["mystery_key"], (Record{{"kept", true}}));
}

// Repaired numbers and progress live only in memory at first. The file keeps its old text until
// something saves.
TEST_F(ProfileStoreTest, RepairsWithoutInventoryChangeWaitForTheNextSave) {
  Record profile = ProfileStore::default_profile(ID_A);
  profile["economy_profile_id"] = ID_A;
  profile["gold"] = -5;
  profile["dungeon_progress"] = Record{{"unlocked", 0}, {"clears", "oops"}};
  write_file(main_file(), dump_record(profile));
  auto store = open_store();
  EXPECT_EQ(store->gold(), 0);
  EXPECT_EQ(store->data()["dungeon_progress"]["clears"], (Record{0, 0, 0, 0, 0}));
  EXPECT_EQ(main_on_disk()["gold"], -5);
  EXPECT_FALSE(std::filesystem::exists(backup_file())) << "no save at load";
  ASSERT_TRUE(store->save());
  EXPECT_EQ(main_on_disk()["gold"], 0);
  // The save moved the old text into the backup unrepaired, so the backup still says -5 while the
  // main file says 0.
  EXPECT_EQ(read_file(backup_file()), dump_record(profile));
}

// A save that fails or crashes at any step leaves the old or the new profile
// on disk, never nothing and never a fresh one.
TEST_F(ProfileStoreTest, SaveFaultAtEveryStep) {
  // The first start has 12 gold in the main file and 5 in the backup. The second has 5 and no
  // backup. The third is like the first, but its main file is damaged after the store has loaded
  // it.
  enum class Start { MainAndBackup, MainOnly, DamagedMain };
  for (Start start : {Start::MainAndBackup, Start::MainOnly, Start::DamagedMain}) {
    for (int s = 0; s < SAVE_STEP_COUNT; ++s) {
      // A failure hits one step and lets the following ones run; a crash also stops every step
      // after it.
      for (bool crash : {false, true}) {
        SCOPED_TRACE("start " + std::to_string(static_cast<int>(start)) + " step " + std::to_string(s) +
                     (crash ? " crash" : " fail"));
        test::TempDir dir(false);
        const auto main = dir.path() / ProfileStore::PROFILE_FILE;
        {
          ProfileStore setup(clock_, dir.path(), [] { return ID_FRESH; });
          setup.load();
          setup.add_gold(5);
          // This second saved change moves the 5 gold into the backup and leaves 12 in the main
          // file.
          if (start != Start::MainOnly) setup.add_gold(7);
        }
        if (start == Start::MainOnly) std::filesystem::remove(main.string() + ".bak");

        // This store and the two opened later get id sources of their own. If one of them started
        // a fresh profile, its device id would no longer be ID_FRESH.
        ProfileStore store(clock_, dir.path(), [] { return "ffffffffffffffffffffffffffffffff"; });
        store.load();
        // The last good profile on disk before the faulty save.
        std::int64_t old_gold = store.gold();
        ASSERT_EQ(old_gold, start == Start::MainOnly ? 5 : 12);
        if (start == Start::DamagedMain) {
          write_file(main, "{\"device_id\":");  // damaged while the game runs
          old_gold = 5;                           // the backup's
        }
        // Memory still holds the loaded gold even when the main file was damaged, so the target is
        // 112 there and not 105.
        const std::int64_t new_gold = store.gold() + 100;
        const auto failing = static_cast<Step>(s);
        store.set_fault_hook([&](Step step) {
          return crash ? static_cast<int>(step) >= static_cast<int>(failing) : step == failing;
        });
        // Changes memory only, so the explicit save below is the one save the hook disturbs.
        store.add_gold(100, false);
        const bool ok = store.save();

        ProfileStore reloaded(clock_, dir.path(), [] { return "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"; });
        reloaded.load();
        EXPECT_EQ(reloaded.device_id(), ID_FRESH);
        // Success promises the new gold on disk. A failure allows either amount, because a late
        // step can fail after the new file is already in place.
        if (ok) {
          EXPECT_EQ(reloaded.gold(), new_gold);
        } else {
          EXPECT_TRUE(reloaded.gold() == old_gold || reloaded.gold() == new_gold) << reloaded.gold();
        }
        // And the next plain save works again.
        reloaded.add_gold(1);
        ProfileStore after(clock_, dir.path(), [] { return "dddddddddddddddddddddddddddddddd"; });
        after.load();
        EXPECT_EQ(after.gold(), reloaded.gold());
      }
    }
  }
}

TEST_F(ProfileStoreTest, SaveStepsAndTheirFailures) {
  auto store = open_store();
  // Loading wrote only the main file. This save creates the backup that is compared below.
  ASSERT_TRUE(store->save());

  // The temporary file cannot be opened: nothing changes anywhere.
  const std::string main_before = read_file(main_file());
  const std::string backup_before = read_file(backup_file());
  store->set_fault_hook([](Step s) { return s == Step::OpenTemp; });
  const Record before = store->snapshot();
  EXPECT_FALSE(store->save());
  EXPECT_EQ(store->data(), before);
  EXPECT_EQ(read_file(main_file()), main_before);
  EXPECT_EQ(read_file(backup_file()), backup_before);

  // A half-written temporary file fails verification; main and backup stay.
  store->set_fault_hook([](Step s) { return s == Step::WriteTemp; });
  EXPECT_FALSE(store->save());
  // The partial file is left lying there, which is harmless to the load order because the main
  // file is tried first.
  EXPECT_TRUE(std::filesystem::exists(temp_file()));
  EXPECT_EQ(read_file(main_file()), main_before);

  // The final rename fails: the main file is still the previous one.
  store->set_fault_hook([](Step s) { return s == Step::Replace; });
  EXPECT_FALSE(store->save());
  EXPECT_EQ(read_file(main_file()), main_before);

  // During an identity install nothing is written and the save reports success.
  store->set_fault_hook({});
  // While this flag is set, save() returns true without writing, so its result does not prove that
  // the data is on disk.
  store->set_profile_install_in_progress(true);
  store->add_gold(50, false);
  EXPECT_TRUE(store->save());
  EXPECT_EQ(read_file(main_file()), main_before);
  store->set_profile_install_in_progress(false);
  // The 50 gold from before reaches the file only through this new save; clearing the flag is not
  // relied on to write it.
  EXPECT_TRUE(store->save());
  EXPECT_EQ(main_on_disk()["gold"], 50);
}

// Refused changes must neither alter the profile nor save, and an accepted change whose save fails
// must be undone completely.
TEST_F(ProfileStoreTest, EquipRulesAndRefusedSaves) {
  auto store = open_store();
  const Record bow = item("frostfrog", 3, "revorad", "weapon");    // ranger only
  const Record bow2 = item("frostfrog", 3, "revorad", "weapon");
  const Record mail = item("frostfrog", 3, "rivuvovu", "chest");   // every class
  // The class rules below depend on these two bases, so a changed fixture catalogue fails here and
  // not in a puzzling refusal later.
  ASSERT_EQ(bow["base_id"], "bow_c");
  ASSERT_EQ(mail["base_id"], "mail_e");
  for (const auto& i : {bow, bow2, mail}) ASSERT_TRUE(store->add_item(i));
  // add_item checks the id but takes an item without a slot. The load is stricter, which matters
  // at the reload below.
  Record no_slot = mail;
  no_slot["id"] = "itm-no-slot";
  no_slot["slot"] = "";
  ASSERT_TRUE(store->add_item(no_slot));
  const std::string bow_id = bow["id"], bow2_id = bow2["id"], mail_id = mail["id"];

  int saves = 0;
  // OpenTemp is reached once in each save, so counting it counts save attempts. Returning false
  // lets the step go ahead.
  store->set_fault_hook([&](Step s) {
    saves += s == Step::OpenTemp ? 1 : 0;
    return false;
  });
  struct Refusal {
    const char* what;
    std::string id;
    std::int64_t hero;
  };
  ASSERT_TRUE(store->equip_item(mail_id, 7));  // hero 7 reads as 1
  EXPECT_EQ(store->equipped_for_hero(1), (Record{{"chest", mail_id}}));
  EXPECT_EQ(store->data()["equipped_dirty"], true);
  // The lock is written straight into the data and does not go through the lock method, so that
  // only equip_item's own check is tested.
  store->restore([&] {
    Record d = store->snapshot();
    d["economy_item_locks"][bow2_id] = Record{{"kind", "auction"}, {"reference_id", "L9"}};
    return d;
  }());
  // Drops the save made by equipping the mail, so that only saves by refusals would count.
  saves = 0;
  for (const Refusal& r : {Refusal{"not in inventory", "itm-missing", 0}, Refusal{"wrong class", bow_id, 1},
                           Refusal{"worn by the other hero", mail_id, 0}, Refusal{"auction lock", bow2_id, 0},
                           Refusal{"no slot", "itm-no-slot", 0}}) {
    // A copy of the whole profile catches side effects that a look at the equipped map alone would
    // miss.
    const Record before = store->snapshot();
    EXPECT_FALSE(store->equip_item(r.id, r.hero)) << r.what;
    EXPECT_EQ(store->data(), before) << r.what;
  }
  EXPECT_EQ(saves, 0) << "refusals do not save";

  // Equip into an occupied slot replaces the id; the old item stays owned.
  ASSERT_TRUE(store->equip_item(bow_id, 0));
  // The lock has to go first, or the next equip would be refused as in the table above.
  store->restore([&] {
    Record d = store->snapshot();
    d["economy_item_locks"].erase(bow2_id);
    return d;
  }());
  // Hero numbers are limited to 0 and 1, so -4 reads as 0, just as 7 read as 1.
  ASSERT_TRUE(store->equip_item(bow2_id, -4));
  EXPECT_EQ(store->equipped_for_hero(0), (Record{{"weapon", bow2_id}}));
  EXPECT_FALSE(store->find_item(bow_id).empty());
  EXPECT_EQ(store->equipped_items_for_hero(0), (Record{store->find_item(bow2_id)}));

  // A refused save puts everything back, for every transactional operation.
  store->set_fault_hook([](Step s) { return s == Step::VerifyTemp; });
  // Verification fails before the main file is replaced, so both memory and disk must still hold
  // this state after the three calls.
  const Record before = store->snapshot();
  EXPECT_FALSE(store->equip_item(bow_id, 0));
  EXPECT_FALSE(store->unequip_slot(0, "weapon"));
  EXPECT_FALSE(store->advance_equipped_revision_after_sync(3));
  EXPECT_EQ(store->data(), before);
  // Keys the change wrote that were absent before are absent again.
  Record bare = before;
  // Without these keys the rollback has to erase what the change created. Putting back null or an
  // empty object would make the comparison fail.
  for (const char* key : {"equipped", "equipped_dirty", "equipped_revision"}) bare.erase(key);
  store->restore(bare);
  EXPECT_FALSE(store->equip_item(bow_id, 0));
  EXPECT_FALSE(store->unequip_slot(0, "weapon"));
  EXPECT_FALSE(store->advance_equipped_revision_after_sync(3));
  EXPECT_EQ(store->data(), bare);
  store->restore(before);
  store->set_fault_hook({});
  // Reads the last save that worked, which equipped bow2, so it has to agree with the copy taken
  // before the refused saves.
  ProfileStore reloaded(clock_, dir_.path(), [] { return ID_FRESH; });
  reloaded.load();
  // Everything as before, except that the slotless item fails validation at
  // load and is kept aside instead of in the inventory.
  Record reloaded_data = reloaded.data();
  ASSERT_EQ(reloaded_data[ProfileStore::SET_ASIDE_ITEMS_KEY].size(), 1u);
  // The item is stored as JSON text inside the record, so it has to be parsed once more.
  const auto kept = parse_object(reloaded_data[ProfileStore::SET_ASIDE_ITEMS_KEY][0].value("item_text", std::string()));
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)["id"], "itm-no-slot");
  reloaded_data.erase(ProfileStore::SET_ASIDE_ITEMS_KEY);
  Record expected = before;
  // The slotless item is also taken out of the expected inventory, since the load moved it and the
  // rest must match exactly.
  Record& inv = expected["inventory"];
  for (std::size_t i = 0; i < inv.size(); ++i)
    if (inv[i]["id"] == "itm-no-slot") inv.erase(i);
  EXPECT_EQ(reloaded_data, expected);

  // Unequipping an empty slot still succeeds, saves and marks the loadout dirty.
  Record clean = store->snapshot();
  // The flag is already true from earlier changes; it is reset so that the next call has to set
  // it.
  clean["equipped_dirty"] = false;
  store->restore(clean);
  EXPECT_TRUE(store->unequip_slot(0, "boots"));
  EXPECT_EQ(store->data()["equipped_dirty"], true);
  EXPECT_TRUE(store->unequip_slot(0, "weapon"));
  EXPECT_EQ(store->equipped_for_hero(0), Record::object());
  EXPECT_EQ(main_on_disk()["equipped"]["0"], Record::object());

  // An equal revision is accepted again, so a repeated answer does no harm. Only a lower one, 3
  // after 4, is refused.
  EXPECT_TRUE(store->advance_equipped_revision_after_sync(4));
  EXPECT_TRUE(store->advance_equipped_revision_after_sync(4));
  EXPECT_FALSE(store->advance_equipped_revision_after_sync(3));
  EXPECT_EQ(main_on_disk()["equipped_revision"], 4);
}

TEST_F(ProfileStoreTest, EquippedItemsSkipIdsThatLeftTheInventory) {
  auto store = open_store();
  const Record mail = item("frostfrog", 3, "rivuvovu", "chest");
  ASSERT_TRUE(store->add_item(mail));
  ASSERT_TRUE(store->equip_item(mail["id"].get<std::string>(), 0));
  Record d = store->snapshot();
  // This id was never in the inventory, and clearing the inventory leaves the worn mail's id
  // without an item too. Both must be skipped, with no null entries in the result.
  d["equipped"]["0"]["boots"] = "itm-sold-elsewhere";
  d["inventory"] = Record::array();
  store->restore(d);
  EXPECT_EQ(store->equipped_items_for_hero(0), Record::array());
}

TEST_F(ProfileStoreTest, GoldItemsHeroAndProgress) {
  auto store = open_store();
  int saves = 0;
  store->set_fault_hook([&](Step s) {
    saves += s == Step::OpenTemp ? 1 : 0;
    return false;
  });
  store->add_gold(-5);
  EXPECT_EQ(store->gold(), 0);
  EXPECT_EQ(saves, 1) << "a negative amount adds nothing but still saves";
  store->add_gold(30, false);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(store->data()["gold_earned_total"], 30);

  // Gold kept in memory when its save fails; the next save writes it.
  store->set_fault_hook([](Step s) { return s == Step::OpenTemp; });
  // Unlike an equipment change, gold is not rolled back: 30 + 12 stays 42 in memory although the
  // save failed.
  store->add_gold(12);
  EXPECT_EQ(store->gold(), 42);
  store->set_fault_hook({});
  ASSERT_TRUE(store->save());
  EXPECT_EQ(main_on_disk()["gold"], 42);
  EXPECT_EQ(main_on_disk()["gold_earned_total"], 42);

  const Record bow = item();
  EXPECT_TRUE(store->add_item(bow));
  saves = 0;
  store->set_fault_hook([&](Step s) {
    saves += s == Step::OpenTemp ? 1 : 0;
    return false;
  });
  EXPECT_FALSE(store->add_item(bow)) << "same id twice";
  Record no_id = bow;
  no_id["id"] = "";
  EXPECT_FALSE(store->add_item(no_id));
  // The duplicate and the empty id are turned away before a save begins.
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(store->inventory().size(), 1u);

  // Reads are copies: changing them changes nothing.
  Record inv = store->inventory();
  inv[0]["name"] = "Changed";
  Record found = store->find_item(bow["id"].get<std::string>());
  found["slot"] = "tail";
  EXPECT_EQ(store->inventory()[0], bow);

  // The getter limits whatever is stored, so 7 reads as 1 and -2 as 0. The setter below limits
  // before it stores.
  for (auto [stored, expect] : {std::pair{7, 1}, {-2, 0}, {1, 1}}) {
    Record d = store->snapshot();
    d["selected_hero"] = stored;
    store->restore(d);
    EXPECT_EQ(store->selected_hero(), expect);
  }
  store->set_selected_hero(5);
  EXPECT_EQ(store->data()["selected_hero"], 1);

  store->complete_dungeon(1);  // a clear opens the next chapter
  EXPECT_EQ(store->data()["dungeon_progress"], (Record{{"unlocked", 2}, {"clears", {0, 1, 0, 0, 0}}}));
  // Clearing the last chapter twice counts both clears, but unlocked stops at 4 because there is
  // no chapter 5.
  store->complete_dungeon(4);
  store->complete_dungeon(4);
  EXPECT_EQ(store->data()["dungeon_progress"], (Record{{"unlocked", 4}, {"clears", {0, 1, 0, 0, 2}}}));
  // An index outside the chapters is refused: nothing changes, nothing is saved.
  saves = 0;
  store->set_fault_hook([&](Step s) {
    saves += s == Step::OpenTemp ? 1 : 0;
    return false;
  });
  // The extreme values matter because a clear opens index + 1, and adding one to INT64_MAX would
  // overflow if the range were not checked first.
  for (std::int64_t bad : std::initializer_list<std::int64_t>{5, 9, -1, INT64_MAX, INT64_MIN}) {
    const Record before = store->snapshot();
    EXPECT_FALSE(store->complete_dungeon(bad)) << bad;
    EXPECT_EQ(store->data(), before) << bad;
  }
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(store->complete_dungeon(0));
  EXPECT_EQ(main_on_disk()["dungeon_progress"]["clears"], (Record{1, 1, 0, 0, 2}));

  struct Progress {
    Record value;
    std::int64_t unlocked;
  };
  // The result combines the stored number with the clears: three clears of chapter 1 open 2
  // although 0 is stored. A short list is accepted, a sixth entry is ignored, and a negative
  // number or a value that is no object gives 0.
  for (const auto& p : {Progress{{{"unlocked", 0}, {"clears", {0, 3, 0, 0, 0}}}, 2},
                        Progress{{{"unlocked", 9}, {"clears", {0, 0, 0}}}, 4},
                        Progress{{{"unlocked", 1}, {"clears", {0, 0, 0, 0, 0, 7}}}, 1},
                        Progress{{{"unlocked", -3}}, 0}, Progress{Record("none"), 0}}) {
    Record d = store->snapshot();
    d["dungeon_progress"] = p.value;
    store->restore(d);
    EXPECT_EQ(store->unlocked_dungeon(), p.unlocked) << p.value.dump();
  }
}

// Totals add up over runs, while level and duration keep their best. Kills are 10 + 15 + 1 = 26,
// and the 20.9 damage is stored rounded as 21; the weaker second run lowers nothing.
TEST_F(ProfileStoreTest, RecordRun) {
  auto store = open_store();
  store->record_run({{10, 10.4}, {15, 10.5}}, 321.5, 12, true);
  store->record_run({{1, 0.0}}, 100.0, 3, false);
  const Record on_disk = main_on_disk();
  EXPECT_EQ(on_disk["total_runs"], 2);
  EXPECT_EQ(on_disk["victories"], 1);
  EXPECT_EQ(on_disk["lifetime_kills"], 26);
  EXPECT_EQ(on_disk["lifetime_damage"], 21);
  EXPECT_EQ(on_disk["best_level"], 12);
  EXPECT_EQ(on_disk["longest_run"], 321.5);
  EXPECT_TRUE(store->has_meaningful_guest_progress());
}

TEST_F(ProfileStoreTest, SalePreviewAndBlockReasons) {
  auto store = open_store();
  const Record bow = item("frostfrog", 3, "revorad", "weapon");
  const Record mail = item("frostfrog", 3, "rivuvovu", "chest");
  const Record cap = item("frostfrog", 1, "", "head");
  for (const auto& i : {bow, mail, cap}) ASSERT_TRUE(store->add_item(i));
  ASSERT_TRUE(store->equip_item(bow["id"].get<std::string>(), 0));
  Record d = store->snapshot();
  // One lock of each kind, because each has its own refusal text.
  d["economy_item_locks"] = Record{{mail["id"].get<std::string>(), {{"kind", "auction"}, {"reference_id", "L"}}},
                                   {cap["id"].get<std::string>(), {{"kind", "friend_trade"}, {"reference_id", "T"}}}};
  store->restore(d);

  EXPECT_EQ(store->get_gear_sale_preview("itm-none"),
            (Record{{"ok", false}, {"can_sell", false}, {"item_id", "itm-none"}, {"reason", "Item not found in inventory."}}));
  const Record p = store->get_gear_sale_preview(bow["id"].get<std::string>());
  // ok says that the item was found, can_sell that it may be sold. The price is filled in even
  // when the sale is blocked.
  EXPECT_EQ(p["ok"], true);
  EXPECT_EQ(p["can_sell"], false);
  EXPECT_EQ(p["reason"], "Equipped items cannot be sold.");
  EXPECT_EQ(p["rarity"], "common");
  // The value rises by one for each item level above the first: level 3 would give 8 + 2 + 2 = 12.
  EXPECT_EQ(p["sale_value"], 8 + (bow["item_level"].get<int>() - 1) + 2);
  EXPECT_EQ(store->gear_sale_block_reason(mail["id"].get<std::string>()), "Auction-listed items cannot be sold.");
  EXPECT_EQ(store->gear_sale_block_reason(cap["id"].get<std::string>()), "Trade-offered items cannot be sold.");
  EXPECT_FALSE(store->equip_item(cap["id"].get<std::string>(), 0));

  // The limits are 16 and 80 characters, tested on both sides with 15 and 81. The last id has a
  // valid length and fails only because of its space.
  EXPECT_TRUE(ProfileStore::valid_sale_request_id("abcdefghijklmnop"));
  EXPECT_TRUE(ProfileStore::valid_sale_request_id(std::string(80, '_')));
  EXPECT_FALSE(ProfileStore::valid_sale_request_id("abcdefghijklmno"));
  EXPECT_FALSE(ProfileStore::valid_sale_request_id(std::string(81, 'a')));
  EXPECT_FALSE(ProfileStore::valid_sale_request_id("abcdefgh ijklmnop"));
}

// Age orders follow the records' own order, never the sorted keys of a map.
TEST_F(ProfileStoreTest, AgeOrdersFollowSlotsAndSaleTimesNotKeyOrder) {
  const Record bow = item("frostfrog", 3, "revorad", "weapon");
  const Record cap = item("frostfrog", 3, "revorad", "head");
  const Record mail = item("frostfrog", 3, "rivuvovu", "chest");
  Record profile = ProfileStore::default_profile(ID_A);
  profile["economy_profile_id"] = ID_A;
  profile["inventory"] = Record{bow, cap, mail};
  // Sorted keys would give chest, head, weapon.
  profile["equipped"]["0"] = Record{{"chest", mail["id"]}, {"head", cap["id"]}, {"weapon", bow["id"]}};
  // 101 settled receipts whose key order is the reverse of their sale times.
  Record receipts = Record::object();
  // Receipt 0000 has the latest sale time, 1000000, and 0100 the earliest, 999900. All are
  // settled, so exactly one must go to get down to 100.
  for (int i = 0; i < 101; ++i) {
    char key[40];
    std::snprintf(key, sizeof key, "request-%04d-abcdefgh", i);
    receipts[key] = Record{{"request_id", key},
                           {"item_id", "sold"},
                           {"status", "synced"},
                           {"sold_at", 1000000 - i},
                           {"item", Record{{"id", "sold"}}}};
  }
  profile["gear_sale_receipts"] = receipts;
  write_file(main_file(), dump_record(profile));
  auto store = open_store();

  const Record worn = store->equipped_items_for_hero(0);
  // Checked before the indexes below are used, since a shorter list would make them invalid.
  ASSERT_EQ(worn.size(), 3u);
  EXPECT_EQ(worn[0]["slot"], "weapon");
  EXPECT_EQ(worn[1]["slot"], "head");
  EXPECT_EQ(worn[2]["slot"], "chest");

  const Record& kept = store->data()["gear_sale_receipts"];
  EXPECT_EQ(kept.size(), 100u);
  EXPECT_TRUE(kept.contains("request-0000-abcdefgh")) << "the newest sale stays";
  EXPECT_FALSE(kept.contains("request-0100-abcdefgh")) << "the oldest sale goes, though its key sorts last";
}

// A change whose save fails says so, stays in memory, and reaches the file by
// the retries; the "could not save" line shows until then.
TEST_F(ProfileStoreTest, FailedSavesAreReportedAndRetriedUntilTheyWork) {
  auto store = open_store();
  const Record bow = item();
  store->set_fault_hook([](Step s) { return s == Step::WriteTemp; });
  // False here does not mean that the item was refused: it is already in the inventory, and adding
  // it again would be a duplicate.
  EXPECT_FALSE(store->add_item(bow));
  EXPECT_FALSE(store->add_gold(25));
  EXPECT_FALSE(store->set_selected_hero(1));
  EXPECT_FALSE(store->record_run({{4, 9.0}}, 30.0, 2, false));
  EXPECT_FALSE(store->complete_dungeon(0));
  EXPECT_EQ(store->inventory().size(), 1u) << "kept in memory";
  EXPECT_EQ(store->gold(), 25);
  EXPECT_EQ(store->save_problem_text(), "Could not save your profile (free device storage). Retrying...");
  EXPECT_EQ(store->profile_notice(), store->save_problem_text());
  EXPECT_EQ(main_on_disk()["gold"], 0);

  // The fault clears; the next retry (after its back-off) writes everything.
  store->set_fault_hook({});
  // Moves on by the longest back-off, so a retry is due however far the delay has grown after the
  // failed saves.
  clock_.advance_ms(ProfileStore::SAVE_RETRY_MAX_MS);
  store->pump();
  // Waits for the retry's write, because the file is read right after it.
  store->wait_for_writes();
  EXPECT_EQ(store->save_problem_text(), "");
  // One write carries all five changes, since each save writes the whole profile and not a single
  // change.
  const Record on_disk = main_on_disk();
  EXPECT_EQ(on_disk["gold"], 25);
  EXPECT_EQ(on_disk["inventory"].size(), 1u);
  EXPECT_EQ(on_disk["selected_hero"], 1);
  EXPECT_EQ(on_disk["total_runs"], 1);
  EXPECT_EQ(on_disk["dungeon_progress"]["clears"][0], 1);
}

TEST_F(ProfileStoreTest, TheFileIsByteForByteWhatTheLibraryWritesAndReadsBackTheSame) {
  // Profiles written by earlier builds (nlohmann's writer) must load, and
  // theirs must load ours: the same bytes out, the same document in.
  {
    auto store = open_store();
    for (std::int64_t tier = 1; tier <= 5; ++tier)
      for (int copy = 0; copy < 2; ++copy) ASSERT_TRUE(store->add_item(item("frostfrog", tier)));
    ASSERT_TRUE(store->add_gold(1234567));
    // Returning true from the callback keeps the change. The values are ones on which JSON writers
    // easily differ: escapes, control characters, raw UTF-8, an invalid byte, negative zero and
    // very large or small numbers.
    ASSERT_TRUE(store->transact([](Record& d) {
      d["notes"] = Record{{"text", "caf\xC3\xA9 \"quoted\" back\\slash \x01 tab\t"},
                          {"broken", std::string("bad \xFF byte")},
                          {"numbers", Record{0.1, -0.0, 1e21, 1e-7, 9007199254740991, -5, 2.5}}};
      return true;
    }));
  }
  const std::string text = read_file(main_file());
  const Record theirs = Record::parse(text);
  // No indentation, UTF-8 left unescaped and invalid bytes replaced; with any other setting the
  // bytes would differ.
  EXPECT_EQ(text, theirs.dump(-1, ' ', false, Record::error_handler_t::replace));
  auto reloaded = open_store();
  EXPECT_EQ(reloaded->data(), theirs);
  EXPECT_EQ(reloaded->data()["inventory"].size(), 10u);
  // The three bytes are the UTF-8 form of U+FFFD. The original byte cannot be recovered from the
  // file.
  EXPECT_EQ(reloaded->data()["notes"]["broken"], "bad \xEF\xBF\xBD byte") << "invalid UTF-8 is replaced when written";
}
