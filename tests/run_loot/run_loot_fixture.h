#pragma once
// A booted headless game with helpers for the loot road: a solo or online run,
// items from the run's own factory, a storage that can be made "full", the
// toast line and the journal entry of the run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/recording_online_client.h"
#include "loot/vorn_item_factory.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/label.h"
#include "run/loot_pickup.h"
#include "run/run_checkpoint_driver.h"
#include "run/run_controller.h"
#include "run/run_harness.h"
#include "run/run_loot.h"
#include "run/vorn_hero.h"

namespace vg::loot_test {

inline const std::string OWN = "00112233445566778899aabbccddeeff";
inline const std::string PARTNER = "ffeeddccbbaa99887766554433221100";

struct LootRun : ::testing::Test {
  RunHarness h;
  RunController* main = nullptr;
  RecordingOnlineClient* online = nullptr;
  bool storage_full = false;

  void SetUp() override {
    auto client = std::make_unique<RecordingOnlineClient>(h.clock);
    online = client.get();
    h.services.online = std::move(client);
    h.boot();
    main = h.main;
    ASSERT_NE(main, nullptr);
    h.frame();
    profile().set_fault_hook([this](AtomicStep) { return storage_full; });
  }

  ProfileStore& profile() { return *h.services.profile; }
  RunLoot& loot() { return main->run_loot(); }
  RunCheckpointDriver& journal() { return main->checkpoint_driver(); }
  VornHero* hero(std::size_t i = 0) { return main->heroes.at(i); }

  void start_solo(int heroes = 1) {
    main->_start_game(heroes, 0);
    h.frame();
    // The director's enemies stay out of these tests unless a test wants them.
    for (VornHero* hero : main->heroes) {
      hero->max_health = hero->health = 1e9f;
    }
  }

  void start_online(const std::string& match = "match-1", std::int64_t seed = 77) {
    online->match_id = match;
    online->latest_checkpoint_match_id = match;
    Record players = Record::array();
    players.push_back({{"device_id", OWN}, {"seat", 0}, {"hero", 0}});
    players.push_back({{"device_id", PARTNER}, {"seat", 1}, {"hero", 1}});
    online->match_started.emit(players, seed, OWN);
    h.frame();
  }

  Record item(const std::string& family = "beetle") {
    Record it;
    for (int i = 0; i < 50 && (it.is_null() || it.empty()); ++i)
      it = main->item_factory->generate_item_for_source(family, 1, "normal");
    return it;
  }

  Record item_payload(const Record& it, int owner = 1) {
    return Record{{"item", it}, {"owner_player_id", owner}, {"pickup_match_id", journal().match_id}};
  }

  std::string toast_text() const {
    auto* label = dynamic_cast<Label*>(main->loot_toast_label);
    return label && label->visible() ? label->text() : std::string();
  }

  // The run's journal entry (a copy), or an empty object.
  Record run_entry() {
    const Record& runs = profile().data().value("checkpoint_runs", Record::object());
    const std::string key = profile()._checkpoint_run_key(journal().match_id);
    return runs.contains(key) ? runs[key] : Record::object();
  }

  std::vector<LootPickup*> pickups(const char* group = "loot") {
    std::vector<LootPickup*> out;
    for (Node* n : h.tree.nodes_in_group(group))
      if (auto* p = dynamic_cast<LootPickup*>(n); p && !p->is_queued_for_deletion()) out.push_back(p);
    return out;
  }

  // Reads the profile file as a fresh start would.
  Record reloaded() {
    ProfileStore fresh(h.clock, h.dir, [] { return OWN; });
    fresh.load();
    return fresh.snapshot();
  }
};

}  // namespace vg::loot_test
