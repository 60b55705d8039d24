// The session-file loader, over whatever the session file and the
// credentials file beside it hold (the input is the session file, then a zero
// byte, then the credentials file). The loaded session must keep its own
// rules: a token is plain printable text, and the file never holds it.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "fuzz_common.h"
#include "online/vorn_account_store.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/storage/credential_vault.h"

using namespace vg;

namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every key and text of a document as decoded, one per line; the text itself
// when it is no document.
std::string strings_of(std::string_view text) {
  const auto doc = parse_record(text);
  if (!doc) return std::string(text);
  std::string out;
  const std::function<void(const Record&)> walk = [&](const Record& r) {
    if (r.is_string()) {
      out += r.get<std::string>();
      out += '\n';
    } else if (r.is_object()) {
      for (const auto& [key, value] : r.items()) {
        out += key;
        out += '\n';
        walk(value);
      }
    } else if (r.is_array()) {
      for (const Record& value : r) walk(value);
    }
  };
  walk(*doc);
  return out;
}

// `input` is what the session file held before the store read it.
void check_token(const VornAccountStore& store, std::string_view input) {
  const std::string token = store.authorization_token();
  if (!token.empty() && !VornAccountStore::credential_text(token)) std::abort();
  if (token.size() < 12) return;  // a short token may occur anywhere by chance
  // The session file never holds the secret in its own place, nor anywhere
  // the file did not already hold that text (inside another field, by chance).
  const std::string file = read_all(store.path());
  if (const auto doc = parse_object(file)) {
    if (const Record* session = get_object(*doc, "session"))
      if (const Record* stored = find_field(*session, "token"); stored && stored->is_string() && *stored == token)
        std::abort();
  }
  if (strings_of(file).find(token) != std::string::npos && strings_of(input).find(token) == std::string::npos)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quiet_logs();
  static ScriptedClock clock;
  const auto& dir = fuzz::scratch_dir();
  fuzz::clear_dir(dir);
  const std::string_view input = fuzz::text_of(data, size);
  const std::size_t cut = input.find('\0');
  const std::string_view session = input.substr(0, cut);
  const std::string_view credentials = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  const auto session_path = dir / VornAccountStore::FILE_NAME;
  const auto credentials_path = dir / VornAccountStore::CREDENTIALS_FILE_NAME;
  std::ofstream(session_path, std::ios::binary | std::ios::trunc) << session;
  if (!credentials.empty()) std::ofstream(credentials_path, std::ios::binary | std::ios::trunc) << credentials;

  VornAccountStore store(clock, session_path.string(), std::make_unique<FileCredentialVault>(credentials_path));
  store.has_online_identity();
  store.is_signed_in();
  store.is_guest_identity();
  store.account_metadata();
  store.session_metadata();
  store.redacted_snapshot();
  store.persistence_status();
  check_token(store, session);
  // The same bytes as the service's answer.
  if (auto answer = parse_object(session)) {
    store.refresh_from_session_response(*answer);
    check_token(store, session);
    store.store_auth_response(*answer);
    check_token(store, session);
  }
  store.guest_key();
  store.clear_session();
  if (!store.authorization_token().empty()) std::abort();
  return 0;
}
