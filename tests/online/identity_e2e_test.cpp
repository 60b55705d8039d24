// One account on two devices, and two accounts that become friends, with the
// game's own client against the real service process.
#include <gtest/gtest.h>

#include <thread>

#include "common/service_process.h"
#include "common/temp_dir.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "service/service_http.h"

using namespace vg;
using vg::test::ServiceProcess;
using vg::test::TempDir;

namespace {

// One simulated machine: its own folder, profile, vault and client, on the system clock. The clock
// and profile are declared before the client and so outlive it. The callbacks capture this, so a
// Device must not move.
struct Device {
  TempDir dir{false};
  SystemClock clock;
  std::unique_ptr<ProfileStore> profile;
  std::unique_ptr<OnlineClient> client;
  std::vector<std::string> completions;
  std::vector<Connection> links;
  // Start as empty arrays, so that size() and empty() work before the first list has arrived.
  Record friends = Record::array(), incoming = Record::array(), outgoing = Record::array();

  explicit Device(const std::string& base_url) {
    // No id generator is passed, unlike in a scripted test, so each Device gets an id of its own.
    profile = std::make_unique<ProfileStore>(clock, dir.path());
    profile->load();
    OnlineClient::Config config;
    config.base_url = base_url;
    config.account_path = (dir.path() / VornAccountStore::FILE_NAME).string();
    // Held in memory, so devices in one process cannot see each other's credentials.
    config.vault = std::make_unique<MemoryCredentialVault>();
    config.profile = profile.get();
    client = std::make_unique<OnlineClient>(clock, std::move(config));
    auto done = [this](const char* family) {
      return [this, family](std::string a, std::string m, bool ok) {
        completions.push_back(std::string(family) + " " + a + (ok ? " ok: " : " failed: ") + m);
      };
    };
    links.push_back(client->auth_action_completed.connect(done("auth")));
    links.push_back(client->friend_action_completed.connect(done("friends")));
    links.push_back(client->friends_received.connect([this](Record f, Record i, Record o) {
      friends = f;
      incoming = i;
      outgoing = o;
    }));
  }
  // Runs frames until the condition holds. It is tested before each frame, so one that is already
  // true costs none. The limit is real time, but each pass gives the client 16 ms for a sleep of
  // about 2 ms, so its timers run ahead: 20 s of heartbeat interval take 1250 passes.
  template <class F>
  bool frames_until(F done, std::chrono::seconds limit = std::chrono::seconds(40)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      client->update(0.016);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Waits for an idle channel, including follow-ups such as the profile sync that starts in the
  // frame of a sign-in answer. It says nothing about success; tests read last() for that. A
  // missing "busy" counts as busy.
  bool settle() {
    return frames_until([&] { return !bool_or(client->request_state(), "busy", true); });
  }
  std::string last() const { return completions.empty() ? "" : completions.back(); }
  bool online_as_guest() {
    client->check_client_version();
    // The identity is ready before its profile sync is answered, hence the settle() that frees the
    // channel for the test's first call.
    return frames_until([&] { return client->has_online_identity() && client->canonical_identity_ready(); }) && settle();
  }
  std::string account_id() const { return string_or(client->account_metadata(), "account_id", ""); }
  bool fetch() {
    // The channel takes one request at a time, so a fetch during a heartbeat would be refused. If
    // the fetch itself fails, the old lists remain.
    if (!settle()) return false;
    client->fetch_friends();
    return settle();
  }
};

}  // namespace

TEST(IdentityEndToEnd, OneAccountOnTwoDevices) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Device first(service.base_url());
  ASSERT_TRUE(first.online_as_guest()) << service.log_text();
  const std::string guest_id = first.account_id();
  ASSERT_FALSE(guest_id.empty());
  EXPECT_EQ(first.profile->economy_owner(), first.profile->device_id());

  // Promotion keeps the identity.
  first.client->register_account("ada_two_dev", "ada-password");
  ASSERT_TRUE(first.settle());
  EXPECT_EQ(first.last(), "auth register ok: Signed in as ada_two_dev.");
  EXPECT_EQ(first.account_id(), guest_id);
  // Noted while the promoted account is signed in, since signing out returns the economy owner to
  // the device id.
  const std::string owner = first.profile->economy_owner();

  first.client->logout_account();
  ASSERT_TRUE(first.settle());
  EXPECT_FALSE(first.client->has_online_identity());
  EXPECT_EQ(first.profile->economy_owner(), first.profile->device_id());

  // A second device (its own folder) signs in: the same account and economy owner.
  Device second(service.base_url());
  ASSERT_TRUE(second.online_as_guest());
  // With different device ids, the equal owners further down must come from the account.
  ASSERT_NE(second.profile->device_id(), first.profile->device_id());
  second.client->login_account("ada_two_dev", "ada-password");
  ASSERT_TRUE(second.settle());
  EXPECT_EQ(second.last(), "auth login ok: Signed in as ada_two_dev.");
  EXPECT_EQ(second.account_id(), guest_id);
  EXPECT_EQ(second.profile->economy_owner(), owner);
  EXPECT_TRUE(second.client->canonical_identity_ready());

  // And the first device signs in again beside it.
  first.client->login_account("ada_two_dev", "ada-password");
  ASSERT_TRUE(first.settle());
  EXPECT_EQ(first.account_id(), second.account_id());
  EXPECT_EQ(first.profile->economy_owner(), second.profile->economy_owner());
}

TEST(IdentityEndToEnd, FriendsBetweenTwoAccounts) {
  ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  Device ada(service.base_url()), bob(service.base_url()), eve(service.base_url());
  for (auto [d, name] : {std::pair{&ada, "ada_fr"}, std::pair{&bob, "bob_fr"}, std::pair{&eve, "eve_fr"}}) {
    ASSERT_TRUE(d->online_as_guest());
    d->client->register_account(name, std::string(name) + "-password");
    ASSERT_TRUE(d->settle());
    ASSERT_EQ(d->last(), std::string("auth register ok: Signed in as ") + name + ".");
  }
  // The heartbeats have gone out by now (a quarter second after each session).
  ASSERT_TRUE(bob.frames_until([&] { return service.log_text().find("POST /account/heartbeat 200") != std::string::npos; }));

  ada.client->send_friend_request("bob_fr");
  ASSERT_TRUE(ada.settle());
  EXPECT_EQ(ada.last(), "friends request ok: Friend request updated.");
  // Nothing is pushed to bob; the request shows up when his client asks for the lists.
  ASSERT_TRUE(bob.fetch());
  ASSERT_EQ(bob.incoming.size(), 1u);
  const std::string request_id = bob.incoming[0]["id"];

  // Eve names the request and bob's account in her body: refused.
  eve.client->respond_friend_request(request_id, true);
  ASSERT_TRUE(eve.settle());
  EXPECT_EQ(eve.last(), "friends respond failed: That friend request was not found.");
  // Posted by hand, because the body names an account other than the sender's. The token is eve's
  // own, and the service answers 404, as it does for something that does not exist.
  vg::test::HttpAnswer forged = vg::test::http_post(
      service.port(), "/friends/remove", Record{{"target", ada.account_id()}, {"account_id", bob.account_id()}},
      eve.client->account_store().authorization_token());
  EXPECT_EQ(forged.status, 404);

  // The same id that eve was refused works for bob, so her attempt left the request in place.
  bob.client->respond_friend_request(request_id, true);
  ASSERT_TRUE(bob.settle());
  EXPECT_EQ(bob.last(), "friends respond ok: Friend request updated.");
  // Both beat every 20 s and at each session: online.
  ASSERT_TRUE(ada.frames_until([&] {
    if (!ada.fetch()) return false;
    return ada.friends.size() == 1 && bool_or(ada.friends[0], "online", false);
  }));
  EXPECT_EQ(ada.friends[0]["username"], "bob_fr");
  EXPECT_EQ(ada.friends[0]["account_id"], bob.account_id());

  ada.client->remove_friend(bob.account_id());
  ASSERT_TRUE(ada.settle());
  EXPECT_EQ(ada.last(), "friends remove ok: Friend request updated.");
  // Bob did nothing himself, so his empty list shows that a removal takes effect on both sides.
  ASSERT_TRUE(bob.fetch());
  EXPECT_TRUE(bob.friends.empty());
}
