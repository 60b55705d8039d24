#pragma once
// The whole game without a window, for the account panel and the Friends
// screen: a test online client whose identity and reachability the test
// sets, raw key, pointer and touch events handed on as the main loop does.
#include <algorithm>
#include <string>
#include <vector>

#include "common/recording_online_client.h"
#include "game/game_screens.h"
#include "loot/profile_store.h"
#include "online/online_client.h"
#include "platform/input/input_event.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/label.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_root.h"
#include "run/run_controller.h"
#include "run/run_harness.h"
#include "screens/account_panel.h"
#include "screens/social_hub.h"
#include "shell/settings_screen.h"
#include "shell/menu_screens.h"
#include "shell/settings_screen_flow.h"

namespace vg {

class SocialOnlineClient : public RecordingOnlineClient {
 public:
  using RecordingOnlineClient::RecordingOnlineClient;
  // Off by default: a reachable service would keep asking for a guest session.
  bool usable = false;
  bool can_use_online() const override { return usable; }
};

struct SocialGame : RunHarness {
  explicit SocialGame(int w = 1280, int h = 720) : RunHarness(w, h) {
    auto fake = std::make_unique<SocialOnlineClient>(clock);
    online = fake.get();
    online->set_profile_store(services.profile.get());
    services.online = std::move(fake);
    boot();
    frame();
    links += online->request_state_changed.connect([this](Record state) {
      if (bool_or(state, "busy", false)) started.push_back(string_or(state, "kind", ""));
    });
    settle();
  }
  // Frames until the channel is free (the start-up version check fails to connect).
  void settle() {
    for (int i = 0; i < 600 && busy(); ++i) frame();
  }
  bool sent(const std::string& kind) const { return std::find(started.begin(), started.end(), kind) != started.end(); }

  UiRoot* ui() const { return main->ui_root(); }
  VornAccountSettings& panel() const { return *screens->account_panel; }
  VornSocialHub& hub() const { return *screens->social_hub; }

  // A signed-in account, as a stored session announces it.
  void sign_in(const std::string& username) {
    online->account = Record{{"kind", "account"}, {"username", username}, {"account_id", "acc-" + username}};
    online->online_identity = true;
    ASSERT_TRUE(online->account_store().store_auth_response(
        Record{{"session", {{"token", "tok-" + username}, {"expires_at", 0}}}, {"account", online->account}}));
    frame();
    // A new identity is offered the tutorial: this player has seen it.
    main->screens().close_tutorial(true);
    frame();
  }
  void guest_online() {
    online->online_identity = true;
    online->account = Record{{"kind", "guest"}, {"username", "Wanderer-3fa9"}, {"account_id", "g-1"}};
    ASSERT_TRUE(online->account_store().store_auth_response(
        Record{{"session", {{"token", "tok-guest"}, {"expires_at", 0}}}, {"account", online->account}}));
  }
  // A press by keyboard (focus, then Enter), with no frame after it: what it
  // shows is read before any background answer can replace it.
  void press(Control* c) {
    ASSERT_NE(c, nullptr);
    c->grab_focus();
    ui()->handle_event(UiEvent::key_down(UiKey::Enter));
  }
  void open_account() {
    main->screens().open_account_settings();
    frame();
  }
  void open_hub() {
    main->screens().show_social_hub();
    frame();
  }

  void deliver(const InputEvent& e) {
    std::vector<InputEvent> actions;
    input.handle(e, actions);
    ui()->handle_input(e);
    for (const InputEvent& a : actions) ui()->handle_input(a);
  }
  void key(std::int32_t code, std::uint16_t modifiers = 0) {
    deliver(InputEvent::key_event(code, true, modifiers));
    deliver(InputEvent::key_event(code, false, modifiers));
    frame();
  }
  void type(TextEntry* entry, const std::string& text) {
    ASSERT_NE(entry, nullptr);
    entry->grab_focus();
    UiEvent e;
    e.type = UiEvent::Type::Text;
    e.text = text;
    ui()->handle_event(e);
  }
  // Scrolls every scroll area above `c` to show it, as a player would first.
  void bring_into_view(Control* c) {
    ui()->layout();
    for (Control* p = c->parent_control(); p; p = p->parent_control())
      if (auto* scroll = dynamic_cast<ScrollArea*>(p)) scroll->ensure_visible(c);
    ui()->layout();
  }
  void click(Control* c) {
    ASSERT_NE(c, nullptr);
    bring_into_view(c);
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
    frame();
  }
  void tap(Control* c) {
    ASSERT_NE(c, nullptr);
    bring_into_view(c);
    UiEvent e;
    e.position = c->global_position() + c->size() * 0.5f;
    e.finger = 1;
    e.type = UiEvent::Type::TouchDown;
    ui()->handle_event(e);
    e.type = UiEvent::Type::TouchUp;
    ui()->handle_event(e);
    frame();
  }
  std::string focus() const {
    Control* f = ui()->focus_owner();
    return f ? f->name() : std::string("<none>");
  }
  bool busy() const { return bool_or(online->request_state(), "busy", false); }
  std::string account_status() const { return panel().status_label ? panel().status_label->text() : "<none>"; }
  std::string hub_status() const { return hub().status_label ? hub().status_label->text() : "<none>"; }
  template <class T = Control>
  T* in_hub(const std::string& name) const {
    return dynamic_cast<T*>(main->social_layer->find_control(name));
  }

  SocialOnlineClient* online = nullptr;
  // The kinds of the requests started, in order.
  std::vector<std::string> started;
  ConnectionSet links;
};

}  // namespace vg
