/*
 * Spawns, animates and draws short-lived ability effects. A spawn call checks the request, builds
 * the node, lets configure choose frames, colour and sprite placement, and then hands the node to
 * its parent. From there process advances elapsed_, which drives the frame, the fade and the
 * moving parts of the footprint, until expire gives the slot back. The frame caches, the live
 * count and the reduced-visuals pointer are process-wide statics without locking, so spawning,
 * processing and drawing belong on one thread.
 */
#include "presentation/ability_vfx.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "platform/render/canvas.h"
#include "presentation/asset_manifest.h"
#include "presentation/sheet_sprite.h"
#include "presentation/sprite_textures.h"
#include "presentation/vorn_icon_library.h"

namespace vg {

namespace {

// Raised in spawn_shape and lowered once per counted effect, either by expire or by the
// destructor.
int g_live_effects = 0;
// Borrowed, not owned: the flag is read afresh on each query, so it must outlive its registration
// here.
const bool* g_reduced_visuals = nullptr;

constexpr int ATLAS_COLUMNS = 4;
constexpr int ATLAS_ROWS = 4;
constexpr int BLOOM_COLUMNS = 6;
constexpr int BLOOM_ROWS = 2;

// The arcane flag picks between the two 4 x 4 atlases, and row is the strip inside the chosen one.
struct RowEntry {
  std::string_view id;
  bool arcane;
  int row;
};
constexpr std::array<RowEntry, 8> ABILITY_ROWS = {{
    {"thorn_halo", false, 0},
    {"root_pulse", false, 1},
    {"fireflies", false, 2},
    {"sunseed", false, 3},
    {"spore_field", true, 0},
    {"moon_boomerang", true, 1},
    {"guardian_wisp", true, 2},
    {"vorn_nova", true, 3},
}};

struct ColorEntry {
  std::string_view id;
  Color color;
};
constexpr std::array<ColorEntry, 18> AREA_TELEGRAPH_COLORS = {{
    {"thorn_halo", Color::from_rgba8(0x8f, 0xe1, 0xbd)},
    {"root_pulse", Color::from_rgba8(0xe5, 0xa8, 0x5f)},
    {"spore_field", Color::from_rgba8(0xbd, 0x74, 0xdf)},
    {"moon_boomerang", Color::from_rgba8(0xcd, 0xb6, 0xff)},
    {"vorn_nova", Color::from_rgba8(0xda, 0x72, 0xff)},
    {"seed_lance", Color::from_rgba8(0xa7, 0xec, 0x83)},
    {"petal_fan", Color::from_rgba8(0xf8, 0xad, 0xbc)},
    {"frost_orbit", Color::from_rgba8(0x9e, 0xea, 0xff)},
    {"starfall_covenant", Color::from_rgba8(0xff, 0xe1, 0xa6)},
    {"bramble_mine", Color::from_rgba8(0xbe, 0xce, 0x69)},
    {"chain_bolt", Color::from_rgba8(0xff, 0xed, 0x90)},
    {"healing_rain", Color::from_rgba8(0x81, 0xea, 0xc6)},
    {"gravity_well", Color::from_rgba8(0xb3, 0x92, 0xee)},
    {"meteor_garden", Color::from_rgba8(0xff, 0xac, 0x72)},
    {"sunbeam", Color::from_rgba8(0xff, 0xe4, 0xa1)},
    {"spirit_pack", Color::from_rgba8(0x95, 0xef, 0xdc)},
    {"time_bloom", Color::from_rgba8(0xd8, 0xbc, 0xff)},
    {"bloom_burst", Color::from_rgba8(0xbf, 0xf0, 0x95)},
}};

// Accents keep their sprite but get no footprint, because draw returns early for that kind.
bool is_accent_id(std::string_view id) { return id == "sunseed" || id == "fireflies" || id == "guardian_wisp"; }

// Guards the shape and time values: an infinity would pass straight through std::max and spread
// into positions and sizes.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Frame lists cut once per (atlas, columns, rows, row) and shared by every effect.
const std::vector<Rect2>* sheet_frames(std::string_view atlas, int columns, int rows, int row, int count) {
  // The key leaves out count, so the first request for a row fixes its length; both calls in
  // configure pass the column count, which keeps this consistent. Each list sits behind a
  // unique_ptr in a static map that is never pruned, so effects can hold the raw pointer for their
  // whole life.
  static std::map<std::tuple<std::string, int, int, int>, std::unique_ptr<std::vector<Rect2>>> cache;
  auto key = std::make_tuple(std::string(atlas), columns, rows, row);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  auto frames = std::make_unique<std::vector<Rect2>>();
  const Vec2 size = SpriteTextures::sheet_size(atlas);
  // A sheet without a size leaves the list empty, and that empty list is cached too; show_frame
  // then does nothing.
  if (size.x > 0.0f && size.y > 0.0f) {
    const Vec2 cell{size.x / static_cast<float>(columns), size.y / static_cast<float>(rows)};
    // The inset trims all four sides of a cell, keeping neighbouring frames out of the sample.
    // With a 100-wide cell and an inset of 2, column 1 starts at 102 and is 96 wide.
    const float inset = static_cast<float>(AssetManifest::VFX_FRAME_INSET);
    for (int c = 0; c < count; ++c) {
      frames->push_back(Rect2{cell.x * static_cast<float>(c) + inset, cell.y * static_cast<float>(row) + inset,
                              cell.x - 2.0f * inset, cell.y - 2.0f * inset});
    }
  }
  return cache.emplace(std::move(key), std::move(frames)).first->second.get();
}

// Gives an icon the same form as a strip, as a list of one frame, and writes its atlas path to
// sheet. An id without a region caches an empty path and an empty list. std::less<> allows the
// lookup by string_view without building a string.
const std::vector<Rect2>* icon_frames(std::string_view id, std::string* sheet) {
  static std::map<std::string, std::pair<std::string, std::unique_ptr<std::vector<Rect2>>>, std::less<>> cache;
  auto it = cache.find(id);
  if (it == cache.end()) {
    auto frames = std::make_unique<std::vector<Rect2>>();
    std::string atlas;
    if (const auto region = VornIconLibrary::icon_region(id)) {
      atlas = std::string(region->atlas);
      frames->push_back(Rect2{static_cast<float>(region->rect.x), static_cast<float>(region->rect.y),
                              static_cast<float>(region->rect.w), static_cast<float>(region->rect.h)});
    }
    it = cache.emplace(std::string(id), std::make_pair(std::move(atlas), std::move(frames))).first;
  }
  *sheet = it->second.first;
  return it->second.second.get();
}

Vec2 polar(float angle, float r) { return Vec2::from_angle(angle) * r; }

}  // namespace

// An empty result is not an error: spawn_shape and configure go on to the bloom id or the icon
// library.
std::optional<AbilityVfx::SheetRow> AbilityVfx::ability_row(std::string_view ability_id) {
  for (const RowEntry& e : ABILITY_ROWS) {
    if (e.id == ability_id) return SheetRow{e.arcane ? AssetManifest::VFX_ARCANE : AssetManifest::VFX_NATURE, e.row};
  }
  return std::nullopt;
}

Color AbilityVfx::telegraph_color(std::string_view ability_id) {
  for (const ColorEntry& e : AREA_TELEGRAPH_COLORS) {
    if (e.id == ability_id) return e.color;
  }
  return DEFAULT_TELEGRAPH;
}

int AbilityVfx::live_count() { return g_live_effects; }
void AbilityVfx::set_reduced_visuals_source(const bool* flag) { g_reduced_visuals = flag; }
bool AbilityVfx::reduced_visuals() { return g_reduced_visuals && *g_reduced_visuals; }

// Halves the diameter into a radius, so 120 becomes 60; a negative or non-finite diameter becomes
// 0, which still shows the sprite but no footprint.
AbilityVfx* AbilityVfx::spawn(Node* parent, std::string_view ability_id, Vec2 world_position, float diameter,
                              float duration) {
  const float r = std::max(0.0f, finite_or(diameter, 0.0f) * 0.5f);
  return spawn_shape(parent, ability_id, world_position,
                     is_accent_id(ability_id) ? AbilityShape::accent(r) : AbilityShape::circle(r), duration);
}

// The other spawn functions end here, so the cap and the validity checks apply to them as well.
// The parent owns the node, and the returned pointer is only borrowed.
AbilityVfx* AbilityVfx::spawn_shape(Node* parent, std::string_view ability_id, Vec2 world_origin,
                                    const AbilityShape& shape, float duration) {
  if (!parent || live_count() >= MAX_ACTIVE_EFFECTS) return nullptr;
  // The bloom id is let through by name because it has no entry in ABILITY_ROWS; configure gives
  // it its own sheet.
  if (ability_id != BLOOM_ID && !ability_row(ability_id) && !VornIconLibrary::has_icon(ability_id)) return nullptr;
  if (!world_origin.is_finite()) return nullptr;
  auto effect = std::make_unique<AbilityVfx>();
  // Must come before add_child: enter_tree judges readiness by the sprite and first frame that
  // configure sets up.
  effect->configure(ability_id, shape, duration);
  // The world point is converted once, at spawn. A parent that is not a Node2D offers no
  // conversion, so the point is used as it is.
  if (Node2D* p2 = parent->as_node_2d()) {
    effect->position = p2->to_local(world_origin);
  } else {
    effect->position = world_origin;
  }
  // Flag and counter change together. An effect constructed directly never sets counted_, so
  // destroying it leaves the count alone.
  effect->counted_ = true;
  ++g_live_effects;
  return static_cast<AbilityVfx*>(parent->add_child(std::move(effect)));
}

// Takes a radius, unlike spawn, which takes a diameter.
AbilityVfx* AbilityVfx::spawn_bloom(Node* parent, Vec2 world_position, float damage_radius) {
  return spawn_shape(parent, BLOOM_ID, world_position, AbilityShape::circle(std::max(0.0f, finite_or(damage_radius, 0.0f))),
                     BLOOM_DURATION);
}

AbilityVfx::AbilityVfx(std::string name) : Node2D(std::move(name)) {
  z_index = Z;
  set_pause_mode(PauseMode::Stop);
}

// Covers effects destroyed before their time ran out, for instance along with their parent; after
// expire the slot has already been returned.
AbilityVfx::~AbilityVfx() {
  if (counted_ && !expired_) --g_live_effects;
}

// Returns the slot at once instead of waiting for the node's destruction, so a new spawn can use
// it. Setting expired_ first keeps a second call, and later the destructor, from lowering the
// count again.
void AbilityVfx::expire() {
  if (expired_) return;
  expired_ = true;
  if (counted_) --g_live_effects;
  queue_free();
}

// Meant to run once per effect: each call adds another sprite child and moves visual_ to the new
// one.
void AbilityVfx::configure(std::string_view ability_id, const AbilityShape& shape, float duration) {
  id_ = std::string(ability_id);
  shape_ = shape;
  // The lower bound keeps progress from dividing by zero. A duration of 0 or below becomes 0.08,
  // and NaN or infinity becomes 0.55.
  duration_ = std::max(MIN_DURATION, finite_or(duration, DEFAULT_DURATION));
  area_radius_ = std::max(0.0f, finite_or(shape.radius, 0.0f));
  color_ = telegraph_color(ability_id);
  elapsed_ = 0.0f;

  if (const auto row = ability_row(ability_id)) {
    sheet_ = std::string(row->atlas);
    frames_ = sheet_frames(row->atlas, ATLAS_COLUMNS, ATLAS_ROWS, row->row, ATLAS_COLUMNS);
  } else if (ability_id == BLOOM_ID) {
    sheet_ = std::string(AssetManifest::BLOOM_BURST);
    frames_ = sheet_frames(AssetManifest::BLOOM_BURST, BLOOM_COLUMNS, BLOOM_ROWS, 0, BLOOM_COLUMNS);
  } else {
    frames_ = icon_frames(ability_id, &sheet_);
  }

  // Sprite size and place by the shape.
  const float r = area_radius_;
  // Each kind puts the sprite inside its own footprint, and the clamps keep it readable on tiny
  // areas and modest on huge ones.
  switch (shape_.kind) {
    case AbilityShape::Kind::Line: {
      // A half width of 20 gives a sprite of 34, centred halfway along the line; above about 37.6
      // the size stays at 64.
      const float hw = shape_.half_width.value_or(12.0f);
      sprite_size_ = clampf(1.7f * finite_or(hw, 12.0f), 12.0f, 64.0f);
      sprite_offset_ = polar(finite_or(shape_.direction, 0.0f), 0.5f * std::max(0.0f, finite_or(shape_.length, 0.0f)));
      break;
    }
    // With a radius of 100 the sprite is 35 across and sits 55 out along the cone's direction.
    case AbilityShape::Kind::Cone:
      sprite_size_ = clampf(0.35f * r, 22.0f, 90.0f);
      sprite_offset_ = polar(finite_or(shape_.direction, 0.0f), 0.55f * r);
      break;
    // The band's thickness also limits the size, so the sprite fits between the two circles. For r
    // = 100 and inner = 80 it is min(68, 20) = 20, placed at x = 90, the middle of the band; the
    // floor of 10 covers very thin bands.
    case AbilityShape::Kind::Ring: {
      const float inner = std::max(0.0f, finite_or(shape_.inner_radius, 0.0f));
      sprite_size_ = std::min(clampf(0.68f * r, 22.0f, 100.0f), std::max(10.0f, r - inner));
      sprite_offset_ = Vec2{(r + inner) * 0.5f, 0.0f};
      break;
    }
    default:
      sprite_size_ = clampf(0.68f * r, 22.0f, 100.0f);
      sprite_offset_ = Vec2{};
      break;
  }

  // The node tree takes ownership through add_child, and visual_ is a plain pointer to that child.
  auto sprite = std::make_unique<SheetSprite>("Visual");
  sprite->set_sheet(sheet_);
  sprite->position = sprite_offset_;
  sprite->modulate = Color(1.0f, 1.0f, 1.0f, SPRITE_ALPHA);
  visual_ = static_cast<SheetSprite*>(add_child(std::move(sprite)));
  // Resetting to -1 makes show_frame(0) differ from the current frame; otherwise its early return
  // could skip setting the first region.
  frame_ = -1;
  show_frame(0);
  modulate = Color(1.0f, 1.0f, 1.0f, opacity());
  queue_redraw();
}

// Safe to call on every tick: an unchanged index returns before touching the sprite, and an index
// out of range is clamped to the strip.
void AbilityVfx::show_frame(int index) {
  if (!frames_ || frames_->empty() || !visual_) return;
  index = std::clamp(index, 0, frame_count() - 1);
  if (index == frame_) return;
  frame_ = index;
  const Rect2& frame = (*frames_)[static_cast<std::size_t>(index)];
  visual_->set_region(frame);
  // Scales by the larger side and keeps proportions: a 128 x 64 frame with a sprite size of 32
  // gets scale 0.25 and shows as 32 x 16.
  const float side = std::max(frame.size.x, frame.size.y);
  const float s = side > 0.0f ? sprite_size_ / side : 1.0f;
  visual_->scale = Vec2{s, s};
}

// Readiness latches: once true it stays true on later entries, while a false result is checked
// again.
void AbilityVfx::enter_tree() {
  add_to_group(GROUP);
  if (render_ready_on_entry_) return;
  // Ready when the sprite has its first frame and, with a texture cache, its picture.
  bool ready = visual_ && visual_->has_region();
  // Without a texture cache there is no picture to wait for, so having a region is enough.
  if (ready && SpriteTextures::cache()) ready = SpriteTextures::get(sheet_) != nullptr;
  render_ready_on_entry_ = ready;
}

void AbilityVfx::process(double delta) {
  if (expired_) return;
  // A negative, NaN or infinite delta counts as no time, so elapsed_ never runs backwards or jumps
  // to the end.
  const float dt = std::isfinite(delta) && delta > 0.0 ? static_cast<float>(delta) : 0.0f;
  elapsed_ += dt;
  const float p = progress();
  if (p >= 1.0f) {
    expire();
    return;
  }
  // Spreads the strip evenly over the life: with 4 frames, progress 0.6 gives floor(2.4) = 2. An
  // icon's single frame stays at 0.
  if (frame_count() > 0) show_frame(static_cast<int>(std::floor(p * static_cast<float>(frame_count()))));
  modulate = Color(1.0f, 1.0f, 1.0f, opacity());
  // Limits only the footprint redraw; the frame and the fade above still change on every call. In
  // full mode the period is 0, so each call redraws. In reduced mode with steps of 0.02 s the
  // timer goes 0.03, 0.01, -0.01, so every third call redraws.
  redraw_timer_ -= dt;
  if (redraw_timer_ <= 0.0f) {
    redraw_timer_ = reduced_visuals() ? REDUCED_REDRAW_PERIOD : 0.0f;
    queue_redraw();
  }
}

// The flag is read at draw time, so switching it changes running effects at their next redraw.
// Coordinates are local, with the ability's origin at zero.
void AbilityVfx::draw(Canvas& canvas) {
  if (shape_.kind == AbilityShape::Kind::Accent) return;
  if (reduced_visuals()) {
    draw_reduced(canvas);
  } else {
    draw_living(canvas);
  }
}

// --- reduced visuals: flat shapes only ---

void AbilityVfx::draw_reduced(Canvas& canvas) const {
  // Nothing here reads elapsed_, so the geometry is the same on every redraw and only the node's
  // fade changes.
  const float r = area_radius_;
  const Color fill = color_.with_alpha(0.055f);
  const Color rim = color_.with_alpha(0.65f);
  switch (shape_.kind) {
    case AbilityShape::Kind::Ring: {
      const float inner = std::max(0.0f, finite_or(shape_.inner_radius, 0.0f));
      if (r > 0.0f) canvas.stroke_circle({}, r, rim, 2.0f, 32);
      if (inner > 0.0f) canvas.stroke_circle({}, inner, rim, 1.0f, 24);
      break;
    }
    case AbilityShape::Kind::Line: {
      const float len = std::max(0.0f, finite_or(shape_.length, 0.0f));
      const float hw = std::max(0.0f, finite_or(shape_.half_width.value_or(0.0f), 0.0f));
      const Vec2 along = polar(finite_or(shape_.direction, 0.0f), 1.0f);
      const Vec2 side{-along.y, along.x};
      // Corners run around the outline so that the polygon does not cross itself. With direction
      // 0, length 100 and half width 10 they are (0,10), (100,10), (100,-10), (0,-10).
      const std::array<Vec2, 4> pts = {side * hw, along * len + side * hw, along * len - side * hw, side * -hw};
      canvas.fill_polygon(pts, fill);
      canvas.polyline(pts, rim, 2.0f, true);
      break;
    }
    case AbilityShape::Kind::Cone: {
      const float dir = finite_or(shape_.direction, 0.0f);
      const float half = finite_or(shape_.half_angle.value_or(0.5f), 0.5f);
      // The apex plus 17 arc points, which makes 16 steps. A half angle of 0.5 sweeps from -0.5 to
      // 0.5 around the direction in steps of 0.0625.
      std::array<Vec2, 18> pts;
      pts[0] = {};
      for (int i = 0; i < 17; ++i) pts[static_cast<std::size_t>(i + 1)] = polar(dir - half + 2.0f * half * static_cast<float>(i) / 16.0f, r);
      canvas.fill_polygon(pts, fill);
      canvas.polyline(pts, rim, 2.0f, true);
      break;
    }
    default:
      if (r > 0.0f) {
        canvas.fill_circle({}, r, fill, 32);
        canvas.stroke_circle({}, r, rim, 2.0f, 32);
      }
      break;
  }
}

// --- the living footprint ---

void AbilityVfx::draw_living(Canvas& canvas) const {
  switch (shape_.kind) {
    case AbilityShape::Kind::Ring: {
      const float inner = std::max(0.0f, finite_or(shape_.inner_radius, 0.0f));
      // A ring whose inner radius reaches the outer one has no band, so nothing is drawn.
      if (!(area_radius_ > inner)) return;
      draw_disc_or_band(canvas, inner);
      break;
    }
    case AbilityShape::Kind::Cone:
      draw_cone(canvas);
      break;
    case AbilityShape::Kind::Line:
      draw_lane(canvas);
      break;
    default:
      if (!(area_radius_ > 0.0f)) return;
      draw_disc_or_band(canvas, 0.0f);
      break;
  }
}

// Serves circles and rings alike: inner = 0 fills a disc, and a positive inner fills only the band
// and adds an inner rim.
void AbilityVfx::draw_disc_or_band(Canvas& canvas, float inner) const {
  const float r = area_radius_;
  const float t = elapsed_;
  const Color fill = color_.with_alpha(0.055f);
  const Color rim = color_.with_alpha(0.62f);
  // Pulses between 0.22 and 0.34, about once every 0.79 s.
  const float ribbon_alpha = 0.28f + 0.06f * std::sin(8.0f * t);
  if (inner > 0.0f) {
    canvas.ring({}, inner, r, fill, 48);
    canvas.stroke_circle({}, inner, rim.with_alpha(0.4f), 1.0f, 40);
  } else {
    canvas.fill_circle({}, r, fill, 48);
  }
  canvas.stroke_circle({}, r, rim, 2.0f, 48);

  // Three ribbon arcs, turning.
  const float lo = std::max(inner, 0.25f * r);
  const float hi = 0.94f * r;
  // Puts each arc in the middle of one third of the span from lo to hi. A disc of radius 100 runs
  // from 25 to 94, so the arcs lie at 36.5, 59.5 and 82.5. Their starts are a third of a turn
  // apart.
  for (int i = 0; i < 3; ++i) {
    const float rr = lo + (hi - lo) * (static_cast<float>(i) + 0.5f) / 3.0f;
    const float start = 1.8f * t + TAU * static_cast<float>(i) / 3.0f;
    canvas.arc({}, rr, start, start + 1.55f, 2.0f, color_.with_alpha(ribbon_alpha), 16);
  }

  // Ten small diamond motes circling near the rim, breathing.
  const Color mote = color_.with_alpha(0.7f);
  // The motes circle against the ribbons' turn. Each has its own phase, so they swell from 2 to
  // 3.6 units and brighten from 0.35 to 0.7 alpha at different moments.
  for (int i = 0; i < 10; ++i) {
    const float a = TAU * static_cast<float>(i) / 10.0f - 0.9f * t;
    const float breath = 0.5f + 0.5f * std::sin(3.0f * t + static_cast<float>(i));
    const Vec2 c = polar(a, 0.86f * r);
    const float s = 2.0f + 1.6f * breath;
    const std::array<Vec2, 4> d = {c + Vec2{0, -s}, c + Vec2{s * 0.7f, 0}, c + Vec2{0, s}, c + Vec2{-s * 0.7f, 0}};
    canvas.fill_polygon(d, mote.with_alpha(0.7f * (0.5f + 0.5f * breath)));
  }
  draw_motif(canvas, inner);
}

// Adds the detail that sets one ability apart from another with the same footprint. An id without
// a branch here gets none, and cones and lines do not come this way. Where inner is used, it keeps
// strokes from starting inside a ring's hole.
void AbilityVfx::draw_motif(Canvas& canvas, float inner) const {
  const float r = area_radius_;
  const float t = elapsed_;
  const Color soft = color_.with_alpha(0.42f);
  const Color strong = color_.with_alpha(0.7f);
  const std::string& id = id_;
  if (id == "healing_rain" || id == "meteor_garden" || id == "starfall_covenant") {
    const bool rain = id == "healing_rain";
    for (int i = 0; i < 12; ++i) {
      // Scattered over the area by a fixed spiral; each fades in and out in turn.
      const float a = 2.39996f * static_cast<float>(i);
      // The fractional part scatters distances between 0.15 and 0.9 of the radius without a random
      // source, so a mark keeps its place between redraws. Mark 0 lies at 0.2325 r and mark 3,
      // whose 1.22 wraps to 0.22, at 0.315 r.
      const float d = r * (0.15f + 0.75f * std::fmod(0.37f * static_cast<float>(i) + 0.11f, 1.0f));
      // Each mark repeats every 0.625 s, a twelfth of a cycle from its neighbour. Alpha is zero at
      // both ends of the phase, which hides the jump from the end of the fall back to its start.
      const float phase = std::fmod(t * 1.6f + static_cast<float>(i) / 12.0f, 1.0f);
      const float alpha = std::sin(phase * PI);
      const Vec2 top = polar(a, d) + Vec2{0.0f, -10.0f + 14.0f * phase};
      const Vec2 tail = rain ? Vec2{0.0f, -7.0f} : Vec2{-9.0f, -12.0f};
      const Color c = (i % 2 ? soft : strong).with_alpha((i % 2 ? 0.42f : 0.7f) * alpha);
      canvas.line(top + tail, top, c, rain ? 1.5f : 2.0f);
      if (id == "starfall_covenant") canvas.line(top + Vec2{-3.0f, 0.0f}, top + Vec2{3.0f, 0.0f}, c, 1.2f);
    }
  } else if (id == "gravity_well" || id == "vorn_nova") {
    // Four arms a quarter turn apart wind inward: as f goes from 0 to 1 the radius shrinks from
    // 0.9 r to the larger of inner and 0.08 r while the angle advances by 2.2 radians.
    for (int s = 0; s < 4; ++s) {
      std::array<Vec2, 14> pts;
      for (int k = 0; k < 14; ++k) {
        const float f = static_cast<float>(k) / 13.0f;
        const float a = TAU * static_cast<float>(s) / 4.0f + 2.2f * f - 1.4f * t;
        pts[static_cast<std::size_t>(k)] = polar(a, std::max(inner, r * 0.08f) + (0.9f * r - std::max(inner, r * 0.08f)) * (1.0f - f));
      }
      canvas.polyline(pts, s % 2 ? soft : strong, 1.6f);
    }
  } else if (id == "time_bloom") {
    // Twelve fixed ticks, every third one thicker, with a single hand that turns at 0.9 radians
    // per second.
    for (int i = 0; i < 12; ++i) {
      const float a = TAU * static_cast<float>(i) / 12.0f;
      canvas.line(polar(a, 0.8f * r), polar(a, 0.9f * r), strong, i % 3 == 0 ? 2.2f : 1.2f);
    }
    canvas.line({}, polar(-PI * 0.5f + 0.9f * t, 0.72f * r), strong, 2.0f);
  } else if (id == "bramble_mine" || id == "root_pulse" || id == "thorn_halo") {
    // Seven stems sway by at most 0.08 radians, each with two side twigs of unequal length. For a
    // disc of radius 100 a stem runs from 12 to 78 and branches at 48.3.
    for (int i = 0; i < 7; ++i) {
      const float a = TAU * static_cast<float>(i) / 7.0f + 0.08f * std::sin(2.0f * t + static_cast<float>(i));
      const Vec2 from = polar(a, std::max(inner, 0.12f * r));
      const Vec2 tip = polar(a, 0.78f * r);
      canvas.line(from, tip, strong, 1.6f);
      const Vec2 mid = from.lerp(tip, 0.55f);
      canvas.line(mid, mid + polar(a + 0.6f, 0.16f * r), soft, 1.2f);
      canvas.line(mid, mid + polar(a - 0.6f, 0.12f * r), soft, 1.2f);
    }
  } else if (id == "spore_field") {
    // Centres stay within 0.82 r and blobs grow to at most 0.1 r, so the cloud ends at 0.92 r,
    // inside the rim.
    for (int i = 0; i < 14; ++i) {
      const float a = 2.39996f * static_cast<float>(i) + 0.2f * t;
      const float d = r * (0.12f + 0.7f * std::fmod(0.29f * static_cast<float>(i) + 0.05f, 1.0f));
      const float swell = 0.5f + 0.5f * std::sin(2.4f * t + 1.3f * static_cast<float>(i));
      canvas.fill_circle(polar(a, d), r * (0.05f + 0.05f * swell), soft.with_alpha(0.18f + 0.12f * swell), 12);
    }
  }
}

void AbilityVfx::draw_cone(Canvas& canvas) const {
  const float r = area_radius_;
  if (!(r > 0.0f)) return;
  const float t = elapsed_;
  const float dir = finite_or(shape_.direction, 0.0f);
  const float half = finite_or(shape_.half_angle.value_or(0.5f), 0.5f);
  // The apex plus 25 arc points, a finer edge than the reduced cone's 17.
  std::array<Vec2, 26> pts;
  pts[0] = {};
  for (int i = 0; i < 25; ++i) pts[static_cast<std::size_t>(i + 1)] = polar(dir - half + 2.0f * half * static_cast<float>(i) / 24.0f, r);
  canvas.fill_polygon(pts, color_.with_alpha(0.055f));
  canvas.polyline(pts, color_.with_alpha(0.62f), 2.0f, true);
  // One ray runs through the middle of each fifth of the cone: a half angle of 0.5 gives offsets
  // of -0.4, -0.2, 0, 0.2 and 0.4. Reach flickers between 0.43 and 0.87 of the radius, so rays
  // stop short of the rim.
  for (int i = 0; i < 5; ++i) {
    const float a = dir - half + 2.0f * half * (static_cast<float>(i) + 0.5f) / 5.0f;
    const float flicker = 0.5f + 0.5f * std::sin(11.0f * t + 2.1f * static_cast<float>(i));
    const float reach = (0.43f + 0.44f * flicker) * r;
    canvas.line(polar(a, 0.12f * r), polar(a, reach), color_.with_alpha(0.28f + 0.06f * std::sin(8.0f * t)), 2.0f);
  }
}

void AbilityVfx::draw_lane(Canvas& canvas) const {
  const float len = std::max(0.0f, finite_or(shape_.length, 0.0f));
  const float hw = std::max(0.0f, finite_or(shape_.half_width.value_or(0.0f), 0.0f));
  if (!(len > 0.0f)) return;
  const float t = elapsed_;
  const Vec2 along = polar(finite_or(shape_.direction, 0.0f), 1.0f);
  const Vec2 side{-along.y, along.x};
  // Maps lane coordinates to local ones: x runs from the origin along the direction, y across it.
  // There is no added origin, so the result also works as an offset.
  auto at = [&](float x, float y) { return along * x + side * y; };
  const std::array<Vec2, 4> lane = {at(0, hw), at(len, hw), at(len, -hw), at(0, -hw)};
  canvas.fill_polygon(lane, color_.with_alpha(0.055f));
  canvas.polyline(lane, color_.with_alpha(0.62f), 1.5f, true);

  const float ribbon_alpha = 0.28f + 0.06f * std::sin(8.0f * t);
  std::array<Vec2, 24> wave;
  // Dividing by 23 puts the last of the 24 points exactly at the lane's end. The phase moves the
  // wave outward at 9 / 0.05 = 180 units per second, and its swing stays within 0.45 of the half
  // width.
  for (int k = 0; k < 24; ++k) {
    const float x = len * static_cast<float>(k) / 23.0f;
    wave[static_cast<std::size_t>(k)] = at(x, 0.45f * hw * std::sin(x * 0.05f - 9.0f * t));
  }
  canvas.polyline(wave, color_.with_alpha(ribbon_alpha), std::min(5.0f, std::max(1.0f, hw * 0.3f)));

  const Color strong = color_.with_alpha(0.7f);
  if (id_ == "seed_lance") {
    // Five open arrowheads with tips at 0.15, 0.32, 0.49, 0.66 and 0.83 of the length. The arms
    // reach back by s, which is 6 for a half width of 10.
    for (int i = 0; i < 5; ++i) {
      const float x = len * (0.15f + 0.17f * static_cast<float>(i));
      const float s = std::max(4.0f, 0.6f * hw);
      const std::array<Vec2, 3> head = {at(x - s, s), at(x, 0), at(x - s, -s)};
      canvas.polyline(head, strong, 1.6f);
    }
  } else if (id_ == "sunbeam") {
    // Nested bands at 0.8, 0.55 and 0.3 of the half width overlap, so opacity builds up towards
    // the centre line. They use a fixed warm colour instead of color_.
    for (int b = 0; b < 3; ++b) {
      const float w = hw * (0.8f - 0.25f * static_cast<float>(b));
      const std::array<Vec2, 4> band = {at(0, w), at(len, w), at(len, -w), at(0, -w)};
      canvas.fill_polygon(band, Color(1.0f, 0.93f, 0.68f, 0.06f + 0.03f * static_cast<float>(b)));
    }
  } else if (id_ == "chain_bolt") {
    // A jagged fork, drawn anew twelve times a second.
    const int step = static_cast<int>(std::floor(t * 12.0f));
    std::array<Vec2, 9> bolt;
    for (int k = 0; k < 9; ++k) {
      const float x = len * static_cast<float>(k) / 8.0f;
      // A hash of the time step and the point index stands in for a random source, so redraws
      // within the same twelfth of a second repeat the same bolt. The unsigned multiplication
      // wraps by design, and its top eight bits become the jitter.
      const std::uint32_t h = static_cast<std::uint32_t>(step * 7919 + k * 104729) * 2654435761u;
      // Both ends stay at zero so the bolt joins the origin to the lane's end. With a half width
      // of 10 the inner points move by up to 15, beyond the lane's edge.
      const float jitter = (k == 0 || k == 8) ? 0.0f : (static_cast<float>(h >> 24) / 255.0f - 0.5f) * 2.0f * std::max(4.0f, 1.5f * hw);
      bolt[static_cast<std::size_t>(k)] = at(x, jitter);
    }
    canvas.polyline(bolt, strong, 2.0f);
    // The fork leaves from the middle point and ends at 0.68 of the length.
    canvas.line(bolt[4], bolt[4] + at(len * 0.18f, std::max(6.0f, 2.0f * hw)), color_.with_alpha(0.42f), 1.4f);
  } else if (id_ == "spirit_pack") {
    // Three streaks run side by side, each crossing the lane in half a second, about a third of a
    // cycle apart. Clamping the tail at 0 lets a streak grow out of the origin instead of starting
    // behind it.
    for (int i = 0; i < 3; ++i) {
      const float y = hw * (static_cast<float>(i) - 1.0f) * 0.8f;
      const float head = len * std::fmod(t * 2.0f + static_cast<float>(i) * 0.33f, 1.0f);
      canvas.line(at(std::max(0.0f, head - 0.25f * len), y), at(head, y), strong, 2.0f);
    }
  }
}

}  // namespace vg
