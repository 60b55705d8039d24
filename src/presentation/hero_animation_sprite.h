#pragma once
// A hero drawn from its animation sheet (6 columns: row 0 walking, row 1 attacking)
// and dressed in the gear it wears: every worn base with an overlay visual becomes a
// layer above the body that follows the body frame for frame. Running while
// attacking is a split pose: the legs keep the walk frame below the waist line while
// the upper body ("AttackUpper") shows the attack frame and turns on its own.
//
// The node itself is the body. Its children are the body's "AttackUpper" (at the
// body's depth, so every equipment layer lies above it) and one "Equipped_<base id>"
// layer per worn base, each with its own "AttackUpper" child.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/record.h"
#include "presentation/sheet_sprite.h"

namespace vg {

// One tick's pose as the hero actor knows it; `show_pose` turns it into the frame,
// facing and split-pose calls.
struct HeroSpritePose {
  bool moving = false;
  bool attacking = false;
  int walk_frame = 0;
  int attack_frame = 0;
  bool leg_left = false;  // the direction of movement
  bool aim_left = false;  // the direction of the shot
  Vec2 upper_offset;      // the upper body's place and twist in the split pose
  float upper_twist = 0.0f;
};

class HeroAnimationSprite : public SheetSprite {
 public:
  static constexpr int FRAMES_PER_ROW = 6;
  static constexpr int WALK_ROW = 0;
  static constexpr int ATTACK_ROW = 1;
  static constexpr int FRAME_COUNT = 12;
  static constexpr float DEFAULT_HEIGHT = 126.0f;
  // In the split pose the upper body fades out over this many sheet pixels below the
  // waist line and the legs fade in over as many above it, so the cut never shows as a
  // hard step across the torso.
  static constexpr float WAIST_BLEND = 12.0f;

  using Frames = std::vector<Rect2>;

  // One worn overlay.
  struct EquipmentLayer {
    std::string base_id;
    std::string visual_id;
    std::string slot;
    Frames frames;
    NodeRef<SheetSprite> layer;
    NodeRef<SheetSprite> upper;
  };

  explicit HeroAnimationSprite(std::string name = "HeroSprite");

  void configure(int hero_index, float display_cell_height = DEFAULT_HEIGHT);
  // Gear item records (their `base_id`) or bare base id strings; replaces every layer.
  void apply_equipment(const Record& items);
  void apply_equipment(const std::vector<std::string>& base_ids);

  void set_walk_frame(int frame);
  void set_attack_frame(int frame);
  void set_idle() { set_walk_frame(0); }
  void set_run_attack_frame(int walk_frame, int attack_frame, bool leg_left, bool aim_left);
  void set_upper_attack_pose(Vec2 offset, float twist);
  void set_facing(bool left);
  void play_preview_idle();
  // Running and attacking: the split pose; attacking: the attack row facing the aim;
  // moving: the walk row facing the movement; otherwise walk frame 0.
  void show_pose(const HeroSpritePose& pose);

  void process(double delta) override;

  // --- read by tests and the preview ---
  int hero_index() const { return hero_index_; }
  int current_row() const { return row_; }
  int current_frame() const { return frame_; }
  bool split_pose() const { return split_; }
  int split_walk_frame() const { return split_walk_; }
  int split_attack_frame() const { return split_attack_; }
  const Frames& frames() const { return frames_; }
  SheetSprite* attack_upper() const { return upper_.get(); }
  const std::vector<EquipmentLayer>& equipment() const { return layers_; }
  const EquipmentLayer* equipment_for(std::string_view base_id) const;
  bool preview_idle() const { return idle_on_; }
  float waist() const { return waist_cut_; }

  // Which overlay visual a base shows on a hero, after the head and gloves
  // fall-back; empty when it shows none.
  static std::string visual_for_base(const Record& base, int hero_index);
  // The 12 frames of a 6 × 2 sheet of this pixel size; empty for an unknown size.
  static Frames sheet_frames(Vec2 sheet_size);

 private:
  void show_frame(int row, int frame);
  void update_equipment_frame();
  void clear_equipment();
  void add_equipment(const std::string& base_id);

  int hero_index_ = 0;
  Frames frames_;
  int row_ = WALK_ROW;
  int frame_ = -1;
  bool split_ = false;
  int split_walk_ = 0;
  int split_attack_ = 0;
  float waist_cut_ = 0.7f;
  NodeRef<SheetSprite> upper_;
  std::vector<EquipmentLayer> layers_;
  Vec2 upper_offset_;
  float upper_twist_ = 0.0f;
  bool idle_on_ = false;
  double idle_time_ = 0.0;
  Vec2 idle_anchor_;
  Vec2 idle_anchor_scale_{1.0f, 1.0f};
};

}  // namespace vg
