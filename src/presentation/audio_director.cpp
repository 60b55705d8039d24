/*
 * Runs the game's music and sound effects on top of an audio backend. The constructor prepares
 * buses, music streams, clips and voices; after that, update_context turns the game state into a
 * wanted track, a ducking flag and a combat flag, and update moves the track volumes towards their
 * targets. World and ability sounds pass through play_world, which checks the combat flag and
 * distance, and end in play_sfx, which applies cooldowns and picks a voice. Music changes are
 * therefore only heard as crossfades if update is called regularly with the elapsed time.
 */
#include "presentation/audio_director.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace vg {

namespace {

constexpr std::string_view MUSIC_BUS = "Music";
constexpr std::string_view SFX_BUS = "SFX";
constexpr float QUIET_DB = -20.0f;
constexpr float LEVEL_DB = -11.0f;
constexpr double DEFAULT_COOLDOWN = 0.15;
// A world sound loses 1 dB per 75 units of distance until the cap: 300 units cost 4 dB, and from
// 1050 units on the loss stays at 14 dB.
constexpr double ATTENUATION_DISTANCE_PER_DB = 75.0;
constexpr double MAX_ATTENUATION_DB = 14.0;

// These keys use the reserved voices, where a new sound may cut off an older one, and they play
// without pitch variation.
constexpr std::array<std::string_view, 10> IMPORTANT = {"level_up", "upgrade", "revive", "victory", "defeat",
                                                        "boss_warning", "hurt", "downed", "item", "burst"};
// These keys start from QUIET_DB instead of LEVEL_DB, which makes them 9 dB softer.
constexpr std::array<std::string_view, 8> QUIET = {"arrow", "spore", "hit", "enemy_down",
                                                   "xp",    "thorn", "field", "ui_focus"};

// The least time between two starts of the same key. Keys without a row here use DEFAULT_COOLDOWN.
struct Cooldown {
  std::string_view key;
  double seconds;
};
constexpr std::array<Cooldown, 10> COOLDOWNS = {{{"ui_focus", 0.09},
                                                 {"ui_click", 0.045},
                                                 {"xp", 0.085},
                                                 {"gold", 0.1},
                                                 {"arrow", 0.1},
                                                 {"spore", 0.14},
                                                 {"hit", 0.085},
                                                 {"enemy_down", 0.12},
                                                 {"thorn", 0.35},
                                                 {"field", 0.65}}};

struct AbilitySound {
  std::string_view ability;
  std::string_view key;
};
// Links ability ids to effect keys. Each key must also be in SFX_NAMES, otherwise no clip is
// loaded for it and play_sfx refuses it.
constexpr std::array<AbilitySound, 8> ABILITY_SOUNDS = {{{"thorn_halo", "thorn"},
                                                         {"sunseed", "sunseed"},
                                                         {"root_pulse", "root"},
                                                         {"fireflies", "fireflies"},
                                                         {"spore_field", "field"},
                                                         {"moon_boomerang", "moon"},
                                                         {"guardian_wisp", "wisp"},
                                                         {"vorn_nova", "nova"}}};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

const std::array<std::string_view, 3> AudioDirector::MUSIC_KEYS = {"menu", "battle", "boss"};
const std::array<std::string_view, 27> AudioDirector::SFX_NAMES = {
    "ui_focus", "ui_click", "xp",    "gold",  "heal",    "item", "level_up", "upgrade",   "revive",
    "victory",  "defeat",   "boss_warning", "arrow", "spore", "hit",  "enemy_down", "hurt",  "downed",
    "thorn",    "sunseed",  "root",  "fireflies", "field", "moon", "wisp",     "nova",      "burst"};
const std::array<float, 5> AudioDirector::CHAPTER_PITCHES = {1.0f, 0.96f, 0.93f, 1.04f, 0.9f};

// The prefix test makes interface sounds important without listing them. ui_focus is thus both
// important and quiet: it gets a reserved voice but the softer level. Taking substr from position
// 0 is valid for keys shorter than three characters too.
bool AudioDirector::is_important(std::string_view key) {
  return contains(IMPORTANT, key) || key.substr(0, 3) == "ui_";
}

bool AudioDirector::is_quiet(std::string_view key) { return contains(QUIET, key); }

double AudioDirector::cooldown_of(std::string_view key) {
  for (const auto& c : COOLDOWNS)
    if (c.key == key) return c.seconds;
  return DEFAULT_COOLDOWN;
}

// An empty result means the ability has no sound, and play_ability then does nothing.
std::string_view AudioDirector::ability_sound(std::string_view ability_id) {
  for (const auto& a : ABILITY_SOUNDS)
    if (a.ability == ability_id) return a.key;
  return {};
}

// The backend and clock pointers in the config are dereferenced at once, so neither may be null.
// The buses are set up first because the streams and voices created later name them.
AudioDirector::AudioDirector(Config config) : backend_(*config.backend), clock_(*config.clock) {
  // 1. Seed the jitter source.
  rng_.seed(config.seed);

  // 2. Buses: "Music" and "SFX" into "Master" when the layout lacks them, and the limiter.
  BusMixer& buses = backend_.buses();
  // A bus that already exists is left as it is, so a layout that brings its own routing keeps it.
  for (std::string_view bus : {MUSIC_BUS, SFX_BUS})
    if (!buses.has(bus)) buses.add(bus, BusMixer::MASTER);
  buses.add_limiter(SFX_BUS);

  // Adds the separating slash only when it is missing; an empty folder stays empty, which leaves
  // the asset paths relative.
  std::string root = config.resource_dir;
  if (!root.empty() && root.back() != '/') root += '/';

  // 3. Music players: looped, silent, not playing.
  for (std::size_t i = 0; i < MUSIC_KEYS.size(); ++i) {
    Track& t = tracks_[i];
    t.key = std::string(MUSIC_KEYS[i]);
    t.stream = backend_.open_stream(root + "assets/audio/music/" + t.key + ".ogg", MUSIC_BUS);
    // A track that fails to open keeps its key and a stream of 0. The other methods test for 0, so
    // the game runs on with that track silent.
    if (t.stream == 0) {
      log_warning("Music track could not be opened: " + t.key);
      continue;
    }
    backend_.stream_set_looping(t.stream, true);
    backend_.stream_set_volume_db(t.stream, t.volume_db);
  }

  // 4. Clips, each loaded once.
  int missing = 0;
  for (std::string_view key : SFX_NAMES) {
    Effect e;
    e.clip = backend_.load_clip(root + "assets/audio/sfx/" + std::string(key) + ".wav");
    // The effect is stored even without a clip; play_sfx recognises the 0 and returns false.
    // Failures are counted so that one warning covers them together.
    if (e.clip == 0) ++missing;
    effects_.emplace(std::string(key), e);
  }
  if (missing > 0) log_warning("Sound effects could not be loaded: " + std::to_string(missing));

  // 5. Voices.
  for (auto& v : voices_) v.id = backend_.create_voice(SFX_BUS);

  // 6. Volumes from the settings (later changes arrive through apply_volumes).
  apply_volumes(config.volumes.master, config.volumes.music, config.volumes.sfx);

  // 8. The menu track.
  set_music("menu");
}

AudioDirector::Track* AudioDirector::track(std::string_view key) {
  for (auto& t : tracks_)
    if (t.key == key) return &t;
  return nullptr;
}

const AudioDirector::Track* AudioDirector::track(std::string_view key) const {
  for (const auto& t : tracks_)
    if (t.key == key) return &t;
  return nullptr;
}

// A monotonic clock keeps the cooldowns right when the system time is changed.
double AudioDirector::now_seconds() const { return double(clock_.monotonic_ms()) / 1000.0; }

// Takes linear settings, not decibels, and can be called again whenever they change.
void AudioDirector::apply_volumes(double master, double music, double sfx) {
  BusMixer& buses = backend_.buses();
  const std::pair<std::string_view, double> settings[] = {
      {BusMixer::MASTER, master}, {MUSIC_BUS, music}, {SFX_BUS, sfx}};
  for (const auto& [bus, value] : settings) {
    // A value that is not finite is skipped, so that bus keeps its previous volume and mute state.
    if (!std::isfinite(value)) continue;
    // Zero has no finite decibel value, so silence is carried by the mute flag. It is set on each
    // call, which also unmutes the bus once the value is positive again.
    buses.set_mute(bus, value <= 0.0);
    buses.set_volume_db(bus, BusMixer::linear_to_db(float(value)));
  }
}

// Only decides what should be heard; the volume changes that follow from ducked_ and the chosen
// track happen in update.
void AudioDirector::update_context(Scene scene, bool boss_active, bool overlay_open) {
  const bool paused = world_paused_ && world_paused_();
  // A paused world ends combat sounds but, unlike an open overlay, does not duck the music.
  combat_active_ = scene == Scene::Playing && !overlay_open && !paused;
  ducked_ = overlay_open || scene == Scene::LevelUp || scene == Scene::Result;
  const bool in_run = scene == Scene::Playing || scene == Scene::LevelUp;
  // LevelUp counts as part of the run, so choosing an upgrade ducks the battle or boss track
  // instead of switching to the menu one.
  set_music(in_run ? (boss_active ? "boss" : "battle") : "menu");
  if (!combat_active_) {
    // Cuts off combat sounds on the ordinary voices only. Important sounds play to their end, as
    // do ordinary ones that were not started as combat sounds.
    for (std::size_t i = 0; i < ORDINARY_VOICES; ++i) {
      if (voices_[i].combat && backend_.voice_playing(voices_[i].id)) backend_.voice_stop(voices_[i].id);
    }
  }
}

// Records the wanted track and starts it, but leaves the old one playing so that update can fade
// it out. Repeating the current key does nothing, which lets update_context call this each time.
void AudioDirector::set_music(std::string_view key) {
  if (key == current_music_) return;
  current_music_ = std::string(key);
  Track* t = track(key);
  // A track that is still fading out is not restarted: it carries on from its present position and
  // its volume rises again.
  if (t && t->stream != 0 && !backend_.stream_playing(t->stream)) backend_.stream_play(t->stream);
}

void AudioDirector::update(double dt_seconds) {
  // A negative or non-finite time step becomes 0, so the volumes hold still instead of jumping or
  // turning into NaN.
  const double dt = std::isfinite(dt_seconds) && dt_seconds > 0.0 ? dt_seconds : 0.0;
  const float step = float(MUSIC_FADE_DB_PER_SECOND * dt);
  for (auto& t : tracks_) {
    const bool current = t.key == current_music_;
    const float target = current ? (ducked_ ? MUSIC_DUCKED_DB : MUSIC_DB) : MUSIC_SILENT_DB;
    // The step is clamped at the target in both directions. With 2 dB left to go and a step of 3
    // dB, the volume lands exactly on the target rather than swinging around it.
    if (t.volume_db < target)
      t.volume_db = std::min(target, t.volume_db + step);
    else if (t.volume_db > target)
      t.volume_db = std::max(target, t.volume_db - step);
    // The fade above still runs for a track without a stream, so music_volume_db reports a
    // sensible value for it.
    if (t.stream == 0) continue;
    backend_.stream_set_volume_db(t.stream, t.volume_db);
    // A track that is no longer current is stopped only when its fade has practically finished.
    // The threshold of -59.9 leaves room for float rounding.
    if (!current && t.volume_db <= -59.9f && backend_.stream_playing(t.stream)) backend_.stream_stop(t.stream);
  }
  backend_.update(dt);
}

// Returns true only if a voice was started. Unknown keys, missing clips, bad gains, running
// cooldowns and a lack of free ordinary voices all give false.
bool AudioDirector::play_sfx(std::string_view key, float gain_db, bool combat) {
  auto it = effects_.find(key);
  if (it == effects_.end() || it->second.clip == 0) return false;
  if (!std::isfinite(gain_db)) return false;
  Effect& effect = it->second;
  const double now = now_seconds();
  // The cooldown is per key. A second xp sound 50 ms after the first is dropped, while one 90 ms
  // later passes its limit of 0.085 seconds.
  if (now - effect.last_played < cooldown_of(key)) return false;

  const bool important = is_important(key);
  // The voices are split at ORDINARY_VOICES: ordinary sounds use the ones below it, important
  // sounds those from it up to VOICE_COUNT. A burst of hits can therefore never occupy the voices
  // kept for warnings.
  const std::size_t first = important ? ORDINARY_VOICES : 0;
  const std::size_t last = important ? VOICE_COUNT : ORDINARY_VOICES;
  // VOICE_COUNT is one past the last index and stands for no voice found.
  std::size_t chosen = VOICE_COUNT;
  for (std::size_t i = first; i < last; ++i) {
    if (!backend_.voice_playing(voices_[i].id)) {
      chosen = i;
      break;
    }
  }
  if (chosen == VOICE_COUNT) {
    if (!important) return false;
    // Take over the important voice that started earliest; a tie keeps the lowest number.
    chosen = first;
    for (std::size_t i = first + 1; i < last; ++i)
      if (voices_[i].start < voices_[chosen].start) chosen = i;
    backend_.voice_stop(voices_[chosen].id);
  }

  // The time is stored only once a voice is certain, so a sound dropped for lack of a voice does
  // not start a cooldown.
  effect.last_played = now;
  Voice& voice = voices_[chosen];
  voice.start = now;
  voice.combat = combat;
  // Gains add up in decibels: hit heard from 300 units away plays at -20 - 4 = -24 dB.
  const float volume = (is_quiet(key) ? QUIET_DB : LEVEL_DB) + gain_db;
  // Ordinary sounds vary by up to 5 percent in pitch so that quick repeats do not sound identical.
  const float pitch = important ? 1.0f : rng_.range_float(0.95f, 1.05f);
  backend_.voice_start(voice.id, effect.clip, volume, pitch);
  return true;
}

bool AudioDirector::play_world(std::string_view key, SoundPosition position) {
  if (!combat_active_) return false;
  // A position that is not a number would give a gain that is not one either.
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) return false;
  std::optional<SoundPosition> camera;
  // The combat viewport's camera is preferred, and own_camera_ is the fallback. If neither
  // supplies one, the sound plays without attenuation and without a range limit.
  const ViewCamera world = combat_viewport_ ? combat_viewport_() : ViewCamera{};
  if (world.exists)
    camera = world.camera;
  else if (own_camera_)
    camera = own_camera_();
  double attenuation = 0.0;
  if (camera) {
    const double d = std::hypot(position.x - camera->x, position.y - camera->y);
    // Sounds out of range are refused before play_sfx, so they neither take a voice nor start the
    // cooldown that would block a nearer one.
    if (!std::isfinite(d) || d > WORLD_SOUND_RANGE) return false;
    attenuation = -std::min(MAX_ATTENUATION_DB, d / ATTENUATION_DISTANCE_PER_DB);
  }
  return play_sfx(key, float(attenuation), true);
}

void AudioDirector::play_ability(std::string_view ability_id, SoundPosition position) {
  const std::string_view key = ability_sound(ability_id);
  if (!key.empty()) play_world(key, position);
}

void AudioDirector::set_chapter(int chapter) {
  // Chapters outside the table use its nearest end: 7 becomes index 4 with pitch 0.9, and -1
  // becomes index 0 with pitch 1.0. The menu track keeps its pitch.
  const int index = std::clamp(chapter, 0, int(CHAPTER_PITCHES.size()) - 1);
  const float pitch = CHAPTER_PITCHES[std::size_t(index)];
  for (std::string_view key : {std::string_view("battle"), std::string_view("boss")}) {
    Track* t = track(key);
    if (!t) continue;
    t->pitch = pitch;
    if (t->stream != 0) backend_.stream_set_pitch(t->stream, pitch);
  }
}

// A missing callback counts as permission.
void AudioDirector::play_focus_sound(const std::function<bool()>& can_sound) {
  if (can_sound && !can_sound()) return;
  play_sfx("ui_focus");
}

// Hooking the same id again replaces its stored connections. Each hook may be null, in which case
// that event makes no sound.
void AudioDirector::hook_button(std::int64_t object_id, const ButtonSoundHooks& hooks) {
  // Forget buttons whose signals are gone, now and then, so freed buttons do not pile up.
  if (buttons_.size() >= prune_at_) {
    // An entry goes when none of its connections is still connected, which includes entries that
    // never had one.
    std::erase_if(buttons_, [](const auto& entry) {
      return std::none_of(entry.second.begin(), entry.second.end(), [](const Connection& c) { return c.connected(); });
    });
    // Doubling the survivors keeps the scan rare: with 100 live buttons the next one waits for 200
    // entries, and it never runs below 64.
    prune_at_ = std::max<std::size_t>(64, buttons_.size() * 2);
  }
  std::vector<Connection> set;
  if (hooks.pressed) set.push_back(hooks.pressed->connect([this] { play_sfx("ui_click"); }));
  for (Signal<>* entered : {hooks.pointer_entered, hooks.focus_entered}) {
    if (!entered) continue;
    // The callback is copied into the handler because hooks may be gone when the signal fires. If
    // pointer and focus arrive together, the ui_focus cooldown of 0.09 seconds lets only one sound
    // through.
    set.push_back(entered->connect([this, can = hooks.can_focus_sound] { play_focus_sound(can); }));
  }
  buttons_[object_id] = std::move(set);
}

void AudioDirector::unhook_button(std::int64_t object_id) { buttons_.erase(object_id); }

// Gives the track's own fade level, without the bus volumes. An unknown key reads as silent.
float AudioDirector::music_volume_db(std::string_view key) const {
  const Track* t = track(key);
  return t ? t->volume_db : MUSIC_SILENT_DB;
}

float AudioDirector::music_pitch(std::string_view key) const {
  const Track* t = track(key);
  return t ? t->pitch : 1.0f;
}

// Returns 0 both for an unknown key and for a track that could not be opened.
StreamId AudioDirector::music_stream(std::string_view key) const {
  const Track* t = track(key);
  return t ? t->stream : 0;
}

bool AudioDirector::clip_loaded(std::string_view key) const {
  auto it = effects_.find(key);
  return it != effects_.end() && it->second.clip != 0;
}

// Gives the start time in seconds on the clock of now_seconds, or NEVER_PLAYED for a key that has
// no effect entry.
double AudioDirector::last_played(std::string_view key) const {
  auto it = effects_.find(key);
  return it != effects_.end() ? it->second.last_played : NEVER_PLAYED;
}

}  // namespace vg
