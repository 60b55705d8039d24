// Events, timers, text input, clipboard and gamepads of the browser build:
// the page's keyboard, mouse, touch and gamepad events become SDL events in
// one queue that SDL_PollEvent drains once per frame.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "SDL.h"
#include "platform/browser/browser_sdl_state.h"

namespace vg_browser {
namespace {

std::string g_error;
std::deque<SDL_Event> g_queue;
constexpr size_t kMaxQueued = 4096;  // a stalled page drops the oldest input, never grows without bound
// Starts on, so typed text arrives even before SDL_StartTextInput() is called.
bool g_text_input = true;
// Modifier keys as of the last key or mouse event, which is what SDL_GetModState() reports.
Uint16 g_mods = 0;
int g_mouse_x = 0, g_mouse_y = 0;
// Set by the first touch and not cleared again; it lets SDL_GetNumTouchDevices() report a touch
// screen that the browser did not announce.
bool g_touch_seen = false;
std::uint64_t g_frames = 0;

// The last state reported for a pad. sample_gamepads() sends events only for differences from it.
struct PadState {
  bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};
  Sint16 axes[SDL_CONTROLLER_AXIS_MAX] = {};
};
std::map<int, PadState> g_pads;  // by the browser's gamepad index

// Works from the physical key code first, so letters and digits follow the key's position and not
// the keyboard layout. The typed character is the last resort.
SDL_Keycode keycode_from(const EmscriptenKeyboardEvent& e) {
  static const std::map<std::string, SDL_Keycode> named = {
      {"Enter", SDLK_RETURN},     {"Escape", SDLK_ESCAPE},    {"Backspace", SDLK_BACKSPACE}, {"Tab", SDLK_TAB},
      {"Space", SDLK_SPACE},      {"Delete", SDLK_DELETE},    {"ArrowLeft", SDLK_LEFT},      {"ArrowRight", SDLK_RIGHT},
      {"ArrowUp", SDLK_UP},       {"ArrowDown", SDLK_DOWN},   {"Home", SDLK_HOME},           {"End", SDLK_END},
      {"PageUp", SDLK_PAGEUP},    {"PageDown", SDLK_PAGEDOWN}, {"NumpadEnter", SDLK_KP_ENTER}, {"F1", SDLK_F1},
      {"F3", SDLK_F3},            {"F11", SDLK_F11}};
  const std::string code = e.code;
  if (auto it = named.find(code); it != named.end()) return it->second;
  // "KeyA" gives 'a', as SDL names letter keys by their lower case; "Digit5" on the next line
  // gives '5'.
  if (code.size() == 4 && code.compare(0, 3, "Key") == 0) return code[3] - 'A' + 'a';
  if (code.size() == 6 && code.compare(0, 5, "Digit") == 0) return code[5];
  if (code.size() >= 2 && code[0] == 'F' && std::isdigit(static_cast<unsigned char>(code[1]))) {
    const int n = std::atoi(code.c_str() + 1);
    // Function keys missing from the table: "F2" gives n = 2 and scancode 59. Numbers outside 1 to
    // 12 fall through.
    if (n >= 1 && n <= 12) return SDL_SCANCODE_TO_KEYCODE(57 + n);
  }
  // Any other printable key: its character, lower case.
  const std::string key = e.key;
  // "Numpad5" with the key "5" gives '5', while "ShiftLeft" has the key "Shift", which is too
  // long, and ends up unknown.
  if (key.size() == 1) return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(key[0])));
  return SDLK_UNKNOWN;
}

// The page does not tell left from right in these flags, so the left-hand modifier stands for
// both.
Uint16 mods_from(bool shift, bool ctrl, bool alt, bool meta) {
  return static_cast<Uint16>((shift ? KMOD_LSHIFT : 0) | (ctrl ? KMOD_LCTRL : 0) | (alt ? KMOD_LALT : 0) |
                             (meta ? KMOD_LGUI : 0));
}

// One printable character typed (not a named key like "Enter" or "Shift").
bool is_printable(const char* key) {
  // The browser gives either a character or a name. "é" is two bytes and its first byte asks for
  // two, so it passes; "F1" is also two bytes but starts with an ASCII letter, so it fails.
  const size_t n = std::strlen(key);
  if (n == 0 || n > 4) return false;
  const auto first = static_cast<unsigned char>(key[0]);
  if (n == 1) return first >= 0x20 && first != 0x7f;
  // A single UTF-8 sequence: its length matches its first byte.
  const size_t want = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
  return want == n;
}

// Queues the key event and, for a printable key going down, a text event after it. Returning true
// stops the browser's own action for the key.
EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void*) {
  g_mods = mods_from(e->shiftKey, e->ctrlKey, e->altKey, e->metaKey);
  SDL_Event ev{};
  ev.type = type == EMSCRIPTEN_EVENT_KEYDOWN ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.repeat = e->repeat ? 1 : 0;
  ev.key.state = type == EMSCRIPTEN_EVENT_KEYDOWN;
  ev.key.keysym.sym = keycode_from(*e);
  ev.key.keysym.mod = g_mods;
  push_event(ev);
  // Ctrl and Meta combinations are shortcuts and produce no text. Alt is let through, since some
  // layouts type characters with it.
  if (type == EMSCRIPTEN_EVENT_KEYDOWN && g_text_input && !e->ctrlKey && !e->metaKey && is_printable(e->key)) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event was zeroed and one byte is held back, so the copied text stays terminated.
    std::strncpy(text.text.text, e->key, sizeof text.text.text - 1);
    push_event(text);
  }
  // Keys the game uses must not scroll the page or move the focus; the
  // browser keeps its own shortcuts (reload, developer tools, paste).
  if (e->ctrlKey || e->metaKey) return EM_FALSE;
  const std::string code = e->code;
  return code != "F5" && code != "F12";
}

// Positions are relative to the canvas and are stored as well as sent, because SDL_GetMouseState()
// answers from the stored pair.
EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void*) {
  SDL_Event ev{};
  g_mouse_x = static_cast<int>(e->targetX);
  g_mouse_y = static_cast<int>(e->targetY);
  g_mods = mods_from(e->shiftKey, e->ctrlKey, e->altKey, e->metaKey);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = g_mouse_x;
    ev.motion.y = g_mouse_y;
    ev.motion.xrel = static_cast<Sint32>(e->movementX);
    ev.motion.yrel = static_cast<Sint32>(e->movementY);
  } else {
    ev.type = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // The page numbers buttons 0 left, 1 middle, 2 right; SDL from 1.
    ev.button.button = static_cast<Uint8>(e->button + 1);
    ev.button.clicks = 1;
    ev.button.state = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    ev.button.x = g_mouse_x;
    ev.button.y = g_mouse_y;
  }
  push_event(ev);
  return EM_TRUE;
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void*) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEWHEEL;
  // One notch of a wheel is about 100 page pixels (or 3 lines).
  const double unit = e->deltaMode == DOM_DELTA_PIXEL ? 100.0 : e->deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
  ev.wheel.preciseX = static_cast<float>(e->deltaX / unit);
  // The sign is turned because the page counts scrolling down as positive and SDL counts it as
  // negative. A deltaY of -100 pixels gives +1. One of 50 gives -0.5, which the whole-number field
  // below cuts to 0, so small steps show only in the precise fields.
  ev.wheel.preciseY = static_cast<float>(-e->deltaY / unit);
  ev.wheel.x = static_cast<Sint32>(ev.wheel.preciseX);
  ev.wheel.y = static_cast<Sint32>(ev.wheel.preciseY);
  push_event(ev);
  return EM_TRUE;
}

// SDL wants finger positions as fractions of the surface, so canvas pixels are divided by its size
// on the page: x = 200 on a canvas 800 wide gives 0.25.
EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void*) {
  g_touch_seen = true;
  double css_w = 1, css_h = 1;
  emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
  // Keeps the divisions below valid when the canvas has no size.
  css_w = std::max(1.0, css_w);
  css_h = std::max(1.0, css_h);
  for (int i = 0; i < e->numTouches && i < 32; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The browser lists the fingers still down as well; those that did not change in this event
    // would otherwise be reported again.
    if (!t.isChanged) continue;
    SDL_Event ev{};
    // Whatever is not a start or a move counts as a lift, so a touch the browser cancels also
    // releases its finger.
    ev.type = type == EMSCRIPTEN_EVENT_TOUCHSTART ? SDL_FINGERDOWN
              : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? SDL_FINGERMOTION
                                                   : SDL_FINGERUP;
    ev.tfinger.touchId = 1;
    ev.tfinger.fingerId = t.identifier;
    ev.tfinger.x = static_cast<float>(std::clamp(t.targetX / css_w, 0.0, 1.0));
    ev.tfinger.y = static_cast<float>(std::clamp(t.targetY / css_h, 0.0, 1.0));
    ev.tfinger.pressure = ev.type == SDL_FINGERUP ? 0.0f : 1.0f;
    push_event(ev);
  }
  return EM_TRUE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0);
  return EM_FALSE;
}

// A new pad is only announced here. Its state is tracked once SDL_GameControllerOpen() adds it to
// g_pads; unplugging drops that state.
EM_BOOL on_gamepad(int type, const EmscriptenGamepadEvent* e, void*) {
  SDL_Event ev{};
  const int index = static_cast<int>(e->index);
  if (type == EMSCRIPTEN_EVENT_GAMEPADCONNECTED) {
    ev.type = SDL_CONTROLLERDEVICEADDED;
  } else {
    ev.type = SDL_CONTROLLERDEVICEREMOVED;
    g_pads.erase(index);
  }
  ev.cdevice.which = index;
  push_event(ev);
  return EM_TRUE;
}

// The standard gamepad layout's button numbers, in SDL's order.
constexpr int kStandardButton[SDL_CONTROLLER_BUTTON_MAX] = {0, 1, 2, 3, 8, 16, 9, 10, 11, 4, 5, 12, 13, 14, 15};

// Both ends scale alike: -1 gives -32767, 1 gives 32767 and 0.5 gives 16384. Clamping first keeps
// the result within 16 bits.
Sint16 to_axis(double v) { return static_cast<Sint16>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// Gamepads are read, not told: each poll compares the pads with the last look.
void sample_gamepads() {
  // With no pad open the browser is not asked. The sample must succeed first, since the status
  // calls below read from it.
  if (g_pads.empty() || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  for (auto& [index, last] : g_pads) {
    EmscriptenGamepadEvent s;
    if (emscripten_get_gamepad_status(index, &s) != EMSCRIPTEN_RESULT_SUCCESS || !s.connected) continue;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      const int i = kStandardButton[b];
      // A pad with fewer buttons reports the missing ones as up.
      const bool down = i < s.numButtons && s.digitalButton[i];
      if (down == last.buttons[b]) continue;
      last.buttons[b] = down;
      SDL_Event ev{};
      ev.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
      ev.cbutton.which = index;
      ev.cbutton.button = static_cast<Uint8>(b);
      ev.cbutton.state = down;
      push_event(ev);
    }
    Sint16 axes[SDL_CONTROLLER_AXIS_MAX] = {};
    for (int a = 0; a < 4; ++a) axes[a] = a < s.numAxes ? to_axis(s.axis[a]) : 0;
    // The standard layout has its triggers as analog buttons 6 and 7, while SDL treats them as
    // axes; that is why those two numbers are absent from kStandardButton.
    axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = s.numButtons > 6 ? to_axis(s.analogButton[6]) : 0;
    axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = s.numButtons > 7 ? to_axis(s.analogButton[7]) : 0;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
      if (axes[a] == last.axes[a]) continue;
      last.axes[a] = axes[a];
      SDL_Event ev{};
      ev.type = SDL_CONTROLLERAXISMOTION;
      ev.caxis.which = index;
      ev.caxis.axis = static_cast<Uint8>(a);
      ev.caxis.value = axes[a];
      push_event(ev);
    }
  }
}

bool g_listening = false;

// The flag makes repeated SDL_Init() calls harmless. Keys are heard on the whole window, so the
// canvas need not have the focus; mouse and touch are heard on the canvas, which their positions
// refer to.
void listen() {
  if (g_listening) return;
  g_listening = true;
  const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(win, nullptr, EM_TRUE, on_key);
  emscripten_set_keyup_callback(win, nullptr, EM_TRUE, on_key);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, on_mouse);
  emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, on_mouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, on_mouse);
  emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, on_wheel);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, on_touch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, on_touch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, on_touch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, on_touch);
  emscripten_set_blur_callback(win, nullptr, EM_TRUE, on_blur);
  emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, on_gamepad);
  emscripten_set_gamepaddisconnected_callback(nullptr, EM_TRUE, on_gamepad);
}

}  // namespace

void set_error(const std::string& text) { g_error = text; }

void push_event(const SDL_Event& event) {
  if (g_queue.size() >= kMaxQueued) g_queue.pop_front();
  g_queue.push_back(event);
}

void push_window_event(Uint8 which, int data1, int data2) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = which;
  ev.window.data1 = data1;
  ev.window.data2 = data2;
  push_event(ev);
}

// Tells the page once that the first picture is up, then updates its frame count on each call.
// Both steps do nothing if the page has not set up its object.
void note_frame_presented() {
  if (++g_frames == 1) {
    EM_ASM({
      if (typeof window !== 'undefined' && window.VorngladePage && window.VorngladePage.firstFrame)
        window.VorngladePage.firstFrame();
    });
  }
  EM_ASM({ if (typeof window !== 'undefined' && window.VorngladePage) window.VorngladePage.frames = $0; },
         static_cast<double>(g_frames));
}

void note_frame_work(double ms) {
  static double mean = 0;
  // A running mean that moves a sixtieth of the way to each new value: from 10 ms, a 16 ms frame
  // gives 10.1. The first value is taken whole, so the mean does not have to climb from zero.
  mean = mean == 0 ? ms : mean + (ms - mean) / 60.0;
  EM_ASM({ if (typeof window !== 'undefined' && window.VorngladePage) window.VorngladePage.frameWorkMs = $0; }, mean);
}

}  // namespace vg_browser

using namespace vg_browser;

extern "C" {

int SDL_Init(Uint32) {
  listen();
  return 0;
}
void SDL_Quit(void) {}
const char* SDL_GetError(void) { return g_error.c_str(); }
char* SDL_getenv(const char* name) { return std::getenv(name); }
void SDL_free(void* mem) { std::free(mem); }
SDL_bool SDL_SetHint(const char*, const char*) { return SDL_TRUE; }

const char* SDL_GetCurrentVideoDriver(void) { return "browser"; }
int SDL_GetNumVideoDrivers(void) { return 1; }
const char* SDL_GetVideoDriver(int index) { return index == 0 ? "browser" : nullptr; }
int SDL_VideoInit(const char*) { return 0; }
void SDL_VideoQuit(void) {}

// Milliseconds become microseconds, matching the frequency of 1,000,000 below: 2.5 ms is 2500
// ticks.
Uint64 SDL_GetPerformanceCounter(void) { return static_cast<Uint64>(emscripten_get_now() * 1000.0); }
Uint64 SDL_GetPerformanceFrequency(void) { return 1000000; }
// Sleeping hands control back to the page. Longer waits are cut to one second.
void SDL_Delay(Uint32 ms) { emscripten_sleep(std::min<Uint32>(ms, 1000)); }

int SDL_PollEvent(SDL_Event* event) {
  // Pads are sampled only once the queue is empty, and the sample may add events, hence the second
  // test. Pad events thus follow the input already waiting.
  if (g_queue.empty()) sample_gamepads();
  if (g_queue.empty()) return 0;
  if (event) *event = g_queue.front();
  g_queue.pop_front();
  return 1;
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout_ms) {
  // Sleeps in short steps so that an idle menu answers the first input quickly.
  const double until = emscripten_get_now() + std::max(0, timeout_ms);
  while (g_queue.empty() && emscripten_get_now() < until) emscripten_sleep(std::min(16.0, until - emscripten_get_now()));
  if (g_queue.empty()) return 0;
  // Without a place to put the event it stays queued, so the next poll still receives it.
  if (event) return SDL_PollEvent(event);
  return 1;
}

SDL_Keymod SDL_GetModState(void) { return static_cast<SDL_Keymod>(g_mods); }
void SDL_StartTextInput(void) { g_text_input = true; }
void SDL_StopTextInput(void) { g_text_input = false; }
void SDL_SetTextInputRect(const SDL_Rect*) {}

// The asynchronous clipboard of the page cannot be read synchronously; paste
// arrives through the page's own paste event instead.
SDL_bool SDL_HasClipboardText(void) { return SDL_FALSE; }
// An empty string on the heap, because the caller is expected to release the result with
// SDL_free().
char* SDL_GetClipboardText(void) { return static_cast<char*>(std::calloc(1, 1)); }
int SDL_SetClipboardText(const char* text) {
  EM_ASM({ try { navigator.clipboard.writeText(UTF8ToString($0)); } catch (e) {} }, text ? text : "");
  return 0;
}

int SDL_OpenURL(const char* url) {
  if (!url) return -1;
  const std::string u = url;
  // rfind() from position 0 tests the start of the text. The match is exact, so a link must begin
  // with a lower-case scheme.
  if (u.rfind("https://", 0) != 0 && u.rfind("http://", 0) != 0) {
    set_error("only web links open");
    return -1;
  }
  EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url);
  return 0;
}

Uint32 SDL_GetMouseState(int* x, int* y) {
  if (x) *x = g_mouse_x;
  if (y) *y = g_mouse_y;
  return 0;
}

int SDL_GetNumTouchDevices(void) {
  // The "| 0" turns a missing value into 0 on browsers without this property.
  const int points = EM_ASM_INT({ return (navigator.maxTouchPoints | 0); });
  return points > 0 || g_touch_seen ? 1 : 0;
}

int SDL_NumJoysticks(void) {
  // Taking the sample also refreshes what SDL_IsGameController() reads, so count the pads before
  // asking about one.
  return emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS ? emscripten_get_num_gamepads() : 0;
}
SDL_bool SDL_IsGameController(int index) {
  EmscriptenGamepadEvent s;
  if (emscripten_get_gamepad_status(index, &s) != EMSCRIPTEN_RESULT_SUCCESS || !s.connected) return SDL_FALSE;
  // Other mappings are refused because kStandardButton and the axis order hold only for the
  // standard layout.
  return std::strcmp(s.mapping, "standard") == 0 ? SDL_TRUE : SDL_FALSE;
}
SDL_JoystickID SDL_JoystickGetDeviceInstanceID(int index) { return index; }
SDL_GameController* SDL_GameControllerOpen(int index) {
  if (index < 0 || index >= 64) return nullptr;
  // Creates the entry with everything released, so a button already held is reported as a press at
  // the next sample. Opening a pad again keeps its state.
  g_pads[index];
  // The pointer only names the pad; it is never dereferenced.
  return reinterpret_cast<SDL_GameController*>(static_cast<uintptr_t>(index) + 1);
}
void SDL_GameControllerClose(SDL_GameController* pad) {
  // Undoes the +1 from opening: index 2 was handed out as 3. A null pad gives -1, which has no
  // entry, so nothing happens.
  g_pads.erase(static_cast<int>(reinterpret_cast<uintptr_t>(pad)) - 1);
}
// The joystick and the controller share one pointer value, which lets SDL_JoystickInstanceID()
// recover the index by taking 1 away.
SDL_Joystick* SDL_GameControllerGetJoystick(SDL_GameController* pad) { return reinterpret_cast<SDL_Joystick*>(pad); }
SDL_JoystickID SDL_JoystickInstanceID(SDL_Joystick* joystick) {
  return static_cast<SDL_JoystickID>(reinterpret_cast<uintptr_t>(joystick)) - 1;
}

}  // extern "C"
