#pragma once
// The short-lived picture of an ability: an animated sprite (or the ability's
// icon) over a footprint that shows where the ability acts, in the ability's
// own colour. It deals no damage, plays once, fades over the last fifth of its
// life and frees itself. At most MAX_ACTIVE_EFFECTS live at once; a request
// beyond that is refused and the caller carries on without a picture.
//
// With reduced visuals the footprint is a few flat shapes redrawn at most
// twenty times a second: no ribbons, motes or motifs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abilities/ability_shape.h"
#include "platform/core/math.h"
#include "platform/scene/node_2d.h"

namespace vg {

class SheetSprite;

class AbilityVfx : public Node2D {
 public:
  static constexpr int MAX_ACTIVE_EFFECTS = 48;
  static constexpr int Z = 8;
  static constexpr float DEFAULT_DURATION = 0.55f;
  static constexpr float MIN_DURATION = 0.08f;
  static constexpr float BLOOM_DURATION = 0.86f;
  static constexpr float SPRITE_ALPHA = 0.85f;
  static constexpr float REDUCED_REDRAW_PERIOD = 0.05f;
  static constexpr std::string_view GROUP = "ability_vfx";
  static constexpr std::string_view BLOOM_ID = "bloom_burst";
  static constexpr Color DEFAULT_TELEGRAPH = Color::from_rgba8(0xb8, 0xf0, 0xd9);

  // Where a base active's animation strip lives: atlas path and row (4 x 4 atlases).
  struct SheetRow {
    std::string_view atlas;
    int row = 0;
  };
  static std::optional<SheetRow> ability_row(std::string_view ability_id);
  static Color telegraph_color(std::string_view ability_id);

  // Spawns into `parent` (world points are converted into its coordinates). Each
  // returns nullptr when refused: no parent, the cap reached, or an id that has
  // neither a sheet row nor an icon. Callers never keep the result.
  // A circle of diameter `diameter`; sunseed, fireflies and guardian wisp are accents.
  static AbilityVfx* spawn(Node* parent, std::string_view ability_id, Vec2 world_position, float diameter,
                           float duration = DEFAULT_DURATION);
  static AbilityVfx* spawn_shape(Node* parent, std::string_view ability_id, Vec2 world_origin,
                                 const AbilityShape& shape, float duration = DEFAULT_DURATION);
  // The party burst's emblem: six frames of the bloom atlas over 0.86 s.
  static AbilityVfx* spawn_bloom(Node* parent, Vec2 world_position, float damage_radius);

  // Effects the cap counts: every spawned effect that has not expired yet, whether
  // it has entered the scene or not.
  static int live_count();
  // The process-wide reduced-visuals flag; nullptr reads as off.
  static void set_reduced_visuals_source(const bool* flag);
  static bool reduced_visuals();

  explicit AbilityVfx(std::string name = "AbilityVfx");
  ~AbilityVfx() override;

  // A copy of the shape it shows.
  AbilityShape footprint() const { return shape_; }
  bool was_render_ready_on_tree_entry() const { return render_ready_on_entry_; }

  const std::string& ability_id() const { return id_; }
  float duration() const { return duration_; }
  float elapsed() const { return elapsed_; }
  float progress() const { return duration_ > 0.0f ? elapsed_ / duration_ : 1.0f; }
  // Full for the first 80 % of the life, then fading to nothing.
  float opacity() const { return clampf((1.0f - progress()) * 5.0f, 0.0f, 1.0f); }
  Color color() const { return color_; }
  int frame_count() const { return static_cast<int>(frames_ ? frames_->size() : 0); }
  int frame_index() const { return frame_; }
  SheetSprite* visual() const { return visual_; }
  // The sprite's larger side and its place from the origin.
  float sprite_size() const { return sprite_size_; }
  Vec2 sprite_offset() const { return sprite_offset_; }
  bool expired() const { return expired_; }

  void enter_tree() override;
  void process(double delta) override;
  void draw(Canvas& canvas) override;

 private:
  void configure(std::string_view ability_id, const AbilityShape& shape, float duration);
  void show_frame(int index);
  void expire();
  void draw_reduced(Canvas& canvas) const;
  void draw_living(Canvas& canvas) const;
  void draw_disc_or_band(Canvas& canvas, float inner) const;
  void draw_cone(Canvas& canvas) const;
  void draw_lane(Canvas& canvas) const;
  void draw_motif(Canvas& canvas, float inner) const;

  std::string id_;
  AbilityShape shape_;
  float duration_ = DEFAULT_DURATION;
  float elapsed_ = 0.0f;
  float area_radius_ = 0.0f;
  Color color_ = DEFAULT_TELEGRAPH;
  std::string sheet_;
  const std::vector<Rect2>* frames_ = nullptr;  // shared by the frame cache
  SheetSprite* visual_ = nullptr;
  float sprite_size_ = 0.0f;
  Vec2 sprite_offset_;
  int frame_ = -1;
  float redraw_timer_ = 0.0f;
  bool render_ready_on_entry_ = false;
  bool counted_ = false;
  bool expired_ = false;
};

}  // namespace vg
