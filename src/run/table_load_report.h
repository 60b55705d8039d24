#pragma once
#include <string>
#include <vector>

namespace vg {

// Outcome of reading one of the game's data tables. `problems` holds one
// readable line per defect; an ok table has none.
struct TableLoadReport {
  std::string path;
  bool ok = false;
  std::vector<std::string> problems;

  // "<path>: <first problem>" or empty when ok.
  std::string summary() const;
};

// Reads a whole file; false when it cannot be opened or read.
bool read_text_file(const std::string& path, std::string& out);

// "#rrggbb", "rrggbb", "#rrggbbaa" or "rrggbbaa" → 0xRRGGBBAA; false otherwise.
bool parse_hex_color(const std::string& text, unsigned& rgba);

}  // namespace vg
