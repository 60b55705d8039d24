// The shared parse and compact writer against nlohmann's: any text is
// accepted by both or by neither, with the same values and number types, and
// any record (also one holding the input as a raw, possibly invalid, string)
// is written to the same bytes.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fuzz_common.h"
#include "platform/core/record.h"

using namespace vg;

namespace {

std::string reference_dump(const Record& r) { return r.dump(-1, ' ', false, Record::error_handler_t::replace); }

bool same_tree(const Record& a, const Record& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !same_tree(ia.value(), ib.value())) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_tree(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const auto mine = parse_record(text);
  std::optional<Record> theirs;
  if (within_nesting_limit(text, MAX_NESTING)) {
    Record r = Record::parse(text.begin(), text.end(), nullptr, false);
    if (!r.is_discarded()) theirs = std::move(r);
  }
  if (mine.has_value() != theirs.has_value()) std::abort();
  if (mine) {
    if (!same_tree(*mine, *theirs)) std::abort();
    if (dump_record(*mine) != reference_dump(*theirs)) std::abort();
  }
  const Record raw{{"raw", std::string(text)}, {"list", Record::array({std::string(text), size})}};
  if (dump_record(raw) != reference_dump(raw)) std::abort();
  return 0;
}
