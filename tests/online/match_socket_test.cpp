// The lobby requests and the match socket of the online client against a
// scripted HTTP transport and a scripted socket: the lobby bodies and
// answers, the socket's address, start and resume with their order of
// notifications, roster refusals, the per-frame budget, coalescing, the
// identity check, reconnecting, closing, the full outbound buffer, and a
// table of hostile frames that must credit nothing.
#include <gtest/gtest.h>

#include "common/scripted_http_transport.h"
#include "common/scripted_ws_transport.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"

using namespace vg;
using vg::test::ScriptedHttpTransport;
using vg::test::ScriptedWsTransport;
using vg::test::TempDir;
using vg::test::WsScript;

namespace {

const char* BASE = "http://127.0.0.1:3190";
const std::string DEVICE = "00112233445566778899aabbccddeeff";
const std::string PARTNER = "partner-device";
// Long and unlike any other text in these tests, so a search of the captured stderr for it gives
// no false match.
const std::string SOCKET_TOKEN = "sEcReT-socket-token_0123456789abcdefghijklmn";

std::string policy() {
  return dump_record(Record{{"policy", {{"latest_client", "0.23.0"}, {"minimum_client", "0.20.0"}, {"protocol_version", 3}}},
                            {"service_version", "test"}});
}

// The profile names DEVICE as its owner, so the session installs at once and the upload that
// online() answers follows.
std::string session_body() {
  return dump_record(Record{{"session", {{"token", "guest-token"}, {"expires_at", 0}}},
                            {"account", {{"account_id", "acc-1"}, {"kind", "guest"}}},
                            {"profile", {{"device_id", DEVICE}, {"gold", 0}}}});
}

Record roster(const std::string& first = DEVICE, const std::string& second = PARTNER) {
  return Record::array({Record{{"device_id", first}, {"seat", 0}, {"hero", 0}, {"dungeon", 0}},
                        Record{{"device_id", second}, {"seat", 1}, {"hero", 1}, {"dungeon", 0}}});
}

// A start message that passes the roster check. Tests copy it and change single fields, so a
// refusal can be put down to that field. own_input_seq 0 makes the first input sent afterwards
// number 1.
Record start_message(const std::string& type = "start", const std::string& match = "m-1") {
  return Record{{"type", type},       {"match_id", match}, {"host_device_id", DEVICE}, {"seed", 4242},
                {"capacity", 2},      {"roster_schema", 1}, {"players", roster()},     {"match_rules", 1},
                {"active_elapsed", 3.5}, {"own_input_seq", 0}};
}

// A client that sees the shared world turned on, for the world messages.
class WorldClient final : public OnlineClient {
 public:
  using OnlineClient::OnlineClient;
  // Harness builds this class in place of OnlineClient, so the tests here run with the world rules
  // on.
  bool world_rules_enabled() const override { return true; }
};

// Runs the client over a scripted HTTP transport and a scripted socket and turns its signals into
// log lines. Members are destroyed in reverse order, so the connections go before the log they
// write to, and the client before the profile store and the clock.
struct Harness {
  TempDir dir{false};
  ScriptedClock clock;
  std::unique_ptr<ProfileStore> profile;
  ScriptedHttpTransport* http = nullptr;
  // Shared by the harness and the transports the factory makes. Whatever transport the client asks
  // for works on this one script, so urls, sent and closes go on counting across a reconnect.
  std::shared_ptr<WsScript> ws = std::make_shared<WsScript>();
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> log;
  std::vector<Connection> links;

  Harness() {
    profile = std::make_unique<ProfileStore>(clock, dir.path(), [] { return DEVICE; });
    profile->load();
    OnlineClient::Config config;
    config.base_url = BASE;
    config.vault = std::make_unique<MemoryCredentialVault>();
    auto transport = std::make_unique<ScriptedHttpTransport>();
    http = transport.get();
    config.transport = std::move(transport);
    config.profile = profile.get();
    auto script = ws;
    // Runs inside the client when it wants a transport, so a changed limit shows up in any test
    // that opens a socket: 4 MiB inbound, 256 KiB outbound and a ping interval of 15 s. It
    // captures its own copy of the shared pointer and does not depend on the harness for the
    // script's lifetime.
    config.socket_factory = [script](const WsClient::Options& options) -> std::unique_ptr<WsTransport> {
      EXPECT_EQ(options.inbound_limit, 4u * 1024u * 1024u);
      EXPECT_EQ(options.outbound_limit, 256u * 1024u);
      EXPECT_EQ(options.ping_interval_seconds, 15.0);
      return std::make_unique<ScriptedWsTransport>(script);
    };
    client = std::make_unique<WorldClient>(clock, std::move(config));
    OnlineClient& o = *client;
    // Plain status texts are logged as well as errors, each with its prefix, so the expected logs
    // have to list progress messages too.
    links.push_back(o.connection_status_changed.connect(
        [this](std::string m, bool e) { log.push_back(std::string(e ? "error: " : "status: ") + m); }));
    links.push_back(o.lobby_list_received.connect([this](Record l) { log.push_back("lobbies " + dump_record(l)); }));
    links.push_back(o.lobby_changed.connect([this](Record, Record p) { log.push_back("lobby_changed " + dump_record(p)); }));
    links.push_back(o.match_started.connect([this](Record p, std::int64_t seed, std::string host) {
      log.push_back("match_started " + std::to_string(p.size()) + " " + std::to_string(seed) + " " + host);
    }));
    links.push_back(o.match_resumed.connect([this](Record m) { log.push_back("match_resumed " + string_or(m, "match_id", "")); }));
    links.push_back(o.match_connection_changed.connect(
        [this](bool c) { log.push_back(std::string("match_connection ") + (c ? "true" : "false")); }));
    links.push_back(o.loot_checkpoint_state_received.connect(
        [this](Record s, Record) { log.push_back("checkpoint_state " + dump_record(s)); }));
    // Numbers are cut to whole ones to keep the expected text short. The order is move x, position
    // x and y, then health: "0,40,50 100" is a player standing still at 40,50 with 100 health.
    links.push_back(o.remote_input_received.connect([this](std::string d, Vec2 m, Vec2 p, double h) {
      log.push_back("remote_input " + d + " " + std::to_string(int(m.x)) + "," + std::to_string(int(p.x)) + "," +
                    std::to_string(int(p.y)) + " " + std::to_string(int(h)));
    }));
    links.push_back(o.remote_view_received.connect(
        [this](std::string d, Vec2, Vec2 half) { log.push_back("remote_view " + d + " " + std::to_string(int(half.x))); }));
    links.push_back(o.local_position_reconciled.connect(
        [this](Vec2 off) { log.push_back("reconciled " + std::to_string(int(off.x)) + "," + std::to_string(int(off.y))); }));
    links.push_back(o.revive_approved.connect([this](std::string s, std::string t) { log.push_back("revive " + s + ">" + t); }));
    links.push_back(o.remote_level_up_started.connect(
        [this](std::string d, int r) { log.push_back("level_up " + d + " " + std::to_string(r)); }));
    links.push_back(o.remote_upgrade_received.connect([this](std::string d, std::string u, int r, std::string rar) {
      log.push_back("upgrade " + d + " " + u + " " + std::to_string(r) + " " + rar);
    }));
    links.push_back(o.remote_gold_collected.connect([this](std::string d, std::string e, std::int64_t a) {
      log.push_back("gold " + d + " " + e + " " + std::to_string(a));
    }));
    links.push_back(o.remote_burst_received.connect([this](std::string d) { log.push_back("burst " + d); }));
    links.push_back(o.world_enemy_positions_received.connect(
        [this](Record e) { log.push_back("positions " + dump_record(e)); }));
  }
  void frame(double dt = 0.016) { client->update(dt); }
  void reply(int status, const std::string& body) {
    http->answer(status, body);
    frame();
  }
  std::string take_log() {
    std::string out;
    for (const auto& line : log) out += line + "\n";
    log.clear();
    return out;
  }
  // The second reply answers the guest session request that the client sends by itself once the
  // policy is in. The upload after it has to be answered too, because a lobby request is refused
  // while another request is running.
  void online() {
    client->check_client_version();
    reply(200, policy());
    reply(200, session_body());
    // The installed identity uploads what the device holds at once.
    ASSERT_TRUE(http->in_flight());
    ASSERT_EQ(http->last().url, std::string(BASE) + "/profile/sync");
    reply(200, dump_record(Record{{"profile", {{"device_id", DEVICE}, {"gold", 0}}},
                                  {"equipped_applied", true},
                                  {"gear_sales", Record::array()}}));
    ASSERT_FALSE(http->in_flight());
    log.clear();
  }
  // Online, a lobby created and its socket open.
  void in_lobby() {
    online();
    // The answer names the lobby, the socket token and the endpoint, and the client opens its
    // socket from these within the same reply. A script that should refuse the first connection
    // must therefore be set before in_lobby().
    client->create_lobby("Ash", 0, 0);
    reply(200, dump_record(Record{{"lobby", {{"id", "lob-1"}, {"code", "QWERTY"}, {"capacity", 2}}},
                                  {"ws_token", SOCKET_TOKEN},
                                  {"endpoint", "/match"}}));
    log.clear();
  }
  // Queues the message on the script; the client reads it in its next update.
  void feed(const Record& message) { ws->push(dump_record(message)); }
  // Leaves match m-1 running and the log empty. The client has sent nothing on the socket by then,
  // which the test of the full outbound buffer relies on.
  void in_match() {
    in_lobby();
    feed(start_message());
    frame();
    ASSERT_EQ(client->current_match_id(), "m-1");
    log.clear();
  }
  // An empty string means that nothing was sent. To learn that about a single call, clear sent
  // before making it.
  std::string last_sent() const { return ws->sent.empty() ? "" : ws->sent.back(); }
};

// ---------------------------------------------------------------- lobby requests

TEST(LobbyRequests, BodiesClampTheHeroAndTheChapter) {
  struct Case {
    int hero, chapter;
    int sent_hero, sent_dungeon;
  };
  // The hero is held to 0 to 1 and the chapter to 0 to 4: 3 and 7 become 1 and 4, -2 and -1 both
  // become 0, and the third case is in range and passes unchanged.
  for (const Case& c : {Case{3, 7, 1, 4}, Case{-2, -1, 0, 0}, Case{1, 2, 1, 2}}) {
    Harness h;
    h.online();
    h.client->create_lobby("Ash", c.hero, c.chapter);
    ASSERT_TRUE(h.http->in_flight());
    const Record body = *parse_record(h.http->last().body);
    EXPECT_EQ(h.http->last().url, std::string(BASE) + "/lobbies");
    // The default of -9 lies outside the expected values, so a missing field fails the check
    // instead of passing for a valid 0.
    EXPECT_EQ(int_or(body, "hero", -9), c.sent_hero);
    EXPECT_EQ(int_or(body, "dungeon", -9), c.sent_dungeon);
    EXPECT_EQ(int_or(body, "capacity", 0), 2);
    EXPECT_EQ(string_or(body, "device_id", ""), DEVICE);
    EXPECT_EQ(body["party"], (Record{{"roster_schema", 1}, {"max_players", 2}}));
    // The refusal ends the create request without opening a socket, which frees the client to send
    // the join.
    h.reply(409, R"({"error":"That lobby is full."})");
    h.client->join_lobby("lob-9", "Ash", c.hero, c.chapter);
    const Record join = *parse_record(h.http->last().body);
    EXPECT_EQ(h.http->last().url, std::string(BASE) + "/lobbies/join");
    EXPECT_EQ(string_or(join, "lobby_id", ""), "lob-9");
    EXPECT_EQ(int_or(join, "dungeon", -9), c.sent_dungeon);
    // The joining player does not choose the size of the lobby, so the field has to be absent and
    // not merely 0.
    EXPECT_FALSE(find_field(join, "capacity"));
  }
}

TEST(LobbyRequests, ListAnswersSetTheCapabilitiesAndTheList) {
  struct Case {
    const char* what;
    Record answer;
    Record capabilities;
    std::string lobbies;
  };
  // The extra key x has to survive: a party record of schema 1 is taken over whole, not copied
  // field by field.
  const Record custom{{"roster_schema", 1}, {"min_players", 2}, {"default_capacity", 2}, {"max_capacity", 2}, {"x", 1}};
  const std::vector<Case> cases = {
      {"schema 1 is taken", Record{{"party", custom}, {"lobbies", Record::array({Record{{"id", "l"}}})}}, custom,
       R"([{"id":"l"}])"},
      {"schema 2 keeps the defaults", Record{{"party", {{"roster_schema", 2}}}}, VornPartyRoster::default_capabilities(), "[]"},
      {"lobbies not a list", Record{{"lobbies", "many"}}, VornPartyRoster::default_capabilities(), "[]"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.online();
    // A stale value is planted so that a client which left the old capabilities alone would be
    // caught. An answer with schema 2, or without a party at all, has to put the defaults in its
    // place.
    h.client->party_capabilities = Record{{"stale", true}};
    h.client->refresh_lobbies();
    h.log.clear();  // "contacting"
    h.reply(200, dump_record(c.answer));
    EXPECT_EQ(h.client->party_capabilities, c.capabilities) << c.what;
    EXPECT_EQ(h.take_log(), "lobbies " + c.lobbies + "\nstatus: PUBLIC LOBBIES UPDATED\n") << c.what;
  }
}

TEST(LobbyRequests, GuardRefusalsTellThePlayerWhy) {
  struct Case {
    const char* what;
    std::function<void(Harness&)> setup;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"version still checking", [](Harness&) {}, "error: Checking the live version. Please try again."},
      {"the inventory not restored yet",
       [](Harness& h) {
         h.client->check_client_version();
         h.reply(200, policy());
         // A session answer without a profile: the restore is deferred.
         h.reply(200, dump_record(Record{{"session", {{"token", "guest-token"}, {"expires_at", 0}}},
                                         {"account", {{"account_id", "acc-1"}, {"kind", "guest"}}}}));
         // A failed ASSERT in this lambda returns from the lambda alone, and the loop below goes
         // on to the lobby call.
         ASSERT_FALSE(h.client->canonical_identity_ready());
         h.log.clear();
       },
       "error: Your account inventory must be restored before uploading changes."},
      {"one request at a time",
       [](Harness& h) {
         h.online();
         h.client->refresh_lobbies();
         h.log.clear();
       },
       "error: Please wait for the current request."},
  };
  for (const Case& c : cases) {
    // Creating and joining pass the same guards, so each case runs once for either. A new harness
    // per run keeps the first call from changing the state the second one meets.
    for (int op = 0; op < 2; ++op) {
      Harness h;
      c.setup(h);
      const std::size_t before = h.http->sent.size();
      if (op == 0) h.client->create_lobby("Ash", 0);
      if (op == 1) h.client->join_lobby("lob-1", "Ash", 0);
      const std::string log = h.take_log();
      // The reason is searched for within the log, not compared with all of it. The unchanged
      // count of sent requests below shows that the refusal happened on the client's side.
      EXPECT_NE(log.find(c.status), std::string::npos) << c.what << "\n" << log;
      EXPECT_EQ(h.http->sent.size(), before) << c.what;
    }
  }
}

TEST(LobbyRequests, CreateAnswerOpensTheSocketOnTheServicesOwnHost) {
  Harness h;
  h.in_lobby();
  ASSERT_EQ(h.ws->urls.size(), 1u);
  // The host and port come from the base URL with http turned into ws; the service's answer
  // supplies the path, the lobby id and the token. The whole query is compared, so adding or
  // reordering a parameter breaks this test.
  EXPECT_EQ(h.ws->urls[0], "ws://127.0.0.1:3190/match?lobby_id=lob-1&device_id=" + DEVICE + "&token=" + SOCKET_TOKEN +
                               "&client_version=0.23.0&platform=" + VornClientVersionPolicy::platform_key() +
                               "&protocol=3&roster_schema=1&max_players=2");
  EXPECT_TRUE(h.client->socket_active());
  // This message leaves no line in the log. The lobby message after it gives the status first and
  // lobby_changed second; with one player listed, the status says that a partner is awaited.
  h.feed(Record{{"type", "connected"}});
  h.feed(Record{{"type", "lobby"}, {"lobby", {{"id", "lob-1"}, {"code", "QWERTY"}}},
                {"players", Record::array({Record{{"name", "Ash"}}})}});
  h.frame();
  EXPECT_EQ(h.take_log(), "status: LOBBY QWERTY \u2014 WAITING FOR A PARTNER\nlobby_changed [{\"name\":\"Ash\"}]\n");
}

TEST(LobbyRequests, TheSocketTokenIsNeverLogged) {
  // The capture spans a refused first connection, 20 s of frames for the retries, a lost socket
  // with 5 s more, and leaving. The inner block destroys the harness before the text is fetched,
  // so anything written during destruction is searched as well.
  testing::internal::CaptureStderr();
  {
    Harness h;
    h.ws->refuse_connect = true;
    h.in_lobby();
    h.ws->refuse_connect = false;
    for (int i = 0; i < 200; ++i) h.frame(0.1);
    h.ws->state = WsState::Closed;
    for (int i = 0; i < 50; ++i) h.frame(0.1);
    h.client->leave_lobby();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find(SOCKET_TOKEN), std::string::npos);
}

// ---------------------------------------------------------------- start and resume

TEST(MatchSocket, StartAndResumeInTheirOrderOfSignals) {
  // The order of signals is part of the contract: match_started comes before any state of that
  // match, and match_connection true comes last, when the restored state has been delivered.
  Harness h;
  h.in_lobby();
  Record start = start_message();
  start["checkpoint_summary"] = Record{{"index", 2}};
  // The partner's entry becomes a remote input and a remote view, while the entry of the local
  // device is skipped. No health is given here and 100 is reported; a live input message without
  // health reports -1 instead.
  start["player_states"] = Record::array({Record{{"device_id", PARTNER}, {"seq", 9}, {"x", 40}, {"y", 50}, {"view_hx", 600}, {"view_hy", 300}, {"view_cx", 0}, {"view_cy", 0}},
                                          Record{{"device_id", DEVICE}, {"x", 1}, {"y", 1}}});
  h.feed(start);
  h.frame();
  EXPECT_EQ(h.take_log(),
            "match_started 2 4242 " + DEVICE + "\ncheckpoint_state {\"index\":2}\nremote_input " + PARTNER +
                " 0,40,50 100\nremote_view " + PARTNER + " 600\nmatch_connection true\n");
  EXPECT_EQ(h.client->current_host_device_id(), DEVICE);
  EXPECT_EQ(h.client->latest_checkpoint_match_id, "m-1");
  EXPECT_EQ(number_or(h.client->current_match_metadata(), "active_elapsed", 0), 3.5);
  // The match remembers the identity generation it was started under. Later frames are measured
  // against it, as ANewEconomyOwnerLeavesTheMatchOnce shows.
  EXPECT_EQ(h.client->match_owner_generation(), h.profile->economy_identity_generation());

  // Input goes out numbered; a "start" of the same match is a resume that resets nothing.
  h.client->send_input({1, 0}, {5, 5}, 90);
  h.client->send_input({1, 0}, {6, 5}, 90);
  EXPECT_EQ(h.client->input_sequence(), 2);
  Record again = start_message("start");
  // The service has seen input 1 of the 2 sent. The acknowledgement moves to 1, but the counter
  // stays at 2, so the next input gets a new number and not one already used.
  again["own_input_seq"] = 1;
  h.feed(again);
  h.frame();
  EXPECT_EQ(h.take_log(), "match_resumed m-1\nmatch_connection true\n");
  EXPECT_EQ(h.client->input_sequence(), 2);
  EXPECT_EQ(h.client->last_input_acknowledged(), 1);
  // Another match while one runs is dropped without a word.
  h.feed(start_message("start", "m-2"));
  h.frame();
  EXPECT_EQ(h.take_log(), "");
  EXPECT_EQ(h.client->current_match_id(), "m-1");
}

TEST(MatchSocket, AResumeWithoutAMatchStartsOne) {
  Harness h;
  h.in_lobby();
  Record resume = start_message("resume");
  // The client has sent nothing itself, but the service already holds its inputs up to 12.
  // Counting goes on from there, so the next input is 13; starting again at 1 would repeat numbers
  // the service has seen.
  resume["own_input_seq"] = 12;
  h.feed(resume);
  h.frame();
  EXPECT_EQ(h.take_log(), "match_started 2 4242 " + DEVICE + "\nmatch_connection true\n");
  h.client->send_input({0, 0}, {0, 0}, 1);
  EXPECT_EQ(h.client->input_sequence(), 13);
}

// Each case changes the valid start message in one respect. A refusal has to give one error line
// and no match_started, and leave the client without a match: an empty id and the generation -1.
TEST(MatchSocket, RosterRefusals) {
  struct Case {
    const char* what;
    std::function<void(Record&)> change;
  };
  // These three have distinct ids and seats in range for three, so the case that uses them is
  // refused for its capacity and not for a faulty player.
  const auto three = Record::array({Record{{"device_id", DEVICE}, {"seat", 0}}, Record{{"device_id", PARTNER}, {"seat", 1}},
                                    Record{{"device_id", "third"}, {"seat", 2}}});
  const std::vector<Case> cases = {
      {"capacity 3 with three valid players", [&](Record& m) { m["capacity"] = 3; m["players"] = three; }},
      {"the local device missing", [](Record& m) { m["players"] = roster("someone", PARTNER); }},
      {"the host missing", [](Record& m) { m["host_device_id"] = "nobody"; }},
      {"roster schema 2", [](Record& m) { m["roster_schema"] = 2; }},
      {"players not a list", [](Record& m) { m["players"] = "two"; }},
      {"one player for two seats", [](Record& m) { m["players"] = Record::array({Record{{"device_id", DEVICE}}}); }},
      {"two on one seat", [](Record& m) { m["players"][1]["seat"] = 0; }},
      {"a seat out of range", [](Record& m) { m["players"][1]["seat"] = 5; }},
      {"capacity as text", [](Record& m) { m["capacity"] = "2"; }},
  };
  for (const Case& c : cases) {
    Harness h;
    h.in_lobby();
    Record m = start_message();
    c.change(m);
    h.feed(m);
    h.frame();
    EXPECT_EQ(h.take_log(), std::string("error: ") + OnlineClient::STATUS_ROSTER_REFUSED + "\n") << c.what;
    EXPECT_EQ(h.client->current_match_id(), "") << c.what;
    EXPECT_EQ(h.client->match_owner_generation(), -1) << c.what;
  }
}

TEST(MatchSocket, SeatsComeBackSortedAndTakenByPosition) {
  struct Case {
    Record players;
    std::vector<std::string> order;
  };
  // In the first case the explicit seats decide and the list is sorted by them. In the second
  // there are none, so the position in the list becomes the seat and PARTNER gets 0. In the third
  // 1.0 counts as the whole number 1, and DEVICE moves to the second place.
  const std::vector<Case> cases = {
      {Record::array({Record{{"device_id", PARTNER}, {"seat", 1}}, Record{{"device_id", DEVICE}, {"seat", 0}}}), {DEVICE, PARTNER}},
      {Record::array({Record{{"device_id", PARTNER}}, Record{{"device_id", DEVICE}}}), {PARTNER, DEVICE}},
      {Record::array({Record{{"device_id", DEVICE}, {"seat", 1.0}}, Record{{"device_id", PARTNER}, {"seat", 0}}}), {PARTNER, DEVICE}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.in_lobby();
    Record m = start_message();
    m["players"] = c.players;
    h.feed(m);
    h.frame();
    const Record& players = h.client->current_players();
    ASSERT_EQ(players.size(), 2u) << dump_record(c.players);
    EXPECT_EQ(string_or(players[0], "device_id", ""), c.order[0]);
    EXPECT_EQ(int_or(players[0], "seat", -1), 0);
    EXPECT_EQ(string_or(players[1], "device_id", ""), c.order[1]);
    EXPECT_EQ(int_or(players[1], "seat", -1), 1);
  }
}

TEST(MatchSocket, ALobbyMessageDuringTheMatchKeepsTheValidatedRoster) {
  Harness h;
  h.in_match();
  // Kept as a copy, because the message that follows must change neither the players nor the lobby
  // id. Accepting it would make the intruder a partner and let the gold message after it through.
  const Record before = h.client->current_players();
  h.feed(Record{{"type", "lobby"}, {"lobby", {{"id", "lob-evil"}, {"code", "X"}}},
                {"players", Record::array({Record{{"device_id", "intruder"}}})}});
  h.frame();
  EXPECT_EQ(h.client->current_players(), before);
  EXPECT_EQ(string_or(h.client->current_lobby(), "id", ""), "lob-1");
  // The intruder is no partner: nothing it sends is credited.
  h.feed(Record{{"type", "gold"}, {"device_id", "intruder"}, {"event_id", "e"}, {"amount", 5}});
  h.frame();
  // The log was not read since the match began, so its being empty covers both messages: the lobby
  // message gave no lobby_changed and no status either.
  EXPECT_EQ(h.take_log(), "");
}

// ---------------------------------------------------------------- reading

TEST(MatchSocket, AtMost64MessagesAFrameAndOneSlowMessageEndsTheFrame) {
  Harness h;
  h.in_match();
  // A burst makes one log line per message, so the size of the log counts the messages handled. Of
  // 100 queued, 64 come in the first frame and the other 36 in the next; the surplus waits and is
  // not lost.
  for (int i = 1; i <= 100; ++i) h.feed(Record{{"type", "burst"}, {"device_id", PARTNER}});
  h.frame();
  EXPECT_EQ(h.log.size(), 64u);
  h.log.clear();
  h.frame();
  EXPECT_EQ(h.log.size(), 36u);
  h.log.clear();
  // Each message takes 4 ms: one per frame.
  h.ws->on_take = [&] { h.clock.advance_us(4000); };
  for (int i = 0; i < 3; ++i) h.feed(Record{{"type", "burst"}, {"device_id", PARTNER}});
  h.frame();
  EXPECT_EQ(h.log.size(), 1u);
  h.frame();
  h.frame();
  // The log is not cleared between these frames, so 3 is the total of three frames with one
  // message each.
  EXPECT_EQ(h.log.size(), 3u);
}

TEST(MatchSocket, PositionsOfOneFrameArriveAsOneEventBeforeAStart) {
  Harness h;
  h.in_match();
  // e2 carries the sequence number as its x, so the merged event shows which message it came from:
  // 2.0 for e1 and 9 for e2 both belong to the second one. x is a double for e1 and a whole number
  // for e2, hence the two ways they are printed.
  auto positions = [](int seq, double x) {
    return Record{{"type", "world_enemy_positions"}, {"match_id", "m-1"}, {"seq", seq},
                  {"enemies", Record::array({Record{{"enemy_id", "e1"}, {"x", x}}, Record{{"enemy_id", "e2"}, {"x", seq}}})}};
  };
  h.feed(positions(7, 1));
  h.feed(positions(9, 2));
  h.frame();
  EXPECT_EQ(h.take_log(),
            "positions {\"enemies\":[{\"enemy_id\":\"e1\",\"x\":2.0},{\"enemy_id\":\"e2\",\"x\":9}],\"match_id\":\"m-1\","
            "\"seq\":9}\n");
  // Positions held back for merging have to be delivered before a start message is handled.
  // Otherwise positions from before the resume would arrive after it and overwrite newer state.
  h.feed(positions(10, 3));
  h.feed(start_message());
  h.frame();
  const std::string log = h.take_log();
  EXPECT_EQ(log.rfind("positions", 0), 0u) << log;
  EXPECT_NE(log.find("match_resumed"), std::string::npos);
}

TEST(MatchSocket, MatchChecksOfTheReceivedTypes) {
  struct Case {
    Record message;
    bool delivered;
  };
  // Match messages count only if their match_id equals the running m-1. Another id, an empty one
  // and a missing one are dropped alike. The last case has no signal of its own name and is
  // recognised by the health and death it carries.
  const std::vector<Case> cases = {
      {Record{{"type", "boss_state"}, {"match_id", "m-1"}}, true},
      {Record{{"type", "boss_state"}, {"match_id", "m-2"}}, false},
      {Record{{"type", "boss_victory"}}, false},
      {Record{{"type", "boss_defeat"}, {"match_id", "m-1"}}, true},
      {Record{{"type", "boss_defeat"}, {"match_id", ""}}, false},
      {Record{{"type", "loot_checkpoint_state"}, {"match_id", "m-1"}, {"checkpoint_summary", Record::object()}}, true},
      {Record{{"type", "loot_checkpoint_state"}, {"match_id", "m-9"}}, false},
      {Record{{"type", "loot_stage_rejected"}, {"match_id", "m-1"}, {"error", "No."}}, true},
      {Record{{"type", "boss_reward_pending"}, {"match_id", "m-1"}}, true},
      {Record{{"type", "world_enemy_health"}, {"match_id", "m-1"}}, true},
      {Record{{"type", "world_enemy_health"}, {"match_id", "m-2"}}, false},
      {Record{{"type", "world_enemy_hits_applied"}, {"match_id", "m-1"},
              {"results", Record::array({Record{{"health", {{"enemy_id", "e"}}}, {"death", {{"death_id", "e"}}}}})}},
       true},
  };
  for (const Case& c : cases) {
    Harness h;
    h.in_match();
    // Connected after in_match(), so nothing from the start of the match is counted. The list is
    // declared after the counter it writes to and is therefore destroyed first.
    int seen = 0;
    std::vector<Connection> links;
    links.push_back(h.client->boss_state_received.connect([&](Record) { ++seen; }));
    links.push_back(h.client->boss_victory_received.connect([&](Record) { ++seen; }));
    links.push_back(h.client->boss_defeat_received.connect([&](Record) { ++seen; }));
    links.push_back(h.client->loot_checkpoint_state_received.connect([&](Record, Record) { ++seen; }));
    links.push_back(h.client->world_enemy_health_received.connect([&](Record) { ++seen; }));
    links.push_back(h.client->world_enemy_died.connect([&](Record) { ++seen; }));
    // Status messages count as delivery too, since a message may reach the player as a text and
    // not through a signal with a record.
    links.push_back(h.client->connection_status_changed.connect([&](std::string, bool) { ++seen; }));
    h.feed(c.message);
    h.frame();
    EXPECT_EQ(seen > 0, c.delivered) << dump_record(c.message);
  }
}

TEST(MatchSocket, InputAcknowledgementsReconcileThePosition) {
  Harness h;
  h.in_match();
  h.client->send_input({1, 0}, {10, 10}, 90, {10, 10}, {640, 360});
  EXPECT_EQ(*parse_record(h.last_sent()), (Record{{"type", "input"}, {"seq", 1}, {"x", 1.0}, {"y", 0.0}, {"px", 10.0},
                                                  {"py", 10.0}, {"health", 90.0}, {"view_cx", 10.0}, {"view_cy", 10.0},
                                                  {"view_hx", 640.0}, {"view_hy", 360.0}}));
  // Sent without a view, and from 20,10, so that the two inputs have different positions to be
  // compared with. The client has to remember where it was for each number it sent.
  h.client->send_input({1, 0}, {20, 10}, 90);
  struct Step {
    Record ack;
    std::string log;
  };
  // Input 1 was sent from 10,10 and the service puts it at 13,6, so the player is shifted by 3,-4.
  // Input 2 left from 20,10 before that shift; 23,6 is the same 3,-4 off, so nothing more is due.
  // Number 5 was not sent, and the second answer to 1 is dropped although its position differs.
  const std::vector<Step> steps = {
      {Record{{"type", "input_ack"}, {"seq", 5}, {"corrected", true}, {"px", 0}, {"py", 0}}, ""},  // never sent
      {Record{{"type", "input_ack"}, {"seq", 1}, {"corrected", true}, {"px", 13}, {"py", 6}}, "reconciled 3,-4\n"},
      {Record{{"type", "input_ack"}, {"seq", 1}, {"corrected", true}, {"px", 99}, {"py", 6}}, ""},  // repeated
      {Record{{"type", "input_ack"}, {"seq", 2}, {"corrected", true}, {"px", 23}, {"py", 6}}, ""},  // already shifted
  };
  for (const Step& s : steps) {
    h.feed(s.ack);
    h.frame();
    EXPECT_EQ(h.take_log(), s.log) << dump_record(s.ack);
  }
}

// ---------------------------------------------------------------- identity, reconnect, close

TEST(MatchSocket, ANewEconomyOwnerLeavesTheMatchOnce) {
  Harness h;
  h.in_match();
  // Loading changes the identity generation while the match still holds the old one. The check
  // comes before reading, so the burst queued below is not delivered in this frame.
  h.profile->load();  // the profile changes hands
  h.feed(Record{{"type", "burst"}, {"device_id", PARTNER}});
  h.frame();
  EXPECT_EQ(h.take_log(), "match_connection false\n");
  EXPECT_EQ(h.client->current_match_id(), "");
  EXPECT_EQ(h.client->match_owner_generation(), -1);
  ASSERT_FALSE(h.ws->sent.empty());
  // The leave message goes out before the socket is closed with code 1000, so the service learns
  // that the player left and did not just lose the connection. No error is logged and no reconnect
  // is announced.
  EXPECT_EQ(h.last_sent(), R"({"type":"leave"})");
  ASSERT_EQ(h.ws->closes.size(), 1u);
  EXPECT_EQ(h.ws->closes[0], (std::pair<int, std::string>{1000, "Leaving lobby"}));
  h.frame();
  EXPECT_EQ(h.take_log(), "");
}

TEST(MatchSocket, ACloseReconnectsAfterOneSecondWithGrowingSpacing) {
  Harness h;
  h.in_match();
  h.ws->state = WsState::Closed;
  h.frame();
  EXPECT_EQ(h.take_log(), std::string("match_connection false\nerror: ") + OnlineClient::STATUS_SOCKET_LOST + "\n");
  EXPECT_FALSE(h.client->socket_active());
  // The frame that notices the close already counts down its own 0.016 s, so the timer stands at
  // 0.984 and not at 1.
  EXPECT_DOUBLE_EQ(h.client->reconnect_timer(), 1.0 - 0.016);
  // Refused attempts: 1.0 s, then 1.0, 1.5, 2.25 ... apart.
  h.ws->refuse_connect = true;
  std::vector<double> attempts;
  double t = 0;
  const std::size_t before = h.ws->urls.size();
  // A refused attempt still records its URL, which is how an attempt is noticed. The four fall at
  // about 0.98, 1.98, 3.48 and 5.73 s, within the 10 s that 1000 frames of 0.01 s allow.
  for (int i = 0; i < 1000 && attempts.size() < 4; ++i) {
    h.frame(0.01);
    t += 0.01;
    if (h.ws->urls.size() > before + attempts.size()) attempts.push_back(t);
  }
  ASSERT_EQ(attempts.size(), 4u);
  EXPECT_NEAR(attempts[0], 0.984, 0.02);
  EXPECT_NEAR(attempts[1] - attempts[0], 1.0, 0.02);
  // Each refused attempt multiplies the spacing by 1.5: 1.0, 1.5, 2.25. The tolerance of 0.02 s is
  // two frames, because an attempt can start only at a frame.
  EXPECT_NEAR(attempts[2] - attempts[1], 1.5, 0.02);
  EXPECT_NEAR(attempts[3] - attempts[2], 2.25, 0.02);
  EXPECT_EQ(h.ws->urls.back(), h.ws->urls.front());  // the same lobby and token
  // An accepted attempt and a resume put the spacing back.
  h.ws->refuse_connect = false;
  // Another step of 1.5 makes the next gap 3.375 s, so 400 frames, 4 s, are enough for the
  // accepted attempt.
  for (int i = 0; i < 400 && !h.client->socket_active(); ++i) h.frame(0.01);
  ASSERT_TRUE(h.client->socket_active());
  h.feed(start_message("resume"));
  h.frame();
  EXPECT_DOUBLE_EQ(h.client->reconnect_delay(), 1.0);
  // After a close the first attempt is 1.0 s away, however far the spacing had grown.
  h.ws->state = WsState::Closed;
  h.frame();
  EXPECT_NEAR(h.client->reconnect_timer(), 1.0, 0.02);
}

TEST(MatchSocket, LeavingWithoutASocketSendsNothingButForgetsTheMatch) {
  Harness h;
  h.in_match();
  h.ws->state = WsState::Closed;
  h.frame();
  const std::size_t sent = h.ws->sent.size();
  // There is no socket to write to, so neither a leave message nor a close is expected. The local
  // state is still cleared, and with it the lobby that a reconnect would need.
  h.client->leave_lobby();
  EXPECT_EQ(h.ws->sent.size(), sent);
  EXPECT_TRUE(h.ws->closes.empty());
  EXPECT_EQ(h.client->current_match_id(), "");
  EXPECT_TRUE(h.client->current_lobby().empty());
  EXPECT_TRUE(h.client->current_players().empty());
  // 30 s of frames are far more than the one second a pending reconnect would have waited, so the
  // single URL shows that leaving cancelled it.
  for (int i = 0; i < 300; ++i) h.frame(0.1);
  EXPECT_EQ(h.ws->urls.size(), 1u);  // no reconnect after leaving
}

TEST(MatchSocket, AFullOutboundBufferDropsAndCounts) {
  Harness h;
  h.in_match();
  h.ws->outbound_full = true;
  h.client->send_input({0, 0}, {1, 1}, 50);
  h.client->send_burst();
  // Both messages are dropped and counted, not kept for later: once there is room, the next burst
  // is the only message that goes out.
  EXPECT_EQ(h.client->match_connection().dropped_outbound(), 2);
  EXPECT_TRUE(h.ws->sent.empty());
  h.ws->outbound_full = false;
  h.client->send_burst();
  EXPECT_EQ(h.ws->sent.size(), 1u);
}

TEST(MatchSocket, CoopSendersNormaliseWhatTheySend) {
  Harness h;
  h.in_match();
  struct Case {
    std::function<void(OnlineClient&)> send;
    std::string sent;
  };
  // Ids are trimmed, and a blank one sends nothing. Gold is held to 1 to 1,000,000, so 0 goes out
  // as 1 and 5,000,000 as the upper bound. An upgrade round starts at 0 and a level-up round at 1,
  // and the unknown rarity mythic becomes common.
  const std::vector<Case> cases = {
      {[](OnlineClient& o) { o.send_gold_collected("  pickup-7 ", 0); }, R"({"amount":1,"event_id":"pickup-7","type":"gold"})"},
      {[](OnlineClient& o) { o.send_gold_collected("p", 5'000'000); }, R"({"amount":1000000,"event_id":"p","type":"gold"})"},
      {[](OnlineClient& o) { o.send_gold_collected("   ", 5); }, ""},
      {[](OnlineClient& o) { o.send_upgrade("swift", -3, "mythic"); }, R"({"rarity":"common","round_id":0,"type":"upgrade","upgrade_id":"swift"})"},
      {[](OnlineClient& o) { o.send_level_up_started(0); }, R"({"round_id":1,"type":"level_up"})"},
      {[](OnlineClient& o) { o.request_revive("  " + PARTNER + " "); }, R"({"target_device_id":")" + PARTNER + R"(","type":"revive"})"},
      {[](OnlineClient& o) { o.request_revive(""); }, ""},
      {[](OnlineClient& o) { o.send_burst(); }, R"({"type":"burst"})"},
  };
  for (const Case& c : cases) {
    h.ws->sent.clear();
    c.send(*h.client);
    EXPECT_EQ(h.last_sent(), c.sent);
  }
}

// ---------------------------------------------------------------- hostile frames

TEST(MatchSocket, HostileFramesCrashNothingAndCreditNothing) {
  // The frames cover text that is no JSON object, types that are missing or unknown, positions
  // that are missing or beyond the range of a double, senders who are strangers or the local
  // device itself, wrong amounts, other matches, and two frames of 4 MiB or more, one of them
  // nested that deep.
  const std::vector<std::string> frames = {
      "",
      "[]",
      "42",
      "not json",
      R"({"no_type":1})",
      R"({"type":7})",
      R"({"type":"unheard_of"})",
      R"({"type":"input","device_id":")" + PARTNER + R"(","seq":6,"x":0,"y":0,"px":NaN,"py":0})",
      R"({"type":"input","device_id":")" + PARTNER + R"(","seq":6,"x":0,"y":0,"px":1e308,"py":0})",
      R"({"type":"input","device_id":")" + PARTNER + R"(","seq":6,"x":0,"y":0,"px":1e400,"py":0})",
      R"({"type":"input","device_id":")" + PARTNER + R"(","seq":6,"x":0,"y":0,"py":0})",
      R"({"type":"input","device_id":"stranger","seq":1,"x":0,"y":0,"px":1,"py":0})",
      R"({"type":"input","device_id":")" + DEVICE + R"(","seq":1,"x":0,"y":0,"px":1,"py":0})",
      R"({"type":"input","seq":1,"x":0,"y":0,"px":1,"py":0})",
      R"({"type":"gold","device_id":"stranger","event_id":"e","amount":50})",
      R"({"type":"gold","device_id":")" + DEVICE + R"(","event_id":"e","amount":50})",
      R"({"type":"gold","device_id":")" + PARTNER + R"(","event_id":"","amount":50})",
      R"({"type":"gold","device_id":")" + PARTNER + R"(","event_id":"e","amount":-50})",
      R"({"type":"gold","device_id":")" + PARTNER + R"(","event_id":"e","amount":"50"})",
      R"({"type":"burst","device_id":"stranger"})",
      R"({"type":"burst"})",
      R"({"type":"upgrade","device_id":"stranger","upgrade_id":"x"})",
      R"({"type":"level_up","device_id":")" + DEVICE + R"(","round_id":2})",
      R"({"type":"revive","source_device_id":"stranger","target_device_id":")" + DEVICE + R"("})",
      R"({"type":"revive","source_device_id":")" + DEVICE + R"(","target_device_id":")" + DEVICE + R"("})",
      R"({"type":"boss_state","match_id":"m-2"})",
      R"({"type":"boss_state","match_id":""})",
      R"({"type":"loot_checkpoint_state","match_id":"m-other","checkpoint_summary":{}})",
      R"({"type":"world_enemy_positions","match_id":"m-2","seq":5,"enemies":[{"enemy_id":"e"}]})",
      R"({"type":"world_enemy_spawn","match_id":"m-2"})",
      R"({"type":"start","match_id":"m-2","host_device_id":")" + DEVICE + R"(","players":[]})",
      R"({"type":"input_ack","seq":1e308,"corrected":true,"px":1e308,"py":0})",
      std::string(4 * 1024 * 1024, '['),
      "{\"type\":\"gold\",\"device_id\":\"" + PARTNER + "\",\"event_id\":\"" + std::string(4 * 1024 * 1024, 'e') + "\",\"amount\":1e999}",
  };
  for (const std::string& frame : frames) {
    Harness h;
    h.in_match();
    // A good input with number 5 comes first, so the bad inputs from the partner numbered 6 count
    // as newer. They are thus refused for their position and not for an old number.
    h.feed(Record{{"type", "input"}, {"device_id", PARTNER}, {"seq", 5}, {"x", 0}, {"y", 0}, {"px", 1}, {"py", 1}});
    h.frame();
    h.log.clear();
    h.ws->push(frame);
    h.frame();
    const std::string log = h.take_log();
    // Two outcomes are allowed: silence, or an error line that begins with Unsupported. In both
    // the match has to go on, so a single bad frame must not end it.
    EXPECT_TRUE(log.empty() || log.rfind("error: Unsupported", 0) == 0) << frame.substr(0, 100) << "\n" << log;
    EXPECT_EQ(h.client->current_match_id(), "m-1");
  }
  // Replayed and reordered input: only newer sequences pass; gold once per event.
  Harness h;
  h.in_match();
  auto input = [](int seq, int x) {
    return Record{{"type", "input"}, {"device_id", PARTNER}, {"seq", seq}, {"x", 0}, {"y", 0}, {"px", x}, {"py", 0}};
  };
  // Of the inputs, the first with number 3 passes; its repeat and number 2 are not newer and are
  // dropped; number 4 passes. Number 0 is not measured against the last one and is delivered as
  // well. The gold event p-1 arrives twice and is credited once.
  for (const Record& m : {input(3, 30), input(3, 31), input(2, 20), input(4, 40), input(0, 5)}) h.feed(m);
  for (int i = 0; i < 2; ++i) h.feed(Record{{"type", "gold"}, {"device_id", PARTNER}, {"event_id", "p-1"}, {"amount", 9}});
  h.frame();
  // The -1 at the end of each input line is the health reported when the message has none.
  EXPECT_EQ(h.take_log(), "remote_input " + PARTNER + " 0,30,0 -1\nremote_input " + PARTNER + " 0,40,0 -1\nremote_input " +
                              PARTNER + " 0,5,0 -1\ngold " + PARTNER + " p-1 9\n");
}

}  // namespace
