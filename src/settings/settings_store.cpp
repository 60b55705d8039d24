/*
 * Holds the settings as one record in memory and mirrors it to a file. Loading starts from the
 * defaults, lets in only values that pass their check, and writes the file again when it was
 * missing, damaged or incomplete. The setters check their input and go through set_value, which
 * stores, saves and then signals. After an unreadable load, save refuses to write, while changes
 * still take effect in memory.
 */
#include "settings/settings_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/file_system.h"

namespace vg {
namespace {

// Volumes are kept to four decimals, so the file holds them in their shortest
// form (0.35, never 0.35000000000000003 or a float's 0.3499999940395355).
double clamp_volume(double v) {
  // NaN would pass through std::clamp unchanged, because its comparisons are false. Infinity is
  // caught here too and gives 0, not 1.
  if (!std::isfinite(v)) return 0.0;
  // For example, 0.123456 becomes 1234.56, rounds to 1235 and ends as 0.1235.
  return std::round(std::clamp(v, 0.0, 1.0) * 10000.0) / 10000.0;
}

}  // namespace

bool write_file_replacing(const std::string& path, const std::string& text) {
  PlainFile file{std::filesystem::path(path)};
  return file.save(text);
}

const Record& SettingsStore::DEFAULTS() {
  static const Record defaults = {
      {KEY_SHOW_PERFORMANCE_MONITOR, false},
      {KEY_RENDER_QUALITY, "auto"},
      {KEY_MASTER_VOLUME, 1.0},
      {KEY_MUSIC_VOLUME, 0.8},
      {KEY_SFX_VOLUME, 0.9},
  };
  return defaults;
}

bool SettingsStore::is_render_quality(std::string_view word) {
  return word == "auto" || word == "performance" || word == "quality";
}

SettingsStore::SettingsStore(std::string file_path, FileWriter writer)
    : path_(std::move(file_path)), writer_(std::move(writer)), values_(DEFAULTS()) {
  // Has to come before load_settings, which may save at once: calling an empty std::function
  // throws.
  if (!writer_) writer_ = write_file_replacing;
  load_settings();
}

// The getters read without checking. They can, because values_ starts as the defaults, and
// sanitise and the setters keep the same kind of value under each key.
bool SettingsStore::show_performance_monitor() const { return values_[KEY_SHOW_PERFORMANCE_MONITOR].get<bool>(); }
double SettingsStore::master_volume() const { return values_[KEY_MASTER_VOLUME].get<double>(); }
double SettingsStore::music_volume() const { return values_[KEY_MUSIC_VOLUME].get<double>(); }
double SettingsStore::sfx_volume() const { return values_[KEY_SFX_VOLUME].get<double>(); }
std::string SettingsStore::render_quality() const { return values_[KEY_RENDER_QUALITY].get<std::string>(); }

Record SettingsStore::get_setting(std::string_view key, const Record& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  return *it;
}

// Each key is judged alone, so one bad value falls back to its default without costing the others.
// Keys outside the defaults are dropped.
Record SettingsStore::sanitise(const Record& loaded) {
  Record out = DEFAULTS();
  auto quality = get_string(loaded, KEY_RENDER_QUALITY);
  if (quality && is_render_quality(*quality)) out[KEY_RENDER_QUALITY] = *quality;
  if (auto monitor = get_bool(loaded, KEY_SHOW_PERFORMANCE_MONITOR)) out[KEY_SHOW_PERFORMANCE_MONITOR] = *monitor;
  for (const char* key : {KEY_MASTER_VOLUME, KEY_MUSIC_VOLUME, KEY_SFX_VOLUME}) {
    if (auto v = get_number(loaded, key)) out[key] = clamp_volume(*v);
  }
  return out;
}

bool SettingsStore::complete(const Record& loaded) {
  if (!get_bool(loaded, KEY_SHOW_PERFORMANCE_MONITOR)) return false;
  for (const char* key : {KEY_MASTER_VOLUME, KEY_MUSIC_VOLUME, KEY_SFX_VOLUME})
    if (!get_number(loaded, key)) return false;
  return true;
}

void SettingsStore::load_settings() {
  Record loaded = Record::object();
  bool rewrite = false;
  // Cleared before the read, so a later load that succeeds allows saving again.
  unreadable_ = false;
  const FileRead read = FileSystem::read_file(path_, MAX_FILE_BYTES);
  if (read.status == FileRead::Status::Unreadable) {
    // Not damage: the file may be fine once the fault clears, so it is left alone.
    log_warning("Vornglade settings could not be opened; using defaults.");
    unreadable_ = true;
  } else if (read.status != FileRead::Status::Missing) {
    if (auto parsed = read.ok() ? parse_object(read.text) : std::nullopt) {
      loaded = std::move(*parsed);
    } else {
      log_warning("Vornglade settings JSON is invalid; using defaults.");
      rewrite = true;
    }
  }
  values_ = sanitise(loaded);
  // A missing file leaves `loaded` empty and so ends here too: the first run writes a file of
  // defaults.
  if (loaded.empty() || !complete(loaded)) rewrite = true;
  if (rewrite && !unreadable_) save();
}

bool SettingsStore::save() {
  if (unreadable_) return false;
  // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
  // instead.
  const std::string text = values_.dump(1, '\t', false, Record::error_handler_t::replace) + "\n";
  if (!writer_(path_, text)) {
    log_warning("Vornglade settings could not be saved.");
    return false;
  }
  return true;
}

void SettingsStore::set_value(const char* key, const Record& value) {
  // An unchanged value causes no write and no signal. Volumes arrive here already rounded, so
  // 0.80001 over a stored 0.8 also stops here.
  if (values_[key] == value) return;
  values_[key] = value;
  save();
  // Emitted after the value is stored, so a listener that calls a getter sees the new one. A
  // failed save does not hold the signals back.
  setting_changed.emit(key, value);
  const std::string_view k = key;
  if (k == KEY_SHOW_PERFORMANCE_MONITOR) {
    show_performance_monitor_changed.emit(value.get<bool>());
  } else if (k == KEY_MASTER_VOLUME || k == KEY_MUSIC_VOLUME || k == KEY_SFX_VOLUME) {
    audio_settings_changed.emit(master_volume(), music_volume(), sfx_volume());
  }
}

void SettingsStore::set_show_performance_monitor(bool enabled) { set_value(KEY_SHOW_PERFORMANCE_MONITOR, enabled); }

bool SettingsStore::toggle_performance_monitor() {
  set_show_performance_monitor(!show_performance_monitor());
  return show_performance_monitor();
}

void SettingsStore::set_render_quality(std::string_view quality) {
  if (!is_render_quality(quality)) return;
  set_value(KEY_RENDER_QUALITY, std::string(quality));
}

// A volume that is not a finite number is ignored rather than guessed at.
void SettingsStore::set_master_volume(double value) {
  // The finite check must stay in front of clamp_volume, which would turn NaN into 0 and mute the
  // sound.
  if (std::isfinite(value)) set_value(KEY_MASTER_VOLUME, clamp_volume(value));
}
void SettingsStore::set_music_volume(double value) {
  if (std::isfinite(value)) set_value(KEY_MUSIC_VOLUME, clamp_volume(value));
}
void SettingsStore::set_sfx_volume(double value) {
  if (std::isfinite(value)) set_value(KEY_SFX_VOLUME, clamp_volume(value));
}

}  // namespace vg
