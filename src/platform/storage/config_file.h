#pragma once
// Sectioned key-value text files:
//
//   ; comment
//   [section]
//   name="text with \"quotes\""
//   count=3
//   volume=0.8
//   enabled=true
//
// Strings are quoted (escapes \" \\ \n \t \r); whole numbers, real numbers
// (always written with a '.' or an exponent) and true/false are bare. Keys
// before any section belong to the section "". Sections and keys keep their
// first-seen order; a repeated key takes the last value. Lines that do not
// parse are skipped and reported.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace vg {

using ConfigValue = std::variant<bool, std::int64_t, double, std::string>;

class ConfigFile {
 public:
  // Replaces the contents with the parsed text. Returns false when some line
  // was bad; the good lines are kept either way. Bad lines are described in
  // `errors` ("line 3: ...") when given.
  bool parse(std::string_view text, std::vector<std::string>* errors = nullptr);
  std::string to_string() const;

  // Missing file: false and empty contents. A file with bad lines loads what
  // it can and returns false.
  // A file above max_bytes is not read (false, empty contents).
  bool load(const std::filesystem::path& file, std::vector<std::string>* errors = nullptr,
            std::size_t max_bytes = SIZE_MAX);
  // Written to a temporary file and renamed over.
  bool save(const std::filesystem::path& file) const;

  // False (nothing stored) for an invalid section or key name, or a
  // non-finite number. Section names cannot hold ']' or line breaks; keys
  // are non-empty and hold no '=', '[', ';', '#', spaces or line breaks.
  bool set_value(std::string_view section, std::string_view key, ConfigValue value);
  bool set_value(std::string_view section, std::string_view key, bool value) {
    return set_value(section, key, ConfigValue(value));
  }
  bool set_value(std::string_view section, std::string_view key, int value) {
    return set_value(section, key, ConfigValue(static_cast<std::int64_t>(value)));
  }
  bool set_value(std::string_view section, std::string_view key, std::int64_t value) {
    return set_value(section, key, ConfigValue(value));
  }
  bool set_value(std::string_view section, std::string_view key, double value) {
    return set_value(section, key, ConfigValue(value));
  }
  bool set_value(std::string_view section, std::string_view key, const char* value) {
    return set_value(section, key, ConfigValue(std::string(value ? value : "")));
  }
  bool set_value(std::string_view section, std::string_view key, std::string value) {
    return set_value(section, key, ConfigValue(std::move(value)));
  }
  std::optional<ConfigValue> get_value(std::string_view section, std::string_view key) const;

  // Typed reads: the fallback when missing or of another type. Numbers read
  // as either whole or real; get_int takes a real only when it is whole and
  // in range.
  std::string get_string(std::string_view section, std::string_view key, std::string fallback = {}) const;
  double get_number(std::string_view section, std::string_view key, double fallback = 0.0) const;
  std::int64_t get_int(std::string_view section, std::string_view key, std::int64_t fallback = 0) const;
  bool get_bool(std::string_view section, std::string_view key, bool fallback = false) const;

  bool has_section(std::string_view section) const;
  bool has_key(std::string_view section, std::string_view key) const;
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;
  void erase_section(std::string_view section);
  void erase_key(std::string_view section, std::string_view key);
  void clear() {
    sections_.clear();
    section_index_.clear();
  }

  static bool valid_section_name(std::string_view name);
  static bool valid_key(std::string_view key);

 private:
  // Lookups by name are hashed, so a file of many sections or keys reads in linear time.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Index = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, ConfigValue>> entries;
    Index key_index;
  };
  Section* find(std::string_view section);
  const Section* find(std::string_view section) const;
  Section& add_section(std::string_view section);
  void reindex();

  std::vector<Section> sections_;
  Index section_index_;
};

}  // namespace vg
