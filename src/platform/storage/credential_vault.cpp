/*
 * Keeps small named secrets behind one load/store interface with three backends: the Secret
 * Service, a JSON file and plain memory. open_credential_vault asks the Secret Service first and
 * falls back to the file; Emscripten builds use the file alone. The file backend caches nothing:
 * each load reads the file again, and each store reads it, changes one entry and writes the whole
 * file anew.
 */
#include "platform/storage/credential_vault.h"

#ifndef __EMSCRIPTEN__
#include <libsecret/secret.h>
#endif
#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/record.h"
#include "platform/storage/file_system.h"

namespace vg {

#ifndef __EMSCRIPTEN__
namespace {

// Built once on first use and kept for the life of the program, so the pointer stays valid.
// Zeroing the struct leaves the attribute after "name" without a name, which ends the list for
// libsecret. The two names must match those passed to the lookup, clear and store calls.
const SecretSchema* vault_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.vornglade.Credentials";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = "scope";
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s.attributes[1].name = "name";
    s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return &schema;
}

// Without a session bus libsecret would try to start one; we only ask when
// one is plainly there.
bool session_bus_present() {
  const char* address = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = ::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  std::error_code ec;
  // The error_code form returns false on a failed check instead of throwing.
  return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

// The scope goes into every call as an attribute, so equal names in two scopes are separate
// entries. The calls are synchronous and block until the service replies.
class SecretServiceVault final : public CredentialVault {
 public:
  explicit SecretServiceVault(std::string scope) : scope_(std::move(scope)) {}

  Loaded load(const std::string& name) override {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(vault_schema(), nullptr, &error, "scope", scope_.c_str(), "name",
                                               name.c_str(), nullptr);
    Loaded out;
    // No value and no error means nothing is stored, which is the default Absent; only `error`
    // tells a failed lookup from that.
    if (error) {
      g_error_free(error);
      out.read = Read::Error;
    } else if (value) {
      out.read = Read::Found;
      out.value = value;
    }
    // The caller owns the returned string. It is freed with libsecret's own function, after
    // out.value has taken its copy.
    if (value) secret_password_free(value);
    return out;
  }

  bool store(const std::string& name, const std::string& value) override {
    GError* error = nullptr;
    gboolean ok;
    if (value.empty()) {
      secret_password_clear_sync(vault_schema(), nullptr, &error, "scope", scope_.c_str(), "name", name.c_str(),
                                 nullptr);
      // The clear call returns FALSE when nothing matched, so success is judged by `error`:
      // removing an absent entry succeeds.
      ok = error == nullptr;
    } else {
      const std::string label = "Vornglade " + name;
      ok = secret_password_store_sync(vault_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                      &error, "scope", scope_.c_str(), "name", name.c_str(), nullptr);
    }
    if (error) g_error_free(error);
    return ok;
  }

  const char* kind() const override { return "secret-service"; }

 private:
  std::string scope_;
};

}  // namespace

std::unique_ptr<CredentialVault> connect_secret_service_vault(const std::string& scope) {
  if (!session_bus_present()) return nullptr;
  auto vault = std::make_unique<SecretServiceVault>(scope);
  // A lookup tells whether a Secret Service answers at all.
  if (vault->load("probe").read == CredentialVault::Read::Error) return nullptr;
  // Absent is a good answer to the probe, so nothing needs to be stored under that name.
  return vault;
}
#else
// The browser has no Secret Service: the session record keeps its credentials
// in the per-user folder (IndexedDB), readable only by this site.
std::unique_ptr<CredentialVault> connect_secret_service_vault(const std::string&) { return nullptr; }
#endif

// ---------------------------------------------------------------- file

std::optional<std::map<std::string, std::string>> FileCredentialVault::read_entries(bool* damaged) {
  *damaged = false;
  std::map<std::string, std::string> entries;
  // A missing file is an empty vault, not an error, so the first store can create it.
  if (!FileSystem::exists(file_)) return entries;
  // A few short secrets: a larger file is not read (and not written over).
  const auto text = FileSystem::read_text(file_, std::size_t{1} << 20);
  if (!text) return std::nullopt;
  const auto record = parse_object(*text);
  if (!record) {
    *damaged = true;
    return entries;
  }
  // Values that are not strings are left out, and since store writes back only this map, they do
  // not survive the next store.
  for (const auto& [key, value] : record->items())
    if (value.is_string()) entries[key] = value.get<std::string>();
  return entries;
}

CredentialVault::Loaded FileCredentialVault::load(const std::string& name) {
  bool damaged = false;
  const auto entries = read_entries(&damaged);
  Loaded out;
  // Both cases are Error, so a caller does not take a secret it cannot see for one that was never
  // stored.
  if (!entries || damaged) {
    out.read = Read::Error;
    return out;
  }
  const auto it = entries->find(name);
  if (it != entries->end() && !it->second.empty()) {
    out.read = Read::Found;
    out.value = it->second;
  }
  return out;
}

bool FileCredentialVault::store(const std::string& name, const std::string& value) {
  bool damaged = false;
  auto entries = read_entries(&damaged);
  if (!entries) return false;  // unreadable is not damaged: leave it alone
  // The damaged file is moved away before anything is written; if that fails, the store is refused
  // and the file stays. The new file then starts with this one entry.
  if (damaged) {
    SystemClock clock;
    if (FileSystem::set_aside(file_, clock.unix_ms()).empty()) return false;
  }
  if (value.empty()) {
    entries->erase(name);
  } else {
    (*entries)[name] = value;
  }
  Record record = Record::object();
  for (const auto& [key, v] : *entries) record[key] = v;
  // The temporary file sits beside the real one because a rename cannot cross file systems.
  std::filesystem::path temp = file_;
  temp += ".tmp";
  // Flushed before the rename, so that after a crash the real name does not point to half-written
  // content.
  if (!FileSystem::write_synced(temp, dump_record(record), 0600)) {
    FileSystem::remove(temp);
    return false;
  }
  if (!FileSystem::replace(temp, file_)) {
    FileSystem::remove(temp);
    return false;
  }
  // Makes the rename itself last. Its result is not checked, since the new file is already in
  // place.
  FileSystem::sync_folder(file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path());
  return true;
}

// ---------------------------------------------------------------- memory

CredentialVault::Loaded MemoryCredentialVault::load(const std::string& name) {
  Loaded out;
  // The flag gives Error even for names that exist, which lets a test act out a storage failure.
  if (fail_reads) {
    out.read = Read::Error;
    return out;
  }
  const auto it = entries.find(name);
  if (it != entries.end()) {
    out.read = Read::Found;
    out.value = it->second;
  }
  return out;
}

bool MemoryCredentialVault::store(const std::string& name, const std::string& value) {
  if (fail_writes) return false;
  if (value.empty()) {
    entries.erase(name);
  } else {
    entries[name] = value;
  }
  return true;
}

std::unique_ptr<CredentialVault> open_credential_vault(const std::string& scope,
                                                       const std::filesystem::path& fallback_file) {
#ifdef __EMSCRIPTEN__
  return std::make_unique<FileCredentialVault>(fallback_file);
#endif
  // The result is never null: without a Secret Service the file vault is returned, even if its
  // file does not exist yet.
  if (auto vault = connect_secret_service_vault(scope)) return vault;
  log_warning("Vornglade could not reach the Secret Service; online credentials are kept in a private file instead.");
  return std::make_unique<FileCredentialVault>(fallback_file);
}

}  // namespace vg
