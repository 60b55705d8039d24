/*
 * Shows a hero as a body sprite with one sprite per worn item on top, all stepping through the
 * same frame layout. Normally a whole frame is shown; attacking on the move splits the picture at
 * the waist, with walking legs on the main sprite and the attacking torso on its AttackUpper
 * child. Each item has the same pair of sprites, so frame, facing and twist must be passed on to
 * it. Configure comes first, since item choice depends on the hero and frames on the measured
 * sheet. A separate preview mode sways the whole sprite.
 */
#include "presentation/hero_animation_sprite.h"

#include <algorithm>
#include <cmath>

#include "loot/vorn_item_catalog.h"
#include "loot/vorn_item_factory.h"
#include "presentation/asset_manifest.h"
#include "presentation/sprite_textures.h"

namespace vg {

namespace {

constexpr float kBreathPeriod = 2.8f;
constexpr float kSettlePeriod = 5.6f;

bool has_variant(const EquipmentVisual& v, int hero_index) { return hero_index == 0 ? v.revorad : v.rivuvovu; }

std::string_view own_visual_for_slot(std::string_view slot, int hero_index) {
  if (slot == "head") return hero_index == 0 ? "dawnleaf_hood" : "mooncap_cowl";
  if (slot == "gloves") return hero_index == 0 ? "brightfletch_grips" : "sporeweave_wraps";
  return {};
}

bool is_weapon(std::string_view slot) { return slot == "weapon"; }

}  // namespace

HeroAnimationSprite::HeroAnimationSprite(std::string name) : SheetSprite(std::move(name)) {}

HeroAnimationSprite::Frames HeroAnimationSprite::sheet_frames(Vec2 sheet_size) {
  Frames frames;
  const int w = static_cast<int>(sheet_size.x);
  const int h = static_cast<int>(sheet_size.y);
  // A sheet too small to cut yields an empty list. Callers compare the size with FRAME_COUNT, or
  // check the index, before they use a frame.
  if (w < FRAMES_PER_ROW || h < 2) return frames;
  frames.reserve(FRAME_COUNT);
  for (int row = 0; row < 2; ++row) {
    // Multiplying before dividing makes each cell end where the next begins, even when the height
    // is odd: 101 gives rows 0 to 50 and 50 to 101.
    const int y0 = row * h / 2, y1 = (row + 1) * h / 2;
    for (int col = 0; col < FRAMES_PER_ROW; ++col) {
      const int x0 = col * w / FRAMES_PER_ROW, x1 = (col + 1) * w / FRAMES_PER_ROW;
      frames.push_back(Rect2(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                             static_cast<float>(y1 - y0)));
    }
  }
  return frames;
}

void HeroAnimationSprite::configure(int hero_index, float display_cell_height) {
  hero_index_ = std::clamp(hero_index, 0, 1);
  const auto sheet = AssetManifest::HERO_SHEETS[static_cast<std::size_t>(hero_index_)];
  set_sheet(std::string(sheet));  // filtered like its parent: linearly in the run
  frames_ = sheet_frames(SpriteTextures::sheet_size(sheet));
  if (frames_.size() == FRAME_COUNT && is_finite(display_cell_height) && display_cell_height > 0.0f) {
    const float s = display_cell_height / frames_[0].size.y;
    scale = {s, s};
  }
  waist_cut_ = AssetManifest::WAIST_CUT[static_cast<std::size_t>(hero_index_)];
  waist_cut = waist_cut_;
  split_blend = WAIST_BLEND;
  // The torso sprite is created once and reused when the hero is configured again.
  if (!upper_) {
    auto* upper = emplace_child<SheetSprite>("AttackUpper");
    upper_ = upper;
  }
  SheetSprite* upper = upper_.get();
  upper->set_sheet(std::string(sheet));  // every layer follows the body's filtering
  upper->set_region(frames_.size() == FRAME_COUNT ? std::optional<Rect2>(frames_[6]) : std::nullopt);
  upper->split = WaistSplit::Upper;
  upper->waist_cut = waist_cut_;
  upper->split_blend = WAIST_BLEND;
  upper->hide();
  split_ = false;
  split = WaistSplit::None;
  idle_on_ = false;
  // Frame -1 matches no clamped frame, so show_frame must set the region and update the items
  // instead of returning early.
  frame_ = -1;
  show_frame(WALK_ROW, 0);
}

// Tries the item's own picture first, taken from visual_base or else base_id. If that picture
// lacks this hero's variant, a base marked as not legacy may use the hero's own picture for the
// slot. A missing legacy flag counts as true, so such a base gets no fallback.
std::string HeroAnimationSprite::visual_for_base(const Record& base, int hero_index) {
  if (!base.is_object() || base.empty()) return {};
  std::string visual = string_or(base, "visual_base", "");
  if (visual.empty()) visual = string_or(base, "base_id", "");
  const EquipmentVisual* v = AssetManifest::equipment_visual(visual);
  if (!v) return {};
  if (has_variant(*v, hero_index)) return visual;
  if (bool_or(base, "legacy", true)) return {};
  const std::string_view own = own_visual_for_slot(string_or(base, "slot", ""), hero_index);
  if (own.empty()) return {};
  const EquipmentVisual* fallback = AssetManifest::equipment_visual(own);
  return fallback && has_variant(*fallback, hero_index) ? std::string(own) : std::string();
}

// The pointer refers into layers_, so do not keep it across a change of equipment.
const HeroAnimationSprite::EquipmentLayer* HeroAnimationSprite::equipment_for(std::string_view base_id) const {
  for (const auto& l : layers_) {
    if (l.base_id == base_id) return &l;
  }
  return nullptr;
}

// Removing the main layer is enough, because the item's torso sprite is its child.
void HeroAnimationSprite::clear_equipment() {
  for (auto& l : layers_) {
    if (SheetSprite* layer = l.layer.get()) remove_child(layer);
  }
  layers_.clear();
}

// Accepts an array mixing plain id strings and objects with a base_id; other elements are skipped.
// Anything but an array yields an empty list, which takes all equipment off.
void HeroAnimationSprite::apply_equipment(const Record& items) {
  std::vector<std::string> ids;
  if (items.is_array()) {
    for (const auto& item : items) {
      if (item.is_string()) {
        ids.push_back(item.get<std::string>());
      } else if (item.is_object()) {
        if (auto id = get_string(item, "base_id")) ids.push_back(*id);
      }
    }
  }
  apply_equipment(ids);
}

void HeroAnimationSprite::apply_equipment(const std::vector<std::string>& base_ids) {
  clear_equipment();
  for (const auto& id : base_ids) add_equipment(id);
  // New layers start uncut with a hidden torso; this brings them into the current pose, including
  // a running attack.
  update_equipment_frame();
}

void HeroAnimationSprite::add_equipment(const std::string& base_id) {
  // An id already worn is ignored, so a repeated id gives a single layer.
  if (base_id.empty() || equipment_for(base_id)) return;
  const Record base = VornItemCatalog::base_by_id(base_id);
  if (!base.is_object() || base.empty()) return;
  std::string visual = string_or(base, "visual_base", "");
  if (visual.empty()) visual = base_id;
  if (!AssetManifest::equipment_visual(visual)) return;
  const auto kinds = VornItemFactory::compatible_hero_kinds_for_base(base_id);
  // The checks up to the path test all come before any child is created, so a rejected item leaves
  // no stray node behind.
  if (std::find(kinds.begin(), kinds.end(), hero_index_) == kinds.end()) return;
  visual = visual_for_base(base, hero_index_);
  if (visual.empty()) return;
  const EquipmentVisual* v = AssetManifest::equipment_visual(visual);
  const std::string path = AssetManifest::overlay_path(hero_index_, visual);
  if (!v || path.empty()) return;

  EquipmentLayer entry;
  entry.base_id = base_id;
  entry.visual_id = visual;
  entry.slot = string_or(base, "slot", std::string(v->slot));
  entry.frames = sheet_frames(SpriteTextures::sheet_size(path));
  const bool full = entry.frames.size() == FRAME_COUNT;

  auto* layer = emplace_child<SheetSprite>("Equipped_" + base_id);
  layer->set_sheet(path);
  layer->z_index = v->z;
  layer->waist_cut = waist_cut_;
  layer->split_blend = WAIST_BLEND;
  // With row 0 and frame_ still at -1 the index would be -1; the lower bound turns it into the
  // first frame.
  if (full) layer->set_region(entry.frames[static_cast<std::size_t>(std::max(0, row_ * FRAMES_PER_ROW + frame_))]);
  layer->flip_h = flip_h;
  layer->modulate = Color::hex(string_or(base, "visual_tint", "ffffff"));

  auto* upper = layer->emplace_child<SheetSprite>("AttackUpper");
  upper->set_sheet(path);
  if (full) upper->set_region(entry.frames[6]);
  upper->split = WaistSplit::Upper;
  upper->waist_cut = waist_cut_;
  upper->split_blend = WAIST_BLEND;
  // The stored torso offset and twist are copied here so that an item put on in mid-attack lines
  // up with the body.
  upper->position = upper_offset_;
  upper->rotation = upper_twist_;
  upper->hide();

  entry.layer = layer;
  entry.upper = upper;
  layers_.push_back(std::move(entry));
}

// Shows one whole frame and ends any waist split. Row and frame are clamped, so out-of-range
// requests hold the nearest edge frame.
void HeroAnimationSprite::show_frame(int row, int frame) {
  const bool was_split = split_;
  if (split_) {
    split_ = false;
    split = WaistSplit::None;
    if (SheetSprite* upper = upper_.get()) upper->hide();
  }
  row = std::clamp(row, 0, 1);
  frame = std::clamp(frame, 0, FRAMES_PER_ROW - 1);
  // Leaving a split must go on even when row and frame are unchanged: the split stored its walk
  // frame in them, while the items are still cut in two.
  if (!was_split && row == row_ && frame == frame_) return;
  row_ = row;
  frame_ = frame;
  const std::size_t index = static_cast<std::size_t>(row * FRAMES_PER_ROW + frame);
  set_region(index < frames_.size() ? std::optional<Rect2>(frames_[index]) : std::nullopt);
  update_equipment_frame();
}

void HeroAnimationSprite::set_walk_frame(int frame) { show_frame(WALK_ROW, frame); }

void HeroAnimationSprite::set_attack_frame(int frame) { show_frame(ATTACK_ROW, frame); }

void HeroAnimationSprite::set_run_attack_frame(int walk_frame, int attack_frame, bool leg_left, bool aim_left) {
  // The walk cycle wraps, so -1 becomes the last frame, while the attack below is clamped and
  // holds its final frame.
  split_walk_ = ((walk_frame % FRAMES_PER_ROW) + FRAMES_PER_ROW) % FRAMES_PER_ROW;
  split_attack_ = std::clamp(attack_frame, 0, FRAMES_PER_ROW - 1);
  split_ = true;
  row_ = WALK_ROW;
  frame_ = split_walk_;
  const bool full = frames_.size() == FRAME_COUNT;
  set_region(full ? std::optional<Rect2>(frames_[static_cast<std::size_t>(split_walk_)]) : std::nullopt);
  split = WaistSplit::Lower;
  flip_h = leg_left;
  if (SheetSprite* upper = upper_.get()) {
    upper->set_region(full ? std::optional<Rect2>(frames_[static_cast<std::size_t>(FRAMES_PER_ROW + split_attack_)])
                           : std::nullopt);
    upper->flip_h = aim_left;
    upper->show();
  }
  // Must follow the facing changes above, because the items copy their flips from the body and its
  // torso sprite.
  update_equipment_frame();
}

// Moves and turns only the torso sprites. The values are also kept for items added later, and a
// non-finite offset or twist becomes zero.
void HeroAnimationSprite::set_upper_attack_pose(Vec2 offset, float twist) {
  if (!offset.is_finite()) offset = {};
  if (!is_finite(twist)) twist = 0.0f;
  upper_offset_ = offset;
  upper_twist_ = twist;
  if (SheetSprite* upper = upper_.get()) {
    upper->position = offset;
    upper->rotation = twist;
  }
  for (auto& l : layers_) {
    if (SheetSprite* u = l.upper.get()) {
      u->position = offset;
      u->rotation = twist;
    }
  }
}

void HeroAnimationSprite::set_facing(bool left) {
  // During a split only the torsos turn; the legs keep the direction given by
  // set_run_attack_frame.
  if (split_) {
    if (SheetSprite* upper = upper_.get()) upper->flip_h = left;
    for (auto& l : layers_) {
      if (SheetSprite* u = l.upper.get()) u->flip_h = left;
    }
    return;
  }
  flip_h = left;
  for (auto& l : layers_) {
    if (SheetSprite* layer = l.layer.get()) layer->flip_h = left;
  }
}

// Copies the body's current state to each item. Items whose sheet has no usable frame are skipped
// and keep what they last showed.
void HeroAnimationSprite::update_equipment_frame() {
  if (frame_ < 0) return;
  const SheetSprite* body_upper = upper_.get();
  // The torso may aim one way while the legs run the other, so its flip is read from the body's
  // torso sprite.
  const bool upper_flip = body_upper ? body_upper->flip_h : flip_h;
  for (auto& l : layers_) {
    SheetSprite* layer = l.layer.get();
    if (!layer) continue;
    SheetSprite* upper = l.upper.get();
    if (split_) {
      if (l.frames.size() != FRAME_COUNT) continue;
      const Rect2 walk = l.frames[static_cast<std::size_t>(split_walk_)];
      const Rect2 attack = l.frames[static_cast<std::size_t>(FRAMES_PER_ROW + split_attack_)];
      if (is_weapon(l.slot)) {
        // The weapon is never cut at the waist: it is drawn whole with the upper body.
        layer->set_region(std::nullopt);
        layer->split = WaistSplit::None;
        if (upper) {
          upper->set_region(attack);
          upper->split = WaistSplit::None;
        }
      } else {
        layer->set_region(walk);
        layer->split = WaistSplit::Lower;
        if (upper) {
          upper->set_region(attack);
          upper->split = WaistSplit::Upper;
        }
      }
      layer->flip_h = flip_h;
      if (upper) {
        upper->flip_h = upper_flip;
        upper->show();
      }
    } else {
      const std::size_t index = static_cast<std::size_t>(row_ * FRAMES_PER_ROW + frame_);
      if (index >= l.frames.size()) continue;
      layer->set_region(l.frames[index]);
      layer->split = WaistSplit::None;
      layer->flip_h = flip_h;
      if (upper) upper->hide();
    }
  }
}

// Moving and attacking together use the split; otherwise one whole frame is shown. Facing is set
// after the frame because showing a whole frame ends the split. In the other order, set_facing
// would still see the split and turn only the torsos. A standing attack faces the aim, the rest
// face the leg direction.
void HeroAnimationSprite::show_pose(const HeroSpritePose& pose) {
  if (pose.moving && pose.attacking) {
    set_run_attack_frame(pose.walk_frame, pose.attack_frame, pose.leg_left, pose.aim_left);
    set_upper_attack_pose(pose.upper_offset, pose.upper_twist);
    return;
  }
  if (pose.attacking) {
    set_attack_frame(pose.attack_frame);
    set_facing(pose.aim_left);
  } else if (pose.moving) {
    set_walk_frame(pose.walk_frame);
    set_facing(pose.leg_left);
  } else {
    set_idle();
    set_facing(pose.leg_left);
  }
}

// The position and scale at this moment become the rest pose that the sway is measured from.
void HeroAnimationSprite::play_preview_idle() {
  idle_on_ = true;
  idle_time_ = 0.0;
  idle_anchor_ = position;
  idle_anchor_scale_ = scale;
}

void HeroAnimationSprite::process(double delta) {
  if (!idle_on_ || !std::isfinite(delta) || delta < 0.0) return;
  idle_time_ += delta;
  const float t = static_cast<float>(idle_time_);
  const float breath = std::sin(TAU * t / kBreathPeriod);
  const float settle = std::sin(TAU * t / kSettlePeriod);
  // Each step is computed from the rest pose and total time, not from the previous step, so errors
  // do not build up. At 0.7 s breath is 1: the sprite sits 1.35 units higher, 0.3% narrower and
  // 0.5% taller.
  position = idle_anchor_ + Vec2{0.0f, -1.35f * breath};
  scale = {idle_anchor_scale_.x * (1.0f - 0.003f * breath), idle_anchor_scale_.y * (1.0f + 0.005f * breath)};
  // The tilt has twice the breathing period, so the whole motion repeats every 5.6 s. It replaces
  // any rotation set elsewhere.
  rotation = 0.004f * settle;
}

}  // namespace vg
