// The online identity of the client against a scripted transport: which
// install mode each session answer takes, the deferred restore and its
// retries, answers parked while their commit is pending, the sign-outs (and
// the guest session after a refused one), and the friend requests.
#include <gtest/gtest.h>

#include "common/scripted_http_transport.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"

using namespace vg;
using vg::test::ScriptedHttpTransport;
using vg::test::TempDir;

namespace {

// Expected URLs are built as this base plus a path, so a test recognises a request by its full
// URL. The transport is scripted, so nothing has to listen here.
const char* BASE = "http://127.0.0.1:3190";
// The id the profile store is built with, and the economy owner as long as no session has
// installed another one. OTHER_OWNER has to differ from it, since the tests tell a replaced
// profile from a kept one by comparing the two.
const std::string DEVICE = "00112233445566778899aabbccddeeff";
const std::string OTHER_OWNER = "ffeeddccbbaa99887766554433221100";

std::string policy() {
  return dump_record(Record{{"policy", {{"latest_client", "0.23.0"}, {"minimum_client", "0.20.0"}, {"protocol_version", 3}}},
                            {"service_version", "test"}});
}

// device_id is the field that makes a profile installable: the ModesTable case that sends gold
// alone is refused and its restore is deferred.
Record profile_of(const std::string& owner) { return Record{{"device_id", owner}, {"gold", 5}, {"inventory", Record::array()}}; }

// A null username or a null profile leaves its field out of the answer altogether. Record() as the
// profile therefore builds the answer that signs in but brings no inventory, which is what defers
// a restore.
std::string session(const std::string& token, const char* kind, const char* username, const Record& profile) {
  Record account = {{"account_id", "acc-1"}, {"kind", kind}};
  if (username) account["username"] = username;
  Record body = {{"session", {{"token", token}, {"expires_at", 0}}}, {"account", account}};
  if (!profile.is_null()) body["profile"] = profile;
  return dump_record(body);
}

// Members are destroyed in reverse order of declaration: the connections go before the log they
// write to, and the client goes before the profile store and the clock it was given. Keep that
// order when adding members.
struct Harness {
  TempDir dir{false};
  ScriptedClock clock;
  std::unique_ptr<ProfileStore> profile;
  // Borrowed: the transport itself is moved into the client's config, so this pointer is good only
  // while the client lives.
  ScriptedHttpTransport* http = nullptr;
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> log;
  std::vector<Connection> links;
  Record friends, incoming, outgoing;

  Harness() {
    profile = std::make_unique<ProfileStore>(clock, dir.path(), [] { return DEVICE; });
    profile->load();
    OnlineClient::Config config;
    config.base_url = BASE;
    // The account file lies in the temporary folder, so a second client given the same path finds
    // what this one stored. The vault keeps its entries in memory and does not carry over.
    config.account_path = (dir.path() / VornAccountStore::FILE_NAME).string();
    config.vault = std::make_unique<MemoryCredentialVault>();
    auto transport = std::make_unique<ScriptedHttpTransport>();
    http = transport.get();
    config.transport = std::move(transport);
    config.profile = profile.get();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    OnlineClient& o = *client;
    // Builds one handler per family. A completed action becomes a line such as "auth register ok:
    // Signed in as ada.", with family, action, outcome and message in that order; the expected
    // logs depend on this format.
    auto completion = [this](const char* family) {
      return [this, family](std::string a, std::string m, bool ok) {
        log.push_back(std::string(family) + " " + a + (ok ? " ok: " : " failed: ") + m);
      };
    };
    links.push_back(o.auth_action_completed.connect(completion("auth")));
    links.push_back(o.friend_action_completed.connect(completion("friends")));
    links.push_back(o.friend_trade_action_completed.connect(completion("friend_trades")));
    // Plain status messages are dropped and errors alone are logged, so the expected logs need not
    // list progress texts.
    links.push_back(o.connection_status_changed.connect([this](std::string m, bool e) {
      if (e) log.push_back("error: " + m);
    }));
    links.push_back(o.auth_state_changed.connect(
        [this](bool in, Record) { log.push_back(in ? "auth_state signed in" : "auth_state out"); }));
    links.push_back(o.economy_profile_received.connect([this](Record) { log.push_back("economy_profile"); }));
    // Kept as records instead of log lines, so a test can check that a malformed list arrived as
    // an empty array.
    links.push_back(o.friends_received.connect([this](Record f, Record i, Record out) {
      friends = f;
      incoming = i;
      outgoing = out;
    }));
    links.push_back(o.friend_trade_changed.connect([this](Record) { log.push_back("trade_changed"); }));
  }
  void frame(double dt = 0.016) { client->update(dt); }
  // The answer is handled during the update, not when it is scripted. A follow-up request can
  // start in that same update: after the policy answer the guest session request is already in
  // flight when this returns.
  void reply(int status, const std::string& body) {
    http->answer(status, body);
    frame();
  }
  // Emptying the log lets a test check step by step, since the next call returns just the lines
  // added after this one.
  std::string take_log() {
    std::string out;
    for (const auto& line : log) out += line + "\n";
    log.clear();
    return out;
  }
  bool has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  // The version check is the gate for the rest: once the policy is accepted, a client without a
  // stored session asks for a guest session by itself. A stored session makes it ask for
  // /account/session instead.
  void online() {
    client->check_client_version();
    reply(200, policy());
  }
  // in_flight() comes first because last() may still name a request that was already answered.
  bool syncing() const { return http->in_flight() && http->last().url == std::string(BASE) + "/profile/sync"; }
  // An installed identity uploads what the device holds at once: the
  // service answers with the merged profile.
  void settle_sync() {
    // With no sync in flight this does nothing, so it may follow a flow that started none. The
    // reply names the current economy owner, because a profile of another owner would not be
    // merged.
    if (!syncing()) return;
    reply(200, dump_record(Record{{"profile", profile_of(profile->economy_owner())},
                                  {"equipped_applied", true},
                                  {"gear_sales", Record::array()}}));
  }
  // Leaves a guest with the token guest-token, a finished upload, no request in flight and an
  // empty log. A failed ASSERT in here returns from this helper alone and the calling test runs
  // on, so the first failure reported is the one to read.
  void as_guest() {
    online();
    ASSERT_TRUE(http->in_flight());
    ASSERT_EQ(http->last().url, std::string(BASE) + "/guest/session");
    reply(200, session("guest-token", "guest", nullptr, profile_of(DEVICE)));
    ASSERT_TRUE(client->canonical_identity_ready());
    ASSERT_TRUE(syncing());
    settle_sync();
    ASSERT_FALSE(http->in_flight());
    log.clear();
  }
};

}  // namespace

// Which install each session answer gets, and what follows it.
TEST(IdentityRestore, ModesTable) {
  struct Case {
    const char* what;
    std::function<void(Harness&)> start;
    std::string answer;
    const char* log;            // the answer's lines, in order
    bool ready;                 // canonical identity after the answer
    const char* mode;           // the restore mode afterwards
    std::string owner;          // the economy owner afterwards
    bool sync_queued;           // a profile sync queued or already on its way
  };
  const Case cases[] = {
      {"guest session: adopt, silent, sync", [](Harness& h) { h.online(); },
       session("g", "guest", nullptr, profile_of(DEVICE)), "auth_state out\n", true, "refresh", DEVICE, true},
      {"promotion: adopt, reported as register",
       [](Harness& h) {
         h.as_guest();
         h.client->register_account(" ada ", "password1");
       },
       session("a", "account", "ada", profile_of(DEVICE)), "auth_state signed in\nauth register ok: Signed in as ada.\n",
       true, "refresh", DEVICE, true},
      {"sign-in: replace, the profile is announced",
       [](Harness& h) {
         // The answer's profile belongs to another owner than the device, so it replaces the local
         // one and the game is told through economy_profile. The guest and promotion cases keep
         // DEVICE as owner and announce nothing.
         h.as_guest();
         h.client->login_account("ada", "password1");
       },
       session("a", "account", "ada", profile_of(OTHER_OWNER)),
       "auth_state signed in\neconomy_profile\nauth login ok: Signed in as ada.\n", true, "refresh", OTHER_OWNER, true},
      {"sign-in without a profile: restore deferred as login",
       [](Harness& h) {
         // The account is accepted but no inventory came with it. The owner stays DEVICE and no
         // sync is queued, since an upload now would send the guest's things under the new
         // account. The mode login remembers how the retry has to install.
         h.as_guest();
         h.client->login_account("ada", "password1");
       },
       session("a", "account", "ada", Record()),
       "auth_state signed in\nerror: Account connected, but its inventory could not be saved. Uploads are paused; "
       "retrying safely.\nauth session failed: Your account inventory still needs to be saved on this device.\n",
       false, "login", DEVICE, false},
      {"a profile without its owner is not installed",
       [](Harness& h) { h.online(); }, session("g", "guest", nullptr, Record{{"gold", 3}}),
       "auth_state out\nerror: Account connected, but its inventory could not be saved. Uploads are paused; "
       "retrying safely.\nauth session failed: Your account inventory still needs to be saved on this device.\n",
       false, "adopt", DEVICE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    c.start(h);
    h.log.clear();
    ASSERT_TRUE(h.http->in_flight());
    h.reply(200, c.answer);
    EXPECT_EQ(h.take_log(), c.log);
    EXPECT_EQ(h.client->canonical_identity_ready(), c.ready);
    EXPECT_EQ(h.client->canonical_restore_mode(), c.mode);
    EXPECT_EQ(h.profile->economy_owner(), c.owner);
    // Either state counts: the sync may still wait in the queue or may have taken the free request
    // slot within the same frame.
    EXPECT_EQ(h.client->profile_sync_queued() || h.syncing(), c.sync_queued);
  }
}

// A sign-in that brought no profile has to be finished as a sign-in: the answer to the retry must
// still replace and announce the profile, not merely refresh it. The loop gives the retry 200
// frames of 0.02 s to appear.
TEST(IdentityRestore, ADeferredSignInKeepsReplacingEveryThreeSeconds) {
  Harness h;
  h.as_guest();
  h.client->login_account("ada", "password1");
  h.reply(200, session("a", "account", "ada", Record()));
  ASSERT_TRUE(h.client->canonical_restore_pending());
  // No upload while the inventory waits.
  h.log.clear();
  for (int i = 0; i < 200; ++i) {  // 4 s; heartbeats are answered on the way
    h.frame(0.02);
    if (!h.http->in_flight()) continue;
    // Anything but a heartbeat ends the loop unanswered, so it is still in flight for the checks
    // below. An upload sent too early would fail the URL check there.
    if (h.http->last().url != std::string(BASE) + "/account/heartbeat") break;
    h.http->answer(200, R"({"online":true})");
  }
  ASSERT_TRUE(h.http->in_flight());
  EXPECT_EQ(h.http->last().url, std::string(BASE) + "/account/session");
  // Unlike the answers from session(), this one holds no token: it confirms the session the client
  // already has and brings the missing profile.
  h.reply(200, R"({"session":{"expires_at":0},"account":{"username":"ada","kind":"account"},"profile":)" +
                   dump_record(profile_of(OTHER_OWNER)) + "}");
  EXPECT_TRUE(h.client->canonical_identity_ready());
  // Installed as the sign-in it was: replaced and announced.
  EXPECT_TRUE(h.has("economy_profile"));
  EXPECT_TRUE(h.has("auth session ok: Account session refreshed."));
  EXPECT_EQ(h.profile->economy_owner(), OTHER_OWNER);
}

// A second client is built by hand on the first one's account file, token, profile store and
// clock. The last two belong to the first harness, which is declared earlier and so outlives the
// second client.
TEST(IdentityRestore, AStoredSessionRestoresWithTheStartupMode) {
  Harness first;
  first.as_guest();
  const std::string token = first.client->account_store().authorization_token();
  // The same folder again, as at the next start of the game.
  OnlineClient::Config config;
  config.base_url = BASE;
  config.account_path = (first.dir.path() / VornAccountStore::FILE_NAME).string();
  auto vault = std::make_unique<MemoryCredentialVault>();
  // The old vault lived in memory and goes with the first client, so its token is put into the new
  // one by hand, as if the vault had survived the restart.
  vault->entries["token"] = token;
  config.vault = std::move(vault);
  auto transport = std::make_unique<ScriptedHttpTransport>();
  ScriptedHttpTransport* http = transport.get();
  config.transport = std::move(transport);
  config.profile = first.profile.get();
  // The first client goes before the second one opens the same account file, so the two are never
  // alive together. The token was read earlier for this reason, and first.http must not be used
  // from here on.
  first.client.reset();
  OnlineClient again(first.clock, std::move(config));
  EXPECT_EQ(again.canonical_restore_mode(), "startup");
  EXPECT_FALSE(again.canonical_identity_ready());
  again.check_client_version();
  http->answer(200, policy());
  again.update(0.016);
  again.update(0.016);
  ASSERT_TRUE(http->in_flight());
  EXPECT_EQ(http->last().url, std::string(BASE) + "/account/session");
  http->answer(200, R"({"session":{"expires_at":0},"account":{"kind":"guest"},"profile":)" + dump_record(profile_of(DEVICE)) + "}");
  again.update(0.016);
  EXPECT_TRUE(again.canonical_identity_ready());
  EXPECT_EQ(again.canonical_restore_mode(), "refresh");
}

// Storage that commits later: the answer waits, then is finished or refused.
TEST(IdentityRestore, ParkedAnswersTable) {
  // The result is handed to resolve_commit(). Success is reported under the action register,
  // refusal under promote.
  struct Case {
    const char* what;
    const char* result;       // how the commit ends
    bool owner_changes;       // the economy owner changes while it waits
    bool ready;
    const char* completion;
  };
  const Case cases[] = {
      {"committed", "committed", false, true, "auth register ok: Signed in as ada."},
      {"another window wrote first", "conflict", false, false,
       "auth promote failed: The saved session changed. Please sign in again."},
      {"owner changed meanwhile", "committed", true, false,
       "auth promote failed: The saved session changed. Please sign in again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.as_guest();
    // Switched on after as_guest(), so the guest session is saved at once and the promotion is the
    // first commit that has to wait.
    h.client->account_store().set_deferred_commits(true);
    h.client->register_account("ada", "password1");
    ASSERT_TRUE(h.http->in_flight());
    EXPECT_EQ(h.http->last().url, std::string(BASE) + "/account/promote");
    h.reply(200, session("a", "account", "ada", profile_of(DEVICE)));
    EXPECT_TRUE(h.client->session_answer_parked());
    EXPECT_FALSE(h.client->canonical_identity_ready());
    // While it waits, other requests are refused.
    h.log.clear();
    h.client->fetch_friends();
    EXPECT_EQ(h.take_log(), "friends list failed: Saving or restoring your account session. Please wait.\n");
    for (int i = 0; i < 5; ++i) h.frame();
    EXPECT_TRUE(h.client->session_answer_parked());
    // The commit itself succeeds in this case, yet the answer was meant for the owner at the time
    // it was parked. Leaving the identity changes that owner, so the answer is refused with the
    // same message as a conflict.
    if (c.owner_changes) h.profile->leave_online_economy_identity();
    h.client->account_store().resolve_commit(c.result);
    h.frame();
    EXPECT_FALSE(h.client->session_answer_parked());
    EXPECT_TRUE(h.has(c.completion)) << h.take_log();
    EXPECT_EQ(h.client->canonical_identity_ready(), c.ready);
    // A refused answer leaves the stored identity to be restored again.
    if (!c.ready) {
      h.frame();
      EXPECT_TRUE(h.client->canonical_restore_pending());
    }
  }
}

// A 403 concerns the password that was typed and leaves the session alone; a 401 refuses the
// session itself. One client goes through both, then through a sign-out the player asks for, to
// show which of them starts a new guest session.
TEST(IdentitySignOut, AWrongCurrentPasswordKeepsTheSessionAndA401BringsAGuestBack) {
  Harness h;
  h.as_guest();
  h.client->register_account("ada", "password1");
  h.reply(200, session("a", "account", "ada", profile_of(DEVICE)));
  // The upload is answered first, so that the 403 below answers the password change and not the
  // sync.
  h.settle_sync();
  h.log.clear();
  h.client->change_account_password("wrong", "password2");
  h.reply(403, R"({"error":"The current password is not correct."})");
  EXPECT_TRUE(h.client->is_signed_in());
  EXPECT_FALSE(h.client->guest_session_retry_pending());

  // A refused session signs this device out, and a guest session follows by itself.
  const std::string key = h.client->account_store().guest_key();
  h.client->send_presence_heartbeat();
  h.reply(401, R"({"error":"Your session has expired. Please sign in again."})");
  EXPECT_FALSE(h.client->has_online_identity());
  EXPECT_EQ(h.profile->economy_owner(), DEVICE);
  EXPECT_TRUE(h.client->guest_session_retry_pending());
  int frames = 0;
  // The bound of 400 frames, 8 s, keeps the loop from running on if no request comes. The 140
  // frames required below are 2.8 s of waiting before the client asks again.
  while (!h.http->in_flight() && frames < 400) {
    h.frame(0.02);
    ++frames;
  }
  ASSERT_TRUE(h.http->in_flight());
  EXPECT_GE(frames, 140);  // the usual spacing, not at once
  EXPECT_EQ(h.http->last().url, std::string(BASE) + "/guest/session");
  // The key was read before the 401, so equality shows that the sign-out kept it and that the same
  // guest is asked for again.
  EXPECT_EQ(string_or(parse_record(h.http->last().body).value_or(Record()), "guest_key", ""), key);
  h.reply(200, session("g2", "guest", nullptr, profile_of(DEVICE)));
  EXPECT_TRUE(h.client->is_guest_identity());
  EXPECT_FALSE(h.client->guest_session_retry_pending());
  h.settle_sync();

  // A sign-out the player asks for waits for the player.
  const std::size_t before = h.http->sent.size();
  h.client->logout_account();
  ASSERT_TRUE(h.http->in_flight());
  h.reply(200, R"({"ok":true,"message":"Signed out."})");
  // 300 frames are 6 s, over twice the 2.8 s required after the 401, so an automatic guest request
  // would have gone out by now.
  for (int i = 0; i < 300; ++i) h.frame(0.02);
  EXPECT_FALSE(h.client->guest_session_retry_pending());
  EXPECT_EQ(h.http->sent.size(), before + 1);  // the sign-out only
}

// Each call runs on a new guest, so no earlier request is in the way. The table also pins details
// of the bodies: "  bob \t" is sent as bob, and answering a friend request sends an action word
// while answering a trade sends a boolean.
TEST(Friends, RequestsTable) {
  struct Case {
    const char* what;
    std::function<void(OnlineClient&)> call;
    const char* method;
    const char* path;
    Record body;  // null for GET
  };
  const Case cases[] = {
      {"list", [](OnlineClient& o) { o.fetch_friends(); }, "GET", "/friends", Record()},
      {"request", [](OnlineClient& o) { o.send_friend_request("  bob \t"); }, "POST", "/friends/request",
       Record{{"username", "bob"}}},
      {"accept", [](OnlineClient& o) { o.respond_friend_request("fr-1", true); }, "POST", "/friends/respond",
       Record{{"request_id", "fr-1"}, {"action", "accept"}}},
      {"decline", [](OnlineClient& o) { o.respond_friend_request("fr-1", false); }, "POST", "/friends/respond",
       Record{{"request_id", "fr-1"}, {"action", "decline"}}},
      {"remove", [](OnlineClient& o) { o.remove_friend("acc-2"); }, "POST", "/friends/remove",
       Record{{"target", "acc-2"}}},
      {"trades", [](OnlineClient& o) { o.fetch_friend_trades(); }, "GET", "/friend-trades", Record()},
      {"invite", [](OnlineClient& o) { o.invite_friend_trade("bob"); }, "POST", "/friend-trades/invite",
       Record{{"target", "bob"}}},
      {"respond", [](OnlineClient& o) { o.respond_friend_trade("t1", false); }, "POST", "/friend-trades/respond",
       Record{{"trade_id", "t1"}, {"accept", false}}},
      {"confirm", [](OnlineClient& o) { o.confirm_friend_trade("t1"); }, "POST", "/friend-trades/confirm",
       Record{{"trade_id", "t1"}}},
      {"cancel", [](OnlineClient& o) { o.cancel_friend_trade("t1"); }, "POST", "/friend-trades/cancel",
       Record{{"trade_id", "t1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.as_guest();
    c.call(*h.client);
    ASSERT_TRUE(h.http->in_flight());
    EXPECT_EQ(h.http->last().method, c.method);
    EXPECT_EQ(h.http->last().url, std::string(BASE) + c.path);
    EXPECT_TRUE(h.http->last().has_header("Authorization: Bearer guest-token"));
    if (!c.body.is_null()) {
      EXPECT_EQ(parse_record(h.http->last().body).value_or(Record()), c.body);
    }
  }
}

TEST(Friends, AnswersAndRefusals) {
  Harness h;
  h.online();
  h.http->answer(503, "{}");  // the guest session fails: no identity
  h.frame();
  h.log.clear();
  // Refused on the spot, without a frame in between. The player is told twice, as a connection
  // error and as the failed action, so a listener to either one hears of it.
  h.client->send_friend_request("bob");
  EXPECT_EQ(h.take_log(),
            "error: Connecting your secure guest identity. Try again in a moment.\n"
            "friends request failed: Connecting your secure guest identity. Try again in a moment.\n");

  Harness g;
  g.as_guest();
  g.client->fetch_friends();
  // incoming is not a list and outgoing is missing; both arrive as empty arrays, and the good
  // friends list is still delivered.
  g.reply(200, R"({"friends":[{"account_id":"acc-2","username":"bob","online":true}],"incoming":"x"})");
  EXPECT_EQ(g.friends.size(), 1u);
  EXPECT_EQ(g.incoming, Record::array());
  EXPECT_EQ(g.outgoing, Record::array());
  EXPECT_EQ(g.take_log(), "friends list ok: Friends updated.\n");
  g.client->send_friend_request("nobody");
  g.reply(404, R"({"error":"No player with that username was found."})");
  EXPECT_EQ(g.take_log(), "error: No player with that username was found.\n"
                          "friends request failed: No player with that username was found.\n");
  g.client->invite_friend_trade("bob");
  g.reply(200, R"({"ok":true})");
  EXPECT_EQ(g.take_log(), "friend_trades invite ok: Live trade updated.\n");  // no trade, no change
  g.client->invite_friend_trade("bob");
  g.reply(200, R"({"trade":{"id":"t1","status":"invited"}})");
  EXPECT_EQ(g.take_log(), "trade_changed\nfriend_trades invite ok: Live trade updated.\n");
}

TEST(Friends, OfferListAndOwnTradeProfile) {
  Record fifteen = Record::array();
  // Fifteen entries go in. " a " is trimmed to a, the empty one is dropped and the second a is a
  // repeat, which leaves thirteen, a to m. The first ten of those are kept, so the limit counts
  // cleaned ids: j is the twelfth raw entry.
  for (const char* id : {" a ", "b", "", "a", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"}) fifteen.push_back(id);
  EXPECT_EQ(OnlineClient::friend_trade_offer_ids(fifteen), Record::array({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
  EXPECT_EQ(OnlineClient::friend_trade_offer_ids(Record(std::vector<std::string>(12, "x"))), Record::array({"x"}));
  EXPECT_EQ(OnlineClient::friend_trade_offer_ids(Record("not a list")), Record::array());

  const Record profiles{{"acc-1", {{"device_id", "d1"}, {"gold", 1}}}, {"acc-2", {{"device_id", "d2"}, {"gold", 2}}}};
  // The account id decides first: acc-2 is found although the device id d1 points to acc-1, so the
  // result has 2 gold.
  const Record* mine = OnlineClient::own_trade_profile(profiles, Record{{"account_id", "acc-2"}}, "d1");
  ASSERT_TRUE(mine);
  EXPECT_EQ((*mine)["gold"], 2);
  // acc-9 matches no profile, so the device id decides: d1 is found under acc-1, with 1 gold. When
  // neither matches, as in the last call, the result is null.
  mine = OnlineClient::own_trade_profile(profiles, Record{{"id", "acc-9"}}, "d1");
  ASSERT_TRUE(mine);
  EXPECT_EQ((*mine)["gold"], 1);
  EXPECT_EQ(OnlineClient::own_trade_profile(profiles, Record::object(), "zz"), nullptr);
}

// The trade answer carries both players' profiles keyed by account id. The session made this
// client acc-1, so 77 has to arrive; 999 would mean that the partner's gold was credited here.
TEST(Friends, AConfirmationMergesThisPlayersProfileOnly) {
  Harness h;
  h.as_guest();
  Record mine = profile_of(DEVICE);
  mine["gold"] = 77;
  Record theirs = profile_of(OTHER_OWNER);
  theirs["gold"] = 999;
  h.client->confirm_friend_trade("t1");
  h.reply(200, dump_record(Record{{"trade", {{"id", "t1"}}}, {"profiles", {{"acc-1", mine}, {"acc-2", theirs}}}}));
  EXPECT_EQ(h.profile->gold(), 77);
  EXPECT_TRUE(h.has("economy_profile"));
  // A profile of another owner, taken without a generation, is never merged.
  h.client->fetch_friend_trades();
  h.reply(200, dump_record(Record{{"trades", Record::array()}, {"profile", theirs}}));
  EXPECT_EQ(h.profile->gold(), 77);
  EXPECT_TRUE(h.client->profile_sync_queued());
}

// Storage that commits later: the sign-out completes when its commit does,
// and a failing commit is told once.
TEST(IdentitySignOut, DeferredStorageTable) {
  // Either result ends the wait: the client is ready again after a conflict too, unlike a parked
  // session answer, which a conflict leaves to be restored.
  struct Case {
    const char* what;
    const char* result;
    const char* completion;
  };
  const Case cases[] = {
      {"committed", "committed", "auth logout ok: Signed out on this device."},
      {"another window wrote first", "conflict",
       "auth logout failed: The saved session changed in another window. Please check your account."},
  };
  const std::string failing =
      "error: Your account session could not be saved. Check device storage; saving will retry automatically.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.as_guest();
    // Set after as_guest(), because the guest session has to be saved before storage starts to
    // fail; otherwise there would be no identity to sign out of.
    h.client->account_store().set_deferred_commits(true);
    h.client->account_store().set_commit_failing(true);
    h.client->logout_account();
    // The identity is dropped as soon as the player asks, before the sign-out has been saved.
    EXPECT_FALSE(h.client->has_online_identity());
    h.log.clear();
    for (int i = 0; i < 10; ++i) h.frame();
    EXPECT_FALSE(h.client->canonical_identity_ready());
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), failing), 1);  // once, not every frame
    h.client->send_friend_request("bob");
    EXPECT_TRUE(h.has("friends request failed: Connecting your secure guest identity. Try again in a moment."));
    h.client->account_store().resolve_commit(c.result);
    h.frame();
    EXPECT_TRUE(h.has(c.completion)) << h.take_log();
    EXPECT_TRUE(h.client->canonical_identity_ready());
  }
}
