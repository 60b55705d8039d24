#include "online/vorn_account_store.h"

#include <cmath>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/secure_random.h"
#include "platform/storage/file_system.h"

namespace vg {

namespace {

constexpr const char* ACCOUNT_FIELDS[] = {"account_id", "id", "username", "display_name", "kind", "created_at"};
constexpr double MAX_EXACT_INTEGER = 9007199254740991.0;
constexpr const char* SAVE_WARNING = "Vornglade account session could not be saved to the game filesystem.";
constexpr const char* VAULT_WARNING = "Vornglade account credentials could not be saved to protected storage.";

std::string_view trim(std::string_view text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The first `limit` characters (UTF-8 code points) of the text.
std::string cut_characters(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) {
      if (count == limit) return std::string(text.substr(0, i));
      ++count;
    }
  }
  return std::string(text);
}

std::int64_t clamp_to_integer(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value > MAX_EXACT_INTEGER) return static_cast<std::int64_t>(MAX_EXACT_INTEGER);
  return static_cast<std::int64_t>(value);
}

bool valid_guest_key(std::string_view key) {
  return key.size() == VornAccountStore::GUEST_KEY_LENGTH && VornAccountStore::credential_text(key);
}

}  // namespace

VornAccountStore::VornAccountStore(const Clock& clock, std::string path, std::unique_ptr<CredentialVault> vault)
    : clock_(clock), path_(std::move(path)), vault_(std::move(vault)) {
  if (!vault_ && !path_.empty()) {
    const std::filesystem::path file(path_);
    vault_ = open_credential_vault(path_, file.parent_path() / CREDENTIALS_FILE_NAME);
  }
  load();
}

// ---------------------------------------------------------------- shared rules

bool VornAccountStore::credential_text(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

std::string VornAccountStore::answer_token(const Record& answer) {
  const Record* session = get_object(answer, "session");
  std::optional<std::string> token;
  if (session) token = get_string(*session, "token");
  if (!token) token = get_string(answer, "token");
  if (!token) return {};
  const std::string_view trimmed = trim(*token);
  if (trimmed.empty() || trimmed.size() > MAX_TOKEN_LENGTH || !credential_text(trimmed)) return {};
  return std::string(trimmed);
}

Record VornAccountStore::sanitise_account(const Record& account) {
  Record out = Record::object();
  if (!account.is_object()) return out;
  for (const char* field : ACCOUNT_FIELDS) {
    const Record* value = find_field(account, field);
    if (!value) continue;
    if (std::string_view(field) == "created_at") {
      if (const auto number = as_number(*value)) out[field] = clamp_to_integer(*number);
      continue;
    }
    if (!value->is_string()) continue;
    const std::string_view text = trim(value->get_ref<const std::string&>());
    if (!text.empty()) out[field] = cut_characters(text, MAX_ACCOUNT_TEXT);
  }
  return out;
}

std::int64_t VornAccountStore::normalise_expiry(const Record& value) {
  const auto number = as_number(value);
  if (!number) return 0;
  const std::int64_t ms = clamp_to_integer(*number);
  // Below 100,000,000,000 the service meant seconds.
  if (ms > 0 && ms < 100000000000LL) return ms * 1000;
  return ms;
}

// ---------------------------------------------------------------- queries

bool VornAccountStore::has_online_identity() const {
  if (token_.empty()) return false;
  return expires_at_ == 0 || expires_at_ > clock_.unix_ms();
}

bool VornAccountStore::is_signed_in() const {
  return has_online_identity() && string_or(account_, "kind", "") != "guest";
}

bool VornAccountStore::is_guest_identity() const {
  return has_online_identity() && string_or(account_, "kind", "") == "guest";
}

std::string VornAccountStore::authorization_token() const { return has_online_identity() ? token_ : std::string(); }

std::string VornAccountStore::guest_key() {
  if (!guest_key_.empty()) return guest_key_;
  if (guest_key_unreadable_ && vault_) {
    const auto stored = vault_->load(GUEST_KEY_ENTRY);
    if (stored.read == CredentialVault::Read::Error) return {};
    guest_key_unreadable_ = false;
    if (stored.read == CredentialVault::Read::Found && valid_guest_key(stored.value)) {
      guest_key_ = stored.value;
      return guest_key_;
    }
  }
  const std::string made = secure_hex(GUEST_KEY_LENGTH / 2);
  if (made.size() != GUEST_KEY_LENGTH) return {};
  guest_key_ = made;
  save();
  return guest_key_;
}

Record VornAccountStore::session_metadata() const {
  return Record{{"signed_in", is_signed_in()},
                {"online_identity", has_online_identity()},
                {"guest", is_guest_identity()},
                {"expires_at", expires_at_},
                {"account", account_}};
}

Record VornAccountStore::redacted_snapshot() const {
  Record out = session_metadata();
  out["schema_version"] = SCHEMA_VERSION;
  return out;
}

Record VornAccountStore::persistence_status() const {
  const bool pending = pending_commit_.has_value();
  return Record{{"ready", !pending},
                {"pending", pending},
                {"failed", pending && commit_failing_},
                {"durability", deferred_commits_ ? "deferred" : "native"}};
}

std::string VornAccountStore::operation_result(std::int64_t operation) const {
  if (operation == 0) return std::string();
  const auto it = operation_results_.find(operation);
  return it == operation_results_.end() ? std::string("superseded") : it->second;
}

void VornAccountStore::resolve_commit(const std::string& result) {
  if (!pending_commit_) return;
  const PendingCommit commit = std::move(*pending_commit_);
  pending_commit_.reset();
  operation_results_[operation_serial_] = result;
  commit_failing_ = false;
  if (result != "committed" || commit.logout) return;
  const bool deferred = deferred_commits_;
  deferred_commits_ = false;
  if (commit.refresh) {
    refresh_from_session_response(commit.answer);
  } else {
    store_auth_response(commit.answer);
  }
  deferred_commits_ = deferred;
}

// ---------------------------------------------------------------- changes

bool VornAccountStore::store_auth_response(const Record& answer, std::int64_t) {
  const std::string token = answer_token(answer);
  if (token.empty()) return false;
  if (deferred_commits_) {
    pending_commit_ = PendingCommit{false, false, answer};
    operation_results_[++operation_serial_] = "pending";
    return false;
  }
  const Record* session = get_object(answer, "session");
  const Record* expiry = session ? find_field(*session, "expires_at") : nullptr;
  if (!expiry) expiry = find_field(answer, "expires_at");
  token_ = token;
  token_unreadable_ = false;
  expires_at_ = expiry ? normalise_expiry(*expiry) : 0;
  const Record* account = find_field(answer, "account");
  account_ = account ? sanitise_account(*account) : Record::object();
  save();
  session_changed.emit(is_signed_in(), account_);
  return true;
}

bool VornAccountStore::refresh_from_session_response(const Record& answer, std::int64_t) {
  if (token_.empty()) return false;
  if (deferred_commits_) {
    pending_commit_ = PendingCommit{true, false, answer};
    operation_results_[++operation_serial_] = "pending";
    return false;
  }
  const Record* session = get_object(answer, "session");
  if (const Record* expiry = session ? find_field(*session, "expires_at") : nullptr) expires_at_ = normalise_expiry(*expiry);
  if (const Record* account = get_object(answer, "account")) account_ = sanitise_account(*account);
  save();
  session_changed.emit(is_signed_in(), account_);
  return true;
}

void VornAccountStore::clear_session() {
  ++session_generation_;
  token_.clear();
  token_unreadable_ = false;
  expires_at_ = 0;
  account_ = Record::object();
  save();
  if (deferred_commits_) {
    pending_commit_ = PendingCommit{false, true, Record::object()};
    operation_results_[++operation_serial_] = "pending";
  }
  session_changed.emit(false, Record::object());
}

// ---------------------------------------------------------------- file

void VornAccountStore::load() {
  token_.clear();
  expires_at_ = 0;
  account_ = Record::object();
  guest_key_.clear();
  guest_key_unreadable_ = false;
  token_unreadable_ = false;
  file_unreadable_ = false;
  load_notice_.clear();
  if (path_.empty()) return;

  std::optional<Record> record;
  const std::filesystem::path file(path_);
  if (FileSystem::exists(file)) {
    const FileRead read = FileSystem::read_file(file, MAX_FILE_BYTES);
    if (read.ok()) {
      record = parse_object(read.text);
      // A damaged session file is kept aside, never silently replaced.
      if (!record) {
        const auto aside = FileSystem::set_aside(file, clock_.unix_ms());
        log_warning("Account: " + file.filename().string() + " was damaged" +
                    (aside.empty() ? std::string(".") : "; it is kept aside as " + aside.filename().string() + "."));
        load_notice_ = "Your sign-in could not be read and was kept aside" +
                       (aside.empty() ? std::string("") : " as " + aside.filename().string()) + "; please sign in again.";
      }
    } else if (read.status != FileRead::Status::Missing) {
      file_unreadable_ = true;
      log_warning("Account: " + file.filename().string() + " could not be read (" + read.error + "); it is left as it is.");
      load_notice_ = "Your sign-in could not be read (" + read.error + "); it is not changed this session.";
    }
  }

  // The guest key: the vault's, when it holds a valid one, is never replaced.
  bool move_to_vault = false;
  if (vault_) {
    const auto stored = vault_->load(GUEST_KEY_ENTRY);
    if (stored.read == CredentialVault::Read::Error) guest_key_unreadable_ = true;
    if (stored.read == CredentialVault::Read::Found && valid_guest_key(stored.value)) guest_key_ = stored.value;
  }
  if (!record) return;

  const std::string file_key = string_or(*record, "guest_key", "");
  if (!file_key.empty()) {
    move_to_vault = true;  // a secret in clear text: out of the file at once
    if (guest_key_.empty() && !guest_key_unreadable_ && valid_guest_key(file_key)) guest_key_ = file_key;
  }

  const Record* session = get_object(*record, "session");
  std::string token = session ? string_or(*session, "token", "") : std::string();
  if (!token.empty()) {
    move_to_vault = true;
  } else if (vault_) {
    const auto stored = vault_->load(TOKEN_ENTRY);
    if (stored.read == CredentialVault::Read::Found) token = stored.value;
    if (stored.read == CredentialVault::Read::Error) token_unreadable_ = true;
  }
  const std::string_view trimmed = trim(token);
  if (!trimmed.empty() && trimmed.size() <= MAX_TOKEN_LENGTH && credential_text(trimmed)) {
    token_ = std::string(trimmed);
    if (const Record* expiry = session ? find_field(*session, "expires_at") : nullptr)
      expires_at_ = normalise_expiry(*expiry);
    if (const Record* account = find_field(*record, "account")) account_ = sanitise_account(*account);
  }
  if (move_to_vault && vault_) save();
}

bool VornAccountStore::save() {
  save_error_.clear();
  if (path_.empty()) return true;
  if (file_unreadable_) {
    log_warning(SAVE_WARNING);
    save_error_ = "file";
    return false;
  }
  bool ok = true;
  if (vault_) {
    // An empty token removes the stored one; a guest key is only ever added.
    bool stored = token_unreadable_ || vault_->store(TOKEN_ENTRY, token_);
    if (!guest_key_.empty() && !guest_key_unreadable_) stored = vault_->store(GUEST_KEY_ENTRY, guest_key_) && stored;
    if (!stored) {
      log_warning(VAULT_WARNING);
      save_error_ = "vault";
      ok = false;
    }
  }
  Record record = Record::object();
  record["schema_version"] = SCHEMA_VERSION;
  record["session"] = Record{{"token", ""}, {"expires_at", expires_at_}};
  record["account"] = account_;
  record["guest_key"] = "";
  const std::filesystem::path file(path_);
  std::filesystem::path temp = file;
  temp += ".tmp";
  if (!FileSystem::write_synced(temp, dump_record(record, 1), 0600) || !FileSystem::replace(temp, file)) {
    FileSystem::remove(temp);
    log_warning(SAVE_WARNING);
    save_error_ = "file";
    return false;
  }
  FileSystem::sync_folder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  return ok;
}

}  // namespace vg
