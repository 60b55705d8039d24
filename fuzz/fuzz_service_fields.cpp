// The service's readers of request fields: the display name (normal form and
// the characters it refuses), the username, the device id, the guest key, a
// query value, and the key a client address is counted under. Input: one
// selector byte, then the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_common.h"
#include "service/address_limits.h"
#include "service/api_fields.h"

using namespace vg;
using namespace vg::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  if (size < 1) return 0;
  const std::string text(fuzz::text_of(data + 1, size - 1));
  switch (data[0] % 4) {
    case 0: {
      const auto name = fields::display_name(text, 40);
      // What comes out is accepted again unchanged: normal form is stable.
      if (name && fields::display_name(*name, 40) != name) std::abort();
      if (name && (name->empty() || fields::code_points(*name) > 40)) std::abort();
      break;
    }
    case 1: {
      Record body = Record::object();
      body["name"] = text;
      body["username"] = text;
      body["device_id"] = text;
      body["guest_key"] = text;
      // Invalid UTF-8 never reaches the readers: the JSON parser refuses it first.
      if (const auto parsed = parse_record(dump_record(body))) {
        (void)fields::player_name(*parsed);
        (void)fields::username(*parsed);
        (void)fields::device_id(*parsed);
        (void)fields::guest_key(*parsed);
      }
      break;
    }
    case 2:
      (void)fields::query_value(text, "device_id");
      break;
    default:
      (void)AddressLimits::key_for(text);
      break;
  }
  return 0;
}
