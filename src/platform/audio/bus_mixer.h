#pragma once
// The bus layout every voice and stream plays through. Each bus has a volume
// in dB, a mute switch and the bus it sends into; "Master" sends nowhere.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vg {

class BusMixer {
 public:
  static constexpr std::string_view MASTER = "Master";
  // Volumes are kept inside this range; -80 dB is treated as silence.
  static constexpr float MIN_DB = -80.0f;
  static constexpr float MAX_DB = 24.0f;

  BusMixer();

  bool has(std::string_view name) const;
  // Adds a bus sending into `send`. False when the name is taken or empty, or `send` is missing.
  bool add(std::string_view name, std::string_view send = MASTER);
  std::vector<std::string> names() const;

  // A non-finite volume is ignored; others are clamped to [MIN_DB, MAX_DB].
  void set_volume_db(std::string_view name, float db);
  float volume_db(std::string_view name) const;
  void set_mute(std::string_view name, bool muted);
  bool is_muted(std::string_view name) const;
  void add_limiter(std::string_view name);
  bool has_limiter(std::string_view name) const;
  bool any_limiter() const;
  std::string send_of(std::string_view name) const;

  // Linear gain of a bus after its sends: the product of every bus on the way
  // to "Master", 0 when any of them is muted. An unknown bus plays through "Master".
  float effective_gain(std::string_view name) const;

  // Bumped on every change, so a backend can re-apply gains lazily.
  std::uint64_t revision() const { return revision_; }

  static float db_to_linear(float db);
  // 20·log10(max(value, 0.0001)): the dB of a linear volume.
  static float linear_to_db(float value);

 private:
  struct Bus {
    std::string name;
    std::string send;
    float volume_db = 0.0f;
    bool muted = false;
    bool limiter = false;
  };
  const Bus* find(std::string_view name) const;
  Bus* find(std::string_view name);

  std::vector<Bus> buses_;
  std::uint64_t revision_ = 1;
};

}  // namespace vg
