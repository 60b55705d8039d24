/*
 * Draws ordinary mobs as one textured mesh per kind instead of one sprite each. A sync walks the
 * world, hides the sprites it takes over and writes a float record per mob, keeping the preceding
 * sync's records beside the new ones. Drawing then blends the two by the current fraction and
 * turns each record into a quad. A slot is a position in a batch, not a fixed mob, so slot ids are
 * compared at each sync to stop a quad gliding from one mob's place to another's.
 */
#include "presentation/mob_batch_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"
#include "presentation/asset_manifest.h"
#include "presentation/enemy_animation_sprite.h"
#include "presentation/sprite_textures.h"

namespace vg {

namespace {

constexpr int F = MobBatchRenderer::FLOATS_PER_INSTANCE;

std::string_view sheet_for(int kind) {
  if (kind == 0) return AssetManifest::FROSTFROG_SHEET;
  if (kind == 2) return AssetManifest::MOTH_SHEET;
  return AssetManifest::ENEMY_SHEET;
}

// Unlisted kinds share batch 1, which uses the default sheet above, so the result is a valid index
// for any input.
int batch_of(int kind) { return kind >= 0 && kind < MobBatchRenderer::KINDS ? kind : 1; }

Transform2D read_transform(const float* r) { return {{r[0], r[4]}, {r[1], r[5]}, {r[3], r[7]}}; }

// The first eight floats are two rows of four: x axis, y axis, an unused zero and the origin, with
// x components in the first row and y components in the second. read_transform relies on the same
// order.
void write_transform(float* r, const Transform2D& t) {
  r[0] = t.x.x;
  r[1] = t.y.x;
  r[2] = 0.0f;
  r[3] = t.origin.x;
  r[4] = t.x.y;
  r[5] = t.y.y;
  r[6] = 0.0f;
  r[7] = t.origin.y;
}

}  // namespace

MobBatchRenderer::MobBatchRenderer(int capacity, std::string name)
    : Node2D(std::move(name)), capacity_(std::max(1, capacity)) {
  // Both buffers get their full size here and are only swapped and refilled later, so a record
  // offset stays in range while a batch holds at most capacity_ mobs.
  for (auto& b : batches_) {
    b.buffer.assign(static_cast<std::size_t>(capacity_ * F), 0.0f);
    b.previous = b.buffer;
    b.reset.assign(static_cast<std::size_t>(capacity_), 0);
  }
  for (auto& p : pending_) p.reserve(static_cast<std::size_t>(capacity_));
}

void MobBatchRenderer::sync_instances() {
  if (!world) return;
  const bool on = batching_on();
  for (auto& p : pending_) p.clear();
  const std::size_t n = world->mob_count();
  MobRecord r;
  for (std::size_t i = 0; i < n; ++i) {
    // Starts from a blank record so nothing from the preceding mob carries over.
    r = MobRecord{};
    if (!world->mob_at(i, r) || r.dead || !r.sprite) continue;
    auto& pending = pending_[static_cast<std::size_t>(batch_of(r.kind))];
    // Bosses, elites and mobs beyond the capacity keep their own sprite. With a capacity of 2, the
    // third ordinary mob of a batch is drawn by its sprite.
    const bool batched =
        on && !r.boss && !r.elite && r.visible && pending.size() < static_cast<std::size_t>(capacity_);
    r.sprite->set_visible(!batched);
    if (batched) pending.push_back({r.sprite, i, r.instance_id, r.tint});
  }

  for (int k = 0; k < KINDS; ++k) {
    Batch& b = batches_[static_cast<std::size_t>(k)];
    const auto& pending = pending_[static_cast<std::size_t>(k)];
    // The last sync's records become the glide's starting point, and the older buffer is reused
    // for the new ones.
    std::swap(b.previous, b.buffer);
    std::fill(b.buffer.begin(), b.buffer.end(), 0.0f);
    std::fill(b.reset.begin(), b.reset.end(), 0);
    b.resets = 0;
    const std::size_t old_count = b.slots.size();
    for (std::size_t idx = 0; idx < pending.size(); ++idx) {
      const Pending& p = pending[idx];
      const EnemyAnimationSprite& s = *p.sprite;
      Transform2D t = s.global_transform();
      // The drawing offset (the frost frog's leap anchor) survives batching.
      t.origin += t.basis_apply(s.drawn_offset());
      float* rec = b.buffer.data() + idx * F;
      write_transform(rec, t);
      const Color tint = s.modulate * p.tint;
      rec[8] = tint.r;
      rec[9] = tint.g;
      rec[10] = tint.b;
      rec[11] = tint.a;
      rec[12] = static_cast<float>(s.column());
      rec[13] = static_cast<float>(s.row());
      rec[14] = s.flip_h ? 1.0f : 0.0f;
      rec[15] = 0.0f;
      // Asked outside the condition below, so the call is made for every batched mob; inside the
      // || it would be skipped whenever the slot changed hands.
      const bool relocated = world->consume_batch_relocation(p.index);
      // If slots held ids 7, 8, 9 and mob 7 dies, 8 and 9 move down one, so slots 0 and 1 both
      // count as changed.
      const bool changed_hands = idx >= old_count || b.slots[idx] != p.id;
      if (changed_hands || relocated) {
        b.reset[idx] = 1;
        ++b.resets;
        // Drawn at once in its new place: the glide starts where it already is.
        std::copy(rec, rec + 8, b.previous.data() + idx * F);
      }
    }
    if (!pending.empty()) ++b.uploads;
    b.count = static_cast<int>(pending.size());
    // The ids are replaced only now because the loop above still compares against the old ones.
    b.slots.resize(pending.size());
    for (std::size_t idx = 0; idx < pending.size(); ++idx) b.slots[idx] = pending[idx].id;
  }
}

// Unlike the other accessors, an unlisted kind gives 0 here rather than the figure for batch 1.
int MobBatchRenderer::visible_instances(int kind) const {
  return kind >= 0 && kind < KINDS ? batches_[static_cast<std::size_t>(kind)].count : 0;
}

const std::vector<float>& MobBatchRenderer::buffer(int kind) const {
  return batches_[static_cast<std::size_t>(batch_of(kind))].buffer;
}

const std::vector<ObjectId>& MobBatchRenderer::slots(int kind) const {
  return batches_[static_cast<std::size_t>(batch_of(kind))].slots;
}

bool MobBatchRenderer::interpolation_reset(int kind, int index) const {
  const Batch& b = batches_[static_cast<std::size_t>(batch_of(kind))];
  return index >= 0 && index < b.count && b.reset[static_cast<std::size_t>(index)] != 0;
}

int MobBatchRenderer::reset_count(int kind) const { return batches_[static_cast<std::size_t>(batch_of(kind))].resets; }

int MobBatchRenderer::uploads(int kind) const { return batches_[static_cast<std::size_t>(batch_of(kind))].uploads; }

const ShapeBuilder& MobBatchRenderer::mesh(int kind) const {
  return batches_[static_cast<std::size_t>(batch_of(kind))].mesh;
}

// Blends axes and origin separately. At fraction 0.25, an origin moving from x 100 to 108 is drawn
// at 102; a reset slot has equal records and stands still.
Transform2D MobBatchRenderer::drawn_transform(int kind, int index) const {
  const Batch& b = batches_[static_cast<std::size_t>(batch_of(kind))];
  if (index < 0 || index >= b.count) return {};
  const float* cur = b.buffer.data() + index * F;
  const float* prev = b.previous.data() + index * F;
  const Transform2D now = read_transform(cur);
  if (fraction_ >= 1.0f) return now;
  const Transform2D before = read_transform(prev);
  return {before.x.lerp(now.x, fraction_), before.y.lerp(now.y, fraction_), before.origin.lerp(now.origin, fraction_)};
}

// The slot does not keep the texture alive, so it is fetched again once all other holders have let
// go. The kind indexes directly and must already be in range.
std::shared_ptr<Texture> MobBatchRenderer::texture_for(int kind) {
  auto& slot = textures_[static_cast<std::size_t>(kind)];
  auto texture = slot.lock();
  if (!texture) {
    texture = SpriteTextures::get(sheet_for(kind));
    slot = texture;
  }
  return texture;
}

void MobBatchRenderer::draw(Canvas& canvas) {
  bool any = false;
  for (const auto& b : batches_) any = any || b.count > 0;
  if (!any) return;
  // Instances carry world transforms; draw them in the world whatever our own place.
  canvas.push_transform(global_transform().inverse());
  for (int k = 0; k < KINDS; ++k) {
    Batch& b = batches_[static_cast<std::size_t>(k)];
    b.mesh.clear();
    if (b.count == 0) continue;
    // Held by this local pointer until the mesh has been drawn.
    auto texture = texture_for(k);
    if (!texture || !texture->valid()) continue;
    const auto grid = atlas_grid(k);
    const Vec2 size = texture->size();
    const Vec2 cell{size.x / static_cast<float>(grid[0]), size.y / static_cast<float>(grid[1])};
    const Vec2 h = cell * 0.5f;
    const std::array<Vec2, 4> corners{Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}};
    for (int i = 0; i < b.count; ++i) {
      const float* rec = b.buffer.data() + i * F;
      const Color tint{rec[8], rec[9], rec[10], rec[11]};
      if (!(tint.a > 0.0f)) continue;
      const Transform2D t = drawn_transform(k, i);
      const int col = std::clamp(static_cast<int>(rec[12]), 0, grid[0] - 1);
      const int row = std::clamp(static_cast<int>(rec[13]), 0, grid[1] - 1);
      // Edges are in texture pixels, rounded down so neighbouring cells share one edge: on a 250
      // px wide sheet of 4 columns, column 1 runs from 62 to 125 and column 2 starts at 125.
      const float u0 = std::floor(static_cast<float>(col) * size.x / static_cast<float>(grid[0]));
      const float u1 = std::floor(static_cast<float>(col + 1) * size.x / static_cast<float>(grid[0]));
      const float v0 = std::floor(static_cast<float>(row) * size.y / static_cast<float>(grid[1]));
      const float v1 = std::floor(static_cast<float>(row + 1) * size.y / static_cast<float>(grid[1]));
      const bool flip = rec[14] > 0.5f;
      // Flipping swaps only the texture edges; the quad's corners stay put.
      const float ul = flip ? u1 : u0, ur = flip ? u0 : u1;
      b.mesh.add_textured_quad({t.apply(corners[0]), t.apply(corners[1]), t.apply(corners[2]), t.apply(corners[3])},
                               {Vec2{ul, v0}, Vec2{ur, v0}, Vec2{ur, v1}, Vec2{ul, v1}}, tint);
    }
    canvas.draw_mesh(b.mesh, texture.get());
  }
  canvas.pop_transform();
}

}  // namespace vg
