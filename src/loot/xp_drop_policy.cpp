/*
 * Blends three drop weights linearly over a run, picks a variant from them and builds the record
 * that carries the pick. Both the roll and the mean bonus read weights(), so they agree on the
 * odds, and index_for() leads from a record's variant id back to its table row. No state is kept
 * here; a roll only advances the caller's generator.
 */
#include "loot/xp_drop_policy.h"

#include <algorithm>
#include <cmath>

namespace vg {

namespace {
double clamp01(double v) {
  // std::clamp would hand NaN back unchanged, so NaN and both infinities become 0 first.
  if (!std::isfinite(v)) return 0.0;
  return std::clamp(v, 0.0, 1.0);
}
}  // namespace

double XpDropPolicy::progress(double elapsed_seconds, double duration_seconds) {
  if (!std::isfinite(elapsed_seconds)) return 0.0;
  const double duration = std::isfinite(duration_seconds) ? std::max(1.0, duration_seconds) : 1.0;
  return clamp01(elapsed_seconds / duration);
}

std::array<double, 3> XpDropPolicy::weights(double progress) {
  const double p = clamp01(progress);
  std::array<double, 3> out{};
  // Start and end weights each add up to 100, so the blend does too: progress 0.5 gives 92.5, 6.5
  // and 1.
  for (std::size_t i = 0; i < VARIANTS.size(); ++i)
    out[i] = VARIANTS[i].start_weight + (VARIANTS[i].end_weight - VARIANTS[i].start_weight) * p;
  return out;
}

std::string_view XpDropPolicy::roll(Pcg32& generator, double progress) {
  return variant_for_draw(static_cast<double>(generator.randf()) * 100.0, progress);
}

std::string_view XpDropPolicy::variant_for_draw(double percent, double progress) {
  const auto w = weights(progress);
  double draw = percent;
  for (std::size_t i = 0; i < VARIANTS.size(); ++i) {
    // At progress 1 a draw of 90 passes small's 85, leaves 5, and 5 < 13 picks medium.
    if (w[i] > 0.0) {
      if (draw < w[i]) return VARIANTS[i].id;
      draw -= w[i];
    }
  }
  return VARIANTS[0].id;
}

int XpDropPolicy::index_for(std::string_view variant_id) {
  for (std::size_t i = 0; i < VARIANTS.size(); ++i)
    if (VARIANTS[i].id == variant_id) return static_cast<int>(i);
  return 0;
}

Record XpDropPolicy::payload_for(std::string_view variant_id, std::int64_t chapter_tier, double base_value) {
  const std::int64_t tier = std::clamp<std::int64_t>(chapter_tier, 1, 1'000'000);
  // The two caps keep the product at 1e15 or less, which fits the integer and is still exact in a
  // double.
  const double value = std::isfinite(base_value) ? std::clamp(base_value, 1.0, 1e9) : 1.0;
  const auto base = static_cast<std::int64_t>(value * static_cast<double>(tier));
  const Variant& v = VARIANTS[static_cast<std::size_t>(index_for(variant_id))];
  Record payload = Record::object();
  // The bonus grows with the tier, not the base value: large at tier 3 with value 2 gives 6 + 4 *
  // 3 = 18.
  payload["amount"] = base + (v.value - 1) * tier;
  payload["xp_variant"] = std::string(v.id);
  payload["xp_base_amount"] = base;
  return payload;
}

int XpDropPolicy::visual_index(const Record& payload) {
  if (auto variant = get_string(payload, "xp_variant")) return index_for(*variant);
  const double amount = number_or(payload, "amount", 1.0);
  // Without a variant id the amount decides, at the table's own values of 5 and 2.
  if (amount >= 5.0) return 2;
  if (amount >= 2.0) return 1;
  return 0;
}

double XpDropPolicy::expected_bonus(double progress) {
  const auto w = weights(progress);
  double bonus = 0.0;
  for (std::size_t i = 0; i < VARIANTS.size(); ++i)
    bonus += w[i] / 100.0 * static_cast<double>(VARIANTS[i].value - 1);
  return bonus;
}

}  // namespace vg
