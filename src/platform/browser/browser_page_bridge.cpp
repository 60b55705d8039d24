// The web build's page bridge: the page's VorngladePWA object (update and
// reload, the gameplay word) and two named storage areas kept by the page
// (its session and journal objects hold the game's records; see web/page.js).
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/web/page_bridge_factory.h"
#include "platform/web/page_journal_object.h"
#include "platform/web/page_session_object.h"

namespace {

// C++ and JavaScript meet here: small EM_JS functions look up the page's objects at call time, and
// thin C++ classes turn their integers and malloc'd strings into bool, optional and std::string.
// Text from the page is allocated with _malloc on the JavaScript side, copied and then freed in
// C++. In the journal and session calls an exception becomes a plain failure value. The reload
// callback sits in this global because the exported C function has no object through which to
// reach it.
std::function<void()> g_before_reload;

}  // namespace

// Exported under a C name so that the page's hook can call it as Module._vg_browser_before_reload;
// with no callback stored the call does nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void vg_browser_before_reload() {
  if (g_before_reload) g_before_reload();
}

EM_JS(int, vg_page_has_pwa, (), {
  return typeof window !== 'undefined' && window.VorngladePWA ? 1 : 0;
});

EM_JS(void, vg_page_set_gameplay_state, (const char* word), {
  if (window.VorngladePWA && typeof window.VorngladePWA.setGameplayState === 'function')
    window.VorngladePWA.setGameplayState(UTF8ToString(word));
});

// The page gets a small JavaScript closure, not a C++ pointer, so the hook stays the same when the
// callback behind it changes. Zero passes null in place of the hook.
EM_JS(void, vg_page_set_before_reload, (int on), {
  if (!window.VorngladePWA || typeof window.VorngladePWA.setBeforeReload !== 'function') return;
  window.VorngladePWA.setBeforeReload(on ? function() { Module._vg_browser_before_reload(); } : null);
});

// 1 means that the request was handed to the page, not that an update was found; the result of the
// page's call is not looked at.
EM_JS(int, vg_page_request_update, (), {
  if (!window.VorngladePWA || typeof window.VorngladePWA.requestUpdateAndReload !== 'function') return 0;
  window.VorngladePWA.requestUpdateAndReload();
  return 1;
});

// Named records of the page object `area` ("VorngladeSession" or "VorngladeBossLootJournal").
EM_JS(char*, vg_page_area_read, (const char* area), {
  var object = window[UTF8ToString(area)];
  if (!object || typeof object.read !== 'function') return 0;
  var text = object.read();
  if (typeof text !== 'string') return 0;
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  if (ptr) stringToUTF8(text, ptr, size);
  return ptr;
});

// Asks only for read, since this path never writes; the wrappers with four methods have their own
// stricter tests further down.
EM_JS(int, vg_page_area_available, (const char* area), {
  var object = window[UTF8ToString(area)];
  return object && typeof object.read === 'function' ? 1 : 0;
});

namespace vg {
namespace {

// A page object read as one record: the key names nothing more.
class PageObjectArea final : public WebStorageArea {
 public:
  // Keeps the pointer without copying the name, so the name must outlive the area; the string
  // literals passed below do.
  explicit PageObjectArea(const char* object) : object_(object) {}
  bool available() const override { return vg_page_area_available(object_) == 1; }
  // The key is ignored and the whole record comes back. A missing object or a result that is not a
  // string gives nullopt, while an empty record gives an empty string.
  std::optional<std::string> get_item(const std::string&) const override {
    char* text = vg_page_area_read(object_);
    if (!text) return std::nullopt;
    std::string out = text;
    std::free(text);
    return out;
  }
  // Writes go through the record's own store (compare-and-swap on the page).
  bool set_item(const std::string&, const std::string&) override { return false; }
  void remove_item(const std::string&) override {}

 private:
  const char* object_;
};

class BrowserPageBridge final : public WebPageBridge {
 public:
  bool update_bridge_available() const override { return vg_page_has_pwa() == 1; }
  void set_gameplay_state(const std::string& word) override { vg_page_set_gameplay_state(word.c_str()); }
  void set_before_reload(std::function<void()> callback) override {
    // Stored before the page is told, so a hook that fires at once finds the new callback. An
    // empty function sends 0, which hands the page null.
    g_before_reload = std::move(callback);
    vg_page_set_before_reload(g_before_reload ? 1 : 0);
  }
  bool request_update_reload() override { return vg_page_request_update() == 1; }
  WebStorageArea& session_store() override { return session_; }
  WebStorageArea& loot_journal() override { return journal_; }

 private:
  PageObjectArea session_{"VorngladeSession"};
  PageObjectArea journal_{"VorngladeBossLootJournal"};
};

}  // namespace

std::unique_ptr<WebPageBridge> make_page_bridge() { return std::make_unique<BrowserPageBridge>(); }

}  // namespace vg

// Where the last camera updated this frame looks, for the page's tests.
extern "C" void vg_browser_note_camera(float x, float y) {
  EM_ASM({
    if (!window.VorngladePage) return;
    var view = {};
    view.x = $0;
    view.y = $1;
    window.VorngladePage.camera = view;
  }, x, y);
}

// ---------------------------------------------------------------- the journal object

EM_JS(int, vg_page_journal_offered, (), {
  var j = typeof window !== 'undefined' && window.VorngladeBossLootJournal;
  return j && typeof j.read === 'function' && typeof j.write === 'function' && typeof j.status === 'function' &&
         typeof j.retry === 'function' ? 1 : 0;
});

// The record as new memory (the caller frees it), or 0 when it cannot be read now.
EM_JS(char*, vg_page_journal_read, (), {
  var text;
  try { text = window.VorngladeBossLootJournal.read(); } catch (e) { return 0; }
  if (typeof text !== 'string') return 0;
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  if (ptr) stringToUTF8(text, ptr, size);
  return ptr;
});

// Only a strict true counts as written: an exception, undefined or even another truthy value such
// as 1 comes back as 0, so the caller never takes an unclear answer for success.
EM_JS(int, vg_page_journal_write, (const char* text, const char* expected), {
  try { return window.VorngladeBossLootJournal.write(UTF8ToString(text), UTF8ToString(expected)) === true ? 1 : 0; }
  catch (e) { return 0; }
});

// Falls back to empty text on an exception, and String() turns other results into text, so 0 comes
// back only when the allocation fails.
EM_JS(char*, vg_page_journal_status, (), {
  var text;
  try { text = String(window.VorngladeBossLootJournal.status()); } catch (e) { text = ''; }
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  if (ptr) stringToUTF8(text, ptr, size);
  return ptr;
});

EM_JS(void, vg_page_journal_retry, (), {
  try { window.VorngladeBossLootJournal.retry(); } catch (e) {}
});

namespace vg {
namespace {

// Takes ownership of the malloc'd text, so it must be called once for each pointer. Null becomes
// an empty string; a caller that tells failure from empty text has to test for null first.
std::string take_text(char* text) {
  if (!text) return {};
  std::string out = text;
  std::free(text);
  return out;
}

class BrowserJournalObject final : public PageJournalObject {
 public:
  std::optional<std::string> read() override {
    char* text = vg_page_journal_read();
    // An unreadable record has to stay different from an empty one, and take_text would turn both
    // into an empty string.
    if (!text) return std::nullopt;
    return take_text(text);
  }
  bool write(const std::string& text, const std::string& expected) override {
    return vg_page_journal_write(text.c_str(), expected.c_str()) == 1;
  }
  std::string status() override { return take_text(vg_page_journal_status()); }
  void retry() override { vg_page_journal_retry(); }
};

}  // namespace

std::unique_ptr<PageJournalObject> find_page_journal_object() {
  if (vg_page_journal_offered() != 1) return nullptr;
  return std::make_unique<BrowserJournalObject>();
}

}  // namespace vg

// ---------------------------------------------------------------- the session object

EM_JS(int, vg_page_session_offered, (), {
  var s = typeof window !== 'undefined' && window.VorngladeSession;
  return s && typeof s.read === 'function' && typeof s.write === 'function' && typeof s.status === 'function' &&
         typeof s.retry === 'function' ? 1 : 0;
});

// The record as new memory (the caller frees it), or 0 when it cannot be read now.
EM_JS(char*, vg_page_session_read, (), {
  var text;
  try { text = window.VorngladeSession.read(); } catch (e) { return 0; }
  if (typeof text !== 'string') return 0;
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  if (ptr) stringToUTF8(text, ptr, size);
  return ptr;
});

// The ticket; 0 when the page refused the write. Revisions and tickets stay well inside 2^31.
EM_JS(double, vg_page_session_write, (const char* text, double expected), {
  var ticket;
  try { ticket = window.VorngladeSession.write(UTF8ToString(text), expected); } catch (e) { return 0; }
  return typeof ticket === 'number' && isFinite(ticket) && ticket > 0 ? Math.floor(ticket) : 0;
});

EM_JS(char*, vg_page_session_status, (), {
  var text;
  try { text = String(window.VorngladeSession.status()); } catch (e) { text = ''; }
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  if (ptr) stringToUTF8(text, ptr, size);
  return ptr;
});

EM_JS(void, vg_page_session_retry, (), {
  try { window.VorngladeSession.retry(); } catch (e) {}
});

namespace vg {
namespace {

class BrowserSessionObject final : public PageSessionObject {
 public:
  std::optional<std::string> read() override {
    char* text = vg_page_session_read();
    if (!text) return std::nullopt;
    return take_text(text);
  }
  std::int64_t write(const std::string& text, std::int64_t expected_revision) override {
    // The revision travels as a double, exact for whole numbers up to 2^53. The page side rounds a
    // ticket down, so 7.9 gives 7 and 0.5 gives 0, the same value as a refusal.
    return static_cast<std::int64_t>(vg_page_session_write(text.c_str(), static_cast<double>(expected_revision)));
  }
  std::string status() override { return take_text(vg_page_session_status()); }
  void retry() override { vg_page_session_retry(); }
};

}  // namespace

std::unique_ptr<PageSessionObject> find_page_session_object() {
  if (vg_page_session_offered() != 1) return nullptr;
  return std::make_unique<BrowserSessionObject>();
}

}  // namespace vg
