#pragma once
// One collectible lying in the arena: an essence crystal ("xp"), gold, a
// heart, a gear item or an essence magnet. It waits where it dropped, flies to
// its target hero once that hero comes within the hero's pickup radius, and is
// collected on touch. What a collection means is not the pickup's business:
// its creator hands it a target provider (which heroes it may fly to) and a
// collect operation (apply the pickup, answer whether it was accepted).
//
// A refused item hides and retries on the monotonic clock every 350 ms until
// it is accepted or its collector is gone; a refused pickup of any other kind
// stays and is offered again on the next touch.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/math.h"
#include "platform/core/record.h"
#include "platform/core/signal.h"
#include "platform/render/texture.h"
#include "platform/scene/node_2d.h"

namespace vg {

class ActorOwner;
class VornHero;

class LootPickup : public Node2D {
 public:
  static constexpr std::array<std::string_view, 5> VALID_KINDS = {"xp", "gold", "heart", "item", "magnet"};
  struct RarityColor {
    std::string_view rarity;
    std::string_view color;
  };
  static constexpr std::array<RarityColor, 5> RARITY_COLORS = {{{"common", "d7ded8"},
                                                                {"uncommon", "69db87"},
                                                                {"rare", "58a6ff"},
                                                                {"epic", "b779ff"},
                                                                {"legendary", "ffb84d"}}};
  static constexpr float ATTRACTION_SPEED = 410.0f;
  static constexpr float COLLECT_DISTANCE = 34.0f;
  static constexpr float DEFAULT_ATTRACTION_RADIUS = 90.0f;
  static constexpr float MIN_ATTRACTION_RADIUS = 20.0f;
  static constexpr std::int64_t PENDING_RETRY_MS = 350;
  static constexpr std::int64_t PENDING_SHOW_AGAIN_MS = 1500;
  static constexpr int DRAW_LAYER = 4;

  // Called with the pickup's position: the heroes it may fly to (one, several
  // or none). The nearest one that still exists is the target.
  using TargetProvider = std::function<std::vector<VornHero*>(Vec2)>;
  // Called with (kind, payload copy, collector): true accepts, false refuses.
  using CollectCallback = std::function<bool(const std::string&, const Record&, VornHero*)>;

  LootPickup();

  std::string pickup_kind = "xp";
  Record payload = Record::object();
  float attraction_speed = ATTRACTION_SPEED;
  float collect_distance = COLLECT_DISTANCE;
  TargetProvider target_provider;
  CollectCallback collect_callback;
  // Done; the run controller also sets it before removing a pickup itself.
  bool _collected = false;
  float _phase = 0.0f;
  float _spawn_scale = 0.1f;
  std::optional<AtlasRegion> _display_icon;
  std::string _icon_id;
  int _xp_visual = 0;
  Vec2 _spawn_origin;
  bool _pending_item_collection = false;
  std::int64_t _pending_item_started_msec = 0;
  std::int64_t _pending_item_retry_msec = 0;
  NodeRef<VornHero> _pending_collector;

  // Spatial queries and the run clock; a pickup without an owner flies to nothing
  // unless its provider names a hero, and stamps items at run time 0.
  ActorOwner* owner = nullptr;
  // The monotonic clock of the pending retries (the process clock when unset).
  const Clock* clock = nullptr;

  // Sent once when a collection is accepted, with the payload copy the collect
  // operation received.
  Signal<std::string, Record, VornHero*> collected;

  // Once, right after creation and after the creator added the pickup to its groups.
  LootPickup* setup(const std::string& kind, const Record& data, Vec2 origin, CollectCallback on_collect = {},
                    TargetProvider target_callback = {});
  // True when the collection was accepted and the pickup is done.
  bool collect(VornHero* collector);
  // Called by the collect operation while it refuses: this refusal is final.
  // The pickup then stops retrying and leaves the world without `collected`.
  void refuse_for_good() { refused_for_good_ = true; }
  bool refused_for_good() const { return refused_for_good_; }
  // Merges another xp or gold payload into this one.
  bool absorb(const Record& other_payload);

  void physics_process(double delta) override;
  void tick(double delta);
  void draw(Canvas& canvas) override;

  // The hero the pickup flies to now, or none.
  VornHero* current_target() const;
  // The attraction radius for a target (its pickup radius, at least 20; 90 without one).
  static float attraction_radius(const VornHero* target);
  // Frame colour of an item pickup: the item's `rarity_color`, else by rarity.
  static Color item_frame_color(const Record& item);
  // Icon id the pickup asks the icon library for ("" for none).
  static std::string icon_id_for(const std::string& kind, const Record& payload);
  // The shared tint of an essence crystal size (its variant colour).
  static Color crystal_tint(int xp_visual);
  // The scale drawn this tick (pop-in, pulse unless reduced visuals).
  float display_scale() const { return display_scale_; }
  bool reduced_visuals() const;
  // Set by tests; otherwise the settings' reduced-visuals flag.
  const bool* reduced_visuals_source = nullptr;

 private:
  std::int64_t now_ms() const;
  void _finish_accepted(const Record& copy, VornHero* collector);
  void _retry_pending();
  void _stop_pending();
  void _give_up();

  float display_scale_ = 0.1f;
  bool refused_for_good_ = false;
};

}  // namespace vg
