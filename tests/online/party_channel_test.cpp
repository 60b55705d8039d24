// The party channel of the online client against scripted transports: its
// own HTTP client per request, the start guards in their order, the epoch
// and generation checks, the answers and texts, snapshots and assignments,
// returning after a party expedition (with a gone party counted as done),
// leaving, and the poll step's timing.
#include <gtest/gtest.h>

#include <deque>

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

// Nothing connects to this address, since each transport in these tests is scripted.
// PartyWire::last_path() cuts off exactly this prefix.
const char* BASE = "http://127.0.0.1:3190";
// The profile store's id generator returns this value, so it is also the local player's id in the
// start message, where it is both the host and seat 0.
const std::string DEVICE = "00112233445566778899aabbccddeeff";
const std::string PARTNER = "partner-device";

// Every party request: what was sent, and the answer the test gives it.
struct PartyWire {
  // Shared by the transport that sent it and the test. It stays readable after the client has
  // destroyed that transport.
  struct Request {
    std::string method, url, body;
    std::vector<std::string> headers;
    bool cancelled = false;
    bool delivered = false;
    std::optional<HttpResponse> answer;
  };
  std::vector<std::shared_ptr<Request>> requests;
  // While set, request() returns false and records nothing, which is how a test plays a request
  // that cannot go out.
  bool refuse = false;
  double timeout = 0;
  // Counts the transports built, not the requests sent; the two grow together only if each request
  // gets its own client.
  int clients = 0;

  // Needs at least one recorded request; last_path() is the one that copes with an empty list.
  Request& last() { return *requests.back(); }
  std::string last_path() const {
    return requests.empty() ? std::string() : requests.back()->url.substr(std::string(BASE).size());
  }
  // Only stores the answer. It reaches the client when the transport is next polled, and never if
  // the request was cancelled.
  void answer(int status, const std::string& body) {
    HttpResponse r;
    r.result = HttpResult::Success;
    r.status = status;
    r.body = body;
    requests.back()->answer = r;
  }
};

class WireTransport final : public HttpTransport {
 public:
  // Counts through the member, because the parameter has already been moved from.
  explicit WireTransport(std::shared_ptr<PartyWire> wire) : wire_(std::move(wire)) { ++wire_->clients; }
  bool request(std::string_view method, const std::string& url, const std::vector<std::string>& headers,
               std::string body) override {
    // A transport takes one request in its life. A second one on the same object is refused, so a
    // client that reused it would show up as a failed start.
    if (wire_->refuse || mine_) return false;
    mine_ = std::make_shared<PartyWire::Request>();
    mine_->method = std::string(method);
    mine_->url = url;
    mine_->body = std::move(body);
    mine_->headers = headers;
    wire_->requests.push_back(mine_);
    return true;
  }
  // Idle before a request, after its answer and after a cancel; busy only while an answer is still
  // awaited.
  bool is_idle() const override { return !mine_ || mine_->delivered || mine_->cancelled; }
  // Only marks the request. poll() then skips it, so an answer given later is never emitted, and
  // the test can still see the mark.
  void cancel() override {
    if (mine_) mine_->cancelled = true;
  }
  void poll() override {
    if (!mine_ || mine_->cancelled || mine_->delivered || !mine_->answer) return;
    // Marked before the signal goes out, so that a handler that looks at the transport finds it
    // idle, and one that polls again does not get the answer twice.
    mine_->delivered = true;
    request_completed.emit(*mine_->answer);
  }
  void set_timeout(double seconds) override { wire_->timeout = seconds; }
  const std::string& start_error() const override { return error_; }

 private:
  std::shared_ptr<PartyWire> wire_;
  std::shared_ptr<PartyWire::Request> mine_;
  std::string error_;
};

// Bounds that the client under test passes, so the version check ends in a verdict that allows
// online use.
std::string policy() {
  return dump_record(Record{{"policy", {{"latest_client", "0.23.0"}, {"minimum_client", "0.20.0"}, {"protocol_version", 3}}},
                            {"service_version", "test"}});
}

// Starting is allowed only in the "ready" status. The id "party-1" matches the default party of
// lobby(), so the defaults of both belong together.
Record party(const std::string& status = "ready", const std::string& match = "") {
  return Record{{"id", "party-1"},
                {"status", status},
                {"active_match_id", match},
                {"leader_account_id", "acc-1"},
                {"can_start", status == "ready"},
                {"members", Record::array({Record{{"account_id", "acc-1"}, {"ready", true}, {"connected", true}}})}};
}

Record lobby(const std::string& id = "lob-1", const std::string& status = "open", const std::string& party_id = "party-1") {
  return Record{{"id", id}, {"code", "ABCDEF"}, {"capacity", 2}, {"party_id", party_id}, {"status", status}, {"match_rules", 1}};
}

// Without an assignment the key is left out altogether instead of being sent as null.
std::string snapshot(const Record& p, const Record& assignment = Record()) {
  Record out{{"party", p}, {"incoming", Record::array()}};
  if (!assignment.is_null()) out["assignment"] = assignment;
  return dump_record(out);
}

Record assignment(const Record& l = lobby(), const std::string& token = "seat-token") {
  return Record{{"lobby", l}, {"ws_token", token}, {"endpoint", "/match"}};
}

// A full start for two seats, with the local device as host in seat 0 and the partner in seat 1.
// Its match id has to agree with the one in the party's snapshot.
Record start_message(const std::string& match = "m-1") {
  return Record{{"type", "start"},  {"match_id", match}, {"host_device_id", DEVICE}, {"seed", 7},
                {"capacity", 2},    {"roster_schema", 1},
                {"players", Record::array({Record{{"device_id", DEVICE}, {"seat", 0}, {"hero", 0}, {"dungeon", 0}},
                                           Record{{"device_id", PARTNER}, {"seat", 1}, {"hero", 1}, {"dungeon", 0}}})},
                {"match_rules", 1}, {"active_elapsed", 0.0}, {"own_input_seq", 0}};
}

// Runs the client with nothing real behind it but a temporary folder. General requests, party
// requests and the socket each have their own script, and the signals of interest end up as text
// lines in one log.
struct Harness {
  TempDir dir{false};
  ScriptedClock clock;
  std::unique_ptr<ProfileStore> profile;
  // Points into the transport that the client owns, so it is valid only as long as the client
  // lives.
  ScriptedHttpTransport* http = nullptr;
  std::shared_ptr<PartyWire> wire = std::make_shared<PartyWire>();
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
    // The pointer is taken before the transport is moved into the config; afterwards the local
    // owner is empty.
    http = transport.get();
    config.transport = std::move(transport);
    config.profile = profile.get();
    auto script = ws;
    // Each socket the client opens shares this one script, so the script's list of addresses shows
    // how often a socket was opened.
    config.socket_factory = [script](const WsClient::Options&) -> std::unique_ptr<WsTransport> {
      return std::make_unique<ScriptedWsTransport>(script);
    };
    auto w = wire;
    // Builds a new transport for each call, all writing to the same wire, so requests from
    // different clients land in one ordered list.
    config.party_transport_factory = [w] { return std::make_unique<WireTransport>(w); };
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    OnlineClient& o = *client;
    links.push_back(o.party_action_completed.connect([this](std::string a, std::string m, bool ok) {
      log.push_back("party " + a + (ok ? " ok: " : " failed: ") + m);
    }));
    // The number is the count of open invitations, and a party without a status reads as "none":
    // "party_state ready 0" means a ready party and no invitations.
    links.push_back(o.party_state_changed.connect([this](Record p, Record i) {
      log.push_back("party_state " + string_or(p, "status", "none") + " " + std::to_string(i.size()));
    }));
    // Keeps only messages that mention a party or an expedition. General connection messages would
    // otherwise break the exact log comparisons.
    links.push_back(o.connection_status_changed.connect([this](std::string m, bool e) {
      if (m.find("party") != std::string::npos || m.find("expedition") != std::string::npos)
        log.push_back(std::string(e ? "error: " : "status: ") + m);
    }));
  }
  void frame(double dt = 0.016) { client->update(dt); }
  // Empties the log as it reads it, so each comparison covers only what happened since the last
  // one.
  std::string take_log() {
    std::string out;
    for (const auto& line : log) out += line + "\n";
    log.clear();
    return out;
  }
  void reply(int status, const std::string& body) {
    http->answer(status, body);
    frame();
  }
  // A current service, a guest session and its first sync answered.
  void online() {
    // The replies are matched by order alone: the first answers the version check, the second the
    // guest session that the client requests by itself, the third the sync, if one is in flight.
    client->check_client_version();
    reply(200, policy());
    reply(200, dump_record(Record{{"session", {{"token", "guest-token"}, {"expires_at", 0}}},
                                  {"account", {{"account_id", "acc-1"}, {"kind", "guest"}}},
                                  {"profile", {{"device_id", DEVICE}, {"gold", 0}}}}));
    if (http->in_flight())
      reply(200, dump_record(Record{{"profile", {{"device_id", DEVICE}, {"gold", 0}}}, {"equipped_applied", true}}));
    // A failed ASSERT here leaves only this helper. The calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(client->has_online_identity());
    ASSERT_TRUE(client->canonical_identity_ready());
    // Start-up traffic is dropped, so tests count requests and log lines from zero.
    wire->requests.clear();
    log.clear();
  }
  // The party channel's answer to its request in flight, delivered on the next frame.
  void party_reply(int status, const std::string& body) {
    // Answers the newest request only. The frame that delivers it also takes 0.016 s off the
    // client's timers, which the timing checks have to allow for.
    wire->answer(status, body);
    frame();
  }
  // In the party's match: assigned, socket open, the start received.
  void in_party_match() {
    // The party must be in a match and the assignment must name its lobby, or no socket would open
    // to carry the start message pushed next.
    client->fetch_party_state();
    party_reply(200, snapshot(party("in_match", "m-1"), assignment()));
    ws->push(dump_record(start_message()));
    frame();
    ASSERT_EQ(client->current_match_id(), "m-1");
    wire->requests.clear();
    log.clear();
  }
};

}  // namespace

// Each case sets up one obstacle and expects the text of exactly that guard, so a changed order of
// the guards shows up as a different text.
TEST(PartyChannel, GuardsRefuseInTheirOrderWithTheirTexts) {
  struct Case {
    const char* what;
    std::function<void(Harness&)> setup;
    std::function<bool(Harness&)> act;
    std::string log;  // what the player is told
    bool sent;
  };
  const Case cases[] = {
      {"without an online identity", [](Harness&) {}, [](Harness& h) { return h.client->invite_to_party("bob"); },
       "party invite failed: Connect and restore your account before using the party.\n", false},
      {"a status poll without identity is silent", [](Harness&) {}, [](Harness& h) { return h.client->fetch_party_state(); },
       "", false},
      {"an unconfirmed leave comes first",
       [](Harness& h) {
         h.online();
         // The leave cannot go out and therefore stays unconfirmed. The wire is opened again
         // afterwards, so the start is refused because of the leave and not because of the wire.
         h.wire->refuse = true;
         h.client->leave_party();
         h.wire->refuse = false;
         h.log.clear();
       },
       [](Harness& h) { return h.client->start_party_match(1); },
       "party start failed: Finishing the previous party leave. Try again shortly.\n", false},
      {"an action never pre-empts an action",
       [](Harness& h) {
         h.online();
         // Left unanswered on purpose: the invite stays in flight and blocks the response that
         // follows.
         h.client->invite_to_party("bob");
       },
       [](Harness& h) { return h.client->respond_party_invite("pinv-1", true); },
       "party respond failed: Party update in progress. Try again in a moment.\n", false},
      {"a request that cannot go out",
       [](Harness& h) {
         h.online();
         h.wire->refuse = true;
       },
       [](Harness& h) { return h.client->start_party_match(2); }, "party start failed: Could not contact the party service.\n",
       false},
      {"an empty invite target", [](Harness& h) { h.online(); },
       [](Harness& h) { return h.client->invite_to_party(" \t "); }, "party invite failed: Choose a friend to invite.\n",
       false},
      {"a return without a party match", [](Harness& h) { h.online(); },
       [](Harness& h) { return h.client->return_to_party(); },
       "party return failed: No active party expedition to return from.\n", false},
      {"an abandon without a party", [](Harness& h) { h.online(); },
       [](Harness& h) { return h.client->abandon_party_expedition(); },
       "party abandon failed: No active party expedition to leave.\n", false},
      {"a trimmed invite goes out", [](Harness& h) { h.online(); },
       [](Harness& h) { return h.client->invite_to_party("  bob "); }, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    c.setup(h);
    // Counted after the setup, which may have sent requests of its own.
    const std::size_t before = h.wire->requests.size();
    // The return value has to agree with the wire: true only when a request really went out.
    EXPECT_EQ(c.act(h), c.sent);
    EXPECT_EQ(h.take_log(), c.log);
    EXPECT_EQ(h.wire->requests.size() > before, c.sent);
  }
}

TEST(PartyChannel, RequestsCarryTheirBodiesHeadersAndOwnClient) {
  Harness h;
  h.online();
  // Hero 1 instead of the default start value makes it visible that the requests carry the current
  // choice.
  ASSERT_TRUE(h.profile->set_selected_hero(1));
  struct Case {
    const char* what;
    std::function<bool(OnlineClient&)> act;
    const char* method;
    const char* path;
    Record body;  // the keys that must be there
  };
  // Chapter 9 goes out as dungeon 4, and the invite target loses its spaces. A null body marks the
  // GET, whose body must be empty.
  const Case cases[] = {
      {"status", [](OnlineClient& o) { return o.fetch_party_state(); }, "GET",
       "/party/status?device_id=00112233445566778899aabbccddeeff&hero=1&name=", Record()},
      {"invite", [](OnlineClient& o) { return o.invite_to_party(" bob "); }, "POST", "/party/invite",
       Record{{"device_id", DEVICE}, {"target", "bob"}, {"hero", 1}}},
      {"respond", [](OnlineClient& o) { return o.respond_party_invite("pinv-9", false); }, "POST", "/party/respond",
       Record{{"invite_id", "pinv-9"}, {"action", "decline"}, {"hero", 1}}},
      {"start clamps the chapter", [](OnlineClient& o) { return o.start_party_match(9); }, "POST", "/party/start",
       Record{{"dungeon", 4}, {"hero", 1}}},
      {"leave", [](OnlineClient& o) { return o.leave_party(); }, "POST", "/party/leave", Record{{"device_id", DEVICE}}},
  };
  int clients = h.wire->clients;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.act(*h.client));
    PartyWire::Request& sent = h.wire->last();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(h.wire->last_path(), c.path);
    EXPECT_EQ(h.wire->timeout, 8.0);
    // The expected count goes up by one per case, so a reused client and a needless extra one both
    // fail here.
    EXPECT_EQ(h.wire->clients, ++clients) << "every request has a client of its own";
    bool bearer = false;
    for (const auto& line : sent.headers) bearer = bearer || line == "Authorization: Bearer guest-token";
    EXPECT_TRUE(bearer);
    if (c.body.is_object()) {
      const auto body = parse_record(sent.body);
      ASSERT_TRUE(body);
      // Only the listed keys are compared; further keys in the body are allowed.
      for (const auto& [key, value] : c.body.items()) EXPECT_EQ((*body)[key], value) << key;
    } else {
      EXPECT_TRUE(sent.body.empty());
    }
    // The general channel stays free meanwhile.
    EXPECT_FALSE(h.http->in_flight());
    // Finishes the request before the next case. An action still in flight would make the next
    // action be refused.
    h.party_reply(200, snapshot(Record()));
    h.log.clear();
  }
}

// An answer counts only if its epoch, its economy owner and its sign-in are all still the current
// ones. The test first lets an invite push out a poll, then hands answers straight to the
// completion handler.
TEST(PartyChannel, AnActionPreemptsAPollAndEpochsAndGenerationsDropStaleAnswers) {
  Harness h;
  h.online();
  ASSERT_TRUE(h.client->fetch_party_state());
  const std::int64_t poll_epoch = h.client->party_epoch();
  ASSERT_TRUE(h.client->invite_to_party("bob"));
  EXPECT_TRUE(h.wire->requests[0]->cancelled);
  EXPECT_EQ(h.client->party_channel().request_kind(), "invite");
  EXPECT_EQ(h.client->party_epoch(), poll_epoch + 2);  // the cancel, then the new start

  struct Case {
    const char* what;
    std::int64_t epoch_offset;
    std::int64_t economy_offset;
    std::int64_t session_offset;
    bool accepted;
  };
  // The offsets are added to the current values. Two epochs back is exactly the cancelled poll,
  // because the cancel and the new start each added one. The accepted answer comes last, since it
  // completes the invite.
  const Case cases[] = {
      {"a cancelled request's late answer", -2, 0, 0, false},
      {"an answer for another economy owner", 0, 1, 0, false},
      {"an answer from before another sign-in", 0, 0, 1, false},
      {"the current answer", 0, 0, 0, true},
  };
  HttpResponse response;
  response.result = HttpResult::Success;
  response.status = 200;
  response.body = snapshot(party("ready"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so a party present afterwards can only come from the answer just
    // handed in.
    h.client->current_party = Record::object();
    h.log.clear();
    h.client->party_channel()._on_party_request_completed(
        response, "invite", h.client->party_epoch() + c.epoch_offset,
        h.profile->economy_identity_generation() + c.economy_offset,
        h.client->account_store().session_generation() + c.session_offset);
    EXPECT_EQ(!h.client->current_party.empty(), c.accepted);
    EXPECT_EQ(h.take_log(), c.accepted ? "party_state ready 0\nparty invite ok: Invitation sent.\n" : "");
  }
}

TEST(PartyChannel, AnswersReportTheirTextsAndFailuresTheServicesWords) {
  struct Case {
    const char* what;
    std::function<bool(OnlineClient&)> act;
    int status;
    std::string body;
    std::string log;
  };
  const std::string ok = snapshot(party("ready"));
  // Polls fail silently because the player did not ask for them, while actions report the
  // service's own error text or a general one. Leaving logs "none" twice: once when it clears the
  // party at the call, once when the answer's snapshot is applied.
  const Case cases[] = {
      {"a failed poll says nothing", [](OnlineClient& o) { return o.fetch_party_state(); }, 500, "{}", ""},
      {"a poll's snapshot", [](OnlineClient& o) { return o.fetch_party_state(); }, 200, ok, "party_state ready 0\n"},
      {"an invite refused with the service's words", [](OnlineClient& o) { return o.invite_to_party("bob"); }, 500,
       R"({"error":"x"})", "party invite failed: x\n"},
      {"an answer that is not an object", [](OnlineClient& o) { return o.invite_to_party("bob"); }, 200, "[1]",
       "party invite failed: Party service unavailable.\n"},
      {"invite", [](OnlineClient& o) { return o.invite_to_party("bob"); }, 200, ok,
       "party_state ready 0\nparty invite ok: Invitation sent.\n"},
      {"respond", [](OnlineClient& o) { return o.respond_party_invite("i", true); }, 200, ok,
       "party_state ready 0\nparty respond ok: Invitation answered.\n"},
      {"start", [](OnlineClient& o) { return o.start_party_match(0); }, 200, ok,
       "party_state ready 0\nparty start ok: Waiting for party members to connect.\n"},
      {"leave", [](OnlineClient& o) { return o.leave_party(); }, 200, snapshot(Record()),
       "party_state none 0\nparty_state none 0\nparty leave ok: Left the party.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.online();
    ASSERT_TRUE(c.act(*h.client));
    h.party_reply(c.status, c.body);
    EXPECT_EQ(h.take_log(), c.log);
    EXPECT_FALSE(h.client->party_channel().request_in_flight());
    // The answer resets the timer before the same frame counts it down, so 3 s less one frame of
    // 0.016 s leaves 2.984 s. Failures wait just as long as successes.
    EXPECT_NEAR(h.client->party_poll_timer(), OnlineClient::PARTY_POLL_INTERVAL - 0.016, 1e-9);
  }
}

TEST(PartyChannel, SnapshotsReplaceThePartyAndInvitations) {
  struct Case {
    const char* what;
    std::string body;
    bool party;
    std::size_t invitations;
  };
  const Case cases[] = {
      {"a party and one invitation",
       dump_record(Record{{"party", party()}, {"incoming", Record::array({Record{{"id", "pinv-1"}}})}}), true, 1},
      {"party null clears the party", dump_record(Record{{"party", nullptr}, {"incoming", Record::array()}}), false, 0},
      {"incoming not a list clears the invitations", dump_record(Record{{"party", party()}, {"incoming", "x"}}), true, 0},
  };
  Harness h;
  h.online();
  h.client->current_party = party();
  // Two old invitations, so a snapshot that was merged in instead of replacing them would give
  // three in the first case.
  h.client->party_invitations = Record::array({Record{{"id", "old"}}, Record{{"id", "older"}}});
  // All cases run on one client, each starting from what the last one left: the null party in the
  // second case really has a party to clear.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(h.client->fetch_party_state());
    h.party_reply(200, c.body);
    EXPECT_EQ(!h.client->current_party.empty(), c.party);
    EXPECT_EQ(h.client->party_invitations.size(), c.invitations);
    // Checked after each snapshot, so the two views of the party cannot drift apart unnoticed.
    EXPECT_EQ(h.client->persistent_party(), h.client->current_party);
  }
}

// The party is in a match throughout, but a socket may open only for an open lobby with an id that
// belongs to this party.
TEST(PartyChannel, AssignmentsOpenTheSocketOnlyForThisPartysLobby) {
  struct Case {
    const char* what;
    Record assignment;
    bool opens;
    std::string told;
  };
  const Case cases[] = {
      {"this party's lobby", assignment(), true, ""},
      {"another party's lobby", assignment(lobby("lob-1", "open", "party-2")), false, ""},
      {"an empty lobby id", assignment(lobby("")), false, ""},
      {"a playing lobby while no match is current", assignment(lobby("lob-1", "playing")), false,
       std::string("error: ") + PartyChannel::EXPEDITION_RUNNING + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.online();
    ASSERT_TRUE(h.client->fetch_party_state());
    h.party_reply(200, snapshot(party("in_match", "m-1"), c.assignment));
    // One address is recorded per opened socket, so the size tells whether the assignment was
    // followed.
    EXPECT_EQ(h.ws->urls.size(), c.opens ? 1u : 0u);
    if (c.opens) {
      EXPECT_NE(h.ws->urls[0].find("token=seat-token"), std::string::npos);
      EXPECT_NE(h.ws->urls[0].find("/match?lobby_id=lob-1"), std::string::npos);
      EXPECT_EQ(string_or(h.client->current_lobby(), "id", ""), "lob-1");
    }
    // Picks out the error lines, because each snapshot also logs a party_state line that is not
    // the point here.
    std::string told;
    for (const auto& line : h.log)
      if (line.rfind("error: ", 0) == 0) told += line + "\n";
    EXPECT_EQ(told, c.told);
    // The same answer again tells nothing new and opens nothing more.
    h.log.clear();
    ASSERT_TRUE(h.client->fetch_party_state());
    h.party_reply(200, snapshot(party("in_match", "m-1"), c.assignment));
    EXPECT_EQ(h.ws->urls.size(), c.opens ? 1u : 0u);
    // The exact log shows that the message about the running expedition is told once and not again
    // with each poll.
    EXPECT_EQ(h.take_log(), "party_state in_match 0\n");
  }
}

TEST(PartyChannel, TheSameLobbyReopensAClosedSocketAndAStaleLobbyIsLeft) {
  Harness h;
  h.online();
  ASSERT_TRUE(h.client->fetch_party_state());
  h.party_reply(200, snapshot(party("in_match", "m-1"), assignment()));
  ASSERT_EQ(h.ws->urls.size(), 1u);
  // The socket closes before the match starts; the next assignment of the
  // same lobby opens it again with the token already held.
  h.ws->state = WsState::Closed;
  // The client notices the closed state only while it runs a frame.
  h.frame();
  ASSERT_FALSE(h.client->socket_active());
  ASSERT_TRUE(h.client->fetch_party_state());
  // Offers a different token for the same lobby. The second address must still carry "seat-token",
  // the one held since the first assignment.
  h.party_reply(200, snapshot(party("in_match", "m-1"), assignment(lobby(), "another-token")));
  ASSERT_EQ(h.ws->urls.size(), 2u);
  EXPECT_NE(h.ws->urls[1].find("token=seat-token"), std::string::npos);
  // Back in camp without a match, still in the old lobby: it is left.
  ASSERT_TRUE(h.client->fetch_party_state());
  // A ready party with no match and no assignment is what tells the client that its old lobby is
  // over.
  h.party_reply(200, snapshot(party("ready")));
  EXPECT_TRUE(h.client->current_lobby().empty());
}

// The wish to return is remembered as a match id and kept until the service confirms it or reports
// that the party no longer exists. The parts below hold it back with unsaved rewards, a failing
// service and a missing party in turn.
TEST(PartyChannel, ReturningWaitsForRewardsAndAGonePartyCountsAsReturned) {
  Harness h;
  h.online();
  h.in_party_match();
  // Rewards still being saved: told once, retried by the poll step without a word.
  h.client->begin_boss_reward_barrier("m-1");
  // False means that nothing was sent, not that the wish was dropped: the intent checked below
  // still names the match.
  EXPECT_FALSE(h.client->return_to_party());
  EXPECT_EQ(h.take_log(), "party return failed: Rewards are still being saved. Return will retry automatically.\n");
  EXPECT_EQ(h.client->party_channel().return_intent(), "m-1");
  // Three full intervals give the poll step three chances. While the barrier stands, it sends
  // neither the return nor an ordinary status poll.
  for (int i = 0; i < 3; ++i) h.frame(OnlineClient::PARTY_POLL_INTERVAL);
  EXPECT_TRUE(h.wire->requests.empty());
  EXPECT_EQ(h.take_log(), "");

  struct Case {
    const char* what;
    int status;
    std::string body;
    bool intent_kept;
    bool lobby_kept;
  };
  // A 503 leaves intent and lobby alone so that the return can be repeated. A 404 means there is
  // nothing left to return to, so both are cleared as after a success.
  const Case cases[] = {
      {"the service is down: kept for the next poll", 503, R"({"error":"busy"})", true, true},
      {"the party has gone", 404, R"({"error":"You are not in a party."})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness k;
    k.online();
    k.in_party_match();
    ASSERT_TRUE(k.client->return_to_party());
    EXPECT_EQ(k.wire->last_path(), "/party/return");
    EXPECT_EQ(parse_record(k.wire->last().body).value_or(Record())["match_id"], "m-1");
    k.party_reply(c.status, c.body);
    // Both sides are negated views: an empty intent is expected exactly when the case says it is
    // not kept.
    EXPECT_EQ(k.client->party_channel().return_intent().empty(), !c.intent_kept);
    EXPECT_EQ(!k.client->current_match_id().empty(), c.lobby_kept);
    if (c.intent_kept) {
      // The poll step sends the return again.
      k.frame(OnlineClient::PARTY_POLL_INTERVAL);
      EXPECT_EQ(k.wire->last_path(), "/party/return");
    }
  }

  // A successful return leaves the match lobby and reports it.
  Harness s;
  s.online();
  s.in_party_match();
  ASSERT_TRUE(s.client->return_to_party());
  s.party_reply(200, snapshot(party("ready")));
  EXPECT_TRUE(s.client->current_match_id().empty());
  EXPECT_TRUE(s.client->party_channel().return_intent().empty());
  // Searched for instead of compared whole, because the snapshot and the leaving of the lobby may
  // log lines of their own.
  EXPECT_NE(s.take_log().find("party return ok: Returned to your party."), std::string::npos);
}

TEST(PartyChannel, AbandonForgetsItsMatchAndLeavesTheLobby) {
  Harness h;
  h.online();
  h.in_party_match();
  ASSERT_TRUE(h.client->abandon_party_expedition());
  // The match id goes out with the request, so the service is told which expedition is meant.
  EXPECT_EQ(parse_record(h.wire->last().body).value_or(Record())["match_id"], "m-1");
  h.party_reply(200, dump_record(Record{{"party", party("ready")},
                                        {"incoming", Record::array()},
                                        {"checkpoint_summary", Record{{"banked", 3}}}}));
  EXPECT_TRUE(h.client->current_match_id().empty());
  // The answer names no match, so the summary is filed under the id the channel remembered when
  // the abandon was sent. That id is cleared only afterwards.
  EXPECT_EQ(h.client->latest_checkpoint_match_id, "m-1");
  EXPECT_EQ(h.client->latest_checkpoint_summary["banked"], 3);
  EXPECT_TRUE(h.client->party_channel().abandon_match().empty());
  EXPECT_NE(h.take_log().find("party abandon ok: Expedition ended. Your party remains together."), std::string::npos);
}

// The player sees the party gone at once, whatever the service says, and the channel keeps
// repeating the request in the background.
TEST(PartyChannel, LeavingClearsAtOnceAndIsResentUntilConfirmed) {
  Harness h;
  h.online();
  ASSERT_TRUE(h.client->fetch_party_state());
  h.party_reply(200, snapshot(party("ready")));
  ASSERT_FALSE(h.client->current_party.empty());
  h.log.clear();
  ASSERT_TRUE(h.client->leave_party());
  // No answer has been given yet, so the clearing comes from the call itself.
  EXPECT_TRUE(h.client->current_party.empty());
  EXPECT_EQ(h.take_log(), "party_state none 0\n");
  // A failed leave: every poll sends it again, and snapshots wait.
  h.party_reply(503, "{}");
  EXPECT_TRUE(h.client->party_channel().leave_unconfirmed());
  // After a full interval the poll step sends the open leave in place of a status request, which
  // would bring the old party back into view.
  h.frame(OnlineClient::PARTY_POLL_INTERVAL);
  EXPECT_EQ(h.wire->last_path(), "/party/leave");
  // The confirmation ends the repeating.
  h.party_reply(200, snapshot(Record()));
  EXPECT_FALSE(h.client->party_channel().leave_unconfirmed());
}

TEST(PartyChannel, PollsComeHalfASecondAfterStartAndThreeSecondsAfterEachAnswer) {
  Harness h;
  h.online();
  // The identity's arrival set the timer to 0.5.
  h.client->update(0.4);
  EXPECT_TRUE(h.wire->requests.empty());
  // 0.4 s stayed short of the half second, and these 0.1 s reach it, so the first poll goes out in
  // this very update.
  h.client->update(0.1);
  ASSERT_EQ(h.wire->requests.size(), 1u);
  EXPECT_EQ(h.wire->last_path().rfind("/party/status?", 0), 0u);
  // No second poll while one is in flight.
  h.client->update(5.0);
  // The 5 s are longer than a whole interval, yet the unanswered poll holds the next one back.
  EXPECT_EQ(h.wire->requests.size(), 1u);
  h.party_reply(200, snapshot(Record()));
  // The answer set 3 s and its own frame took 0.016 s, leaving 2.984 s. After 2.9 s about 0.084 s
  // remain, and the 0.2 s below run past them.
  h.client->update(2.9);
  EXPECT_EQ(h.wire->requests.size(), 1u);
  h.client->update(0.2);
  EXPECT_EQ(h.wire->requests.size(), 2u);
}
