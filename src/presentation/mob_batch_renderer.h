#pragma once
// Draws ordinary enemies in batches while visuals are reduced (phones, the
// "performance" quality): each enemy kind is one textured mesh of up to CAPACITY
// instances drawn with one draw call, in place of one sprite per enemy. Elites,
// bosses, hidden enemies and the enemies beyond a full batch keep their own sprites.
//
// Each batch keeps the instance record of the instancing platform: CAPACITY × 16
// floats, instance i at 16·i:
//   0..7   2D transform (x axis x, y axis x, 0, origin x, x axis y, y axis y, 0, origin y)
//   8..11  tint r, g, b, a
//   12..15 frame column, frame row, 1 when flipped, 0
// The drawn position glides from the previous tick's to this tick's, unless the
// instance was reset: it changed hands, or its enemy jumped more than 300 units.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/shape_builder.h"
#include "platform/scene/node_2d.h"

namespace vg {

class EnemyAnimationSprite;
class Texture;

// One entry of the run's enemy registry, as the renderer reads it.
struct MobRecord {
  ObjectId instance_id = 0;
  int kind = 0;
  bool dead = false;
  bool boss = false;
  bool elite = false;
  bool visible = true;  // the enemy's own visibility (false while a shared spawn awaits confirmation)
  Color tint;           // the enemy's own tint
  EnemyAnimationSprite* sprite = nullptr;
};

// The run side's enemy registry, in registration order.
class MobRoster {
 public:
  virtual ~MobRoster() = default;
  virtual std::size_t mob_count() const = 0;
  // Fills `out` for the entry at `index`; false when that entry no longer exists.
  virtual bool mob_at(std::size_t index, MobRecord& out) = 0;
  // The enemy's own "did it jump" answer: true without an earlier sample or after a
  // move of more than 300 units since the last call; it stores the new sample.
  virtual bool consume_batch_relocation(std::size_t index) = 0;
};

class MobBatchRenderer : public Node2D {
 public:
  static constexpr int CAPACITY = 60;
  static constexpr int KINDS = 3;
  static constexpr int FLOATS_PER_INSTANCE = 16;
  static constexpr Rect2 BOUNDS{-1600.0f, -2300.0f, 3200.0f, 4600.0f};

  // `capacity` per kind; the game uses CAPACITY, benchmarks may ask for more.
  explicit MobBatchRenderer(int capacity = CAPACITY, std::string name = "MobBatchRenderer");

  // The registry it reads (the run controller); nothing draws without one.
  MobRoster* world = nullptr;
  // The process-wide reduced-visuals switch; batching is off while it is null or false.
  void set_reduced_visuals_source(const bool* flag) { reduced_visuals_ = flag; }
  bool batching_on() const { return reduced_visuals_ && *reduced_visuals_; }

  // Once per fixed-rate tick, after the actors moved and chose their frames (the
  // run controller calls it last in its tick).
  void sync_instances();
  // Where between the previous tick and this one the drawing stands (0..1).
  void set_interpolation_fraction(float f) { fraction_ = is_finite(f) ? clampf(f, 0.0f, 1.0f) : 1.0f; }

  void draw(Canvas& canvas) override;

  // --- the batches, for tests and diagnostics ---
  int capacity() const { return capacity_; }
  int visible_instances(int kind) const;
  const std::vector<float>& buffer(int kind) const;
  // Enemy instance ids by batch index after the last sync.
  const std::vector<ObjectId>& slots(int kind) const;
  bool interpolation_reset(int kind, int index) const;
  // Resets of the last sync, per kind.
  int reset_count(int kind) const;
  int uploads(int kind) const;
  // The transform instance `index` is drawn with at the current fraction.
  Transform2D drawn_transform(int kind, int index) const;
  static std::array<int, 2> atlas_grid(int kind) { return {kind == 2 ? 3 : 6, 2}; }
  // The mesh of the last draw of a kind.
  const ShapeBuilder& mesh(int kind) const;

 private:
  struct Batch {
    std::vector<float> buffer;
    std::vector<float> previous;  // the buffer of the tick before
    std::vector<ObjectId> slots;
    std::vector<std::uint8_t> reset;
    int count = 0;
    int uploads = 0;
    int resets = 0;
    ShapeBuilder mesh;
  };
  struct Pending {
    EnemyAnimationSprite* sprite;
    std::size_t index;
    ObjectId id;
    Color tint;
  };

  std::shared_ptr<Texture> texture_for(int kind);

  int capacity_;
  const bool* reduced_visuals_ = nullptr;
  float fraction_ = 1.0f;
  std::array<Batch, KINDS> batches_;
  std::array<std::vector<Pending>, KINDS> pending_;
  std::array<std::weak_ptr<Texture>, KINDS> textures_;
};

}  // namespace vg
