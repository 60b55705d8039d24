/*
 * Runs a dropped pickup from its spawn to its removal: it pops in, flies to the nearest allowed
 * hero, offers itself on touch and then frees itself. Each tick leads either to movement and a
 * touch test or, while a refused item is pending, only to timed retries. The collected and pending
 * flags are shared by all steps and keep a pickup from being taken twice. What a collection does
 * is decided by the callback, whose answer selects between finishing, retrying, staying in the
 * arena and giving up. Setup must run first, since it supplies the kind, payload, callbacks and
 * spawn point.
 */
#include "run/loot_pickup.h"

#include <algorithm>
#include <cmath>

#include "loot/xp_drop_policy.h"
#include "platform/core/pcg32.h"
#include "platform/render/canvas.h"
#include "presentation/vorn_icon_library.h"
#include "run/actor_owner.h"
#include "run/vorn_hero.h"
#include "settings/settings_store.h"

namespace vg {

namespace {

// Amounts pass through double, and up to this limit every whole number is exact there. Two amounts
// at the limit also still add up within 64 bits, so absorb can add first and cap afterwards.
constexpr std::int64_t AMOUNT_LIMIT = 9007199254740991;  // 2^53 - 1

// Bob and pulse phases only: a cosmetic generator of its own, so pickups
// never move a draw of the run's seeded sources.
Pcg32& phase_generator() {
  // Created on first use with a fixed seed and then shared by all pickups.
  static Pcg32 generator(0x50484153ULL);
  return generator;
}

const Clock& process_clock() {
  static SystemClock clock;
  return clock;
}

// A missing amount counts as 0 and a negative one is raised to 0, so merging never lowers a
// pickup's value.
std::int64_t whole_amount(const Record& payload) {
  const auto amount = get_number(payload, "amount");
  if (!amount) return 0;
  return checked_int(std::clamp(*amount, 0.0, static_cast<double>(AMOUNT_LIMIT)), 0, AMOUNT_LIMIT).value_or(0);
}

// A hero queued for deletion still has a valid pointer but no longer counts as a target or
// collector.
bool exists(const VornHero* hero) { return hero && !hero->is_queued_for_deletion(); }

}  // namespace

LootPickup::LootPickup() : Node2D("LootPickup") {}

bool LootPickup::reduced_visuals() const {
  return reduced_visuals_source ? *reduced_visuals_source : SettingsStore::reduced_visuals;
}

std::int64_t LootPickup::now_ms() const { return (clock ? *clock : process_clock()).monotonic_ms(); }

// An item without its own icon id falls back to its base id. A magnet gets an empty id because
// draw builds it from shapes.
std::string LootPickup::icon_id_for(const std::string& kind, const Record& data) {
  if (kind == "xp") return "xp_pickup";
  if (kind == "gold") return "gold_pickup";
  if (kind == "heart") return "heart_pickup";
  if (kind == "item") {
    const Record* item = get_object(data, "item");
    if (!item) return "";
    const std::string icon = string_or(*item, "icon_id", "");
    return icon.empty() ? string_or(*item, "base_id", "") : icon;
  }
  return "";
}

Color LootPickup::crystal_tint(int xp_visual) {
  const auto& variants = XpDropPolicy::VARIANTS;
  // Clamped, so an index outside the variants gives the nearest valid size instead of reading past
  // the array.
  const auto i = static_cast<std::size_t>(std::clamp(xp_visual, 0, static_cast<int>(variants.size()) - 1));
  // One tint per crystal size, made once and shared by every crystal.
  static const std::array<Color, 3> tints = {Color::hex(variants[0].color), Color::hex(variants[1].color),
                                             Color::hex(variants[2].color)};
  return tints[i];
}

Color LootPickup::item_frame_color(const Record& item) {
  const std::string own = string_or(item, "rarity_color", "");
  // A colour that cannot be parsed falls through to the rarity table, and an unknown rarity ends
  // at the same grey as common.
  if (!own.empty())
    if (auto parsed = Color::parse_hex(own)) return *parsed;
  const std::string rarity = string_or(item, "rarity", "");
  for (const auto& row : RARITY_COLORS)
    if (row.rarity == rarity) return Color::hex(row.color);
  return Color::hex("d7ded8");
}

LootPickup* LootPickup::setup(const std::string& kind, const Record& data, Vec2 origin, CollectCallback on_collect,
                              TargetProvider target_callback) {
  // 1.
  pickup_kind = std::find(VALID_KINDS.begin(), VALID_KINDS.end(), kind) != VALID_KINDS.end() ? kind : "xp";
  // An unknown kind has become xp above, and data that is not an object becomes an empty record,
  // so later code can rely on both.
  payload = data.is_object() ? data : Record::object();
  // 2.
  _icon_id = icon_id_for(pickup_kind, payload);
  // Cleared first, so an id the library does not have leaves no earlier icon behind; draw then
  // uses its fallback shapes.
  _display_icon.reset();
  if (!_icon_id.empty() && VornIconLibrary::has_icon(_icon_id)) {
    const AtlasRegion region = VornIconLibrary::get_icon(_icon_id);
    if (region.valid()) _display_icon = region;
  }
  // 3.
  _xp_visual = pickup_kind == "xp" ? std::clamp(XpDropPolicy::visual_index(payload), 0, 2) : 0;
  // 4.
  position = origin;
  // Kept apart from the position, which changes in flight: a pending item reappears here.
  _spawn_origin = origin;
  _stop_pending();
  show();
  collect_callback = std::move(on_collect);
  target_provider = std::move(target_callback);
  // 5.
  set_pause_mode(PauseMode::Stop);
  z_index = DRAW_LAYER;
  // A random starting phase keeps pickups that drop together from bobbing in step.
  _phase = phase_generator().randf() * TAU;
  _spawn_scale = 0.1f;
  display_scale_ = _spawn_scale;
  scale = Vec2{display_scale_, display_scale_};
  queue_redraw();
  return this;
}

VornHero* LootPickup::current_target() const {
  std::vector<VornHero*> candidates;
  // A provider replaces the owner's search completely: if it returns no hero, the pickup stays put
  // even with an owner set.
  if (target_provider) {
    candidates = target_provider(position);
  } else if (owner) {
    if (VornHero* nearest = owner->find_nearest_active_hero(position)) candidates.push_back(nearest);
  }
  VornHero* best = nullptr;
  float best_d2 = 0.0f;
  for (VornHero* hero : candidates) {
    if (!exists(hero)) continue;
    const float d2 = position.distance_squared_to(hero->position);
    // Squared distances give the same order without a root. The comparison is strict, so of two
    // equally near heroes the first in the list wins.
    if (!best || d2 < best_d2) {
      best = hero;
      best_d2 = d2;
    }
  }
  return best;
}

float LootPickup::attraction_radius(const VornHero* target) {
  if (!target) return DEFAULT_ATTRACTION_RADIUS;
  const float r = target->get_pickup_radius();
  // A hero radius of 12 gives 20, and a NaN or infinite one counts as 0 and also gives 20.
  return std::max(MIN_ATTRACTION_RADIUS, std::isfinite(r) ? r : 0.0f);
}

void LootPickup::physics_process(double delta) { tick(delta); }

void LootPickup::tick(double delta) {
  // 1.
  if (_collected || is_queued_for_deletion()) return;
  // A negative or non-finite delta becomes 0, so a bad frame time cannot spoil the phase, scale or
  // position.
  const float dt = std::isfinite(delta) ? static_cast<float>(std::max(0.0, delta)) : 0.0f;
  // 2.
  if (_pending_item_collection) {
    const std::int64_t now = now_ms();
    // An item refused at 1000 ms is shown again from 2500 ms at its drop point, while the retries
    // continue.
    if (now - _pending_item_started_msec >= PENDING_SHOW_AGAIN_MS && !visible()) {
      position = _spawn_origin;
      show();
    }
    if (now >= _pending_item_retry_msec) {
      // The next time is set before the retry, because the retry may end the pending state and
      // reset these fields; setting it afterwards would leave an old time behind.
      _pending_item_retry_msec = now + PENDING_RETRY_MS;
      _retry_pending();
    }
    return;
  }
  // 3.
  _phase = std::fmod(_phase + 3.6f * dt, TAU * 64.0f);
  // Grows from 0.1 to full size at 7 per second, which takes about 0.13 s.
  _spawn_scale = move_toward(_spawn_scale, 1.0f, 7.0f * dt);
  display_scale_ = reduced_visuals() ? _spawn_scale : _spawn_scale * (1.0f + 0.035f * std::sin(_phase));
  scale = Vec2{display_scale_, display_scale_};
  // With reduced visuals nothing moves inside the drawing, so it need not be redrawn each tick.
  if (!reduced_visuals()) queue_redraw();
  // 4.
  VornHero* target = current_target();
  if (!target) return;
  // 5-6.
  const float r = attraction_radius(target);
  float distance = position.distance_to(target->position);
  if (distance <= r) {
    // Zero at the edge of the radius and 1 at the hero. With radius 100, distance 50 and speed
    // 410, the pull is 410 + 410 * 0.5 * 1.4 = 697 units per second; it ranges from 410 to 984.
    const float ramp = std::clamp(1.0f - distance / std::max(r, 1.0f), 0.0f, 1.0f);
    const float step = (attraction_speed + attraction_speed * ramp * 1.4f) * dt;
    position = position.move_toward(target->position, step);
    // Measured again after the move, so a pickup that arrives in this tick is also collected in
    // it.
    distance = position.distance_to(target->position);
  }
  // 7. Also when the radius is below the touch distance.
  if (distance <= collect_distance) collect(target);
}

// The collected flag is set before the callback runs, so a nested call for the same pickup returns
// false. A missing callback counts as acceptance.
bool LootPickup::collect(VornHero* collector) {
  // 1.
  if (_collected || _pending_item_collection || !collector || is_queued_for_deletion()) return false;
  // 2. Stamped once, kept through every retry.
  if (pickup_kind == "item" && !payload.contains("collected_elapsed"))
    payload["collected_elapsed"] = owner ? owner->run_elapsed_seconds() : 0.0;
  // 3.
  _collected = true;
  // Taken after the time stamp, so the callback and the signal both receive the stamped payload.
  const Record copy = payload;
  // 4.
  if (collect_callback && !collect_callback(pickup_kind, copy, collector)) {
    _collected = false;
    // Tested before the item branch, so a final refusal removes a pickup of any kind and starts no
    // retries.
    if (refused_for_good_) {
      _give_up();
      return false;
    }
    if (pickup_kind == "item") {
      const std::int64_t now = now_ms();
      _pending_item_collection = true;
      _pending_item_started_msec = now;
      _pending_item_retry_msec = now + PENDING_RETRY_MS;
      // Retries go to this same hero, even if another one is nearer by then.
      _pending_collector = collector;
      hide();
    }
    return false;
  }
  // 5.
  _finish_accepted(copy, collector);
  return true;
}

void LootPickup::_retry_pending() {
  VornHero* collector = _pending_collector.get();
  // 1. The collector left: an ordinary pickup again, at its drop point.
  if (!exists(collector)) {
    // Leaving the pending state lets the next tick look for a target again.
    _stop_pending();
    position = _spawn_origin;
    show();
    return;
  }
  // 2.
  const Record copy = payload;
  // The pending flag is still set during this call, so a nested collect is turned away here as
  // well.
  if (collect_callback && !collect_callback(pickup_kind, copy, collector)) {
    if (refused_for_good_) _give_up();
    return;
  }
  // 3.
  _stop_pending();
  // Set only after acceptance; on a plain refusal the item stays pending and the time set in tick
  // decides the next attempt.
  _collected = true;
  _finish_accepted(copy, collector);
}

void LootPickup::_stop_pending() {
  _pending_item_collection = false;
  _pending_item_started_msec = 0;
  _pending_item_retry_msec = 0;
  _pending_collector.reset();
}

void LootPickup::_give_up() {
  _stop_pending();
  // Marks the pickup as done, so tick, collect and draw ignore it until the queued deletion takes
  // place.
  _collected = true;
  hide();
  queue_free();
}

// Callers set the collected flag first. The signal is sent before the deletion is queued, so
// listeners still find the pickup in place.
void LootPickup::_finish_accepted(const Record& copy, VornHero* collector) {
  collected.emit(pickup_kind, copy, collector);
  hide();
  queue_free();
}

// A false result leaves this pickup unchanged, and removing the other one is up to the caller. The
// redraw at the end is needed because tick requests none with reduced visuals.
bool LootPickup::absorb(const Record& other_payload) {
  // 1.
  if (pickup_kind != "xp" && pickup_kind != "gold") return false;
  if (!other_payload.is_object() || !other_payload.contains("amount")) return false;
  // 2.
  const std::int64_t amount = std::min(AMOUNT_LIMIT, whole_amount(payload) + whole_amount(other_payload));
  payload["amount"] = amount;
  // 3.
  if (pickup_kind == "xp") {
    // The base is at least 1, so a missing or zero value cannot make every crystal size count as
    // reached.
    const double base = std::max(1.0, number_or(payload, "xp_base_amount", 1.0));
    int index = std::max(_xp_visual, std::clamp(XpDropPolicy::visual_index(other_payload), 0, 2));
    const auto& variants = XpDropPolicy::VARIANTS;
    // Picks the largest size the merged amount reaches: a variant of value 5 with base 2 needs an
    // amount of 10. Starting from the larger of both sizes means a crystal never shrinks by
    // merging.
    for (std::size_t i = 0; i < variants.size(); ++i)
      if (static_cast<double>(variants[i].value) * base <= static_cast<double>(amount))
        index = std::max(index, static_cast<int>(i));
    _xp_visual = index;
    // Written back so that the payload names the size now shown.
    payload["xp_variant"] = std::string(variants[static_cast<std::size_t>(index)].id);
  }
  // 4.
  queue_redraw();
  return true;
}

// ---------------------------------------------------------------- drawing

void LootPickup::draw(Canvas& canvas) {
  if (!visible() || _collected) return;
  const bool reduced = reduced_visuals();
  // Lifted 4 units, bobbing a further 3 unless the visuals are reduced.
  const Vec2 at{0.0f, -4.0f - (reduced ? 0.0f : 3.0f * std::sin(_phase))};
  // Runs from 0 to 1 and drives the glow sizes and opacities below.
  const float pulse = 0.5f + 0.5f * std::sin(_phase * 1.3f);
  auto square = [&](float size) { return Rect2{at.x - size * 0.5f, at.y - size * 0.5f, size, size}; };

  // The reduced form is the bare icon without a glow. Items, magnets and pickups without an icon
  // go on to the full drawing.
  if (reduced && _display_icon && (pickup_kind == "xp" || pickup_kind == "gold" || pickup_kind == "heart")) {
    float size = 30.0f;
    SpriteStyle style;
    if (pickup_kind == "xp") {
      size = static_cast<float>(XpDropPolicy::VARIANTS[static_cast<std::size_t>(_xp_visual)].size) + 8.0f;
      style.tint = crystal_tint(_xp_visual);
    }
    canvas.draw_region(*_display_icon, square(size), style);
    return;
  }

  if (pickup_kind == "magnet") {
    const Color teal = Color::hex("4fd6c8");
    canvas.fill_circle(at, 17.0f + 2.0f * pulse, teal.with_alpha(0.28f));
    canvas.stroke_circle(at, 20.0f + 3.0f * pulse, teal.with_alpha(0.8f), 2.0f);
    // Horseshoe: an arc opening downwards, with red poles.
    canvas.arc(at + Vec2{0.0f, -1.0f}, 8.0f, 3.14159265f, TAU, 5.0f, Color::hex("e8eef0"));
    canvas.line(at + Vec2{-8.0f, -1.0f}, at + Vec2{-8.0f, 6.0f}, Color::hex("e8eef0"), 5.0f);
    canvas.line(at + Vec2{8.0f, -1.0f}, at + Vec2{8.0f, 6.0f}, Color::hex("e8eef0"), 5.0f);
    // Each pole is 5 wide and centred on its leg at 8 units left or right.
    canvas.fill_rect(Rect2{at.x - 10.5f, at.y + 4.0f, 5.0f, 4.0f}, Color::hex("e8414f"));
    canvas.fill_rect(Rect2{at.x + 5.5f, at.y + 4.0f, 5.0f, 4.0f}, Color::hex("e8414f"));
    return;
  }
  if (pickup_kind == "xp") {
    const Color tint = crystal_tint(_xp_visual);
    canvas.fill_circle(at, 14.0f + 3.0f * _xp_visual, tint.with_alpha(0.16f + 0.08f * pulse));
    if (_display_icon) {
      // The count selects the row of offsets, so it has to lie between 1 and 3.
      const int crystals = XpDropPolicy::VARIANTS[static_cast<std::size_t>(_xp_visual)].crystals;
      const float size = _xp_visual == 2 ? 25.0f : 22.0f;
      static constexpr Vec2 offsets[3][3] = {{{0, 0}, {0, 0}, {0, 0}},
                                             {{-6, 2}, {6, -2}, {0, 0}},
                                             {{-8, 3}, {8, 3}, {0, -6}}};
      SpriteStyle style;
      style.tint = tint;
      for (int i = 0; i < crystals; ++i) {
        const Vec2 c = at + offsets[crystals - 1][i];
        canvas.draw_region(*_display_icon, Rect2{c.x - size * 0.5f, c.y - size * 0.5f, size, size}, style);
      }
      if (_xp_visual == 2) canvas.arc(at, 17.0f, -2.4f, -0.7f, 2.0f, Color(1, 1, 1, 0.8f));
    } else {
      // Without an icon a white diamond stands in, with a half height of 8, 11 or 14 by size.
      const float h = 8.0f + 3.0f * _xp_visual;
      const Vec2 diamond[4] = {at + Vec2{0, -h}, at + Vec2{h * 0.7f, 0}, at + Vec2{0, h}, at + Vec2{-h * 0.7f, 0}};
      canvas.fill_polygon(diamond, Color(1, 1, 1, 1));
    }
    return;
  }
  if (pickup_kind == "gold") {
    canvas.fill_circle(at, 18.0f, Color::hex("ffcf5c").with_alpha(0.22f + 0.1f * pulse));
    if (_display_icon) {
      canvas.draw_region(*_display_icon, square(30.0f));
    } else {
      canvas.fill_circle(at, 10.0f, Color::hex("ffcf5c"));
      canvas.stroke_circle(at, 10.0f, Color::hex("b7862a"), 2.0f);
    }
    return;
  }
  if (pickup_kind == "heart") {
    canvas.fill_circle(at, 19.0f, Color::hex("ff5c7a").with_alpha(0.2f + 0.1f * pulse));
    if (_display_icon) {
      canvas.draw_region(*_display_icon, square(32.0f));
    } else {
      // Two circles and a triangle pointing down form the heart when there is no icon.
      canvas.fill_circle(at + Vec2{-5, -3}, 6.5f, Color::hex("ff5c7a"));
      canvas.fill_circle(at + Vec2{5, -3}, 6.5f, Color::hex("ff5c7a"));
      const Vec2 tip[3] = {at + Vec2{-11, -1}, at + Vec2{11, -1}, at + Vec2{0, 11}};
      canvas.fill_polygon(tip, Color::hex("ff5c7a"));
    }
    return;
  }
  // An item: a beam and a halo in its rarity colour, its icon framed in it.
  const Record* item = get_object(payload, "item");
  const Color frame = item ? item_frame_color(*item) : Color::hex("d7ded8");
  canvas.fill_rect(Rect2{at.x - 5.0f, at.y - 70.0f, 10.0f, 70.0f}, frame.with_alpha(0.18f + 0.08f * pulse));
  canvas.fill_circle(at, 28.0f, frame.with_alpha(0.18f + 0.06f * pulse));
  const Rect2 box = square(36.0f);
  if (_display_icon) {
    canvas.fill_rect(box, Color(0.05f, 0.08f, 0.1f, 0.7f));
    canvas.draw_region(*_display_icon, box);
  } else {
    canvas.fill_rect(square(22.0f), Color(0.2f, 0.24f, 0.28f, 0.95f));
  }
  // Drawn last, so the frame lies over the edges of the icon.
  canvas.stroke_rect(box, frame, 2.0f);
}

}  // namespace vg
