#pragma once
// The player's five settings, kept in "vornglade_settings.json" in the user folder.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/record.h"
#include "platform/core/signal.h"

namespace vg {

class SettingsStore {
 public:
  static constexpr const char* FILE_NAME = "vornglade_settings.json";
  static constexpr const char* KEY_SHOW_PERFORMANCE_MONITOR = "show_performance_monitor";
  static constexpr const char* KEY_RENDER_QUALITY = "render_quality";
  static constexpr const char* KEY_MASTER_VOLUME = "master_volume";
  static constexpr const char* KEY_MUSIC_VOLUME = "music_volume";
  static constexpr const char* KEY_SFX_VOLUME = "sfx_volume";

  // Replaces the file at `path` with `text` so that a crash never leaves half a file.
  using FileWriter = std::function<bool(const std::string& path, const std::string& text)>;

  // Cheaper drawing for phones and the "performance" quality. Process-wide and
  // never stored: only the render-quality policy writes it.
  static inline bool reduced_visuals = false;

  static const Record& DEFAULTS();
  static bool is_render_quality(std::string_view word);

  // Loads the file at once (load_settings). An empty writer uses write_file_replacing.
  explicit SettingsStore(std::string file_path, FileWriter writer = {});

  const std::string& file_path() const { return path_; }

  bool show_performance_monitor() const;
  double master_volume() const;
  double music_volume() const;
  double sfx_volume() const;
  std::string render_quality() const;
  bool is_performance_monitor_enabled() const { return show_performance_monitor(); }

  // The stored value of a key, or the fallback (null when not given) when the key is absent.
  Record get_setting(std::string_view key, const Record& fallback = Record()) const;
  // A copy of all five settings.
  Record settings() const { return values_; }

  void set_show_performance_monitor(bool enabled);
  bool toggle_performance_monitor();
  void set_render_quality(std::string_view quality);
  void set_master_volume(double value);
  void set_music_volume(double value);
  void set_sfx_volume(double value);

  void load_settings();
  // Files above this size are not read: they count as invalid.
  static constexpr std::size_t MAX_FILE_BYTES = 1 << 20;
  bool save();

  Signal<std::string, Record> setting_changed;
  Signal<bool> show_performance_monitor_changed;
  Signal<double, double, double> audio_settings_changed;

 private:
  void set_value(const char* key, const Record& value);
  static Record sanitise(const Record& loaded);
  static bool complete(const Record& loaded);

  std::string path_;
  FileWriter writer_;
  Record values_;
  // The file exists but could not be read: it is never written over this session.
  bool unreadable_ = false;
};

using VornSettingsStore = SettingsStore;

// Writes `text` to a temporary file, flushes it to disk and renames it over `path`.
bool write_file_replacing(const std::string& path, const std::string& text);

}  // namespace vg
