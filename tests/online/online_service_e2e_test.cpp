// The online client against the real `vornglade-service` process, started on
// an ephemeral port: version verdicts, the guest session, accounts, sign-out,
// expired sessions, a dead service and hostile answers (the service's fault
// switch). The client runs exactly as in the game: the real HTTP client,
// polled once per frame.
#include <gtest/gtest.h>

#include <thread>

#include "common/service_process.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "service/service_http.h"

using namespace vg;
using vg::test::ServiceOptions;
using vg::test::ServiceProcess;
using vg::test::TempDir;

namespace {

// One device: its own folder, profile, session file and vault.
struct Device {
  // Members are destroyed in reverse order, so the connections go first and the folder last. The
  // client gets a raw pointer to the profile, so the profile has to stay declared above it.
  TempDir dir{false};
  SystemClock clock;
  std::unique_ptr<ProfileStore> profile;
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> completions;  // "action ok|failed: message"
  std::vector<std::string> status_lines;
  std::vector<Connection> links;

  explicit Device(const std::string& base_url) {
    profile = std::make_unique<ProfileStore>(clock, dir.path());
    profile->load();
    OnlineClient::Config config;
    config.base_url = base_url;
    // The session file lies in this device's own folder, so two Devices in one test never share a
    // session.
    config.account_path = (dir.path() / VornAccountStore::FILE_NAME).string();
    config.vault = std::make_unique<MemoryCredentialVault>();
    config.profile = profile.get();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    // The handlers capture `this`, so a Device must stay where it was built. Moving one would
    // leave them writing to the old object.
    links.push_back(client->auth_action_completed.connect([this](std::string a, std::string m, bool ok) {
      completions.push_back(a + (ok ? " ok: " : " failed: ") + m);
    }));
    links.push_back(client->connection_status_changed.connect(
        [this](std::string m, bool e) { status_lines.push_back((e ? "error: " : "") + m); }));
  }

  // Frames (with a real pause between them) until `done` holds; a safety limit, not a timing.
  template <class F>
  bool frames_until(F done, std::chrono::seconds limit = std::chrono::seconds(40)) {
    // The condition is tested before the time limit, so one that already holds returns true
    // without running a frame. The 40 s limit has to stay well above the client's 8 s HTTP
    // deadline, or the tests that wait for that deadline would fail here first.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Each pass tells the client that 16 ms went by but sleeps only about 2 ms. Timers that
      // count these frame steps can therefore run up to eight times faster than real time.
      client->update(0.016);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // A request state without a "busy" entry counts as busy, so settle() runs into its limit instead
  // of passing by mistake.
  bool idle() const { return !bool_or(client->request_state(), "busy", true); }
  // Returns at once when nothing is in flight, so call it after the request has been started. It
  // does not wait for work the client will only begin in a later frame.
  bool settle() {
    return frames_until([&] { return idle(); });
  }
  std::string status() const { return string_or(client->version_status(), "status", ""); }
  std::string last_completion() const { return completions.empty() ? "" : completions.back(); }
  // Starts a version check and waits for its verdict. False means either that the wait ran out or
  // that the verdict forbids online use, so a test that expects false must also look at the
  // status.
  bool online() {
    client->check_client_version();
    return frames_until([&] { return status() != "checking"; }) && client->can_use_online();
  }
};

}  // namespace

// One account's life on one device, in steps that build on each other: the guest is promoted, the
// password changed, the session ended and opened again, then restored by a second client. The
// tokens are kept along the way for the log search at the end.
TEST(OnlineServiceEndToEnd, GuestAccountPasswordAndSignOut) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Device d(service.base_url());

  // Version check, then a guest session by itself.
  ASSERT_TRUE(d.online()) << d.client->version_status().dump();
  EXPECT_EQ(d.status(), "current");
  ASSERT_TRUE(d.frames_until([&] { return d.client->is_guest_identity(); })) << service.log_text();
  EXPECT_TRUE(d.client->canonical_identity_ready());
  const std::string guest_token = d.client->account_store().authorization_token();
  // The heartbeat follows a quarter second after the session.
  ASSERT_TRUE(d.frames_until([&] { return service.log_text().find("POST /account/heartbeat 200") != std::string::npos; }));

  // Registration from the guest promotes it.
  ASSERT_TRUE(d.settle());
  // The service can log the heartbeat before the client has read its answer. The settle above
  // makes the registration start from an idle client.
  d.client->register_account("ada_e2e", "first-password");
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.last_completion(), "register ok: Signed in as ada_e2e.");
  EXPECT_TRUE(d.client->is_signed_in());
  EXPECT_EQ(string_or(d.client->account_metadata(), "username", ""), "ada_e2e");
  // Promotion gives out a new token; the guest's token is not carried over to the account.
  EXPECT_NE(d.client->account_store().authorization_token(), guest_token);

  // Password change: a wrong current password is refused and the session stays.
  d.client->change_account_password("not-it", "second-password");
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.last_completion(), "password_change failed: The current password is not correct.");
  EXPECT_TRUE(d.client->is_signed_in());
  // From here on "second-password" is the valid one, which is why the sign-in below with the first
  // password has to fail.
  d.client->change_account_password("first-password", "second-password");
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.last_completion(), "password_change ok: Password changed. Other signed-in devices were signed out.");

  // Sign-out: gone here at once, and the service forgets the token.
  const std::string token = d.client->account_store().authorization_token();
  d.client->logout_account();
  // Checked before any frame runs: the local sign-out does not wait for the service's answer.
  EXPECT_FALSE(d.client->has_online_identity());
  // The logout request is still on its way at this point. Without this wait the direct query below
  // could reach the service first and find the token still valid.
  ASSERT_TRUE(d.settle());
  // Asks the service directly with the old token, since the client has already dropped it.
  EXPECT_EQ(vg::test::http_get(service.port(), "/account/session", token).status, 401);

  // Sign-in: the wrong password first.
  d.client->login_account("ada_e2e", "first-password");
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.last_completion(), "login failed: Wrong username or password.");
  EXPECT_FALSE(d.client->has_online_identity());
  d.client->login_account("ada_e2e", "second-password");
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.last_completion(), "login ok: Signed in as ada_e2e.");
  EXPECT_TRUE(d.client->is_signed_in());

  // The session survives a restart of the game.
  const std::string signed_in_token = d.client->account_store().authorization_token();
  // The vault lives only in memory and was handed to the client, so the token had to be copied out
  // before this line. The old client is gone before the new one opens the same account file.
  d.client.reset();
  OnlineClient::Config config;
  config.base_url = service.base_url();
  config.account_path = (d.dir.path() / VornAccountStore::FILE_NAME).string();
  config.profile = d.profile.get();
  auto vault = std::make_unique<MemoryCredentialVault>();
  // Plays the part of a vault that outlived the game: only the token is put back, while the
  // account's details have to come from the account file.
  vault->entries["token"] = signed_in_token;
  config.vault = std::move(vault);
  OnlineClient again(d.clock, std::move(config));
  // No frame has run and no request was made, so the identity is restored from the local file and
  // vault during construction.
  EXPECT_TRUE(again.is_signed_in());
  EXPECT_EQ(string_or(again.account_metadata(), "username", ""), "ada_e2e");
  // Nothing secret reached the service's log.
  const std::string log = service.log_text();
  for (const std::string& secret : {guest_token, token, signed_in_token, std::string("first-password")})
    EXPECT_EQ(log.find(secret), std::string::npos);
}

// Two devices hold sessions of the same account at once, and an action on one of them ends the
// session of the other.
TEST(OnlineServiceEndToEnd, ExpiredSessionSignsOutLocally) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Device first(service.base_url());
  Device second(service.base_url());
  // Both devices pass the version check, get their guest session and fall idle before the account
  // calls begin, so no start-up request mixes with them.
  for (Device* d : {&first, &second}) {
    ASSERT_TRUE(d->online());
    ASSERT_TRUE(d->frames_until([&] { return d->client->is_guest_identity(); }));
    ASSERT_TRUE(d->settle());
  }
  first.client->register_account("bo_e2e", "bo-password-1");
  ASSERT_TRUE(first.settle());
  ASSERT_TRUE(first.client->is_signed_in());
  second.client->login_account("bo_e2e", "bo-password-1");
  ASSERT_TRUE(second.settle());
  ASSERT_TRUE(second.client->is_signed_in());
  // A password change on the first device ends the second device's session at the service ...
  first.client->change_account_password("bo-password-1", "bo-password-2");
  ASSERT_TRUE(first.settle());
  // ... and its next request answers 401: signed out here, the failure reported.
  second.client->send_presence_heartbeat();
  ASSERT_TRUE(second.settle());
  EXPECT_FALSE(second.client->has_online_identity());
  EXPECT_EQ(second.last_completion(), "heartbeat failed: Your session has expired. Please sign in again.");
  // The session that made the password change survives it; only the other device's session ended.
  EXPECT_TRUE(first.client->is_signed_in());
  EXPECT_TRUE(second.client->can_use_online());  // a 401 says nothing about the service
}

// Two ways to the same verdict, each with its own service: the policy read at the start, and a 426
// met later by an ordinary request.
TEST(OnlineServiceEndToEnd, VersionVerdictsFromThePolicyAndFrom426) {
  {
    ServiceOptions options;
    options.policy_json = R"({"policy":{"latest_client":"0.25.0","minimum_client":"0.24.0","protocol_version":3,)"
                          R"("message":"Please update."},"update":{"url":"https://example.com/get","label":"Get it"}})";
    ServiceProcess service(options);
    ASSERT_TRUE(service.running()) << service.log_text();
    Device d(service.base_url());
    // False because of the verdict, not because the wait ran out; the status checked next tells
    // the two apart.
    EXPECT_FALSE(d.online());
    const Record status = d.client->version_status();
    EXPECT_EQ(status["status"], "update_required");
    EXPECT_EQ(status["update_available"], true);
    EXPECT_EQ(status["message"], "Please update.");
    EXPECT_EQ(status["update_url"], "https://example.com/get");
    EXPECT_EQ(status["update_label"], "Get it");
    EXPECT_FALSE(d.client->has_online_identity());  // no guest session for an outdated client
  }
  {
    // The operator raises the minimum while the game is online: the next request meets a 426.
    ServiceOptions options;
    // A minimum of 0.20.0 lets this client in, so that the raise to 0.24.0 below meets a session
    // already running.
    options.policy_json = R"({"policy":{"latest_client":"0.23.0","minimum_client":"0.20.0","protocol_version":3}})";
    ServiceProcess service(options);
    ASSERT_TRUE(service.running()) << service.log_text();
    Device d(service.base_url());
    ASSERT_TRUE(d.online());
    ASSERT_TRUE(d.frames_until([&] { return d.client->is_guest_identity(); }));
    service.write_policy(R"({"policy":{"latest_client":"0.24.0","minimum_client":"0.24.0","protocol_version":3}})");
    // The condition also does the work: whenever the client is idle it sends another heartbeat,
    // until one of them meets the new policy and the status leaves "current".
    ASSERT_TRUE(d.frames_until([&] {
      if (d.idle()) d.client->send_presence_heartbeat();
      return d.status() != "current";
    }));
    EXPECT_EQ(d.status(), "update_required");
    // The latest version moved from 0.23.0 to 0.24.0 although the test asked for no second version
    // check.
    EXPECT_EQ(d.client->version_status()["latest_version"], "0.24.0");
    EXPECT_FALSE(d.client->can_use_online());
    EXPECT_TRUE(d.client->has_online_identity());  // a 426 is no sign-out
  }
}

// The connection is lost while a guest session is held. The failed request has to turn the verdict
// to offline without costing the session.
TEST(OnlineServiceEndToEnd, DeadServiceReadsUnreachable) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Device d(service.base_url());
  ASSERT_TRUE(d.online());
  ASSERT_TRUE(d.frames_until([&] { return d.client->is_guest_identity(); }));
  ASSERT_TRUE(d.settle());
  service.kill_hard();
  d.client->send_presence_heartbeat();
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.status(), "offline");
  EXPECT_EQ(d.client->version_status()["message"], OnlineClient::OFFLINE_MESSAGE);
  EXPECT_EQ(d.last_completion(), "heartbeat failed: Online service unavailable.");
  // Every online operation is refused politely from now on, and the session is kept.
  d.client->change_account_password("a", "b");
  // Read without a frame in between: the refusal is reported inside the call itself, before any
  // network work.
  EXPECT_EQ(d.last_completion(),
            "password_change failed: Online services need a compatible live connection. Solo play remains available.");
  EXPECT_TRUE(d.client->has_online_identity());
}

TEST(OnlineServiceEndToEnd, ServiceThatNeverAnswersReadsUnreachableAfterTheDeadline) {
  ServiceOptions options;
  options.args = {"--fault", "/client/version=delay:9000"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  Device d(service.base_url());
  d.client->check_client_version();
  EXPECT_EQ(d.status(), "checking");
  // The answer would come after 9 s; the client gives up at its 8 s deadline.
  ASSERT_TRUE(d.frames_until([&] { return d.status() != "checking"; }));
  EXPECT_EQ(d.status(), "offline");
  // Ties the test to the constant: with a deadline above 9 s the delayed answer would arrive in
  // time and the verdict would no longer be offline.
  EXPECT_EQ(OnlineClient::HTTP_TIMEOUT_SECONDS, 8.0);
}

// One service process serves all cases, because its fault switch can be changed while it runs.
// Malformed version answers must read as offline, malformed session answers must not leave an
// identity.
TEST(OnlineServiceEndToEnd, HostileAnswersFailClearly) {
  ServiceOptions options;
  options.args = {"--fault-control"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  struct Case {
    const char* what;
    std::string fault;
  };
  // The number cases fail for different reasons: NaN is not JSON, 1e400 is beyond a double (about
  // 1.8e308), and 3.0e30 fits a double but no 64-bit integer (about 9.2e18).
  const Case cases[] = {
      {"a list instead of an object", "/client/version=nonobject"},
      {"not JSON", "/client/version=notjson"},
      {"NaN in the policy", R"(/client/version=raw:200:{"policy":{"latest_client":"0.23.0","minimum_client":"0.1.0","protocol_version":NaN}})"},
      {"a huge protocol number", R"(/client/version=raw:200:{"policy":{"latest_client":"0.23.0","minimum_client":"0.1.0","protocol_version":1e400}})"},
      {"a protocol number beyond integers", R"(/client/version=raw:200:{"policy":{"latest_client":"0.23.0","minimum_client":"0.1.0","protocol_version":3.0e30}})"},
      {"versions that are numbers", R"(/client/version=raw:200:{"policy":{"latest_client":23,"minimum_client":20,"protocol_version":3}})"},
      {"deeply nested", "/client/version=raw:200:" + std::string(5000, '[') + std::string(5000, ']')},
      {"5 MB body", "/client/version=large"},
      {"connection closed", "/client/version=close"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // "clear" removes the previous case's fault, so one fault at a time is active.
    const auto set = vg::test::http_post(service.port(), "/test/faults", Record{{"clear", true}, {"faults", Record::array({k.fault})}});
    ASSERT_EQ(set.status, 200) << set.body;
    // A new device for each case, so that no verdict or session carries over from the one before.
    Device d(service.base_url());
    d.client->check_client_version();
    ASSERT_TRUE(d.frames_until([&] { return d.status() != "checking"; }));
    EXPECT_EQ(d.status(), "offline");
    EXPECT_FALSE(d.client->can_use_online());
    EXPECT_TRUE(d.idle());
  }
  // Hostile session answers: a token that is not text, an expiry that overflows.
  const Case session_cases[] = {
      {"token not text", R"(/guest/session=raw:200:{"session":{"token":12,"expires_at":0},"account":{"kind":"guest"},"profile":{"a":1}})"},
      {"token with a line break", R"(/guest/session=raw:200:{"session":{"token":"ab\ncd"},"account":{"kind":"guest"},"profile":{"a":1}})"},
  };
  for (const Case& k : session_cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(vg::test::http_post(service.port(), "/test/faults", Record{{"clear", true}, {"faults", Record::array({k.fault})}}).status,
              200);
    Device d(service.base_url());
    // Only the guest session is faulted now, so the version check passes and the client goes on to
    // ask for a session by itself.
    ASSERT_TRUE(d.online());
    ASSERT_TRUE(d.frames_until([&] { return !d.completions.empty(); }));
    // The answer came with status 200, yet the token was not accepted for storing, so the failure
    // speaks of saving and not of the connection.
    EXPECT_EQ(d.last_completion(), "guest_session failed: The account session could not be saved.");
    EXPECT_FALSE(d.client->has_online_identity());
  }
  ASSERT_EQ(vg::test::http_post(service.port(), "/test/faults",
                                Record{{"clear", true},
                                       {"faults", Record::array({R"(/guest/session=raw:200:{"session":{"token":"tok-huge","expires_at":1e300},"account":{"kind":"guest","created_at":-1e300,"display_name":7},"profile":{"a":1}})"})}})
                .status,
            200);
  Device d(service.base_url());
  ASSERT_TRUE(d.online());
  ASSERT_TRUE(d.frames_until([&] { return d.client->has_online_identity(); }));
  // An expiry of 1e300 is held at 2^53 - 1, the largest range in which a double still counts whole
  // numbers exactly.
  EXPECT_EQ(d.client->account_store().expires_at(), 9007199254740991LL);
  // The negative creation time became 0, and the display name, a number instead of text, was
  // dropped. The session itself is still accepted.
  EXPECT_EQ(d.client->account_metadata(), (Record{{"kind", "guest"}, {"created_at", 0}}));
}

// Here the service does answer, only very slowly. The check must still end as offline and not stay
// at "checking" for as long as data trickles in.
TEST(OnlineServiceEndToEnd, SlowlorisAnswerReadsUnreachable) {
  ServiceOptions options;
  options.args = {"--fault", "/client/version=slow:200"};
  ServiceProcess service(options);
  ASSERT_TRUE(service.running()) << service.log_text();
  Device d(service.base_url());
  d.client->check_client_version();
  ASSERT_TRUE(d.frames_until([&] { return d.status() != "checking"; }));
  EXPECT_EQ(d.status(), "offline");
}
