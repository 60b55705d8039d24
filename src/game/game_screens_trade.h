#pragma once
// The live trade overlay over the Friends screen. It sits in a drawing layer
// of its own above the screen, with the screen's help dialogs above it; it
// opens from the screen's trade rows and from the answers to the screen's
// trade requests, hears the online client's trade notifications only while
// the screen shows, goes when the screen goes, and on closing gives focus back
// to the control it was opened from.
#include <memory>
#include <string>

#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/ui/control.h"
#include "screens/social_hub.h"

namespace vg {

class LiveTradeOperations;
class LiveTradeOverlay;
class OnlineClient;
class ProfileStore;
class UiLayer;
class UiRoot;

class SocialTradeHost : public SocialHubDelegate {
 public:
  struct Deps {
    UiRoot* ui = nullptr;
    OnlineClient* online = nullptr;
    ProfileStore* profile = nullptr;
    bool portrait = false;
    // The draw layer the interface's screens sit in; the overlay goes above it.
    int interface_draw_layer = 0;
  };

  // The help dialogs' layer, just above the overlay.
  static constexpr int DIALOG_DEPTH = 221;

  explicit SocialTradeHost(Deps deps);
  ~SocialTradeHost() override;

  // Where the Friends screen puts its help dialogs: above the overlay, so the
  // overlay's item details and help show over it.
  UiLayer* dialog_layer() const { return dialog_layer_; }
  // The screen it serves; its notifications are connected after the screen's own.
  void attach(VornSocialHub& hub);
  // The screen opened: its help dialogs' layer shows with it (and is kept in
  // step every frame after).
  void sync_dialog_layer();

  void invite_to_trade(OnlineClient& online, const std::string& account_id_or_username) override;
  void open_trade(const Record& trade) override;
  void close_trade() override;

  bool overlay_open() const;
  // The back action: closes an open overlay (true when it did).
  bool close_overlay();

  LiveTradeOverlay* overlay = nullptr;

 private:
  class Overlay;
  class DialogLayer;
  // What the overlay was opened from: a friend's TRADE or a trade's row.
  struct Opener {
    std::string friend_target;
    std::string trade_id;
  };
  void tick();
  void overlay_hidden();
  void forward_trade_changed(const Record& trade);
  Control* opener_control() const;
  std::string local_account_id() const;
  bool hub_shown() const;
  VornSocialHub* hub() const { return static_cast<VornSocialHub*>(hub_ref_.get()); }

  Deps deps_;
  // The nodes that call back here, let go of when this host goes first.
  NodeRef<Node> hub_ref_, overlay_ref_, dialog_ref_;
  UiLayer* dialog_layer_ = nullptr;
  std::unique_ptr<LiveTradeOperations> operations_;
  Opener opener_;
  // A TRADE press waiting for the service's answer, which opens the overlay.
  Opener pending_invite_;
  ConnectionSet links_;
};

}  // namespace vg
