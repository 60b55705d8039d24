// The run's checkpoint journal driven through a run: banking at 300 s, retries
// of a failed opening and of failed commits, a defeat, the post-boss saves,
// partner gold, final refusals and the service's acknowledgements.
#include <cstdio>
#include <functional>

#include "run_loot/run_loot_fixture.h"

namespace vg::loot_test {
namespace {

// Payload of a gold drop. The event id names the drop in the journal, so using the same id again
// means the same drop and not another one.
Record gold(const std::string& id, std::int64_t amount) { return Record{{"amount", amount}, {"event_id", id}}; }

// The window is half open: gold at 299.9 s belongs to checkpoint 1, gold at exactly 300.0 s to the
// next. One tick banks 5 and leaves the 7 staged.
TEST_F(LootRun, ACheckpointBanksTheClosedWindowAt300Seconds) {
  start_solo();
  const std::int64_t gold_before = profile().gold();
  main->elapsed = 299.9;
  ASSERT_TRUE(main->_on_loot_collected("gold", gold("early", 5), hero()));
  main->elapsed = 300.0;
  ASSERT_TRUE(main->_on_loot_collected("gold", gold("late", 7), hero()));
  main->checkpoint_tick();
  EXPECT_EQ(toast_text(), "CHECKPOINT 1: LOOT SAVED");
  EXPECT_EQ(main->checkpoint_last_saved_index, 1);
  EXPECT_EQ(profile().gold(), gold_before + 5);
  EXPECT_EQ(run_entry()["events"]["early"].value("status", ""), "banked");
  EXPECT_EQ(run_entry()["events"]["late"].value("status", ""), "staged");
  // Read back from storage, so a balance changed only in memory would fail here.
  EXPECT_EQ(reloaded().value("gold", -1), gold_before + 5);
  // Once banked, further ticks bank nothing more until the next window closes.
  main->checkpoint_tick();
  EXPECT_EQ(run_entry()["receipts"].size(), 1u);
}

TEST_F(LootRun, AFailedOpeningIsRetriedUntilTheJournalIsOpen) {
  // Set before the run starts, so the very first attempt to open the journal fails.
  storage_full = true;
  start_solo();
  EXPECT_FALSE(journal().journal_open());
  // Without an open journal the gold cannot be recorded, so it is refused and the run's counter
  // stays at 0.
  EXPECT_FALSE(main->_on_loot_collected("gold", gold("g", 2), hero()));
  EXPECT_EQ(main->run_gold_collected, 0);
  // Retried on its back-off, not every tick: 1 s after the first try, then 2 s.
  const std::int64_t first = journal().next_begin_attempt_ms();
  ASSERT_GT(first, h.clock.monotonic_ms());
  // Stops 1 ms short of the due time. The tick must then leave the schedule untouched, which shows
  // that no attempt was made.
  h.clock.advance_ms(first - h.clock.monotonic_ms() - 1);
  main->checkpoint_tick();
  EXPECT_EQ(journal().next_begin_attempt_ms(), first);
  h.clock.advance_ms(1);
  main->checkpoint_tick();
  // That last millisecond made the attempt due. It failed again, so the wait doubled from 1000 to
  // 2000 ms.
  EXPECT_EQ(journal().next_begin_attempt_ms() - h.clock.monotonic_ms(), 2000);
  storage_full = false;
  h.clock.advance_ms(2000);
  main->checkpoint_tick();
  EXPECT_TRUE(journal().journal_open());
  // The same event id is accepted now, so the earlier refusal did not use it up.
  EXPECT_TRUE(main->_on_loot_collected("gold", gold("g", 2), hero()));
  EXPECT_EQ(main->run_gold_collected, 2);
}

TEST_F(LootRun, AFailedCommitBacksOffWhileThePendingLineStaysUp) {
  start_solo();
  ASSERT_TRUE(main->_on_loot_collected("gold", gold("g", 4), hero()));
  main->elapsed = 300.0;
  storage_full = true;
  // Sixty ticks a second for 22 s of the monotonic clock: attempts at 0, 1, 3, 7, 12 and 17 s.
  std::vector<std::int64_t> attempts;
  int failures = 0;
  const std::int64_t start = h.clock.monotonic_ms();
  for (int frame = 0; frame < 22 * 60; ++frame) {
    h.frame();
    // A rise in the failure count marks an attempt. Its time is kept relative to the start, so the
    // gaps can be compared below.
    if (journal().commit_failures() != failures) {
      failures = journal().commit_failures();
      attempts.push_back(h.clock.monotonic_ms() - start);
    }
    // Checked on every frame, including those between attempts, so the pending line may not
    // flicker while the driver waits.
    ASSERT_EQ(toast_text(), RunCheckpointDriver::PENDING_TOAST) << frame;
  }
  ASSERT_EQ(attempts.size(), 6u);
  // The wait doubles from 1 to 2 to 4 s and is then held at 5 s. Six attempts give five gaps, each
  // allowed 17 ms of slack, about one frame at 60 per second.
  const std::int64_t waits[] = {1000, 2000, 4000, 5000, 5000};
  for (std::size_t i = 0; i + 1 < attempts.size(); ++i)
    EXPECT_NEAR(static_cast<double>(attempts[i + 1] - attempts[i]), static_cast<double>(waits[i]), 17.0) << i;
  // Storage frees: the next attempt banks and says so.
  storage_full = false;
  // Longer than the longest wait of 5 s, so at least one attempt falls inside it wherever the
  // back-off stood.
  h.frames_for(5.5);
  EXPECT_EQ(main->checkpoint_last_saved_index, 1);
  EXPECT_FALSE(journal().commit_pending());
  EXPECT_EQ(run_entry()["events"]["g"].value("status", ""), "banked");
}

// A failed commit must not lose the later windows: once storage accepts writes, a single tick
// works through all the closed ones in order.
TEST_F(LootRun, OverdueCheckpointsAreCommittedOneAfterAnotherOnceStorageFrees) {
  start_solo();
  main->elapsed = 100.0;
  ASSERT_TRUE(main->_on_loot_collected("gold", gold("a", 1), hero()));
  main->elapsed = 450.0;
  ASSERT_TRUE(main->_on_loot_collected("gold", gold("b", 2), hero()));
  storage_full = true;
  main->elapsed = 301.0;
  main->checkpoint_tick();
  EXPECT_EQ(toast_text(), RunCheckpointDriver::PENDING_TOAST);
  storage_full = false;
  // At 905 s three windows of 300 s have closed. The clock also moves 1000 ms, the first back-off,
  // because the tick would otherwise not try yet.
  main->elapsed = 905.0;
  h.clock.advance_ms(1000);
  main->checkpoint_tick();
  EXPECT_EQ(main->checkpoint_last_saved_index, 3);
  EXPECT_EQ(toast_text(), "CHECKPOINT 3: LOOT SAVED");
  // Nothing was collected between 600 and 900 s, yet that window has its receipt too. The toast
  // names only the last checkpoint, 3.
  EXPECT_EQ(run_entry()["receipts"].size(), 3u);
}

TEST_F(LootRun, AfterADefeatTheProfileHoldsExactlyTheBankedLoot) {
  start_solo();
  const std::int64_t gold_before = profile().gold();
  const std::size_t items_before = profile().inventory().size();
  const Record banked_item = item();
  const Record lost_item = item();
  // The items are told apart by id below, so two equal ids would make the check of which one was
  // kept meaningless.
  ASSERT_NE(banked_item.value("id", ""), lost_item.value("id", ""));
  main->elapsed = 120.0;
  ASSERT_TRUE(main->_on_loot_collected("gold", gold("g-banked", 6), hero()));
  ASSERT_TRUE(main->_on_loot_collected("item", item_payload(banked_item), hero()));
  main->elapsed = 300.0;
  // Banks the first gold and item before the later ones exist. Without this tick the defeat would
  // find nothing secured.
  main->checkpoint_tick();
  main->elapsed = 410.0;
  ASSERT_TRUE(main->_on_loot_collected("gold", gold("g-lost", 9), hero()));
  ASSERT_TRUE(main->_on_loot_collected("item", item_payload(lost_item), hero()));
  main->_end_run(false);

  // Memory and storage are held to the same numbers: 6 gold and one item more than before, with
  // nothing of the 9 gold or the second item.
  for (const Record& p : {profile().snapshot(), reloaded()}) {
    EXPECT_EQ(p.value("gold", -1), gold_before + 6);
    ASSERT_EQ(p["inventory"].size(), items_before + 1);
    EXPECT_EQ(p["inventory"].back().value("id", ""), banked_item.value("id", ""));
  }
  EXPECT_EQ(run_entry().value("outcome", ""), "defeat");
  // Lost loot stays in the journal under its own status, and the result summary can still report 9
  // gold and one item as lost.
  EXPECT_EQ(run_entry()["events"]["g-lost"].value("status", ""), "lost");
  const Record summary = main->checkpoint_result_summary();
  EXPECT_EQ(summary.value("secured_gold", -1), 6);
  EXPECT_EQ(summary.value("lost_gold", -1), 9);
  EXPECT_EQ(summary["lost_items"].size(), 1u);
}

// After the boss, loot no longer waits for a window. Each pickup is saved at once, and is refused
// if that save fails.
TEST_F(LootRun, PostBossItemsAndGoldSaveOnceAndNeverDisagreeWithTheFile) {
  start_solo();
  main->_set_game_state(GameState::PostBossLoot);
  const Record it = item();
  const std::size_t items_before = profile().inventory().size();
  // A failed save: refused, memory and file both as before.
  storage_full = true;
  // The same item and gold event are offered again once storage works, so a refusal that left a
  // trace would show up later as a duplicate or a missing credit.
  EXPECT_FALSE(main->_on_loot_collected("item", item_payload(it), hero()));
  EXPECT_EQ(profile().inventory().size(), items_before);
  EXPECT_EQ(reloaded()["inventory"].size(), items_before);
  const std::int64_t gold_before = profile().gold();
  EXPECT_FALSE(main->_on_loot_collected("gold", gold("pb-1", 5), hero()));
  EXPECT_EQ(profile().gold(), gold_before);
  EXPECT_EQ(main->checkpoint_postboss_gold, 0);
  // Saved: in memory and in the file, once.
  storage_full = false;
  EXPECT_TRUE(main->_on_loot_collected("item", item_payload(it), hero()));
  EXPECT_TRUE(main->_on_loot_collected("gold", gold("pb-1", 5), hero()));
  EXPECT_TRUE(main->_on_loot_collected("gold", gold("pb-1", 5), hero()));  // applied once
  for (const Record& p : {profile().snapshot(), reloaded()}) {
    EXPECT_EQ(p["inventory"].size(), items_before + 1);
    EXPECT_EQ(p.value("gold", -1), gold_before + 5);
  }
  // The gold was accepted twice under one event id but counts once, so the total is 5 and not 10.
  EXPECT_EQ(main->checkpoint_postboss_items.size(), 1u);
  EXPECT_EQ(main->checkpoint_postboss_gold, 5);
  // Already owned: consumed without a count.
  const std::int64_t counted = main->run_items_collected;
  EXPECT_TRUE(main->_on_loot_collected("item", item_payload(it), hero()));
  EXPECT_EQ(main->run_items_collected, counted);
  EXPECT_EQ(profile().inventory().size(), items_before + 1);
  // The result lists the post-boss gold and item once.
  const Record summary = main->checkpoint_result_summary();
  EXPECT_EQ(summary.value("secured_gold", -1), 5);
  EXPECT_EQ(summary["secured_items"].size(), 1u);
}

// Each notice is checked by how far it moves run_gold_collected. A refused one must move it by 0,
// whatever the reason.
TEST_F(LootRun, PartnerGoldIsCreditedOnlyFromTheRosterOncePerEventWithinTheTable) {
  start_online();
  struct Case {
    const char* name;
    std::string device;
    std::string event;
    std::int64_t amount;
    std::int64_t credited;
  };
  // The order matters: the repeated event is a duplicate only because the row before it was
  // credited. The limit is tested from both sides, with 37 refused and 36 credited, and an id of
  // two spaces counts as empty.
  const Case cases[] = {
      {"own device", OWN, "e-own", 5, 0},
      {"not in the roster", "99999999999999999999999999999999", "e-stranger", 5, 0},
      {"empty device", "", "e-empty", 5, 0},
      {"zero", PARTNER, "e-zero", 0, 0},
      {"negative", PARTNER, "e-neg", -3, 0},
      {"above the table (36 at tier 1)", PARTNER, "e-big", 37, 0},
      {"empty event id", PARTNER, "  ", 5, 0},
      {"the partner", PARTNER, "e-1", 10, 10},
      {"the same event again", PARTNER, "e-1", 10, 0},
      {"the table's top", PARTNER, "e-2", 36, 36},
  };
  for (const Case& c : cases) {
    const std::int64_t before = main->run_gold_collected;
    online->remote_gold_collected.emit(c.device, c.event, c.amount);
    EXPECT_EQ(main->run_gold_collected - before, c.credited) << c.name;
  }
  // Credited without waiting for the service and never sent back.
  EXPECT_TRUE(online->calls("send_gold_collected").empty());
  // Partner gold enters the journal as staged like the hero's own, so it still has to be banked.
  EXPECT_EQ(run_entry()["events"]["e-1"].value("status", ""), "staged");
  // Whatever this device is doing (its own level-up, the boss settling), the partner's gold counts.
  for (const GameState state : {GameState::LevelUp, GameState::BossSettling, GameState::PostBossLoot}) {
    main->_set_game_state(state);
    const std::int64_t before = main->run_gold_collected;
    // Each state gets its own event id. With a shared one, the second and third notices would be
    // dropped as repeats and hide the behaviour under test.
    online->remote_gold_collected.emit(PARTNER, "e-" + std::string(game_state_text(state)), 4);
    EXPECT_EQ(main->run_gold_collected - before, 4) << state;
  }
  main->_set_game_state(GameState::Playing);
  // Offline, a partner notice does nothing.
  main->_set_game_state(GameState::Menu);
  start_solo();
  online->remote_gold_collected.emit(PARTNER, "e-3", 5);
  EXPECT_EQ(main->run_gold_collected, 0);
}

// Compares two refusals: one that may pass, where the pickup waits and tries again, and one that
// cannot, where it leaves and the player is told.
TEST_F(LootRun, AnItemRefusedForGoodStopsRetryingAndIsToldOnce) {
  start_solo();
  hero()->position = {0, 0};
  // A transient refusal (storage full) keeps the item waiting and retrying.
  storage_full = true;
  LootPickup* waiting = main->_spawn_loot_pickup("item", item_payload(item()), {10, 0}, 1);
  h.frame();
  // The flag shows the touch was registered and is waiting, so the item is not dropped for the
  // lack of storage.
  EXPECT_TRUE(waiting->_pending_item_collection);
  EXPECT_NE(toast_text(), RunLoot::ITEM_REFUSED_TOAST);
  storage_full = false;
  // Half a second is enough for the waiting pickup to try again and be counted without another
  // touch.
  h.frames_for(0.5);
  EXPECT_EQ(main->run_items_collected, 1);

  // The journal closes: the refusal is final, the pickup leaves, the player is told once.
  ASSERT_TRUE(profile().checkpoint_finish_loss(journal().match_id, "abandon"));
  LootPickup* first = main->_spawn_loot_pickup("item", item_payload(item()), {10, 0}, 1);
  // The pickup is removed during the frames below, so it is watched through a reference that turns
  // null instead of a plain pointer to a freed node.
  NodeRef<LootPickup> first_ref(first);
  h.frame();
  EXPECT_EQ(toast_text(), RunLoot::ITEM_REFUSED_TOAST);
  h.frame();
  EXPECT_TRUE(first_ref.is_null());
  main->_show_loot_toast("SOMETHING ELSE");
  // Another text is put up first, so a second refusal message would replace it and be noticed. The
  // pickup itself must still leave.
  main->_spawn_loot_pickup("item", item_payload(item()), {10, 0}, 1);
  h.frames_for(1.0);
  EXPECT_EQ(toast_text(), "SOMETHING ELSE");
  EXPECT_TRUE(pickups().empty());
}

// A run belongs to the owner it started under. When the profile's owner changes midway, new loot
// is refused for good, but the run's entry must stay reachable under its old key.
TEST_F(LootRun, AChangeOfOwnerMakesTheRefusalFinal) {
  start_solo();
  hero()->position = {0, 0};
  ASSERT_TRUE(profile().transact([](Record& p) {
    p["economy_profile_id"] = "account-7";
    return true;
  }));
  EXPECT_TRUE(journal().owner_changed());
  NodeRef<LootPickup> pickup(main->_spawn_loot_pickup("item", item_payload(item()), {10, 0}, 1));
  h.frames_for(0.2);
  EXPECT_TRUE(pickup.is_null());
  EXPECT_EQ(toast_text(), RunLoot::OWNER_CHANGED_TOAST);
  // The run's entry keeps its key: it is not orphaned, and no entry opens under the other owner.
  h.clock.advance_ms(10000);
  // Ten seconds is longer than the back-off waits seen above, so a driver inclined to open a new
  // entry would have had its chance by now.
  main->checkpoint_tick();
  EXPECT_EQ(profile()._checkpoint_run_key(journal().match_id), OWN + "/" + journal().match_id);
  EXPECT_FALSE(profile().data()["checkpoint_runs"].contains("account-7/" + journal().match_id));
  // The run's end still reaches (and closes) the original entry.
  main->_end_run(false);
  // Ending the run has to find the entry by its original key. A lookup under "account-7" would
  // leave it without an outcome.
  EXPECT_EQ(run_entry().value("outcome", ""), "defeat");
}

TEST_F(LootRun, GoldRefusedForGoodLeavesTheGroundAndTheToastNamesTheCause) {
  start_solo();
  hero()->position = {0, 0};
  struct Case {
    const char* name;
    std::function<void()> refuse;
    const char* toast;
  };
  // The two causes lead to the same refusal but to different toasts, so each row names the text it
  // expects.
  const Case cases[] = {
      {"journal closed", [&] { ASSERT_TRUE(profile().checkpoint_finish_loss(journal().match_id, "abandon")); },
       RunLoot::ITEM_REFUSED_TOAST},
      {"owner changed",
       [&] {
         ASSERT_TRUE(profile().transact([](Record& p) {
           p["economy_profile_id"] = "account-7";
           return true;
         }));
       },
       RunLoot::OWNER_CHANGED_TOAST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main->_set_game_state(GameState::Menu);
    // Removes the account id that another case may have left, so the new run starts under the
    // device's own owner and only refuse() can change it.
    ASSERT_TRUE(profile().transact([](Record& p) {
      p.erase("economy_profile_id");
      return true;
    }));
    start_solo();
    hero()->position = {0, 0};
    // The cause is set after the run has begun and before the gold appears, so the pickup meets
    // the final refusal on its first touch.
    c.refuse();
    NodeRef<LootPickup> gold_pickup(
        main->_spawn_loot_pickup("gold", Record{{"amount", 3}, {"event_id", std::string("g-") + c.name}}, {10, 0}));
    h.frames_for(0.3);
    EXPECT_TRUE(gold_pickup.is_null()) << "the refused gold is still offered";
    EXPECT_EQ(toast_text(), c.toast);
    EXPECT_EQ(main->run_gold_collected, 0);
  }
}

// Online, a pickup needs two touches: the first stages the event and is refused, the second
// succeeds once the service has acknowledged that id.
TEST_F(LootRun, OnlineLootWaitsForTheServiceAcknowledgement) {
  start_online("match-9");
  // Drops the calls made while the match was starting, so the counts below cover only this test's
  // steps.
  online->sent.clear();
  VornHero* local = main->online_hero_by_device.at(OWN);
  // The first touch is refused and asks for the pending rows to be sent.
  EXPECT_FALSE(main->_on_loot_collected("gold", gold("og-1", 4), local));
  EXPECT_EQ(online->calls("queue_checkpoint_stage").size(), 1u);
  EXPECT_EQ(main->run_gold_collected, 0);
  // The acknowledgement names the event. Nothing is credited at this point; the next touch does
  // that.
  online->loot_staged.emit(Record::array({"og-1"}), Record::object());
  EXPECT_TRUE(main->_on_loot_collected("gold", gold("og-1", 4), local));
  EXPECT_EQ(main->run_gold_collected, 4);
  // The partner is told only after the gold counts here, and under the same event id, by which a
  // repeated notice can be recognised.
  ASSERT_EQ(online->calls("send_gold_collected").size(), 1u);
  EXPECT_EQ(online->calls("send_gold_collected")[0].value("event_id", ""), "og-1");

  // The tick asks every 3 s; after 300 s it asks for checkpoint 1 until a receipt comes.
  online->sent.clear();
  // Makes the first request due at once. The 420 ticks of 16 ms then cover 6.72 s, so requests
  // fall at about 0, 3 and 6 s, which makes three.
  main->checkpoint_retry_after_msec = 0;
  main->elapsed = 301.0;
  for (int i = 0; i < 60 * 7; ++i) {
    h.clock.advance_ms(16);
    main->checkpoint_tick();
  }
  const auto requests = online->calls("request_loot_checkpoint");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].value("index", 0), 1);
  // A receipt of another match changes nothing; this match's is recorded and told.
  const std::string owner = profile().economy_owner();
  Record receipt{{"id", "svc-1"}, {"match_id", "match-9"}, {"owner_id", owner}, {"checkpoint", "1"},
                 {"gold", 4}, {"items", Record::array()}, {"item_ids", Record::array()},
                 {"event_ids", Record::array({"og-1"})}};
  // Differs from the valid receipt in the match id alone, so that must be what gets it ignored.
  Record other = receipt;
  other["match_id"] = "match-8";
  online->loot_checkpoint_saved.emit(other, Record::object());
  EXPECT_EQ(main->checkpoint_last_saved_index, 0);
  online->loot_checkpoint_saved.emit(receipt, Record::object());
  EXPECT_EQ(main->checkpoint_last_saved_index, 1);
  // The text for a service receipt carries no number, unlike "CHECKPOINT 1: LOOT SAVED" from a
  // local commit.
  EXPECT_EQ(toast_text(), "CHECKPOINT: LOOT SAVED");
  EXPECT_EQ(run_entry()["events"]["og-1"].value("status", ""), "banked");
  online->sent.clear();
  // 240 ticks of 16 ms make 3.84 s, more than one 3 s interval, so a request still being repeated
  // would appear. Run time stays at 301 s, before the second window closes, while staging goes on.
  for (int i = 0; i < 60 * 4; ++i) {
    h.clock.advance_ms(16);
    main->checkpoint_tick();
  }
  EXPECT_TRUE(online->calls("request_loot_checkpoint").empty());
  EXPECT_FALSE(online->calls("queue_checkpoint_stage").empty());
}

}  // namespace
}  // namespace vg::loot_test
