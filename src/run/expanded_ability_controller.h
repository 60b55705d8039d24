#pragma once
// The twelve expansion actives of one hero and every timed area field it has
// placed: lingering zones, pulsed waves, armed mines, delayed strikes, pulls
// and chained leaps. The base root pulse runs as one of its fields too.
//
// A field keeps the stats of its cast for its whole life. It holds no enemy:
// every query asks the grid again, so an enemy that died (or a new one that
// took its place) is never confused with a stored one.
#include <string>
#include <vector>

#include "abilities/ability_geometry.h"
#include "abilities/ability_stats.h"
#include "platform/core/math.h"
#include "platform/scene/node_2d.h"

namespace vg {

class AbilityController;
class VornEnemy;

class ExpandedAbilityController : public Node2D {
 public:
  static constexpr int MAX_FIELDS = 24;
  static constexpr int MAX_QUERY = 160;
  static constexpr float MIN_REACH = 650.0f;
  static constexpr float STRIKE_SLOW_SECONDS = 1.2f;

  struct TimedField {
    std::string id;
    Vec2 origin;
    AbilityShape shape;
    AbilityStats stats;
    float remaining = 0.0f;
    float tick = 0.0f;
    bool delayed = false;
    int pulses_left = 0;
  };

  ExpandedAbilityController();

  AbilityController* controller = nullptr;
  std::vector<TimedField> fields;
  float phase = 0.0f;
  float _redraw_timer = 0.0f;

  void configure(AbilityController& owner);
  // One step; the ability controller calls it only while its hero stands.
  void tick(float delta);
  void cast(const std::string& ability_id);
  // False when the field cap is reached (the cast's cooldown is spent all the same).
  bool _field(const std::string& ability_id, Vec2 origin, const AbilityShape& shape, const AbilityStats& stats,
              bool delayed);

  std::vector<VornEnemy*> _targets(Vec2 origin, float radius, int limit = MAX_QUERY) const;
  VornEnemy* _target(Vec2 origin, float radius) const;
  void _damage(const std::string& source_id, Vec2 origin, const AbilityShape& shape, float amount, float slow = 0.0f,
               float slow_duration = STRIKE_SLOW_SECONDS);
  void _heal(Vec2 origin, float radius, float amount, bool whole_party = false);
  void _vfx(const std::string& ability_id, Vec2 origin, const AbilityShape& shape, float duration);

  void draw(Canvas& canvas) override;

 private:
  void update_fields(float delta);
  // True when the field lives on.
  bool update_field(TimedField& field, float delta);
  void emit_scheduled_pulses(TimedField& field);
  void chain(const AbilityStats& s, VornEnemy* first, Vec2 origin);
  void pull(const TimedField& field, float delta);
};

}  // namespace vg
