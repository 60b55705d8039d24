/*
 * Reads sectioned key=value text into ordered lists and writes it back in a form the same parser
 * accepts. parse cuts the text into lines, parse_value gives each value its type, and set_value
 * checks and stores it; to_string goes the other way through format_value. The vectors hold the
 * order, while section_index_ and each key_index hold positions in those vectors. An erase shifts
 * positions, so reindex must follow it before the next lookup.
 */
#include "platform/storage/config_file.h"

#include <charconv>
#include <cmath>

#include "platform/storage/atomic_file.h"
#include "platform/storage/file_system.h"

namespace vg {

namespace {

// '\r' counts as blank because parse splits at '\n' alone, so lines ending in "\r\n" would
// otherwise keep the '\r'.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Parses a quoted string; `s` starts at the opening quote. The closing quote
// must end the value.
std::optional<std::string> parse_quoted(std::string_view s) {
  // The size test refuses a lone quote, which would otherwise pass as an opening quote.
  if (s.size() < 2 || s.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      if (i + 1 != s.size()) return std::nullopt;  // text after the closing quote
      return out;
    }
    if (c == '\\') {
      if (++i >= s.size()) return std::nullopt;
      switch (s[i]) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        // An unknown escape makes the whole value bad instead of being kept as typed.
        default: return std::nullopt;
      }
      continue;
    }
    out.push_back(c);
  }
  return std::nullopt;  // no closing quote
}

std::optional<ConfigValue> parse_value(std::string_view s) {
  // "key=" with nothing after it is a bad value; an empty string has to be written as "".
  if (s.empty()) return std::nullopt;
  if (s.front() == '"') {
    auto str = parse_quoted(s);
    if (!str) return std::nullopt;
    return ConfigValue(std::move(*str));
  }
  if (s == "true") return ConfigValue(true);
  if (s == "false") return ConfigValue(false);
  // The spelling picks the type: "3" is stored as a whole number, "3.0" and "3e0" as reals.
  const bool real = s.find_first_of(".eE") != std::string_view::npos;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars accepts a leading minus but no plus, so the plus is stepped over.
  if (*first == '+') ++first;
  if (!real) {
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // ptr must reach the end, so "12abc" is refused. A number too big for 64 bits is refused too,
    // not turned into a real.
    if (ec == std::errc() && ptr == last) return ConfigValue(v);
    return std::nullopt;
  }
  double d = 0.0;
  auto [ptr, ec] = std::from_chars(first, last, d);
  if (ec != std::errc() || ptr != last || !std::isfinite(d)) return std::nullopt;
  return ConfigValue(d);
}

// The inverse of parse_quoted. Escaping '\n' is what keeps a value on one line; a raw one would be
// cut in two by parse.
std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string format_value(const ConfigValue& v) {
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const double* d = std::get_if<double>(&v)) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *d);
    std::string out(buf, ec == std::errc() ? ptr : buf);
    // to_chars writes 2.0 as "2", which would read back as a whole number, so it becomes "2.0".
    // "1e+30" already has its exponent and stays.
    if (out.find_first_of(".eE") == std::string::npos) out += ".0";
    return out;
  }
  return quote(std::get<std::string>(v));
}

}  // namespace

// The empty name passes, since it stands for the keys before any header. Outer blanks are refused
// because parse trims the header and would give back another name.
bool ConfigFile::valid_section_name(std::string_view name) {
  return name.find_first_of("]\n\r") == std::string_view::npos && trim(name) == name;
}

// These characters are refused anywhere in the key, so "a#b" is as bad as "#b".
bool ConfigFile::valid_key(std::string_view key) {
  return !key.empty() && key.find_first_of("=[;# \t\r\n\"") == std::string_view::npos;
}

// The pointer goes into sections_ and holds only until a section is added or erased.
ConfigFile::Section* ConfigFile::find(std::string_view section) {
  const auto it = section_index_.find(section);
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

const ConfigFile::Section* ConfigFile::find(std::string_view section) const {
  const auto it = section_index_.find(section);
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

ConfigFile::Section& ConfigFile::add_section(std::string_view section) {
  if (Section* s = find(section)) return *s;
  // The size is taken before the push_back, so it is the position the new section gets.
  section_index_.emplace(std::string(section), sections_.size());
  sections_.push_back(Section{std::string(section), {}, {}});
  return sections_.back();
}

// Rebuilds both levels of index from the vectors, which are the source of truth.
void ConfigFile::reindex() {
  section_index_.clear();
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    Section& s = sections_[i];
    section_index_.emplace(s.name, i);
    s.key_index.clear();
    for (std::size_t k = 0; k < s.entries.size(); ++k) s.key_index.emplace(s.entries[k].first, k);
  }
}

bool ConfigFile::parse(std::string_view text, std::vector<std::string>* errors) {
  clear();
  std::string current;
  bool ok = true;
  std::size_t line_no = 0;
  auto bad = [&](std::string_view why) {
    ok = false;
    if (errors) errors->push_back("line " + std::to_string(line_no) + ": " + std::string(why));
  };
  // The line_no test lets empty text pass through once as a single blank line, which is no error.
  // A final '\n' adds no extra line, as the loop ends once the text is used up.
  while (!text.empty() || line_no == 0) {
    const std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    // Comments take a whole line; in "a=1 ; x" the tail belongs to the value and makes it bad.
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      if (text.empty()) break;
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') {
        bad("unclosed section header");
      } else {
        // The line starts with '[' and ends with ']', so it has at least two characters and the
        // subtraction cannot wrap. "[]" gives the empty name and leads back to the section "".
        const std::string_view name = trim(line.substr(1, line.size() - 2));
        if (!valid_section_name(name)) {
          bad("bad section name");
        } else {
          current = std::string(name);
          // Added even if no key follows, so an empty section survives a load and save.
          add_section(current);
        }
      }
    } else {
      // The first '=' splits the line: a key can hold none, but a value such as "a=b" in quotes
      // can.
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) {
        bad("expected key=value");
      } else {
        const std::string_view key = trim(line.substr(0, eq));
        auto value = parse_value(trim(line.substr(eq + 1)));
        if (!valid_key(key)) {
          bad("bad key");
        } else if (!value) {
          bad("bad value for " + std::string(key));
        } else {
          // The result can be ignored: section, key and value have already passed the checks
          // set_value makes.
          set_value(current, key, std::move(*value));
        }
      }
    }
    if (text.empty()) break;
  }
  return ok;
}

std::string ConfigFile::to_string() const {
  std::string out;
  bool first = true;
  // Keys of the section "" come first, before any header.
  if (const Section* global = find("")) {
    for (const auto& [k, v] : global->entries) out += k + "=" + format_value(v) + "\n";
    // Without global keys no blank line is written before the first header. A section [a] with x=1
    // and an empty [b] give "[a]", "x=1", a blank line and "[b]".
    first = global->entries.empty();
  }
  for (const auto& s : sections_) {
    if (s.name.empty()) continue;
    if (!first) out += "\n";
    first = false;
    out += "[" + s.name + "]\n";
    for (const auto& [k, v] : s.entries) out += k + "=" + format_value(v) + "\n";
  }
  return out;
}

bool ConfigFile::load(const std::filesystem::path& file, std::vector<std::string>* errors, std::size_t max_bytes) {
  // Cleared here as well as in parse, because a failed read returns before parse runs. In that
  // case `errors` gets no line.
  clear();
  const auto text = FileSystem::read_text(file, max_bytes);
  if (!text) return false;
  return parse(*text, errors);
}

bool ConfigFile::save(const std::filesystem::path& file) const { return PlainFile(file).save(to_string()); }

bool ConfigFile::set_value(std::string_view section, std::string_view key, ConfigValue value) {
  // All checks come before add_section, so a refused call leaves no empty section behind.
  if (!valid_section_name(section) || !valid_key(key)) return false;
  if (const double* d = std::get_if<double>(&value); d && !std::isfinite(*d)) return false;
  Section& s = add_section(section);
  if (const auto it = s.key_index.find(key); it != s.key_index.end()) {
    // Overwriting in place keeps the key's position and leaves the index valid.
    s.entries[it->second].second = std::move(value);
    return true;
  }
  s.key_index.emplace(std::string(key), s.entries.size());
  s.entries.emplace_back(std::string(key), std::move(value));
  return true;
}

std::optional<ConfigValue> ConfigFile::get_value(std::string_view section, std::string_view key) const {
  const Section* s = find(section);
  if (!s) return std::nullopt;
  const auto it = s->key_index.find(key);
  if (it == s->key_index.end()) return std::nullopt;
  return s->entries[it->second].second;
}

std::string ConfigFile::get_string(std::string_view section, std::string_view key, std::string fallback) const {
  auto v = get_value(section, key);
  if (v)
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
  return fallback;
}

double ConfigFile::get_number(std::string_view section, std::string_view key, double fallback) const {
  auto v = get_value(section, key);
  if (!v) return fallback;
  if (auto* d = std::get_if<double>(&*v)) return *d;
  // Whole numbers beyond 2^53 may be rounded here: 9007199254740993 reads as 9007199254740992.
  if (auto* i = std::get_if<std::int64_t>(&*v)) return static_cast<double>(*i);
  return fallback;
}

std::int64_t ConfigFile::get_int(std::string_view section, std::string_view key, std::int64_t fallback) const {
  auto v = get_value(section, key);
  if (!v) return fallback;
  if (auto* i = std::get_if<std::int64_t>(&*v)) return *i;
  // 3.0 gives 3, while 3.5 gives the fallback. The range is tested before the cast because casting
  // a double that does not fit is undefined.
  if (auto* d = std::get_if<double>(&*v)) {
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
      return static_cast<std::int64_t>(*d);
  }
  return fallback;
}

bool ConfigFile::get_bool(std::string_view section, std::string_view key, bool fallback) const {
  auto v = get_value(section, key);
  // Nothing is converted: the number 1 or the quoted text "true" gives the fallback.
  if (v)
    if (auto* b = std::get_if<bool>(&*v)) return *b;
  return fallback;
}

bool ConfigFile::has_section(std::string_view section) const { return find(section) != nullptr; }

bool ConfigFile::has_key(std::string_view section, std::string_view key) const {
  return get_value(section, key).has_value();
}

std::vector<std::string> ConfigFile::sections() const {
  std::vector<std::string> out;
  for (const auto& s : sections_) out.push_back(s.name);
  return out;
}

std::vector<std::string> ConfigFile::keys(std::string_view section) const {
  std::vector<std::string> out;
  // An unknown section gives an empty list, just like a section without keys.
  if (const Section* s = find(section))
    for (const auto& [k, v] : s->entries) out.push_back(k);
  return out;
}

void ConfigFile::erase_section(std::string_view section) {
  std::erase_if(sections_, [&](const Section& s) { return s.name == section; });
  reindex();
}

void ConfigFile::erase_key(std::string_view section, std::string_view key) {
  // The section stays even when its last key goes. Until reindex runs, key_index still holds the
  // old positions.
  if (Section* s = find(section)) std::erase_if(s->entries, [&](const auto& e) { return e.first == key; });
  reindex();
}

}  // namespace vg
