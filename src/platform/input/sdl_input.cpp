/*
 * Translates SDL events into InputEvents and feeds them to Input, which appends the action events
 * they cause to the same list. Positions are first brought to window pixels, from window points
 * for the mouse and from 0..1 for touches, and then mapped to canvas units, so set_geometry has to
 * be called whenever the window or the canvas mapping changes. Open controllers are kept by SDL
 * instance id, which is also the device number on pad events. Pad removal and loss of focus yield
 * no raw event but release actions in Input directly.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>

namespace vg {

// Key codes are copied from SDL unchanged, so a constant that differed would silently never match
// its key; these checks stop the build instead.
static_assert(key::kReturn == SDLK_RETURN && key::kEscape == SDLK_ESCAPE && key::kTab == SDLK_TAB);
static_assert(key::kBackspace == SDLK_BACKSPACE && key::kDelete == SDLK_DELETE && key::kSpace == SDLK_SPACE);
static_assert(key::kLeft == SDLK_LEFT && key::kRight == SDLK_RIGHT && key::kUp == SDLK_UP && key::kDown == SDLK_DOWN);
static_assert(key::kHome == SDLK_HOME && key::kEnd == SDLK_END && key::kPageUp == SDLK_PAGEUP && key::kPageDown == SDLK_PAGEDOWN);
static_assert(key::kF1 == SDLK_F1 && key::kF3 == SDLK_F3 && key::kF11 == SDLK_F11 && key::kKeypadEnter == SDLK_KP_ENTER);
static_assert(key::letter('A') == SDLK_a && key::letter('w') == SDLK_w);
// Buttons and axes are converted by a plain cast, so the enum order has to follow SDL's numbering.
static_assert(static_cast<int>(PadButton::A) == SDL_CONTROLLER_BUTTON_A &&
              static_cast<int>(PadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
              static_cast<int>(PadButton::Start) == SDL_CONTROLLER_BUTTON_START);
static_assert(static_cast<int>(PadAxis::LeftX) == SDL_CONTROLLER_AXIS_LEFTX &&
              static_cast<int>(PadAxis::TriggerRight) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

SdlInput::SdlInput(Input& input) : input_(input) {}

SdlInput::~SdlInput() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void SdlInput::set_geometry(Vec2 window_points, Vec2 window_pixels, const Transform2D& pixel_to_canvas) {
  // A minimum of 1 keeps to_pixels from dividing by zero when the window reports no size.
  window_points_ = {std::max(1.0f, window_points.x), std::max(1.0f, window_points.y)};
  window_pixels_ = {std::max(1.0f, window_pixels.x), std::max(1.0f, window_pixels.y)};
  pixel_to_canvas_ = pixel_to_canvas;
}

bool SdlInput::touch_screen_present() { return SDL_GetNumTouchDevices() > 0; }

std::optional<PadButton> SdlInput::pad_button_from_sdl(int b) {
  // SDL can report buttons past the standard layout, such as paddles; they have no PadButton value
  // and are turned away here.
  if (b < 0 || b >= static_cast<int>(PadButton::Count)) return std::nullopt;
  return static_cast<PadButton>(b);
}

std::optional<PadAxis> SdlInput::pad_axis_from_sdl(int a) {
  if (a < 0 || a >= static_cast<int>(PadAxis::Count)) return std::nullopt;
  return static_cast<PadAxis>(a);
}

// SDL's range is -32768..32767, so the lowest raw value gives slightly less than -1 and is
// clamped.
float SdlInput::axis_value_from_sdl(int raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

// SDL's masks used here cover the left and right key of each pair, so either Shift sets the one
// kShift bit.
uint16_t SdlInput::modifiers_from_sdl(int m) {
  uint16_t out = 0;
  if (m & KMOD_SHIFT) out |= mod::kShift;
  if (m & KMOD_CTRL) out |= mod::kCtrl;
  if (m & KMOD_ALT) out |= mod::kAlt;
  if (m & KMOD_GUI) out |= mod::kMeta;
  return out;
}

Vec2 SdlInput::to_pixels(float x, float y) const {
  // On a high-density display a window 800 points wide may have 1600 pixels; x = 100 then becomes
  // 100 * 1600 / 800 = 200.
  return {x * window_pixels_.x / window_points_.x, y * window_pixels_.y / window_points_.y};
}

void SdlInput::fill_position(InputEvent& e, Vec2 pixels) const {
  e.pixel_position = pixels;
  e.position = pixel_to_canvas_.apply(pixels);
}

void SdlInput::open_connected_pads() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // The loop index is just a position in SDL's current device list, while the instance id stays
    // with the pad as long as it is connected.
    const int id = SDL_JoystickGetDeviceInstanceID(i);
    // SDL also announces connected pads with an added event, so a pad may already be open; opening
    // it again would need a second close.
    if (pads_.count(id)) continue;
    if (SDL_GameController* pad = SDL_GameControllerOpen(i)) pads_[id] = pad;
  }
}

void SdlInput::translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
  InputEvent e;
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e = InputEvent::key_event(ev.key.keysym.sym, ev.type == SDL_KEYDOWN, modifiers_from_sdl(ev.key.keysym.mod), ev.key.repeat != 0);
      break;
    case SDL_TEXTINPUT:
      e = InputEvent::text_event(ev.text.text);
      break;
    case SDL_TEXTEDITING:
      e.type = InputEventType::TextEditing;
      e.text = ev.edit.text;
      e.clicks = ev.edit.start > 0 ? ev.edit.start : 0;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which == SDL_TOUCH_MOUSEID) return;
      e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp;
      e.button = ev.button.button;
      e.clicks = ev.button.clicks;
      // SDL's mouse button event carries no modifiers, so the current keyboard state is asked for.
      e.modifiers = modifiers_from_sdl(SDL_GetModState());
      fill_position(e, to_pixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
      break;
    case SDL_MOUSEMOTION: {
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
      e.type = InputEventType::PointerMotion;
      fill_position(e, to_pixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
      const Vec2 rel = to_pixels(static_cast<float>(ev.motion.xrel), static_cast<float>(ev.motion.yrel));
      // A movement is a difference between two points, so it goes through basis_apply and not
      // through apply, which fill_position uses for points.
      e.relative = pixel_to_canvas_.basis_apply(rel);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) return;
      e.type = InputEventType::PointerWheel;
      float wx = ev.wheel.preciseX, wy = ev.wheel.preciseY;
      // With flipped (natural) scrolling SDL reports the opposite signs; turning them back keeps
      // +y away from the user.
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        wx = -wx;
        wy = -wy;
      }
      e.wheel = {wx, wy};
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      fill_position(e, to_pixels(static_cast<float>(mx), static_cast<float>(my)));
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      e.type = ev.type == SDL_FINGERDOWN ? InputEventType::TouchDown
               : ev.type == SDL_FINGERUP ? InputEventType::TouchUp
                                         : InputEventType::TouchMove;
      e.finger_id = static_cast<int64_t>(ev.tfinger.fingerId);
      e.touch_device = static_cast<int64_t>(ev.tfinger.touchId);
      // Clamped before scaling, so a touch reported just past the edge still lands within the
      // window's pixels.
      e.normalized = {std::clamp(ev.tfinger.x, 0.0f, 1.0f), std::clamp(ev.tfinger.y, 0.0f, 1.0f)};
      e.pressure = ev.type == SDL_FINGERUP ? 0.0f : ev.tfinger.pressure;
      fill_position(e, {e.normalized.x * window_pixels_.x, e.normalized.y * window_pixels_.y});
      e.relative = pixel_to_canvas_.basis_apply({ev.tfinger.dx * window_pixels_.x, ev.tfinger.dy * window_pixels_.y});
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index and has to be turned into an instance id; in the removed
      // event below it already is the instance id.
      if (!pads_.count(SDL_JoystickGetDeviceInstanceID(ev.cdevice.which))) {
        if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which))
          pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      }
      return;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads_.find(ev.cdevice.which);
      if (it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      // A pad that is gone sends no button-up events, so whatever it held is released here, even
      // if it was not in pads_.
      input_.release_device(ev.cdevice.which, out);
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto b = pad_button_from_sdl(ev.cbutton.button);
      if (!b) return;
      e.type = ev.type == SDL_CONTROLLERBUTTONDOWN ? InputEventType::PadButtonDown : InputEventType::PadButtonUp;
      e.button = static_cast<int>(*b);
      e.device = ev.cbutton.which;
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto a = pad_axis_from_sdl(ev.caxis.axis);
      if (!a) return;
      e.type = InputEventType::PadAxisMotion;
      e.axis = static_cast<int>(*a);
      e.value = axis_value_from_sdl(ev.caxis.value);
      e.device = ev.caxis.which;
      break;
    }
    case SDL_WINDOWEVENT:
      // Key releases after this go to another window, so held actions would otherwise stay
      // pressed.
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input_.release_all(out);
      return;
    default:
      return;
  }
  // The raw event goes in before the action events it causes. handle reads the local `e`, which
  // stays valid when `out` grows.
  out.push_back(e);
  input_.handle(e, out);
}

}  // namespace vg
