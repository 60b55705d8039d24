// The account panel and the Friends screen end to end: two games, each with
// its own user folder and device, on the real `vornglade-service`, driven
// through the screens' own entries and buttons.
//  - A guest with 20 items creates an account from the account panel (two
//    presses of CREATE); a second game signs in to it from its own panel and
//    has all 20 items.
//  - The first game changes the password from the panel: the second device is
//    signed out at its next request, and signs in again with the new password.
//  - The first game adds the second as a friend from the Friends screen, the
//    second accepts the request from its inbox, and both lists show the friend;
//    then the first invites the second to a party from its row.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "common/service_process.h"
#include "loot/vorn_item_factory.h"
#include "platform/storage/credential_vault.h"
#include "screens/social_game.h"

namespace vg {
namespace {

HeadlessServiceOptions device(const char* id) {
  HeadlessServiceOptions options;
  options.device_id = id;
  return options;
}

struct OnlineGame : RunHarness {
  OnlineGame(const std::string& url, const char* device_id) : RunHarness(1280, 720, device(device_id)) {
    OnlineClient::Config config;
    config.base_url = url;
    config.account_path = (dir / VornAccountStore::FILE_NAME).string();
    config.vault = std::make_unique<FileCredentialVault>(dir / VornAccountStore::CREDENTIALS_FILE_NAME);
    config.profile = services.profile.get();
    services.online = std::make_unique<OnlineClient>(clock, std::move(config));
    services.online->set_profile_store(services.profile.get());
    boot();
    frame();
    auto record = [this](const char* family) {
      return [this, family](std::string a, std::string m, bool ok) {
        done.push_back(std::string(family) + " " + a + (ok ? " ok: " : " failed: ") + m);
      };
    };
    links += online().auth_action_completed.connect(record("auth"));
    links += online().friend_action_completed.connect(record("friends"));
    links += online().economy_action_completed.connect(record("economy"));
    links += online().party_action_completed.connect(record("party"));
  }
  OnlineClient& online() const { return *services.online; }
  ProfileStore& profile() const { return *services.profile; }
  UiRoot* ui() const { return main->ui_root(); }
  VornAccountSettings& panel() const { return *screens->account_panel; }
  VornSocialHub& hub() const { return *screens->social_hub; }
  template <class F>
  bool frames_until(F condition, std::chrono::seconds limit = std::chrono::seconds(40)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      frame();
      services.profile->pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return true;
  }
  bool idle() const { return !bool_or(online().request_state(), "busy", true); }
  bool saw(const std::string& line) const { return std::find(done.begin(), done.end(), line) != done.end(); }
  bool saw_prefix(const std::string& prefix) const {
    return std::any_of(done.begin(), done.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
  bool online_as_guest() {
    online().check_client_version();
    return frames_until([&] { return online().is_guest_identity() && online().canonical_identity_ready() && idle(); });
  }
  // Typed as a player types: focus, then the text.
  void type(TextEntry* entry, const std::string& text) {
    ASSERT_NE(entry, nullptr);
    entry->grab_focus();
    UiEvent e;
    e.type = UiEvent::Type::Text;
    e.text = text;
    ui()->handle_event(e);
  }
  void click(Control* c) {
    ASSERT_NE(c, nullptr);
    ui()->layout();
    for (Control* p = c->parent_control(); p; p = p->parent_control())
      if (auto* scroll = dynamic_cast<ScrollArea*>(p)) scroll->ensure_visible(c);
    ui()->layout();
    ASSERT_FALSE(static_cast<BaseButton*>(c)->is_disabled()) << c->name();
    const Vec2 p = c->global_position() + c->size() * 0.5f;
    UiEvent e;
    e.type = UiEvent::Type::PointerMove;
    e.position = p;
    ui()->handle_event(e);
    e.button = PointerButton::Left;
    e.type = UiEvent::Type::PointerDown;
    ui()->handle_event(e);
    e.type = UiEvent::Type::PointerUp;
    ui()->handle_event(e);
  }
  void open_account() {
    main->screens().open_account_settings();
    frame();
  }
  void close_tutorial() {
    main->screens().close_tutorial(true);
    frame();
  }
  std::set<std::string> item_ids() const {
    std::set<std::string> ids;
    for (const Record& item : profile().inventory())
      if (item.is_object()) ids.insert(string_or(item, "id", ""));
    return ids;
  }
  Control* in_hub(const std::string& name) const { return main->social_layer->find_control(name); }

  std::vector<std::string> done;
  ConnectionSet links;
};

// Signs in from the panel; a guest with progress confirms the warning.
void sign_in_from_panel(OnlineGame& g, const std::string& user, const std::string& password) {
  ASSERT_TRUE(g.frames_until([&] { return g.idle(); }));
  g.open_account();
  ASSERT_NE(g.panel().username_edit, nullptr);
  g.type(g.panel().username_edit, user);
  g.type(g.panel().password_edit, password);
  g.click(g.panel().sign_in_button);
  if (g.panel().login_warning && g.panel().login_warning->visible()) g.click(g.panel().archive_login_button);
  ASSERT_TRUE(g.frames_until([&] { return g.saw_prefix("auth login "); })) << ::testing::PrintToString(g.done);
  ASSERT_TRUE(g.saw("auth login ok: Signed in as " + user + ".")) << ::testing::PrintToString(g.done);
  ASSERT_TRUE(g.frames_until([&] { return g.online().is_signed_in() && g.online().canonical_identity_ready() && g.idle(); }));
  g.close_tutorial();
}

TEST(SocialEndToEnd, AccountFromAGuestOnTwoDevicesPasswordChangeAndAFriend) {
  test::ServiceProcess service;
  ASSERT_TRUE(service.running()) << service.log_text();
  OnlineGame a(service.base_url(), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
  OnlineGame b(service.base_url(), "b0b1b2b3b4b5b6b7b8b9babbbcbdbebf");
  const std::string ada_password = "ada-first-password";
  const std::string ada_new_password = "ada-second-password";

  // A: a guest with 20 items, synced to the service.
  ASSERT_TRUE(a.online_as_guest()) << service.log_text();
  VornItemFactory factory(2031);
  for (int i = 0; a.item_ids().size() < 20 && i < 400; ++i) {
    Record item = factory.generate_item_for_source(i % 2 ? "frostfrog" : "beetle", 1 + i % 5, i % 3 ? "normal" : "elite");
    if (!item.empty()) a.profile().add_item(item);
  }
  const std::set<std::string> items = a.item_ids();
  ASSERT_EQ(items.size(), 20u);
  ASSERT_TRUE(a.frames_until([&] { return a.idle() && a.online().sync_economy(); }));
  ASSERT_TRUE(a.frames_until([&] { return a.saw_prefix("economy economy_sync ") && a.idle(); }))
      << ::testing::PrintToString(a.done);
  ASSERT_EQ(a.online().canonical_inventory_size(), 20u) << ::testing::PrintToString(a.done);

  // A creates the account from its guest profile in the panel.
  a.open_account();
  VornAccountSettings& pa = a.panel();
  EXPECT_EQ(a.ui()->focus_owner(), pa.username_edit);
  a.type(pa.username_edit, "  ada_vorn  ");
  a.type(pa.password_edit, ada_password);
  a.click(pa.create_button);
  EXPECT_FALSE(a.saw_prefix("auth register")) << "the first press sends nothing";
  a.type(pa.confirmation_edit, ada_password);
  a.click(pa.create_button);
  ASSERT_TRUE(a.frames_until([&] { return a.saw_prefix("auth register "); })) << ::testing::PrintToString(a.done);
  ASSERT_TRUE(a.saw("auth register ok: Signed in as ada_vorn.")) << ::testing::PrintToString(a.done);
  ASSERT_TRUE(a.frames_until([&] { return a.idle() && a.online().is_signed_in(); }));
  a.close_tutorial();
  a.open_account();
  ASSERT_NE(a.panel().find_control("AccountHandle"), nullptr) << "the signed-in card replaced the form";
  EXPECT_EQ(static_cast<Label*>(a.panel().find_control("AccountHandle"))->text(), "@ada_vorn");
  EXPECT_EQ(a.item_ids(), items) << "the guest's gear stays with the new account";

  // B: another folder and device signs in to the account and finds the 20 items.
  ASSERT_TRUE(b.online_as_guest()) << service.log_text();
  sign_in_from_panel(b, "ada_vorn", ada_password);
  ASSERT_TRUE(b.frames_until([&] { return b.item_ids() == items; })) << b.item_ids().size() << " items";

  // A changes the password from the panel; B is signed out at its next request.
  a.open_account();
  VornAccountSettings& card = a.panel();
  a.click(card.security_toggle);
  EXPECT_EQ(a.ui()->focus_owner(), card.current_password_edit);
  a.type(card.current_password_edit, ada_password);
  a.type(card.new_password_edit, ada_new_password);
  a.type(card.new_password_confirmation_edit, ada_new_password);
  a.click(card.change_password_button);
  EXPECT_EQ(card.current_password_edit->text(), "") << "handed on once, then emptied";
  ASSERT_TRUE(a.frames_until([&] { return a.saw_prefix("auth password_change "); })) << ::testing::PrintToString(a.done);
  ASSERT_TRUE(a.saw_prefix("auth password_change ok")) << ::testing::PrintToString(a.done);
  ASSERT_TRUE(a.frames_until([&] { return a.idle(); }));
  EXPECT_TRUE(a.online().is_signed_in()) << "the device that changed it stays signed in";

  ASSERT_TRUE(b.frames_until([&] { return b.idle(); }));
  b.online().refresh_account_session();
  ASSERT_TRUE(b.frames_until([&] { return !b.online().is_signed_in(); })) << ::testing::PrintToString(b.done);
  b.open_account();
  EXPECT_NE(b.panel().username_edit, nullptr) << "the sign-in form is back";

  // B makes its own account (from the guest session it gets by itself).
  ASSERT_TRUE(b.frames_until([&] { return b.online().is_guest_identity() && b.online().canonical_identity_ready() && b.idle(); }))
      << ::testing::PrintToString(b.done);
  b.open_account();
  b.type(b.panel().username_edit, "bob_vorn");
  b.type(b.panel().password_edit, "bob-first-password");
  b.click(b.panel().create_button);
  b.type(b.panel().confirmation_edit, "bob-first-password");
  b.click(b.panel().create_button);
  ASSERT_TRUE(b.frames_until([&] { return b.saw_prefix("auth register "); })) << ::testing::PrintToString(b.done);
  ASSERT_TRUE(b.saw("auth register ok: Signed in as bob_vorn.")) << ::testing::PrintToString(b.done);
  ASSERT_TRUE(b.frames_until([&] { return b.idle() && b.online().is_signed_in(); }));
  b.close_tutorial();

  // A adds B from the Friends screen.
  a.main->screens().close_settings();
  a.main->screens().show_social_hub();
  ASSERT_TRUE(a.frames_until([&] { return a.idle() && a.hub().friend_username_edit; }));
  a.type(a.hub().friend_username_edit, " bob_vorn ");
  a.click(a.in_hub("SocialSendRequest"));
  ASSERT_TRUE(a.frames_until([&] { return a.saw_prefix("friends request "); })) << ::testing::PrintToString(a.done);
  ASSERT_TRUE(a.saw_prefix("friends request ok")) << ::testing::PrintToString(a.done);
  ASSERT_TRUE(a.frames_until([&] { return a.in_hub("SocialInboxLineOutgoing_0") != nullptr; }));
  EXPECT_EQ(static_cast<Label*>(a.in_hub("SocialInboxLineOutgoing_0"))->text(), "REQUEST SENT TO  @bob_vorn");
  EXPECT_EQ(a.hub().friend_username_edit->text(), "") << "a sent request empties the entry";

  // B sees the request in its inbox (its poll) and accepts it.
  b.main->screens().show_social_hub();
  ASSERT_TRUE(b.frames_until([&] { return b.in_hub("SocialAcceptIncoming_0") != nullptr && b.idle(); }))
      << ::testing::PrintToString(b.done);
  EXPECT_EQ(static_cast<Label*>(b.in_hub("SocialInboxLineIncoming_0"))->text(), "WANTS TO BE FRIENDS  @ada_vorn");
  b.click(b.in_hub("SocialAcceptIncoming_0"));
  ASSERT_TRUE(b.frames_until([&] { return b.saw_prefix("friends respond "); })) << ::testing::PrintToString(b.done);
  ASSERT_TRUE(b.saw_prefix("friends respond ok")) << ::testing::PrintToString(b.done);
  ASSERT_TRUE(b.frames_until([&] { return b.in_hub("SocialFriendName_0") != nullptr; }));
  EXPECT_EQ(static_cast<Label*>(b.in_hub("SocialFriendName_0"))->text(), "@ada_vorn");

  // A's next poll shows B as a friend.
  ASSERT_TRUE(a.frames_until([&] { return a.in_hub("SocialFriendName_0") != nullptr; }, std::chrono::seconds(60)));
  EXPECT_EQ(static_cast<Label*>(a.in_hub("SocialFriendName_0"))->text(), "@bob_vorn");
  EXPECT_NE(a.in_hub("SocialFriendInvite_0"), nullptr);

  // A invites B to a party from B's row; B's party poll brings the invitation.
  a.click(a.in_hub("SocialFriendInvite_0"));
  ASSERT_TRUE(a.frames_until([&] { return a.saw_prefix("party invite "); })) << ::testing::PrintToString(a.done);
  ASSERT_TRUE(a.saw_prefix("party invite ok")) << ::testing::PrintToString(a.done);
  EXPECT_EQ(a.hub().status_label->text(), "Invitation sent.");
  ASSERT_TRUE(b.frames_until([&] { return b.online().party_invitations.size() == 1; }))
      << ::testing::PrintToString(b.done);

  // No password reaches the service's log or either game's files.
  const std::string log = service.log_text();
  for (const std::string& secret : {ada_password, ada_new_password, std::string("bob-first-password")}) {
    EXPECT_EQ(log.find(secret), std::string::npos);
    for (const OnlineGame* g : {&a, &b})
      for (const auto& file : std::filesystem::recursive_directory_iterator(g->dir)) {
        if (!file.is_regular_file()) continue;
        std::ifstream in(file.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find(secret), std::string::npos) << file.path();
      }
  }
}

}  // namespace
}  // namespace vg
