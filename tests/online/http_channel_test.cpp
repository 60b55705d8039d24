// The general HTTP channel of the online client against a scripted transport:
// guards and their order, headers and the bearer rule, failure routing, the
// dispatcher's outcomes, staleness and the per-frame timers.
#include <gtest/gtest.h>

#include <set>

#include "common/scripted_http_transport.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"

using namespace vg;
using vg::test::ScriptedHttpTransport;
using vg::test::TempDir;

namespace {

// Loopback only in name: the scripted transport answers the requests, so this string serves to
// build the URLs the tests compare against.
const char* BASE = "http://127.0.0.1:3190";
// The harness's id generator returns this value and session_body puts the same one in the profile,
// so an installed identity belongs to this device. The raw JSON literals further down spell it out
// again and must change together with it.
const std::string DEVICE = "00112233445566778899aabbccddeeff";

// The defaults fit the client under test, which reports version 0.23.0 and protocol 3, so policy()
// reads as "current". A test changes one argument to move the verdict: latest 0.24.0 gives
// update_available, a minimum of 0.24.0 or protocol 4 gives update_required.
std::string policy(const char* latest = "0.23.0", const char* minimum = "0.20.0", int protocol = 3) {
  return dump_record(Record{{"policy", {{"latest_client", latest}, {"minimum_client", minimum}, {"protocol_version", protocol}}},
                            {"service_version", "test"}});
}

// Builds the answer to a guest session, sign-in or promotion. A null username leaves the field
// out, as for a guest. Without the profile the client gains an identity but its inventory still
// counts as not restored, which is the state the upload guard refuses.
std::string session_body(const std::string& token, const char* kind, const char* username = nullptr,
                         bool with_profile = true) {
  Record account = {{"account_id", "acc-1"}, {"kind", kind}};
  if (username) account["username"] = username;
  Record body = {{"session", {{"token", token}, {"expires_at", 0}}}, {"account", account}};
  if (with_profile) body["profile"] = {{"device_id", DEVICE}, {"gold", 0}};
  return dump_record(body);
}

// Wires a real OnlineClient and ProfileStore to scripted time, transport and vault, and turns each
// signal into a text line so that tests can compare order as well as content. Members are
// destroyed in reverse, so the client goes before the profile and clock it was given. The
// callbacks capture this, so a Harness must stay where it was built.
struct Harness {
  TempDir dir{false};
  ScriptedClock clock;
  std::unique_ptr<ProfileStore> profile;
  // Borrowed: the client owns the transport. Null until open() has run, and replaced if open()
  // runs again.
  ScriptedHttpTransport* http = nullptr;
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> log;  // every notification, in order
  std::vector<Connection> links;
  std::map<std::string, std::string> vault_seed;

  // Passing false delays the client, so that a test can first write an account file and fill
  // vault_seed; the client picks both up when it is constructed.
  explicit Harness(bool start = true) {
    profile = std::make_unique<ProfileStore>(clock, dir.path(), [] { return DEVICE; });
    profile->load();
    if (start) open();
  }
  void open() {
    OnlineClient::Config config;
    config.base_url = BASE;
    config.account_path = (dir.path() / VornAccountStore::FILE_NAME).string();
    auto vault = std::make_unique<MemoryCredentialVault>();
    // The seed has to be copied in before the vault moves into the config, since the harness keeps
    // no pointer to it afterwards.
    vault->entries = vault_seed;
    config.vault = std::move(vault);
    auto transport = std::make_unique<ScriptedHttpTransport>();
    // Taken before the move below, which leaves the local unique_ptr empty.
    http = transport.get();
    config.transport = std::move(transport);
    config.profile = profile.get();
    // Connections belong to the client that is about to be replaced, so they are dropped first.
    links.clear();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    OnlineClient& o = *client;
    links.push_back(o.connection_status_changed.connect(
        [this](std::string m, bool e) { log.push_back(std::string(e ? "error: " : "status: ") + m); }));
    // Makes one recorder per signal family, giving lines such as "auth heartbeat failed: nope".
    // The family is captured as a bare pointer, which holds because the callers pass string
    // literals.
    auto completion = [this](const char* family) {
      return [this, family](std::string a, std::string m, bool ok) {
        log.push_back(std::string(family) + " " + a + (ok ? " ok: " : " failed: ") + m);
      };
    };
    links.push_back(o.auth_action_completed.connect(completion("auth")));
    links.push_back(o.friend_action_completed.connect(completion("friends")));
    links.push_back(o.friend_trade_action_completed.connect(completion("friend_trades")));
    links.push_back(o.economy_action_completed.connect(completion("economy")));
    links.push_back(o.version_status_changed.connect(
        [this](Record s) { log.push_back("version " + string_or(s, "status", "?")); }));
    // The flag is false for a guest as well, so a new guest session is logged as "auth_state out",
    // the same line a sign-out gives.
    links.push_back(o.auth_state_changed.connect(
        [this](bool signed_in, Record) { log.push_back(signed_in ? "auth_state signed in" : "auth_state out"); }));
    // The payload is left out on purpose of the line: tests check how often and where this signal
    // falls, for instance twice on a sign-out but once on a new session.
    links.push_back(o.party_state_changed.connect([this](Record, Record) { log.push_back("party_state"); }));
    links.push_back(o.presence_received.connect([this](Record p) { log.push_back("presence " + dump_record(p)); }));
    links.push_back(o.gear_sale_preview_received.connect(
        [this](Record p) { log.push_back("gear_sale_preview " + string_or(p, "reason", "")); }));
    links.push_back(o.economy_profile_received.connect([this](Record) { log.push_back("economy_profile"); }));
  }
  void frame(double dt = 0.016) { client->update(dt); }
  // Answers the request in flight and lets one frame deliver it.
  void reply(int status, const std::string& body) {
    // Scripting the answer changes nothing in the client by itself; it is the update in the next
    // frame that hands it over and fires the signals. Whatever the client sends in reaction is
    // then already in flight when this returns.
    http->answer(status, body);
    frame();
  }
  // Empties the log as it reads, so a later call returns just the lines added since.
  std::string take_log() {
    std::string out;
    for (const auto& line : log) out += line + "\n";
    log.clear();
    return out;
  }
  // An installed identity syncs its profile at once; the service answers it.
  void answer_install_sync() {
    // Does nothing when the channel is idle or busy with another request, so callers need not know
    // whether a sync was started.
    if (!http->in_flight() || http->last().url != std::string(BASE) + "/profile/sync") return;
    reply(200, R"({"profile":{"device_id":"00112233445566778899aabbccddeeff"},"equipped_applied":true})");
  }
  // A current service and a guest session made by itself.
  void online_as_guest(const std::string& token = "guest-token") {
    // The order mirrors the client's own chain: a compatible verdict makes it ask for a guest
    // session, and the installed guest makes it sync the profile. Leaving the sync unanswered
    // would keep the single request slot taken, and the test's next call would be refused with
    // "Please wait for the current request."
    client->check_client_version();
    reply(200, policy());
    // ASSERT macros return from this helper alone, which is why it is void; the calling test
    // carries on after a failure here.
    ASSERT_TRUE(http->in_flight()) << "no guest session was asked for";
    ASSERT_EQ(http->last().url, std::string(BASE) + "/guest/session");
    reply(200, session_body(token, "guest"));
    ASSERT_TRUE(client->is_guest_identity());
    ASSERT_TRUE(client->canonical_identity_ready());
    answer_install_sync();
    // Tests compare whole logs, so the lines of the setup must not leak into them.
    log.clear();
  }
  // Needs an idle channel, because reply() answers whatever is in flight. Called after
  // online_as_guest(), the login carries the guest's token, which the header test relies on.
  void sign_in_account() {
    client->login_account("ada", "password1");
    reply(200, session_body("account-token", "account", "ada"));
    ASSERT_TRUE(client->is_signed_in());
    answer_install_sync();
    log.clear();
  }
};

}  // namespace

TEST(OnlineChannelKinds, EveryKindIsDeclaredOnAPlainPath) {
  const char* expected[] = {
      "version_check", "guest_session", "account_register", "account_promote", "account_login",
      "account_password_change", "account_logout", "account_session", "account_heartbeat", "friends_list",
      "friends_request", "friends_respond", "friends_remove", "friend_trades_list", "friend_trades_invite",
      "friend_trades_respond", "friend_trades_offer", "friend_trades_confirm", "friend_trades_cancel", "list", "create",
      "join", "economy_sync", "economy_profile", "auction_list", "auction_sell", "auction_buy", "auction_cancel",
      "trade_list", "trade_create", "trade_accept", "trade_cancel", "gear_sale_preview", "gear_sale", "boss_loot_sync",
      "party_status", "party_invite", "party_respond", "party_start", "party_return", "party_abandon", "party_leave"};
  // Catches duplicates through the failed insert, and its final size shows whether the client
  // declares a kind the list above lacks.
  std::set<std::string> seen;
  for (const auto& k : OnlineClient::request_kinds()) {
    SCOPED_TRACE(k.kind);
    EXPECT_TRUE(seen.insert(k.kind).second) << "declared twice";
    EXPECT_TRUE(OnlineClient::is_plain_service_path(k.path));
    EXPECT_TRUE(std::string(k.method) == "GET" || std::string(k.method) == "POST");
  }
  for (const char* kind : expected) EXPECT_NE(OnlineClient::find_request_kind(kind), nullptr) << kind;
  // Together with the lookups before it this makes the two lists equal: all 42 expected kinds are
  // found, and no extra one is declared. A new request kind therefore has to be added to the list
  // as well.
  EXPECT_EQ(seen.size(), std::size(expected));
}

// A service path is joined to the base URL, so it must not be able to change the host, climb out
// of its directory or add a header line. An encoded space in a query passes, while encoded dots
// are refused in upper and lower case, as are a raw space, a colon, an at sign, a fragment and
// non-ASCII bytes.
TEST(OnlineChannelKinds, ServiceEndpointsMustBePlainPaths) {
  struct Case {
    const char* path;
    bool plain;
  };
  const Case cases[] = {
      {"/match", true},
      {"/survivors-match?lobby_id=a%20b&token=x", true},
      {"/profile?device_id=abc", true},
      {"", false},
      {"match", false},
      {"//evil.example/match", false},
      {"/\\evil.example", false},
      {"http://evil.example/match", false},
      {"wss://evil.example/match", false},
      {"/a/../../admin", false},
      {"/a/%2e%2e/admin", false},
      {"/a/%2E%2E/admin", false},
      {"/a%2f..%2fadmin", false},
      {"/user@evil.example", false},
      {"/host:443/x", false},
      {"/a b", false},
      {"/a\r\nHost: evil", false},
      {"/a#frag", false},
      {"/caf\xc3\xa9", false},
  };
  for (const Case& k : cases) EXPECT_EQ(OnlineClient::is_plain_service_path(k.path), k.plain) << k.path;
}

TEST(OnlineChannelVersion, CheckIsBareAndItsAnswersAreClassified) {
  struct Case {
    const char* what;
    int status;  // 0: transport failure
    std::string body;
    const char* verdict;
  };
  // Read against client 0.23.0 with protocol 3. A latest of 0.22.0 is older than the client, hence
  // "compatible"; 0.24.0 is newer, hence "update_available"; protocol 4 outweighs matching
  // versions. The rest end as "offline", even the 426, whose body is a valid policy: on the check
  // itself a policy counts only with a 200.
  const Case cases[] = {
      {"current", 200, policy(), "current"},
      {"newer than the latest", 200, policy("0.22.0"), "compatible"},
      {"update available", 200, policy("0.24.0"), "update_available"},
      {"protocol differs", 200, policy("0.23.0", "0.20.0", 4), "update_required"},
      {"invalid policy", 200, R"({"policy":{"latest_client":"x"}})", "offline"},
      {"a list", 200, "[1,2]", "offline"},
      {"not JSON", 200, "<html>", "offline"},
      {"service error", 503, R"({"error":"busy"})", "offline"},
      {"426 on the check itself", 426, policy(), "offline"},
      {"no answer", 0, "", "offline"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh client per row has no identity yet, which is why a compatible verdict is followed by
    // a guest session request.
    Harness h;
    h.http->refuse_starts = false;
    h.client->check_client_version();
    ASSERT_TRUE(h.http->in_flight());
    // Inspected before the reply, because after a compatible answer last() means the guest session
    // request instead.
    const auto& sent = h.http->last();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.url, std::string(BASE) + "/client/version?version=0.23.0&platform=desktop&protocol=3");
    // The check goes out without the client version headers or a bearer token; version, platform
    // and protocol travel in the query.
    EXPECT_TRUE(sent.headers.empty());
    EXPECT_EQ(h.client->request_state()["kind"], "version_check");
    h.client->check_client_version();  // ignored while in flight, without a word
    // One line for two calls shows that the second one was dropped silently rather than refused
    // with an error.
    EXPECT_EQ(h.take_log(), "version checking\n");
    if (k.status == 0) {
      h.http->fail(HttpResult::Timeout);
      h.frame();
    } else {
      h.reply(k.status, k.body);
    }
    EXPECT_EQ(string_or(h.client->version_status(), "status", ""), k.verdict);
    // The invalid policy row is held to its status alone; its message is not compared with the
    // general offline text.
    if (std::string(k.verdict) == "offline" && std::string(k.what) != "invalid policy") {
      EXPECT_EQ(h.client->version_status()["message"], OnlineClient::OFFLINE_MESSAGE);
    }
    // A compatible verdict asks for a guest session at once; any other leaves the channel idle.
    const bool compatible = h.client->can_use_online();
    EXPECT_EQ(bool_or(h.client->request_state(), "busy", false), compatible);
    if (compatible) {
      EXPECT_EQ(h.client->request_state()["kind"], "guest_session");
    }
  }
  // A check that cannot even start reads offline at once.
  Harness h;
  // With starts refused there is no answer to wait for, so both version lines must appear within
  // the call itself, without a frame.
  h.http->refuse_starts = true;
  h.client->check_client_version();
  EXPECT_EQ(string_or(h.client->version_status(), "status", ""), "offline");
  EXPECT_EQ(h.take_log(), "version checking\nversion offline\n");
  EXPECT_EQ(h.client->http_idle(), true);
  EXPECT_EQ(h.http->timeout, 8.0);
}

TEST(OnlineChannelGuards, RefusalsInOrderWithTheirMessages) {
  // Each row brings a fresh client into a state, makes one call and compares the complete log, so
  // an additional or reordered signal fails the row too. A setup clears the log last when its own
  // steps left lines there.
  struct Case {
    const char* what;
    std::function<void(Harness&)> setup;
    std::function<void(OnlineClient&)> call;
    std::string expected_log;
    bool sent;
  };
  const Case cases[] = {
      {"no identity", [](Harness& h) {
         h.client->check_client_version();
         // Protocol 4 gives update_required, so no guest session follows and the client has no
         // identity. Both the identity and the version would now refuse the call; the expected
         // message shows that the identity is looked at first.
         h.http->answer(200, policy("0.23.0", "0.20.0", 4));
         h.frame();
         h.log.clear();
       },
       [](OnlineClient& o) { o.change_account_password("a", "b"); },
       "error: Connecting your secure guest identity. Try again in a moment.\n"
       "auth password failed: Connecting your secure guest identity. Try again in a moment.\n",
       false},
      {"version check in flight",
       [](Harness& h) {
         h.online_as_guest();
         // Left unanswered, so the verdict is still open when the call comes. The guest identity
         // from the line before gets the call past the identity guard.
         h.client->check_client_version();
         h.log.clear();
       },
       [](OnlineClient& o) { o.refresh_account_session(); },
       "error: Checking the live version. Please try again.\nversion checking\n"
       "auth session failed: Checking the live version. Please try again.\n",
       false},
      {"update required",
       [](Harness& h) {
         h.online_as_guest();
         h.client->check_client_version();
         // A minimum of 0.24.0 is above the client's 0.23.0. The guest identity stays, so here it
         // is the version guard that answers, and it repeats the verdict between the error and the
         // completion.
         h.reply(200, policy("0.25.0", "0.24.0"));
         h.log.clear();
       },
       [](OnlineClient& o) { o.send_presence_heartbeat(); },
       "error: Online services need a compatible live connection. Solo play remains available.\n"
       "version update_required\n"
       "auth heartbeat failed: Online services need a compatible live connection. Solo play remains available.\n",
       false},
      {"two requests in one frame",
       [](Harness& h) {
         h.online_as_guest();
         // Occupies the channel without an answer. The refused call is reported as failed and not
         // queued for later.
         h.client->send_presence_heartbeat();
         h.log.clear();
       },
       [](OnlineClient& o) { o.change_account_password("a", "b"); },
       "error: Please wait for the current request.\nauth password_change failed: Please wait for the current request.\n",
       false},
      {"uploads before the inventory is restored",
       [](Harness& h) {
         h.client->check_client_version();
         h.reply(200, policy());
         // The identity is installed but no profile sync starts, so the channel is idle and the
         // refusal can come only from the restore guard. That guard reports through the completion
         // alone, with no line for the status display.
         h.reply(200, session_body("guest-token", "guest", nullptr, false));  // no profile: restore deferred
         h.log.clear();
       },
       [](OnlineClient& o) { o._start_request("auction_sell", "POST", "/auction/list", Record::object()); },
       "economy auction_sell failed: Your account inventory must be restored before uploading changes.\n", false},
      {"reads go through before the inventory is restored",
       [](Harness& h) {
         h.client->check_client_version();
         h.reply(200, policy());
         // The same state as in the row before; the GET to the auction list shows that the restore
         // guard holds back uploads and not reads.
         h.reply(200, session_body("guest-token", "guest", nullptr, false));
         h.log.clear();
       },
       [](OnlineClient& o) { o._start_request("auction_list", "GET", "/auction?limit=40"); },
       "status: CONTACTING THE ZOVADURIV\u2026\n", true},
      {"the transport cannot start",
       [](Harness& h) {
         h.online_as_guest();
         // Set after the setup, which needs working starts. A transport that cannot start turns
         // the version offline, whereas the refused path in the next row gives the same error but
         // leaves the version alone, since nothing was tried.
         h.http->refuse_starts = true;
       },
       [](OnlineClient& o) { o._start_request("friends_list", "GET", "/friends"); },
       "error: Could not contact the online service.\nfriends list failed: Could not contact the online service.\n"
       "version offline\n",
       false},
      {"a path that leaves the service",
       [](Harness& h) { h.online_as_guest(); },
       [](OnlineClient& o) { o._start_request("friends_list", "GET", "//evil.example/friends"); },
       "error: Could not contact the online service.\nfriends list failed: Could not contact the online service.\n",
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Harness h;
    k.setup(h);
    // Taken after the setup, whose own requests are in the list too. A start the transport refuses
    // must not add to it either.
    const std::size_t before = h.http->sent.size();
    k.call(*h.client);
    EXPECT_EQ(h.take_log(), k.expected_log);
    EXPECT_EQ(h.http->sent.size() > before, k.sent);
  }
}

TEST(OnlineChannelHeaders, StandardHeadersAndTheBearerRule) {
  Harness h;
  h.online_as_guest("guest-token");
  struct Case {
    const char* kind;
    bool bearer;
  };
  // Registering and asking for a guest session go without a token even while a guest is present.
  // Signing in and promotion do carry it, so the service can tell which guest they come from.
  const Case as_guest[] = {{"account_register", false}, {"guest_session", false}, {"account_login", true},
                           {"account_promote", true},   {"account_heartbeat", true}, {"friends_list", true},
                           {"party_status", true}};
  for (const Case& k : as_guest) {
    SCOPED_TRACE(k.kind);
    const auto headers = h.client->_headers_for_request(k.kind);
    // Fatal, because the lines below index the first four entries.
    ASSERT_GE(headers.size(), 4u);
    EXPECT_EQ(headers[0], "Content-Type: application/json");
    EXPECT_EQ(headers[1], "X-Vornglade-Client-Version: 0.23.0");
    EXPECT_EQ(headers[2], "X-Vornglade-Protocol-Version: 3");
    EXPECT_EQ(headers[3], "X-Vornglade-Platform: desktop");
    // The size test comes first so that index 4 is read only when it exists. With four headers the
    // expression is false, which is what a row without a bearer expects.
    EXPECT_EQ(headers.size() == 5 && headers[4] == "Authorization: Bearer guest-token", k.bearer);
    EXPECT_EQ(headers.size(), k.bearer ? 5u : 4u);
  }
  // Replaces the guest, so the same kind "account_login" now loses its bearer while the heartbeat
  // carries the new token.
  h.sign_in_account();
  EXPECT_EQ(h.client->_headers_for_request("account_login").size(), 4u);  // not from a guest: no bearer
  EXPECT_EQ(h.client->_headers_for_request("account_heartbeat").back(), "Authorization: Bearer account-token");
  // What actually went out: a sign-in from the guest carried the guest's token.
  bool login_seen = false;
  // Searches everything sent, because the profile sync followed the login and last() no longer
  // points at it.
  for (const auto& s : h.http->sent) {
    if (s.url == std::string(BASE) + "/account/login") {
      login_seen = true;
      EXPECT_TRUE(s.has_header("Authorization: Bearer guest-token"));
      EXPECT_EQ(parse_record(s.body).value_or(Record())["username"], "ada");
      EXPECT_EQ(parse_record(s.body).value_or(Record())["device_id"], DEVICE);
    }
  }
  // Without this the checks inside the loop would pass unnoticed if no login had gone out.
  EXPECT_TRUE(login_seen);
}

TEST(OnlineChannelAnswers, FailuresReachTheStatusLineAndTheRightCompletion) {
  struct Case {
    const char* kind;
    const char* method;
    const char* path;
    std::string completion;  // "" = none
  };
  // Shows how a kind maps to its completion: auth, friends and friend trades drop their prefix, so
  // "friends_request" becomes "friends request", while economy actions keep the full kind. The
  // preview also fires its own signal, ahead of the completion. The last three rows fail with the
  // status line alone.
  const Case cases[] = {
      {"account_heartbeat", "POST", "/account/heartbeat", "auth heartbeat failed: nope\n"},
      {"friends_request", "POST", "/friends/request", "friends request failed: nope\n"},
      {"friend_trades_offer", "POST", "/friend-trades/offer", "friend_trades offer failed: nope\n"},
      {"auction_buy", "POST", "/auction/buy", "economy auction_buy failed: nope\n"},
      {"trade_list", "GET", "/trades?device_id=x", "economy trade_list failed: nope\n"},
      {"economy_profile", "GET", "/profile?device_id=x", "economy economy_profile failed: nope\n"},
      {"gear_sale_preview", "POST", "/inventory/sell/preview",
       "gear_sale_preview nope\neconomy gear_sale_preview failed: nope\n"},
      {"guest_session", "POST", "/guest/session", ""},
      {"list", "GET", "/lobbies", ""},
      {"boss_loot_sync", "POST", "/boss/loot-sync", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    Harness h;
    h.online_as_guest();
    // Goes straight to the common entry point, so that one table can cover kinds from all families
    // without their public methods. The profile in the guest session counts as restored, which
    // lets the uploads among them pass.
    ASSERT_TRUE(h.client->_start_request(k.kind, k.method, k.path, Record::object()));
    EXPECT_EQ(h.take_log(), "status: CONTACTING THE ZOVADURIV\u2026\n");
    h.reply(409, R"({"error":"nope"})");
    EXPECT_EQ(h.take_log(), "error: nope\n" + k.completion);
    EXPECT_EQ(string_or(h.client->version_status(), "status", ""), "current");  // a 4xx never turns it offline
  }
}

TEST(OnlineChannelAnswers, DispatcherOutcomes) {
  struct Case {
    const char* what;
    int status;  // 0: timed out
    std::string body;
    std::string log;
    const char* version_after;
    bool identity_after;
  };
  // A heartbeat is the probe for all rows. Only a 503, a missing answer or a 426 moves the version
  // status, and that line comes before the error. The 426 body has no "error" text, so the general
  // message is used. An "online" that is not a boolean and a "last_seen" of 1e300 are replaced,
  // giving the same presence as the first row.
  const Case cases[] = {
      {"success", 200, R"({"online":true,"last_seen":1767225600})",
       "presence {\"last_seen\":1767225600,\"online\":true}\nstatus: ZOVADURIV ONLINE\n", "current", true},
      {"hostile numbers are dropped", 200, R"({"online":"yes","last_seen":1e300})",
       "presence {\"last_seen\":1767225600,\"online\":true}\nstatus: ZOVADURIV ONLINE\n", "current", true},
      {"a 200 list is a failure", 200, "[1]",
       "error: Online service unavailable.\nauth heartbeat failed: Online service unavailable.\n", "current", true},
      {"an unparsable body is a failure", 200, "{\"online\": NaN}",
       "error: Online service unavailable.\nauth heartbeat failed: Online service unavailable.\n", "current", true},
      {"a 503", 503, R"({"error":"The online service is busy."})",
       "version offline\nerror: The online service is busy.\nauth heartbeat failed: The online service is busy.\n",
       "offline", true},
      {"timed out", 0, "",
       "version offline\nerror: Online service unavailable.\nauth heartbeat failed: Online service unavailable.\n",
       "offline", true},
      {"a 426 carries the verdict", 426, policy("0.25.0", "0.24.0"),
       "version update_required\nerror: Online service unavailable.\nauth heartbeat failed: Online service unavailable.\n",
       "update_required", true},
      {"a 401 signs out here", 401, R"({"error":"Your session has expired. Please sign in again."})",
       "party_state\nparty_state\nauth_state out\nerror: Your session has expired. Please sign in again.\n"
       "auth heartbeat failed: Your session has expired. Please sign in again.\n",
       "current", false},
      {"an error that is not text", 400, R"({"error":{"code":7}})",
       "error: {\"code\":7}\nauth heartbeat failed: {\"code\":7}\n", "current", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Harness h;
    h.online_as_guest();
    h.client->send_presence_heartbeat();
    // Drops the line written when the heartbeat started, so the log holds the effects of the
    // answer.
    h.log.clear();
    if (k.status == 0) {
      h.http->fail(HttpResult::Timeout);
      h.frame();
    } else {
      h.reply(k.status, k.body);
    }
    std::string log = h.take_log();
    // A session change may ask for a new guest session on the same frame; only the answer's own lines count here.
    EXPECT_EQ(log.substr(0, k.log.size()), k.log);
    EXPECT_EQ(string_or(h.client->version_status(), "status", ""), k.version_after);
    EXPECT_EQ(h.client->has_online_identity(), k.identity_after);
  }
}

// A 401 normally ends the session, but here it judges the credentials just typed and not the token
// that was sent along. The guest must survive it, with no party or auth state line in the log.
TEST(OnlineChannelAnswers, A401OnSignInKeepsTheSession) {
  Harness h;
  h.online_as_guest();
  h.client->login_account("ada", "wrong");
  h.reply(401, R"({"error":"Wrong username or password."})");
  EXPECT_TRUE(h.client->is_guest_identity());
  EXPECT_EQ(h.take_log(),
            "status: CONTACTING THE ZOVADURIV\u2026\nerror: Wrong username or password.\n"
            "auth login failed: Wrong username or password.\n");
}

TEST(OnlineChannelStaleness, AnswersOutlivingTheirSessionAreDropped) {
  Harness h;
  h.online_as_guest();
  std::vector<bool> busy;
  // A state without "busy" is recorded as true, so a missing field would fail the final check
  // instead of passing it. The connection is held in a local so that it lasts through the test.
  auto c = h.client->request_state_changed.connect([&](Record s) { busy.push_back(bool_or(s, "busy", true)); });
  h.client->send_presence_heartbeat();
  // Clears the store directly and not through logout_account(), so the request stays in flight
  // while the session it was sent for is gone.
  h.client->account_store().clear_session();  // signed out meanwhile (sign-out, another window)
  h.log.clear();
  h.reply(200, R"({"online":true,"last_seen":1})");
  EXPECT_EQ(h.take_log().find("presence"), std::string::npos);
  EXPECT_EQ(h.take_log().find("ZOVADURIV ONLINE"), std::string::npos);
  // Guards back(), which is undefined on an empty vector.
  ASSERT_FALSE(busy.empty());
  EXPECT_FALSE(busy.back());  // the channel still reports itself idle

  // The version check is never stale.
  h.client->check_client_version();
  h.client->account_store().clear_session();
  // The verdict is still taken although the store was cleared between question and answer: 0.24.0
  // against 0.23.0 gives update_available. A version answer does not depend on who is signed in.
  h.reply(200, policy("0.24.0"));
  EXPECT_EQ(string_or(h.client->version_status(), "status", ""), "update_available");
}

TEST(OnlineClientSession, GuestSessionSignInAndSignOutWithoutTheService) {
  Harness h;
  h.client->check_client_version();
  h.reply(200, policy());
  // The first compatible answer asks for a guest session by itself.
  ASSERT_TRUE(h.http->in_flight());
  const Record body = parse_record(h.http->last().body).value_or(Record());
  EXPECT_EQ(body["device_id"], DEVICE);
  EXPECT_EQ(body["name"], "Wanderer-" + h.profile->short_device_id());
  // Kept for the end of the test, where it must still be in the store after a promotion and a
  // sign-out.
  const std::string key = body["guest_key"].get<std::string>();
  EXPECT_EQ(key.size(), 64u);
  EXPECT_FALSE(h.http->last().has_header_named("Authorization"));
  h.log.clear();
  h.reply(200, session_body("guest-token", "guest"));
  // The session change comes first, party state before the auth state; a guest session has no completion.
  // Then the installed identity's profile sync starts at once.
  EXPECT_EQ(h.take_log(), "party_state\nauth_state out\nstatus: ZOVADURIV ONLINE\nstatus: CONTACTING THE ZOVADURIV\u2026\n");
  EXPECT_TRUE(h.client->is_guest_identity());
  h.answer_install_sync();

  // A guest registers: promotion, with the guest's token.
  h.client->register_account("  ada  ", "password1");
  EXPECT_EQ(h.http->last().url, std::string(BASE) + "/account/promote");
  EXPECT_TRUE(h.http->last().has_header("Authorization: Bearer guest-token"));
  EXPECT_EQ(parse_record(h.http->last().body).value_or(Record())["username"], "ada");
  h.log.clear();
  h.reply(200, session_body("account-token", "account", "ada"));
  EXPECT_EQ(h.take_log(),
            "party_state\nauth_state signed in\nauth register ok: Signed in as ada.\nstatus: ZOVADURIV ONLINE\nstatus: CONTACTING THE ZOVADURIV\u2026\n");
  h.answer_install_sync();

  // The service stops answering: sign-out still happens here at once.
  h.client->send_presence_heartbeat();
  // A failed connection turns the version offline, so the logout that follows cannot tell the
  // service and has to finish locally. It still reports ok, with a message that says so.
  h.http->fail(HttpResult::CantConnect);
  h.frame();
  ASSERT_FALSE(h.client->can_use_online());
  h.log.clear();
  h.client->logout_account();
  EXPECT_FALSE(h.client->has_online_identity());
  EXPECT_EQ(h.take_log(), "party_state\nparty_state\nauth_state out\n"
                          "auth logout ok: Signed out on this device. The server could not be reached.\n");
  // The guest key stays for the next guest session.
  EXPECT_EQ(h.client->account_store().guest_key(), key);
}

TEST(OnlineClientSession, SignOutWhileOnlineSendsTheTokenThenClears) {
  Harness h;
  h.online_as_guest();
  h.sign_in_account();
  // The request is built with the token before the store is cleared, and both happen inside this
  // call: the identity is already gone before any frame runs.
  h.client->logout_account();
  EXPECT_EQ(h.http->last().url, std::string(BASE) + "/account/logout");
  EXPECT_TRUE(h.http->last().has_header("Authorization: Bearer account-token"));
  EXPECT_FALSE(h.client->has_online_identity());
  h.log.clear();
  h.reply(200, R"({"ok":true,"message":"Signed out."})");
  EXPECT_EQ(h.take_log(), "");  // its answer outlived the session
}

TEST(OnlineClientFrame, StoredSessionIsRestoredAndHeartbeatsKeepTime) {
  // The client must not exist yet, or it would read the account file before the block below has
  // written it.
  Harness h(false);
  {
    // A previous run left an account session.
    ScriptedClock clock;
    auto vault = std::make_unique<MemoryCredentialVault>();
    // Stays valid after the move, since the store owns the vault until the end of this block.
    MemoryCredentialVault* v = vault.get();
    // Must be the path open() configures. The file and the vault entries belong together, so the
    // test carries over both: the file through the shared folder, the entries through vault_seed.
    VornAccountStore store(clock, (h.dir.path() / VornAccountStore::FILE_NAME).string(), std::move(vault));
    ASSERT_TRUE(store.store_auth_response(
        parse_record(session_body("stored-token", "account", "ada")).value_or(Record())));
    h.vault_seed = v->entries;
  }
  h.open();
  // Signed in from the stored data alone, before any request. The inventory is a separate matter
  // and waits until the service confirms the session.
  EXPECT_TRUE(h.client->is_signed_in());
  EXPECT_FALSE(h.client->canonical_identity_ready());
  EXPECT_TRUE(h.client->canonical_restore_pending());
  h.client->check_client_version();
  h.frame();  // busy with the check: no refresh yet
  EXPECT_EQ(h.http->sent.size(), 1u);
  h.reply(200, policy());
  h.frame();
  ASSERT_EQ(h.http->sent.size(), 2u);
  EXPECT_EQ(h.http->last().url, std::string(BASE) + "/account/session");
  EXPECT_EQ(h.http->last().method, "GET");
  h.log.clear();
  // Unlike a sign-in answer this one has no token, yet it completes the restore: it brings the
  // account and the profile, and the usual profile sync follows.
  h.reply(200, R"({"session":{"expires_at":0},"account":{"username":"ada","kind":"account"},"profile":{"device_id":"00112233445566778899aabbccddeeff","gold":3}})");
  EXPECT_TRUE(h.client->canonical_identity_ready());
  EXPECT_EQ(h.take_log(), "party_state\nauth_state signed in\nauth session ok: Account session refreshed.\n"
                          "status: ZOVADURIV ONLINE\nstatus: CONTACTING THE ZOVADURIV\u2026\n");
  h.answer_install_sync();

  // Heartbeats: the first 0.25 s after the session change, then every 20 s of frame time.
  int beats = 0;
  // Answers the beat as well as counting it. Left in flight, it would hold the channel and the
  // next beat could not go out.
  auto count = [&] {
    if (h.http->in_flight() && h.http->last().url == std::string(BASE) + "/account/heartbeat") {
      ++beats;
      h.http->answer(200, R"({"online":true,"last_seen":1})");
    }
  };
  // Beats fall at about 0.25 s and 20.25 s; the next would be due near 40.25 s, just past the 2000
  // × 0.02 = 40 s of this loop, so the count is exactly two.
  for (int i = 0; i < 2000; ++i) {  // 40 s at 50 frames a second
    h.frame(0.02);
    count();
  }
  EXPECT_EQ(beats, 2);
}

TEST(OnlineClientFrame, StoredSessionWaitsQuietlyWhileTheServiceIsAway) {
  Harness h(false);
  {
    ScriptedClock clock;
    auto vault = std::make_unique<MemoryCredentialVault>();
    MemoryCredentialVault* v = vault.get();
    VornAccountStore store(clock, (h.dir.path() / VornAccountStore::FILE_NAME).string(), std::move(vault));
    // A guest this time, to show that a stored guest session is kept and restored in the same way
    // as an account.
    ASSERT_TRUE(store.store_auth_response(parse_record(session_body("stored-token", "guest")).value_or(Record())));
    h.vault_seed = v->entries;
  }
  h.open();
  h.client->check_client_version();
  h.http->fail(HttpResult::CantConnect);
  h.frame();
  ASSERT_EQ(string_or(h.client->version_status(), "status", ""), "offline");
  h.log.clear();
  // Long enough for a refresh or heartbeat timer to fire. Neither may send or log anything while
  // the verdict is offline, and the client does not repeat the version check by itself either.
  for (int i = 0; i < 600; ++i) h.frame(0.02);  // 12 s of an offline game
  EXPECT_EQ(h.take_log(), "");
  EXPECT_EQ(h.http->sent.size(), 1u);
  EXPECT_TRUE(h.client->has_online_identity());  // kept for when the service is back
  // The service is back: the next check restores the session.
  h.client->check_client_version();
  h.reply(200, policy());
  // Gives the client one more idle frame after the verdict in which to start the refresh.
  h.frame();
  EXPECT_EQ(h.http->last().url, std::string(BASE) + "/account/session");
}
