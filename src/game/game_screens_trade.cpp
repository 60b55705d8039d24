#include "game/game_screens_trade.h"

#include <functional>

#include "online/online_client.h"
#include "platform/scene/canvas_layer.h"
#include "platform/ui/text_entry.h"
#include "platform/ui/ui_root.h"
#include "screens/live_trade_operations.h"
#include "screens/live_trade_overlay.h"
#include "screens/social_rows.h"

namespace vg {

static_assert(SocialTradeHost::DIALOG_DEPTH > LiveTradeOverlay::DEPTH, "help dialogs show above the trade overlay");

// The overlay, telling its host when it hides (CLOSE, DONE, the back action
// or the screen going).
class SocialTradeHost::Overlay : public LiveTradeOverlay {
 public:
  Overlay(LiveTradeOverlay::Deps deps, std::function<void()> hidden)
      : LiveTradeOverlay(std::move(deps)), hidden_(std::move(hidden)) {}
  void detach() { hidden_ = nullptr; }

 protected:
  void visibility_changed() override {
    LiveTradeOverlay::visibility_changed();
    if (!visible() && hidden_) hidden_();
  }

 private:
  std::function<void()> hidden_;
};

// The help dialogs' layer, which also runs the host's per-frame check (also
// while hidden, and while the game is paused).
class SocialTradeHost::DialogLayer : public UiLayer {
 public:
  explicit DialogLayer(std::function<void()> tick) : tick_(std::move(tick)) { set_pause_mode(PauseMode::Always); }
  void process(double) override {
    if (tick_) tick_();
  }
  void detach() { tick_ = nullptr; }

 private:
  std::function<void()> tick_;
};

SocialTradeHost::SocialTradeHost(Deps deps) : deps_(deps) {
  operations_ = std::make_unique<OnlineLiveTradeOperations>(deps_.online);
  if (!deps_.ui) return;
  // Each in a drawing layer of its own above the screens: the overlay, and
  // above it the Friends screen's help dialogs.
  auto* stack = deps_.ui->emplace_child<CanvasLayer>("SocialTradeStack",
                                                     deps_.interface_draw_layer + LiveTradeOverlay::DEPTH);
  stack->set_pause_mode(PauseMode::Always);
  LiveTradeOverlay::Deps trade;
  trade.profile = deps_.profile;
  trade.operations = operations_.get();
  trade.local_account_id = [this] { return local_account_id(); };
  trade.set_status = [this](const std::string& text, bool error) {
    if (hub()) hub()->_set_status(text, error);
  };
  trade.show_help = [this](const std::string& title, const std::string& body, Control* source) {
    if (hub()) hub()->_show_help(title, body, source);
  };
  trade.portrait = deps_.portrait;
  auto* hosted = static_cast<Overlay*>(
      stack->add_child(std::make_unique<Overlay>(std::move(trade), [this] { overlay_hidden(); })));
  overlay = hosted;
  overlay_ref_ = hosted;
  auto* dialogs = deps_.ui->emplace_child<CanvasLayer>("SocialDialogStack",
                                                       deps_.interface_draw_layer + DIALOG_DEPTH);
  dialogs->set_pause_mode(PauseMode::Always);
  // Shows with the Friends screen; empty unless a help dialog is open, and it lets every press through.
  auto* layer = dialogs->emplace_child<DialogLayer>([this] { tick(); });
  dialog_layer_ = layer;
  dialog_ref_ = layer;
  dialog_layer_->set_name("SocialDialogLayer");
  dialog_layer_->set_anchors_preset(AnchorPreset::FullRect);
  dialog_layer_->hide();
}

SocialTradeHost::~SocialTradeHost() {
  if (Node* node = overlay_ref_.get()) static_cast<Overlay*>(node)->detach();
  if (Node* node = dialog_ref_.get()) static_cast<DialogLayer*>(node)->detach();
  if (Node* node = hub_ref_.get()) static_cast<VornSocialHub*>(node)->set_delegate(nullptr);
}

void SocialTradeHost::attach(VornSocialHub& hub) {
  hub_ref_ = &hub;
  OnlineClient* online = deps_.online;
  if (!online) return;
  // Connected after the screen's own handlers: the screen's lists and inbox are
  // up to date when the overlay hears of a change.
  links_ += online->friend_trades_received.connect([this](Record trades) {
    if (overlay && hub_shown()) overlay->on_friend_trades_received(trades);
  });
  links_ += online->friend_trade_changed.connect([this](Record trade) {
    if (overlay && hub_shown()) forward_trade_changed(trade);
  });
  links_ += online->friend_trade_action_completed.connect([this](std::string action, std::string message, bool ok) {
    if (overlay && hub_shown()) overlay->on_friend_trade_action_completed(action, message, ok);
  });
}

bool SocialTradeHost::hub_shown() const { return hub() && hub()->shown(); }

std::string SocialTradeHost::local_account_id() const {
  if (!deps_.online) return "";
  return string_or(deps_.online->account_metadata(), "account_id", "");
}

bool SocialTradeHost::overlay_open() const { return overlay && overlay->is_visible_in_tree(); }

bool SocialTradeHost::close_overlay() {
  if (!overlay_open()) return false;
  overlay->close_overlay();
  return true;
}

// ---------------------------------------------------------------- the screen's delegate

void SocialTradeHost::invite_to_trade(OnlineClient& online, const std::string& target) {
  pending_invite_ = Opener{target, ""};
  SocialHubDelegate::invite_to_trade(online, target);
}

void SocialTradeHost::open_trade(const Record& trade) {
  if (!overlay || !trade.is_object()) return;
  if (!overlay->visible()) opener_ = Opener{"", string_or(trade, "id", "")};
  overlay->_open_trade(trade);
}

void SocialTradeHost::close_trade() {
  pending_invite_ = Opener{};
  if (overlay) overlay->close_overlay();
}

void SocialTradeHost::forward_trade_changed(const Record& trade) {
  const bool was_open = overlay->visible();
  overlay->on_friend_trade_changed(trade);
  if (was_open || !overlay->visible()) return;
  // The answer to this screen's own request opened it: an invitation sent from
  // a friend's row goes back to that row, anything else to the trade's row.
  const std::string id = string_or(trade, "id", "");
  const bool sent_here = !pending_invite_.friend_target.empty() && string_or(trade, "invited_by", "") == local_account_id();
  if (sent_here) {
    opener_ = pending_invite_;
    opener_.trade_id = id;
    pending_invite_ = Opener{};
  } else {
    opener_ = Opener{"", id};
  }
}

// ---------------------------------------------------------------- focus

Control* SocialTradeHost::opener_control() const {
  if (!hub()) return nullptr;
  auto usable = [](Control* c) { return c && c->can_take_keyboard_focus() ? c : nullptr; };
  // Found by what it acts on, as the screen rebuilds its rows on every answer:
  // the friend's TRADE, else the trade's own row.
  if (!opener_.friend_target.empty()) {
    const std::vector<SocialRows::Friend> rows = SocialRows::friends(hub()->friends);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].target == opener_.friend_target)
        if (Control* c = usable(hub()->find_control("SocialFriendTrade_" + std::to_string(i)))) return c;
  }
  if (!opener_.trade_id.empty()) {
    const std::vector<SocialRows::Inbox> rows = SocialRows::inbox(hub()->incoming_requests, hub()->outgoing_requests,
                                                                  hub()->friend_trades, local_account_id());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].kind != SocialRows::InboxKind::Trade || rows[i].id != opener_.trade_id) continue;
      const std::string suffix = "Trade_" + std::to_string(i);
      for (const char* name : {"SocialOpenTrade", "SocialAcceptTrade"})
        if (Control* c = usable(hub()->find_control(name + suffix))) return c;
    }
  }
  // Gone altogether (the trade closed, the friend left): where the screen opens.
  if (Control* c = usable(hub()->friend_username_edit)) return c;
  return usable(hub()->find_control("SocialAccountSettings"));
}

void SocialTradeHost::overlay_hidden() {
  UiRoot* ui = deps_.ui;
  if (!ui || !hub_shown()) return;
  // Focus elsewhere (a dialog above) stays where it is.
  Control* focused = ui->focus_owner();
  if (focused && focused != overlay && !overlay->is_ancestor_of(focused)) return;
  ui->set_focus(opener_control());
}

void SocialTradeHost::sync_dialog_layer() {
  if (dialog_layer_) dialog_layer_->set_visible(hub_shown());
}

void SocialTradeHost::tick() {
  sync_dialog_layer();
  if (!overlay || !overlay->visible()) return;
  // The screen went (another screen, the camp, a run) without closing it.
  if (!hub_shown()) {
    overlay->close_overlay();
    return;
  }
  // While it shows, keyboard and pad stay on it; a help dialog above keeps its own focus.
  UiRoot* ui = deps_.ui;
  if (!ui || ui->top_modal()) return;
  Control* focused = ui->focus_owner();
  if (focused && (focused == overlay || overlay->is_ancestor_of(focused))) return;
  if (Control* first = overlay->first_focus(); first && first->can_take_keyboard_focus()) ui->set_focus(first);
}

}  // namespace vg
