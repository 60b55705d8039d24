#pragma once
// Protected storage for small secrets (session tokens, guest keys).
//
// On desktop Linux the values go to the Secret Service through libsecret.
// Where no Secret Service answers, they go to a separate file readable only by
// the user (mode 0600). Values are never logged; the one warning about the
// fallback names no value.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vg {

class CredentialVault {
 public:
  enum class Read { Found, Absent, Error };
  struct Loaded {
    Read read = Read::Absent;
    std::string value;
  };

  virtual ~CredentialVault() = default;
  // Found with the value, Absent when nothing is stored under the name, Error
  // when the storage could not be read (which is not the same as absent).
  virtual Loaded load(const std::string& name) = 0;
  // Stores the value under the name; an empty value removes the entry.
  virtual bool store(const std::string& name, const std::string& value) = 0;
  // "secret-service", "file" or "memory", for logs and tests.
  virtual const char* kind() const = 0;
};

// The Secret Service, entries filed under the given scope (one per session
// file path). nullptr when no Secret Service answers on the session bus.
std::unique_ptr<CredentialVault> connect_secret_service_vault(const std::string& scope);

// A JSON object in `file`, written to a temporary file with mode 0600 and
// renamed over. A damaged file is set aside; a file that cannot be read
// refuses every store, so no entry is lost by a read error.
class FileCredentialVault final : public CredentialVault {
 public:
  explicit FileCredentialVault(std::filesystem::path file) : file_(std::move(file)) {}
  Loaded load(const std::string& name) override;
  bool store(const std::string& name, const std::string& value) override;
  const char* kind() const override { return "file"; }
  const std::filesystem::path& file() const { return file_; }

 private:
  // nullopt: the file exists but could not be read.
  std::optional<std::map<std::string, std::string>> read_entries(bool* damaged);
  std::filesystem::path file_;
};

// Secrets kept in memory only (tests, and a last resort).
class MemoryCredentialVault final : public CredentialVault {
 public:
  Loaded load(const std::string& name) override;
  bool store(const std::string& name, const std::string& value) override;
  const char* kind() const override { return "memory"; }
  std::map<std::string, std::string> entries;
  bool fail_reads = false;
  bool fail_writes = false;
};

// The Secret Service when one answers, else the 0600 file, with one warning.
std::unique_ptr<CredentialVault> open_credential_vault(const std::string& scope,
                                                       const std::filesystem::path& fallback_file);

}  // namespace vg
