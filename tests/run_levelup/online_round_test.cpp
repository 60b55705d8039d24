#include <gtest/gtest.h>

#include <memory>

#include "abilities/ability_catalog.h"
#include "abilities/upgrade_rarity.h"
#include "common/recording_online_client.h"
#include "platform/ui/box_container.h"
#include "platform/ui/label.h"
#include "run/run_controller.h"
#include "run/run_harness.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

const std::string DEVICE_A = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string DEVICE_B = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// One device of the party: a headless game whose online client records what
// it sends; the test carries the messages to the partner like the service.
struct Device {
  explicit Device(const std::string& id) : id(id), h(1280, 720, options(id)) {
    auto recording = std::make_unique<RecordingOnlineClient>(h.clock);
    client = recording.get();
    h.services.online = std::move(recording);
    h.boot();
    main = h.main;
    h.frame();
  }
  static HeadlessServiceOptions options(const std::string& id) {
    HeadlessServiceOptions o;
    o.device_id = id;
    return o;
  }
  void start_match() {
    Record players = Record::array();
    players.push_back({{"device_id", DEVICE_A}, {"seat", 0}, {"hero", 0}});
    players.push_back({{"device_id", DEVICE_B}, {"seat", 1}, {"hero", 1}});
    client->match_started.emit(players, 77, DEVICE_A);
    h.frame();
  }
  VornHero* hero_of(const std::string& device) const { return main->online_hero_by_device.at(device); }
  VornHero* own_hero() const { return hero_of(id); }
  std::string wait_line() const { return main->level_wait_label->text(); }
  std::string title() const { return main->level_title->text(); }
  std::string first_offer() const {
    return main->current_upgrade_choices.empty() ? "" : main->current_upgrade_choices.front().value("id", "");
  }
  std::size_t cards() const {
    std::size_t n = 0;
    for (Control* c : main->choice_box->child_controls(false)) n += !c->is_queued_for_deletion();
    return n;
  }
  // Sends not yet carried to the partner.
  std::vector<Record> take_outbox() {
    std::vector<Record> out(client->sent.begin() + static_cast<std::ptrdiff_t>(relayed), client->sent.end());
    relayed = client->sent.size();
    return out;
  }

  std::string id;
  RunHarness h;
  RecordingOnlineClient* client = nullptr;
  RunController* main = nullptr;
  std::size_t relayed = 0;
};

struct OnlineRound : ::testing::Test {
  Device a{DEVICE_A};
  Device b{DEVICE_B};
  bool a_connected = true;
  bool b_connected = true;

  void SetUp() override {
    a.start_match();
    b.start_match();
    ASSERT_TRUE(a.main->online_mode);
    ASSERT_EQ(a.main->game_state, GameState::Playing);
    ASSERT_EQ(b.main->game_state, GameState::Playing);
  }
  // The service's relay: each device's messages reach the other with the sender's id.
  void relay() {
    carry(a, b, a_connected && b_connected);
    carry(b, a, a_connected && b_connected);
  }
  static void carry(Device& from, Device& to, bool delivered) {
    for (const Record& m : from.take_outbox()) {
      if (!delivered) continue;
      const std::string call = m.value("call", "");
      if (call == "send_level_up_started") {
        to.client->remote_level_up_started.emit(from.id, m.value("round_id", 0));
      } else if (call == "send_upgrade") {
        to.client->remote_upgrade_received.emit(from.id, m.value("upgrade_id", ""), m.value("round_id", 0),
                                                m.value("rarity", "common"));
      }
    }
  }
  // Real frames on the devices still playing, messages carried between them.
  void frames(double seconds) {
    const int n = static_cast<int>(seconds * 10 + 0.5);
    for (int i = 0; i < n; ++i) {
      if (a_connected) a.h.frame(0.1);
      if (b_connected) b.h.frame(0.1);
      relay();
    }
  }
  int sends(Device& d, const std::string& call) { return static_cast<int>(d.client->calls(call).size()); }
};

TEST_F(OnlineRound, BothPlayersChooseAndPlayResumesOnBoth) {
  a.main->_on_essence_collected(20);
  // A opens round 2 for its own level and tells the partner.
  EXPECT_EQ(a.main->game_state, GameState::LevelUp);
  EXPECT_EQ(a.main->online_level_round, 2);
  ASSERT_EQ(sends(a, "send_level_up_started"), 1);
  EXPECT_EQ(a.client->calls("send_level_up_started")[0]["round_id"], 2);
  EXPECT_EQ(a.wait_line(), "PARTY READY 0/2  \u2022  CHOOSE IN 30");
  relay();
  // B opens the same round without announcing it, and drops its essence.
  EXPECT_EQ(b.main->game_state, GameState::LevelUp);
  EXPECT_EQ(b.main->online_level_round, 2);
  EXPECT_EQ(b.main->team_level, 2);
  EXPECT_EQ(sends(b, "send_level_up_started"), 0);
  EXPECT_EQ(b.wait_line(), "PARTY READY 0/2  \u2022  CHOOSE IN 30");
  // Each device queues only its own hero.
  ASSERT_EQ(a.main->upgrade_queue.size(), 1u);
  EXPECT_EQ(a.main->upgrade_queue[0], a.own_hero());
  ASSERT_EQ(b.main->upgrade_queue.size(), 1u);
  EXPECT_EQ(b.main->upgrade_queue[0], b.own_hero());

  const std::string a_pick = a.first_offer();
  const std::string b_pick = b.first_offer();
  const int a_rank_on_b = b.hero_of(DEVICE_A)->get_upgrade_level(a_pick);
  const int b_rank_on_a = a.hero_of(DEVICE_B)->get_upgrade_level(b_pick);
  ASSERT_TRUE(a.main->_choose_upgrade(a_pick));
  // A waits for its partner with the choice locked in.
  EXPECT_EQ(a.main->game_state, GameState::LevelUp);
  EXPECT_EQ(a.title(), "GROWTH LOCKED IN");
  EXPECT_EQ(a.wait_line(), "PARTY READY 1/2  \u2022  30");
  EXPECT_EQ(a.cards(), 0u);
  const auto a_sent = a.client->calls("send_upgrade");
  ASSERT_EQ(a_sent.size(), 1u);
  EXPECT_EQ(a_sent[0]["upgrade_id"], a_pick);
  EXPECT_EQ(a_sent[0]["round_id"], 2);
  EXPECT_EQ(a_sent[0]["rarity"], AbilityCatalog::rarity_for(a_pick));
  relay();
  // B mirrors A's pick on its copy of A's hero and counts A ready.
  if (!AbilityCatalog::is_run_bonus(a_pick)) {
    EXPECT_EQ(b.hero_of(DEVICE_A)->get_upgrade_level(a_pick), a_rank_on_b + 1);
  }
  EXPECT_TRUE(b.main->online_party_roster.is_ready(DEVICE_A));
  EXPECT_EQ(b.main->game_state, GameState::LevelUp);
  frames(0.2);
  EXPECT_EQ(b.wait_line().rfind("PARTY READY 1/2  \u2022  CHOOSE IN ", 0), 0u) << b.wait_line();

  ASSERT_TRUE(b.main->_choose_upgrade(b_pick));
  // B has every choice: it resumes at once; A resumes when B's choice arrives.
  EXPECT_EQ(b.main->game_state, GameState::Playing);
  EXPECT_EQ(b.main->completed_level_round, 2);
  EXPECT_EQ(a.main->game_state, GameState::LevelUp);
  relay();
  EXPECT_EQ(a.main->game_state, GameState::Playing);
  EXPECT_EQ(a.main->completed_level_round, 2);
  EXPECT_FALSE(a.main->level_layer->visible());
  EXPECT_TRUE(a.main->hud_layer->visible());
  EXPECT_EQ(a.wait_line(), "");
  if (!AbilityCatalog::is_run_bonus(b_pick)) {
    EXPECT_EQ(a.hero_of(DEVICE_B)->get_upgrade_level(b_pick), b_rank_on_a + 1);
  }
  // A late copy of a finished round's messages opens nothing.
  a.client->remote_level_up_started.emit(DEVICE_B, 2);
  a.client->remote_upgrade_received.emit(DEVICE_B, b_pick, 2, "common");
  EXPECT_EQ(a.main->game_state, GameState::Playing);
  if (!AbilityCatalog::is_run_bonus(b_pick)) {
    EXPECT_EQ(a.hero_of(DEVICE_B)->get_upgrade_level(b_pick), b_rank_on_a + 1);
  }
}

TEST_F(OnlineRound, ASlowPlayerGetsTheFirstCardAtThirtySeconds) {
  a.main->_on_essence_collected(20);
  relay();
  ASSERT_EQ(b.main->game_state, GameState::LevelUp);
  ASSERT_TRUE(a.main->_choose_upgrade(a.first_offer()));
  relay();
  const std::string first = b.first_offer();
  const int rank = b.own_hero()->get_upgrade_level(first);

  frames(10.0);
  EXPECT_EQ(b.wait_line(), "PARTY READY 1/2  \u2022  CHOOSE IN 20");
  EXPECT_EQ(a.wait_line(), "PARTY READY 1/2  \u2022  20");
  EXPECT_EQ(b.main->game_state, GameState::LevelUp);
  frames(19.8);
  EXPECT_EQ(b.main->game_state, GameState::LevelUp);
  EXPECT_EQ(sends(b, "send_upgrade"), 0);
  frames(0.4);
  // Time is up: B takes its first card as if pressed, and both play on.
  const auto sent = b.client->calls("send_upgrade");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["upgrade_id"], first);
  EXPECT_EQ(sent[0]["round_id"], 2);
  if (!AbilityCatalog::is_run_bonus(first)) {
    EXPECT_EQ(b.own_hero()->get_upgrade_level(first), rank + 1);
  }
  EXPECT_EQ(b.main->game_state, GameState::Playing);
  EXPECT_EQ(a.main->game_state, GameState::Playing);
  EXPECT_EQ(a.main->completed_level_round, 2);
}

TEST_F(OnlineRound, APartnerWhoLeavesMidRoundIsWaitedForThirtySecondsAtMost) {
  a.main->_on_essence_collected(20);
  relay();
  ASSERT_EQ(b.main->game_state, GameState::LevelUp);
  // B's player leaves: nothing more arrives from or reaches that device.
  b_connected = false;
  ASSERT_TRUE(a.main->_choose_upgrade(a.first_offer()));
  frames(29.0);
  EXPECT_EQ(a.main->game_state, GameState::LevelUp);
  EXPECT_EQ(a.wait_line(), "PARTY READY 1/2  \u2022  1");
  frames(1.1);
  EXPECT_EQ(a.main->game_state, GameState::Playing);
  EXPECT_EQ(a.main->completed_level_round, 2);
  EXPECT_FALSE(a.main->level_layer->visible());
  EXPECT_DOUBLE_EQ(a.main->online_level_elapsed, 0.0);
  // The next level opens the next round as usual.
  a.main->_on_essence_collected(100);
  EXPECT_EQ(a.main->game_state, GameState::LevelUp);
  EXPECT_EQ(a.main->online_level_round, 3);
}

TEST_F(OnlineRound, ARefusedAutomaticPickGivesUpTheChoiceOnce) {
  a.main->_on_essence_collected(20);
  relay();
  ASSERT_EQ(b.main->game_state, GameState::LevelUp);
  // B's first card is a union its hero cannot take.
  Record union_card = UpgradeRarity::decorate(AbilityCatalog::definition("spore_bastion"));
  union_card["fusion"] = true;
  b.main->current_upgrade_choices = Record::array({union_card});
  a_connected = false;  // only B plays on
  frames(30.5);
  // One empty choice, not a pick refused and redrawn on every frame.
  const auto sent = b.client->calls("send_upgrade");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["upgrade_id"], "");
  EXPECT_EQ(sent[0]["rarity"], "common");
  EXPECT_FALSE(b.own_hero()->has_fusion("spore_bastion"));
  EXPECT_EQ(b.main->game_state, GameState::Playing);
  frames(1.0);
  EXPECT_EQ(b.client->calls("send_upgrade").size(), 1u);
}

TEST_F(OnlineRound, ADownedHeroGivesUpItsChoiceAtOnce) {
  b.own_hero()->active = false;
  a.main->_on_essence_collected(20);
  relay();
  ASSERT_EQ(b.main->game_state, GameState::LevelUp);
  const auto sent = b.client->calls("send_upgrade");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["upgrade_id"], "");
  EXPECT_EQ(sent[0]["round_id"], 2);
  EXPECT_EQ(b.title(), "GROWTH LOCKED IN");
  EXPECT_EQ(b.cards(), 0u);
  relay();
  EXPECT_TRUE(a.main->online_party_roster.is_ready(DEVICE_B));
  ASSERT_TRUE(a.main->_choose_upgrade(a.first_offer()));
  EXPECT_EQ(a.main->game_state, GameState::Playing);
  relay();
  EXPECT_EQ(b.main->game_state, GameState::Playing);
}

TEST_F(OnlineRound, PeerNumbersOutsideTheirRangeAreDropped) {
  // Round numbers a peer may send: 1..100000 for a start, 0..100000 for a choice.
  const int bad_starts[] = {0, -1, 100001, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  for (int round : bad_starts) {
    a.client->remote_level_up_started.emit(DEVICE_B, round);
    EXPECT_EQ(a.main->game_state, GameState::Playing) << round;
    EXPECT_EQ(a.main->team_level, 1) << round;
  }
  const int bad_choices[] = {-1, 100001, std::numeric_limits<int>::max()};
  for (int round : bad_choices) {
    a.client->remote_upgrade_received.emit(DEVICE_B, "damage", round, "common");
    EXPECT_EQ(a.main->game_state, GameState::Playing) << round;
    EXPECT_EQ(a.main->team_level, 1) << round;
    EXPECT_EQ(a.hero_of(DEVICE_B)->get_upgrade_level("damage"), 0) << round;
  }
  // Strangers and this device's own id open nothing either.
  a.client->remote_level_up_started.emit("cccccccccccccccccccccccccccccccc", 4);
  a.client->remote_level_up_started.emit(DEVICE_A, 4);
  EXPECT_EQ(a.main->game_state, GameState::Playing);
  // Shared essence outside 0..100000 raises nothing.
  a.main->_on_essence_collected(100001, true);
  a.main->_on_essence_collected(-20, true);
  EXPECT_EQ(a.main->team_level, 1);
  EXPECT_DOUBLE_EQ(a.main->team_essence, 0.0);
  // At the top of the range a partner's round is taken.
  a.client->remote_level_up_started.emit(DEVICE_B, 100000);
  EXPECT_EQ(a.main->game_state, GameState::LevelUp);
  EXPECT_EQ(a.main->online_level_round, 100000);
  EXPECT_EQ(a.main->team_level, 100000);
}

TEST_F(OnlineRound, APartnersChoiceIsHandledOncePerRound) {
  a.main->_on_essence_collected(20);
  relay();
  // The partner's choice arrives twice.
  a.client->remote_upgrade_received.emit(DEVICE_B, "damage", 2, "common");
  a.client->remote_upgrade_received.emit(DEVICE_B, "damage", 2, "common");
  EXPECT_EQ(a.hero_of(DEVICE_B)->get_upgrade_level("damage"), 1);
  // A choice for another round while round 2 is open is dropped.
  a.client->remote_upgrade_received.emit(DEVICE_B, "speed", 3, "common");
  EXPECT_EQ(a.hero_of(DEVICE_B)->get_upgrade_level("speed"), 0);
  EXPECT_EQ(a.main->online_level_round, 2);
}

TEST_F(OnlineRound, APartnersChoiceOpensALostRound) {
  // The "level_up" never arrived; the partner's choice opens the round here.
  a.client->remote_upgrade_received.emit(DEVICE_B, "damage", 2, "rare");
  EXPECT_EQ(a.main->game_state, GameState::LevelUp);
  EXPECT_EQ(a.main->online_level_round, 2);
  EXPECT_EQ(a.hero_of(DEVICE_B)->get_upgrade_level("damage"), 1);
  EXPECT_TRUE(a.main->online_party_roster.is_ready(DEVICE_B));
  EXPECT_EQ(sends(a, "send_level_up_started"), 0);
  ASSERT_TRUE(a.main->_choose_upgrade(a.first_offer()));
  EXPECT_EQ(a.main->game_state, GameState::Playing);
}

}  // namespace
}  // namespace vg
