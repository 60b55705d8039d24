#pragma once
// The process-wide audio service: context-driven music with cross-fades and
// ducking, effects on a fixed pool of voices with per-key cooldowns,
// positional combat sounds, chapter pitch, volume settings and button sounds.
//
// Wiring, once at start:
//   auto backend = create_audio_backend();          // silent with one warning when no device opens
//   AudioDirector audio({backend.get(), &clock, secure_u64(), resource_dir,
//                        {settings.master_volume, settings.music_volume, settings.sfx_volume}});
//   audio.follow_volumes(settings.audio_settings_changed);
//   tree.node_added: for a button, audio.hook_button(node->object_id(),
//                    {&pressed, &mouse_entered, &focus_entered, [alive, visible, enabled]});
//   audio.set_combat_viewport([..] { return ViewCamera{view alive, its camera position}; });
//   audio.set_pause_probe([&] { return tree.paused(); });
// Every frame, paused or not: audio.update(frame_seconds); the run controller
// calls update_context(scene, boss_active, overlay_open).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/core/clock.h"
#include "platform/core/pcg32.h"
#include "platform/core/signal.h"

namespace vg {

// A point in world units.
struct SoundPosition {
  double x = 0.0;
  double y = 0.0;
};

// Where a view's camera is, or nothing when it has none.
using CameraProbe = std::function<std::optional<SoundPosition>()>;

// What the world view reports: whether it still exists, and its camera if it has one.
struct ViewCamera {
  bool exists = false;
  std::optional<SoundPosition> camera;
};
using ViewProbe = std::function<ViewCamera()>;

// What a button offers for its sounds. `pointer_entered` and `focus_entered`
// may be null; `can_focus_sound` answers whether the button still exists, is
// visible in the tree and is enabled (null counts as yes).
struct ButtonSoundHooks {
  Signal<>* pressed = nullptr;
  Signal<>* pointer_entered = nullptr;
  Signal<>* focus_entered = nullptr;
  std::function<bool()> can_focus_sound;
};

struct AudioVolumes {
  double master = 1.0;
  double music = 0.8;
  double sfx = 0.9;
};

class AudioDirector {
 public:
  static constexpr std::size_t VOICE_COUNT = 16;
  static constexpr std::size_t ORDINARY_VOICES = 12;  // voices 0-11; 12-15 are important
  static constexpr double NEVER_PLAYED = -100.0;
  static constexpr float MUSIC_SILENT_DB = -60.0f;
  static constexpr float MUSIC_DB = -13.0f;
  static constexpr float MUSIC_DUCKED_DB = -22.0f;
  static constexpr float MUSIC_FADE_DB_PER_SECOND = 40.0f;
  static constexpr double WORLD_SOUND_RANGE = 1100.0;

  static const std::array<std::string_view, 3> MUSIC_KEYS;
  static const std::array<std::string_view, 27> SFX_NAMES;
  static const std::array<float, 5> CHAPTER_PITCHES;

  struct Config {
    AudioBackend* backend = nullptr;  // required; outlives the director
    const Clock* clock = nullptr;     // required; cooldowns run on its monotonic time
    std::uint64_t seed = 0;           // pitch jitter
    std::string resource_dir;         // holds assets/audio/...
    AudioVolumes volumes;             // the settings at start
  };

  // Runs the whole start-up: buses and limiter, music players, clips, voices,
  // volumes, then the "menu" track.
  explicit AudioDirector(Config config);
  AudioDirector(const AudioDirector&) = delete;
  AudioDirector& operator=(const AudioDirector&) = delete;

  static bool is_important(std::string_view key);
  static bool is_quiet(std::string_view key);
  static double cooldown_of(std::string_view key);
  // The key an ability sounds with, or empty for a silent ability.
  static std::string_view ability_sound(std::string_view ability_id);

  // Per frame, in every state and while the world is paused.
  void update(double dt_seconds);
  // The run's state as the music hears it (the saving and post-boss states are Other).
  enum class Scene { Menu, Playing, LevelUp, Result, Other };
  void update_context(Scene scene, bool boss_active, bool overlay_open);
  void set_music(std::string_view key);
  bool play_sfx(std::string_view key, float gain_db = 0.0f, bool combat = false);
  bool play_world(std::string_view key, SoundPosition position);
  void play_ability(std::string_view ability_id, SoundPosition position);
  void set_chapter(int chapter);

  // The world view (set once by the game root). While it is unset or gone,
  // distances are measured from the camera of the director's own view.
  void set_combat_viewport(ViewProbe probe) { combat_viewport_ = std::move(probe); }
  void set_own_camera(CameraProbe probe) { own_camera_ = std::move(probe); }
  // Whether the world is paused (checked by update_context).
  void set_pause_probe(std::function<bool()> probe) { world_paused_ = std::move(probe); }

  // Volume settings, linear 0..1: "Master", "Music", "SFX". 0 or less mutes a
  // bus; a non-finite value leaves that bus as it is.
  void apply_volumes(double master, double music, double sfx);
  // Follows a (master, music, sfx) notification until the director ends.
  template <class A, class B, class C>
  void follow_volumes(Signal<A, B, C>& changed) {
    volume_connection_ = changed.connect(
        [this](A master, B music, C sfx) { apply_volumes(double(master), double(music), double(sfx)); });
  }

  // Gives a button its click and focus sounds; `object_id` is the node's object id. Hooking the same id again (a
  // button re-entering the tree) replaces its handlers, so it never sounds twice.
  void hook_button(std::int64_t object_id, const ButtonSoundHooks& hooks);
  void unhook_button(std::int64_t object_id);
  std::size_t hooked_button_count() const { return buttons_.size(); }

  // State, for the game and its tests.
  const std::string& current_music() const { return current_music_; }
  bool combat_active() const { return combat_active_; }
  bool ducked() const { return ducked_; }
  float music_volume_db(std::string_view key) const;
  float music_pitch(std::string_view key) const;
  StreamId music_stream(std::string_view key) const;
  bool clip_loaded(std::string_view key) const;
  double last_played(std::string_view key) const;
  VoiceId voice_id(std::size_t index) const { return index < VOICE_COUNT ? voices_[index].id : 0; }
  double voice_start_time(std::size_t index) const { return index < VOICE_COUNT ? voices_[index].start : 0.0; }
  bool voice_combat(std::size_t index) const { return index < VOICE_COUNT && voices_[index].combat; }

 private:
  struct Track {
    std::string key;
    StreamId stream = 0;
    float volume_db = MUSIC_SILENT_DB;
    float pitch = 1.0f;
  };
  struct Voice {
    VoiceId id = 0;
    double start = 0.0;
    bool combat = false;
  };
  struct Effect {
    ClipId clip = 0;
    double last_played = NEVER_PLAYED;
  };

  Track* track(std::string_view key);
  const Track* track(std::string_view key) const;
  double now_seconds() const;
  void play_focus_sound(const std::function<bool()>& can_sound);

  AudioBackend& backend_;
  const Clock& clock_;
  Pcg32 rng_;
  std::string current_music_;
  std::array<Track, 3> tracks_;
  std::array<Voice, VOICE_COUNT> voices_;
  std::map<std::string, Effect, std::less<>> effects_;
  bool combat_active_ = false;
  bool ducked_ = false;
  ViewProbe combat_viewport_;
  CameraProbe own_camera_;
  std::function<bool()> world_paused_;
  Connection volume_connection_;
  std::map<std::int64_t, std::vector<Connection>> buttons_;
  std::size_t prune_at_ = 64;
};

}  // namespace vg
