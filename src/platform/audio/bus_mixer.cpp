/*
 * Keeps a tree of named buses and works out the gain at the end of each path. The constructor
 * creates the root, and add() hangs new buses under existing ones, so effective_gain() can
 * multiply its way up to the root. Setters raise the revision only when a stored value really
 * changes.
 */
#include "platform/audio/bus_mixer.h"

#include <algorithm>
#include <cmath>

namespace vg {

BusMixer::BusMixer() { buses_.push_back(Bus{std::string(MASTER), std::string(), 0.0f, false, false}); }

const BusMixer::Bus* BusMixer::find(std::string_view name) const {
  for (const auto& b : buses_)
    if (b.name == name) return &b;
  return nullptr;
}

BusMixer::Bus* BusMixer::find(std::string_view name) {
  for (auto& b : buses_)
    if (b.name == name) return &b;
  return nullptr;
}

bool BusMixer::has(std::string_view name) const { return find(name) != nullptr; }

bool BusMixer::add(std::string_view name, std::string_view send) {
  // The target must already exist and the name must not, so a bus cannot send into itself or form
  // a loop.
  if (name.empty() || has(name) || !has(send)) return false;
  buses_.push_back(Bus{std::string(name), std::string(send), 0.0f, false, false});
  ++revision_;
  return true;
}

std::vector<std::string> BusMixer::names() const {
  std::vector<std::string> out;
  for (const auto& b : buses_) out.push_back(b.name);
  return out;
}

void BusMixer::set_volume_db(std::string_view name, float db) {
  Bus* b = find(name);
  if (!b || !std::isfinite(db)) return;
  // Clamped before comparing: once a bus is at -80, asking for -90 changes nothing and leaves the
  // revision alone.
  const float v = std::clamp(db, MIN_DB, MAX_DB);
  if (v == b->volume_db) return;
  b->volume_db = v;
  ++revision_;
}

float BusMixer::volume_db(std::string_view name) const {
  const Bus* b = find(name);
  return b ? b->volume_db : 0.0f;
}

void BusMixer::set_mute(std::string_view name, bool muted) {
  Bus* b = find(name);
  if (!b || b->muted == muted) return;
  b->muted = muted;
  ++revision_;
}

bool BusMixer::is_muted(std::string_view name) const {
  const Bus* b = find(name);
  return b && b->muted;
}

// Sets a flag only, with no way to clear it; effective_gain() does not read it.
void BusMixer::add_limiter(std::string_view name) {
  Bus* b = find(name);
  if (!b || b->limiter) return;
  b->limiter = true;
  ++revision_;
}

bool BusMixer::has_limiter(std::string_view name) const {
  const Bus* b = find(name);
  return b && b->limiter;
}

bool BusMixer::any_limiter() const {
  return std::any_of(buses_.begin(), buses_.end(), [](const Bus& b) { return b.limiter; });
}

std::string BusMixer::send_of(std::string_view name) const {
  const Bus* b = find(name);
  return b ? b->send : std::string();
}

float BusMixer::effective_gain(std::string_view name) const {
  const Bus* b = find(name);
  if (!b) b = find(MASTER);
  float gain = 1.0f;
  // Sends only point at buses added earlier, so the walk ends; the bound is a guard.
  for (std::size_t hops = 0; b && hops <= buses_.size(); ++hops) {
    if (b->muted) return 0.0f;
    // Factors multiply: a bus at -20 dB sending into a root at -20 dB gives 0.1 * 0.1 = 0.01.
    gain *= db_to_linear(b->volume_db);
    if (b->send.empty()) break;
    b = find(b->send);
  }
  return gain;
}

float BusMixer::db_to_linear(float db) {
  // The bottom of the range becomes true zero instead of the 0.0001 that the formula would give.
  if (!std::isfinite(db) || db <= MIN_DB) return 0.0f;
  return std::pow(10.0f, db / 20.0f);
}

float BusMixer::linear_to_db(float value) {
  if (!std::isfinite(value)) value = 0.0f;
  // The floor keeps log10 away from zero and negative values; silence comes out at about -80 dB.
  return 20.0f * std::log10(std::max(value, 0.0001f));
}

}  // namespace vg
