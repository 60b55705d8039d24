#pragma once
// The browser page around the game: the installable web app's update bridge,
// its session storage and its loot journal. Desktop builds have no page, so
// they use the null bridge; tests use the recording bridge.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vg {

// Key/value storage the page keeps for the game (session storage, loot journal).
class WebStorageArea {
 public:
  virtual ~WebStorageArea() = default;
  virtual bool available() const = 0;
  virtual std::optional<std::string> get_item(const std::string& key) const = 0;
  virtual bool set_item(const std::string& key, const std::string& value) = 0;
  virtual void remove_item(const std::string& key) = 0;
};

class WebPageBridge {
 public:
  virtual ~WebPageBridge() = default;
  // True when the page offers the game's update object (web builds only).
  virtual bool update_bridge_available() const = 0;
  // Tells the page what the player is doing ("camp", "playing", "bossfight", ...).
  virtual void set_gameplay_state(const std::string& word) = 0;
  // Called by the page right before it reloads for an update.
  virtual void set_before_reload(std::function<void()> callback) = 0;
  // Asks the page to update and reload; false when there is no page.
  virtual bool request_update_reload() = 0;
  virtual WebStorageArea& session_store() = 0;
  virtual WebStorageArea& loot_journal() = 0;
};

// No page: nothing is available and every call is a no-op.
class NullWebStorageArea final : public WebStorageArea {
 public:
  bool available() const override { return false; }
  std::optional<std::string> get_item(const std::string&) const override { return std::nullopt; }
  bool set_item(const std::string&, const std::string&) override { return false; }
  void remove_item(const std::string&) override {}
};

class NullWebPageBridge final : public WebPageBridge {
 public:
  bool update_bridge_available() const override { return false; }
  void set_gameplay_state(const std::string&) override {}
  void set_before_reload(std::function<void()>) override {}
  bool request_update_reload() override { return false; }
  WebStorageArea& session_store() override { return session_; }
  WebStorageArea& loot_journal() override { return journal_; }

 private:
  NullWebStorageArea session_;
  NullWebStorageArea journal_;
};

// In-memory storage that behaves like the page's.
class MemoryWebStorageArea final : public WebStorageArea {
 public:
  bool available() const override { return true; }
  std::optional<std::string> get_item(const std::string& key) const override {
    auto it = items.find(key);
    if (it == items.end()) return std::nullopt;
    return it->second;
  }
  bool set_item(const std::string& key, const std::string& value) override {
    items[key] = value;
    return true;
  }
  void remove_item(const std::string& key) override { items.erase(key); }
  std::map<std::string, std::string> items;
};

// A page that records what the game told it (tests).
class RecordingWebPageBridge final : public WebPageBridge {
 public:
  bool update_bridge_available() const override { return offers_update_bridge; }
  void set_gameplay_state(const std::string& word) override { gameplay_words.push_back(word); }
  void set_before_reload(std::function<void()> callback) override { before_reload = std::move(callback); }
  bool request_update_reload() override {
    ++update_requests;
    return offers_update_bridge;
  }
  WebStorageArea& session_store() override { return session; }
  WebStorageArea& loot_journal() override { return journal; }

  bool offers_update_bridge = true;
  std::vector<std::string> gameplay_words;
  std::function<void()> before_reload;
  int update_requests = 0;
  MemoryWebStorageArea session;
  MemoryWebStorageArea journal;
};

}  // namespace vg
