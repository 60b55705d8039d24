/*
 * Lets a test play both the player and the service: it hands the overlay a trade record, works the
 * controls, then reads back the recorded requests and the captured status or help text. No request
 * gets an answer here, so a test that needs one passes the overlay the next trade record itself.
 * The callbacks and the operations pointer given to the overlay refer back into this object, so it
 * has to stay at one address while the overlay lives.
 */
#pragma once
// The live trade overlay in the whole game without a window: the profile
// store of the game, the overlay in a drawing layer above every screen, its
// requests recorded, the help card and the status line captured.
#include <memory>
#include <string>
#include <vector>

#include "armory/armory_fixture.h"
#include "platform/scene/canvas_layer.h"
#include "run/run_tuning.h"
#include "screens/live_trade_operations.h"
#include "screens/live_trade_overlay.h"

namespace vg {

class RecordingLiveTradeOperations : public LiveTradeOperations {
 public:
  std::vector<Record> calls;
  void respond_friend_trade(const std::string& id, bool accept) override {
    calls.push_back({{"call", "respond"}, {"id", id}, {"accept", accept}});
  }
  // The ids are stored as they came, so a test can compare their order as well as their number.
  void set_friend_trade_offer(const std::string& id, const Record& ids) override {
    calls.push_back({{"call", "offer"}, {"id", id}, {"item_ids", ids}});
  }
  void confirm_friend_trade(const std::string& id) override { calls.push_back({{"call", "confirm"}, {"id", id}}); }
  void cancel_friend_trade(const std::string& id) override { calls.push_back({{"call", "cancel"}, {"id", id}}); }
};

struct TradeGame : ArmoryGame {
  static constexpr const char* ME = "acc-me";
  static constexpr const char* FRIEND = "acc-friend";

  explicit TradeGame(int w = 1280, int h = 720) : ArmoryGame(w, h) {
    LiveTradeOverlay::Deps deps;
    deps.profile = &profile();
    deps.operations = &ops;
    deps.local_account_id = [] { return std::string(ME); };
    deps.set_status = [this](const std::string& text, bool error) {
      status = text;
      status_error = error;
    };
    deps.show_help = [this](const std::string& title, const std::string& body, Control*) {
      help_title = title;
      help_body = body;
    };
    // Fixed once from the starting size: 1280x720 is landscape, 720x1280 is portrait, and a square
    // counts as landscape.
    deps.portrait = h > w;
    auto* stack = ui()->emplace_child<CanvasLayer>("LiveTradeStack",
                                                    RunTuning::INTERFACE_DRAW_LAYER + LiveTradeOverlay::DEPTH);
    // The layer takes ownership; the pointer kept in the fixture only observes.
    overlay = static_cast<LiveTradeOverlay*>(stack->add_child(std::make_unique<LiveTradeOverlay>(deps)));
    frame();
  }

  static Record person(const char* id, const char* name) { return Record{{"account_id", id}, {"username", name}}; }
  // A trade as the service sends it; offers are lists of items.
  static Record trade(const std::string& status, const Record& mine = Record::array(),
                      const Record& theirs = Record::array(), bool i_confirmed = false, bool they_confirmed = false,
                      const char* invited_by = ME) {
    // The id is the same on each call, so two records built here describe two states of one trade.
    // A test that needs a second trade must overwrite the id. Offers and confirmations are keyed
    // by account id, not by position.
    return Record{{"id", "ltr-1"},
                  {"status", status},
                  {"invited_by", invited_by},
                  {"participants", Record::array({person(ME, "ada"), person(FRIEND, "bryn")})},
                  {"offers", {{ME, mine}, {FRIEND, theirs}}},
                  {"confirmed", {{ME, i_confirmed}, {FRIEND, they_confirmed}}}};
  }
  Record item(const std::string& id) const { return profile().find_item(id); }
  Record items(const std::vector<std::string>& ids) const {
    Record out = Record::array();
    for (const auto& id : ids) out.push_back(item(id));
    return out;
  }
  std::vector<std::string> add_items(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(add_item("", ""));
    return out;
  }
  template <class T = Control>
  T* at(const std::string& name) const {
    // Null means either that no such control exists or that it has another type. The search runs
    // anew on each call, which matters once the panel has been rebuilt.
    return dynamic_cast<T*>(overlay->find_control(name));
  }
  Button* item_button(const std::string& id) const { return at<Button>("TradeItem_" + id); }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const Record& c : ops.calls) out.push_back(c["call"]);
    return out;
  }

  RecordingLiveTradeOperations ops;
  LiveTradeOverlay* overlay = nullptr;
  std::string status;
  bool status_error = false;
  std::string help_title, help_body;
};

}  // namespace vg
