#pragma once
// The whole game without a window, with the armory open: items made by the
// real factory, a fake online client for the economy's branches, raw key and
// pointer events handed on as the main loop does.
#include <memory>
#include <string>
#include <vector>

#include "game/game_screens.h"
#include "common/recording_online_client.h"
#include "loot/profile_store.h"
#include "loot/vorn_item_factory.h"
#include "platform/input/input_event.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "run/run_controller.h"
#include "run/run_harness.h"
#include "shell/armory_screen.h"

namespace vg {

// The economy calls as the armory makes them. Without an identity (the
// default) they go to the real client, which answers from the local profile.
class ArmoryOnlineClient : public RecordingOnlineClient {
 public:
  using RecordingOnlineClient::RecordingOnlineClient;
  bool usable = false;
  bool sync_answer = true;
  bool can_use_online() const override { return usable; }
  bool sync_economy(const std::string& player_name) override {
    sent.push_back({{"call", "sync_economy"}, {"player_name", player_name}});
    return sync_answer;
  }
  bool request_gear_sale_preview(const std::string& item_id) override {
    sent.push_back({{"call", "request_gear_sale_preview"}, {"item_id", item_id}});
    if (!online_identity) return OnlineClient::request_gear_sale_preview(item_id);
    return true;
  }
  std::string sell_gear(const std::string& item_id, const std::string& request_id) override {
    sent.push_back({{"call", "sell_gear"}, {"item_id", item_id}, {"request_id", request_id}});
    if (!online_identity) return OnlineClient::sell_gear(item_id, request_id);
    return request_id;
  }
};

struct ArmoryGame : RunHarness {
  explicit ArmoryGame(int w = 1280, int h = 720) : RunHarness(w, h) {
    auto fake = std::make_unique<ArmoryOnlineClient>(clock);
    online = fake.get();
    online->set_profile_store(services.profile.get());
    services.online = std::move(fake);
    boot();
    frame();
  }

  ArmoryScreen& armory() const { return *screens->armory; }
  UiRoot* ui() const { return main->ui_root(); }
  ProfileStore& profile() const { return *services.profile; }

  // A new item of the real catalogue for a hero ("revorad", "rivuvovu", "" for any) and slot.
  std::string add_item(const std::string& hero, const std::string& slot, std::int64_t tier = 3) {
    // The factory falls back to any base when none fits the rarity window: keep what fits.
    const std::int64_t kind = hero == "revorad" ? 0 : 1;
    for (int i = 0; i < 200; ++i) {
      const std::int64_t t = 1 + (tier - 1 + i) % 5;
      // Gear for every class names no hero: every third try asks for any hero's.
      Record item = factory.generate_item_for_source("frostfrog", t, i % 2 ? "normal" : "elite", "",
                                                     i % 3 == 2 ? std::string() : hero, slot);
      if (item.empty() || (!slot.empty() && item.value("slot", "") != slot)) continue;
      if (!hero.empty() && !VornItemFactory::is_item_compatible_with_hero(item, kind)) continue;
      if (profile().add_item(item)) return item["id"].get<std::string>();
    }
    return "";
  }
  void open() {
    main->_show_armory();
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
  void event(const UiEvent& e) { ui()->handle_event(e); }
  void move_pointer(Vec2 p) {
    UiEvent e;
    e.type = UiEvent::Type::PointerMove;
    e.position = p;
    event(e);
  }
  void click(Vec2 p) {
    move_pointer(p);
    UiEvent e;
    e.position = p;
    e.button = PointerButton::Left;
    e.type = UiEvent::Type::PointerDown;
    event(e);
    e.type = UiEvent::Type::PointerUp;
    event(e);
  }
  void tap(Vec2 p) {
    UiEvent e;
    e.position = p;
    e.finger = 1;
    e.type = UiEvent::Type::TouchDown;
    event(e);
    e.type = UiEvent::Type::TouchUp;
    event(e);
  }
  Vec2 centre(Control* c) const { return c->global_position() + c->size() * 0.5f; }

  std::string focus() const {
    Control* f = ui()->focus_owner();
    return f ? f->name() : std::string("<none>");
  }
  template <class T = Control>
  T* find(const std::string& name) const {
    Control* found = main->armory_layer->find_control(name);
    if (!found) {
      if (auto* overlay = dynamic_cast<Control*>(ui()->find_child("ArmoryComparisonLayer", true)))
        found = overlay->find_control(name);
    }
    return dynamic_cast<T*>(found);
  }
  std::string text(const std::string& name) const {
    if (auto* l = find<Label>(name)) return l->text();
    if (auto* b = find<Button>(name)) return b->text();
    return "<missing " + name + ">";
  }
  ArmoryItemButton* bag(const std::string& id) const { return find<ArmoryItemButton>("ArmoryItem_" + id); }
  ArmoryItemButton* slot(const std::string& slot_id) const { return find<ArmoryItemButton>("ArmorySlot_" + slot_id); }
  bool tab_to(const std::string& name, int limit = 80) {
    for (int i = 0; i < limit && focus() != name; ++i) key(key::kTab);
    return focus() == name;
  }

  ArmoryOnlineClient* online = nullptr;
  VornItemFactory factory{2026};
};

}  // namespace vg
