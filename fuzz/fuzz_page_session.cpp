// The browser page's session record and status, as the page hands them to the
// account store (the input is the stored record text, then a zero byte, then
// the status text). Whatever the page holds, the store keeps its own rules: a
// held token is plain printable text of at most 4096 characters, and a guest
// key is empty or 64 characters.
#include <cstdlib>
#include <string>

#include "fuzz_common.h"
#include "online/vorn_account_store.h"
#include "platform/core/clock.h"
#include "platform/web/page_session_object.h"

using namespace vg;

namespace {

class FuzzPage final : public PageSessionObject {
 public:
  FuzzPage(std::string text, std::string status) : text_(std::move(text)), status_(std::move(status)) {}
  std::optional<std::string> read() override { return text_; }
  std::int64_t write(const std::string&, std::int64_t) override { return ++ticket_; }
  std::string status() override { return status_; }
  void retry() override {}

 private:
  std::string text_;
  std::string status_;
  std::int64_t ticket_ = 0;
};

void check(VornAccountStore& store) {
  const std::string token = store.authorization_token();
  if (token.size() > VornAccountStore::MAX_TOKEN_LENGTH || !VornAccountStore::credential_text(token)) std::abort();
  const std::string key = store.guest_key();
  if (!key.empty() && key.size() != VornAccountStore::GUEST_KEY_LENGTH) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  static ScriptedClock clock;
  const std::string_view input = fuzz::text_of(data, size);
  const std::size_t cut = input.find('\0');
  const std::string text(input.substr(0, cut));
  const std::string status = cut == std::string_view::npos ? std::string("{\"pending\":false}")
                                                           : std::string(input.substr(cut + 1));
  VornAccountStore store(clock, "", std::make_unique<FuzzPage>(text, status));
  check(store);
  store.persistence_status();
  store.session_metadata();
  for (int i = 0; i < 3; ++i) store.poll_persistence();
  check(store);
  if (auto answer = parse_object(text)) {
    store.store_auth_response(*answer);
    store.refresh_from_session_response(*answer);
    store.poll_persistence();
    check(store);
  }
  store.clear_session();
  store.poll_persistence();
  check(store);
  return 0;
}
