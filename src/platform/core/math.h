/*
 * Supplies the arithmetic for positions, boxes, colours and coordinate systems as small values
 * that are copied freely and share no state. Vec2 is the base: Rect2 stores a position and a size,
 * and Transform2D stores two basis columns and an origin, mapping points directly and rectangles
 * by way of their corners. Colours are kept as unclamped floats and become bytes only on request.
 * Degenerate input mostly gets a plain fallback value, such as a zero vector or the identity
 * transform, instead of an error.
 */
#pragma once
// 2D value types shared by the whole game: vectors, rectangles, colours and
// affine transforms. Everything is header-only and never throws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vg {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float TAU = 6.28318530717958647692f;
// Serves as both the relative tolerance and its lower limit in is_equal_approx.
inline constexpr float CMP_EPSILON = 0.00001f;

inline bool is_finite(float v) { return std::isfinite(v); }
inline bool is_finite(double v) { return std::isfinite(v); }
// t is not clamped, so values outside 0..1 extrapolate: lerpf(10, 20, 1.5f) is 25.
inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }
inline double lerpd(double a, double b, double t) { return a + (b - a) * t; }
// NaN fails both comparisons and comes back unchanged, so callers that need a number must test for
// it first.
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float deg_to_rad(float deg) { return deg * (PI / 180.0f); }
inline float rad_to_deg(float rad) { return rad * (180.0f / PI); }
inline bool is_equal_approx(float a, float b, float eps = CMP_EPSILON) {
  // Needed for equal infinities, whose difference is NaN and would fail the test below.
  if (a == b) return true;
  // The tolerance grows with a but never drops under eps: at a = 1000 it is 0.01, at a = 0.001 it
  // stays 0.00001. Only a sets the scale, so swapping the arguments can change a borderline
  // answer.
  float tolerance = eps * std::fabs(a);
  if (tolerance < eps) tolerance = eps;
  return std::fabs(a - b) < tolerance;
}
// Moves `from` toward `to` by at most `delta`, never past it.
inline float move_toward(float from, float to, float delta) {
  // With delta 3, going from 0 to 10 gives 3, and going from 9 gives exactly 10, because the gap
  // of 1 is within the step.
  return std::fabs(to - from) <= delta ? to : from + (to > from ? delta : -delta);
}
// Angle wrapped into [-PI, PI).
inline float wrap_angle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  // Shifting by PI turns the range into [0, TAU). fmod keeps the sign of its input, hence the
  // correction below: -1.5 PI becomes -0.5 PI, then 1.5 PI, and returns as 0.5 PI. PI itself comes
  // back as -PI.
  float r = std::fmod(a + PI, TAU);
  if (r < 0.0f) r += TAU;
  return r - PI;
}

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  static Vec2 from_angle(float angle) { return {std::cos(angle), std::sin(angle)}; }

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
  // Divides component by component with no test for zero; a zero component in o gives an infinity
  // or NaN.
  constexpr Vec2 operator/(Vec2 o) const { return {x / o.x, y / o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
  // Exact comparison, for unchanged copies; use is_equal_approx for computed values.
  constexpr bool operator==(const Vec2&) const = default;

  constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
  // Positive when o lies on the side that turns +x toward +y: (1, 0) cross (0, 1) is 1. Zero means
  // the vectors are parallel or one is zero.
  constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
  constexpr float length_squared() const { return x * x + y * y; }
  float length() const { return std::sqrt(x * x + y * y); }
  // Unit vector in the same direction; a zero vector stays zero.
  Vec2 normalized() const {
    const float l = length();
    // A length that is infinite or NaN also gives zero, so the result is never NaN.
    if (l == 0.0f || !std::isfinite(l)) return {};
    return {x / l, y / l};
  }
  float distance_to(Vec2 o) const { return (o - *this).length(); }
  // Avoids the square root; compare it with a squared radius.
  constexpr float distance_squared_to(Vec2 o) const { return (o - *this).length_squared(); }
  Vec2 direction_to(Vec2 o) const { return (o - *this).normalized(); }
  constexpr Vec2 lerp(Vec2 to, float t) const { return {x + (to.x - x) * t, y + (to.y - y) * t}; }
  // Rotation by `angle` radians (positive turns +x toward +y).
  Vec2 rotated(float angle) const {
    const float c = std::cos(angle), s = std::sin(angle);
    return {x * c - y * s, x * s + y * c};
  }
  // Angle from +x in radians, in (-PI, PI].
  float angle() const { return std::atan2(y, x); }
  float angle_to_point(Vec2 o) const { return (o - *this).angle(); }
  Vec2 limit_length(float max_length) const {
    const float l = length();
    // (6, 8) has length 10, so a limit of 5 scales it by 0.5 to (3, 4). The second test keeps a
    // zero vector out of the division even when the limit is negative.
    if (l > max_length && l > 0.0f) return *this * (max_length / l);
    return *this;
  }
  Vec2 move_toward(Vec2 to, float delta) const {
    const Vec2 d = to - *this;
    const float l = d.length();
    // Returning the target itself makes repeated steps end exactly on it, without rounding error,
    // and keeps a zero length out of the division below.
    if (l <= delta || l == 0.0f) return to;
    return *this + d / l * delta;
  }
  Vec2 abs() const { return {std::fabs(x), std::fabs(y)}; }
  // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  Vec2 round() const { return {std::round(x), std::round(y)}; }
  Vec2 floor() const { return {std::floor(x), std::floor(y)}; }
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
  bool is_zero_approx() const { return std::fabs(x) < CMP_EPSILON && std::fabs(y) < CMP_EPSILON; }
  // The vg:: prefix is needed because this member's name hides the free function.
  bool is_equal_approx(Vec2 o) const { return vg::is_equal_approx(x, o.x) && vg::is_equal_approx(y, o.y); }
};

constexpr Vec2 operator*(float s, Vec2 v) { return {v.x * s, v.y * s}; }

// The infinite point stands for "no position".
inline constexpr Vec2 INFINITE_POINT{std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity()};
inline bool is_infinite_point(Vec2 p) { return std::isinf(p.x) && std::isinf(p.y) && p.x > 0 && p.y > 0; }

// Axis-aligned rectangle: position is the top-left corner, size is non-negative
// for a proper rectangle. Containment is half-open, clamping includes every edge.
struct Rect2 {
  Vec2 position;
  Vec2 size;

  constexpr Rect2() = default;
  constexpr Rect2(Vec2 pos, Vec2 sz) : position(pos), size(sz) {}
  constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}
  static constexpr Rect2 from_center(Vec2 center, Vec2 size) { return {center - size * 0.5f, size}; }
  static constexpr Rect2 from_corners(Vec2 a, Vec2 b) {
    // Accepts opposite corners in either order: (10, 2) and (4, 8) give position (4, 2) and size
    // (6, 6).
    const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    const Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    return {lo, hi - lo};
  }

  constexpr float left() const { return position.x; }
  constexpr float top() const { return position.y; }
  constexpr float right() const { return position.x + size.x; }
  constexpr float bottom() const { return position.y + size.y; }
  constexpr float width() const { return size.x; }
  constexpr float height() const { return size.y; }
  constexpr Vec2 end() const { return position + size; }
  constexpr Vec2 center() const { return position + size * 0.5f; }
  constexpr bool has_area() const { return size.x > 0.0f && size.y > 0.0f; }
  constexpr bool operator==(const Rect2&) const = default;

  // Every side moves outward by g (inward for a negative g).
  constexpr Rect2 grow(float g) const { return {position - Vec2{g, g}, size + Vec2{2 * g, 2 * g}}; }
  constexpr Rect2 grow_sides(float l, float t, float r, float b) const {
    // The size takes both sides because the position has already moved: a 10 by 10 box at the
    // origin grown by 1, 2, 3, 4 starts at (-1, -2) and measures 14 by 16.
    return {position - Vec2{l, t}, size + Vec2{l + r, t + b}};
  }
  // left <= x < right and top <= y < bottom.
  constexpr bool contains(Vec2 p) const {
    // Leaving out the far edges means a point on the border shared by two adjacent boxes belongs
    // to just one of them.
    return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom();
  }
  // Nearest point of the closed rectangle (every edge included).
  constexpr Vec2 clamp(Vec2 p) const {
    // std::clamp requires its low bound not to exceed the high one. The max keeps that true for a
    // negative size, where the result settles on the left or top edge.
    return {std::clamp(p.x, left(), std::max(left(), right())), std::clamp(p.y, top(), std::max(top(), bottom()))};
  }
  // True when the open interiors overlap (rectangles that only touch do not).
  constexpr bool intersects(const Rect2& o) const {
    return left() < o.right() && o.left() < right() && top() < o.bottom() && o.top() < bottom();
  }
  constexpr bool encloses(const Rect2& o) const {
    // Shared edges count, so a rectangle encloses itself.
    return o.left() >= left() && o.right() <= right() && o.top() >= top() && o.bottom() <= bottom();
  }
  // Overlap of both rectangles; empty (zero size) when they do not intersect.
  constexpr Rect2 intersection(const Rect2& o) const {
    if (!intersects(o)) return {};
    const Vec2 lo{std::max(left(), o.left()), std::max(top(), o.top())};
    const Vec2 hi{std::min(right(), o.right()), std::min(bottom(), o.bottom())};
    return {lo, hi - lo};
  }
  // Smallest box around both. A zero-size rectangle still counts as a point, so merging into a
  // default Rect2 pulls the origin into the result; start from the first real box instead.
  constexpr Rect2 merge(const Rect2& o) const {
    const Vec2 lo{std::min(left(), o.left()), std::min(top(), o.top())};
    const Vec2 hi{std::max(right(), o.right()), std::max(bottom(), o.bottom())};
    return {lo, hi - lo};
  }
  // A point that extends the right or bottom edge ends up on that edge, where contains() does not
  // count it.
  constexpr Rect2 expand_to(Vec2 p) const {
    const Vec2 lo{std::min(left(), p.x), std::min(top(), p.y)};
    const Vec2 hi{std::max(right(), p.x), std::max(bottom(), p.y)};
    return {lo, hi - lo};
  }
  bool is_finite() const { return position.is_finite() && size.is_finite(); }
};

// Colour with float channels in 0..1.
struct Color {
  // The default is opaque white, which leaves the other colour unchanged in operator*.
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  // Out-of-range channels are clamped before scaling, so 300 becomes 1.0 and -5 becomes 0.
  static constexpr Color from_rgba8(int r, int g, int b, int a = 255) {
    return {std::clamp(r, 0, 255) / 255.0f, std::clamp(g, 0, 255) / 255.0f, std::clamp(b, 0, 255) / 255.0f,
            std::clamp(a, 0, 255) / 255.0f};
  }
  // "#rrggbb", "#rrggbbaa", with or without the '#'; nothing on malformed text.
  static std::optional<Color> parse_hex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Alpha starts at 255 so that six-digit text yields an opaque colour.
    int v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
      const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // Two digits make one channel: "ff8000" gives 15 * 16 + 15 = 255, 8 * 16 + 0 = 128, and 0.
      v[i] = hi * 16 + lo;
    }
    return from_rgba8(v[0], v[1], v[2], v[3]);
  }
  // Like parse_hex, with a fallback for malformed text (opaque white by default).
  static Color hex(std::string_view text, Color fallback) { return parse_hex(text).value_or(fallback); }
  static Color hex(std::string_view text) { return parse_hex(text).value_or(Color(1.0f, 1.0f, 1.0f, 1.0f)); }

  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  constexpr Color lerp(Color to, float t) const {
    return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
  }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr bool operator==(const Color&) const = default;
  Color clamped() const { return {clampf(r, 0, 1), clampf(g, 0, 1), clampf(b, 0, 1), clampf(a, 0, 1)}; }
  // Channel as a byte, rounded and clamped.
  static std::uint8_t to_byte(float c) {
    // NaN would pass through clampf and has no meaningful rounded integer. Infinities stop here
    // too, so +infinity gives 0, not 255.
    if (!std::isfinite(c)) return 0;
    // 0.5 gives 127.5 and rounds to 128. Rounding also lets a byte divided by 255 in from_rgba8
    // return as the same byte.
    return static_cast<std::uint8_t>(std::lround(clampf(c, 0.0f, 1.0f) * 255.0f));
  }
  std::uint8_t r8() const { return to_byte(r); }
  std::uint8_t g8() const { return to_byte(g); }
  std::uint8_t b8() const { return to_byte(b); }
  std::uint8_t a8() const { return to_byte(a); }
  // "rrggbb", or "rrggbbaa" when with_alpha is set.
  std::string to_hex(bool include_alpha = false) const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    const std::uint8_t bytes[4] = {r8(), g8(), b8(), a8()};
    for (int i = 0; i < (include_alpha ? 4 : 3); ++i) {
      // High four bits first: 0xab is written as "ab". No '#' is added, and parse_hex reads the
      // text either way.
      s.push_back(digits[bytes[i] >> 4]);
      s.push_back(digits[bytes[i] & 15]);
    }
    return s;
  }

 private:
  static constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
};

// 2D affine transform: columns x and y (the basis) and the origin.
// apply(p) = x * p.x + y * p.y + origin. `a * b` applies b first, then a,
// so parent.global * child.local gives the child's global transform.
struct Transform2D {
  Vec2 x{1.0f, 0.0f};
  Vec2 y{0.0f, 1.0f};
  Vec2 origin;

  constexpr Transform2D() = default;
  constexpr Transform2D(Vec2 x_, Vec2 y_, Vec2 origin_) : x(x_), y(y_), origin(origin_) {}

  static constexpr Transform2D identity() { return {}; }
  static constexpr Transform2D translation(Vec2 offset) { return {{1, 0}, {0, 1}, offset}; }
  static Transform2D rotation(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // The columns are where +x and +y land, so a quarter turn sends (1, 0) to (0, 1), matching
    // Vec2::rotated.
    return {{c, s}, {-s, c}, {}};
  }
  static constexpr Transform2D scaling(Vec2 s) { return {{s.x, 0}, {0, s.y}, {}}; }
  // translate(position) * rotate(rotation) * scale(scale).
  static Transform2D from_parts(Vec2 position, float rotation, Vec2 scale) {
    const float c = std::cos(rotation), s = std::sin(rotation);
    // The three matrices multiplied out. Position (10, 0), a quarter turn and scale (2, 3) give
    // columns (0, 2) and (-3, 0), so (1, 1) maps to (7, 2).
    return {{c * scale.x, s * scale.x}, {-s * scale.y, c * scale.y}, position};
  }

  // Leaves the origin out, as directions and offsets need; apply() adds it for points.
  constexpr Vec2 basis_apply(Vec2 v) const { return {x.x * v.x + y.x * v.y, x.y * v.x + y.y * v.y}; }
  constexpr Vec2 apply(Vec2 p) const { return basis_apply(p) + origin; }
  constexpr Rect2 apply(const Rect2& r) const {
    // Starts from one mapped corner and grows over the other three, giving an upright bounding
    // box. Under rotation it is larger than the shape: a 2 by 2 square turned 45 degrees gives
    // sides of about 2.83.
    Rect2 out(apply(r.position), {});
    out = out.expand_to(apply({r.right(), r.top()}));
    out = out.expand_to(apply({r.left(), r.bottom()}));
    return out.expand_to(apply(r.end()));
  }
  constexpr Transform2D operator*(const Transform2D& o) const {
    // The right-hand columns are directions and take only the basis, while its origin is a point
    // and takes the full transform.
    return {basis_apply(o.x), basis_apply(o.y), apply(o.origin)};
  }
  constexpr Transform2D& operator*=(const Transform2D& o) { return *this = *this * o; }
  constexpr bool operator==(const Transform2D&) const = default;

  // Signed area scale: negative when the transform mirrors, zero when it flattens the plane.
  constexpr float determinant() const { return x.x * y.y - x.y * y.x; }
  // General affine inverse; a degenerate transform gives the identity.
  constexpr Transform2D inverse() const {
    const float det = determinant();
    // Only an exact zero is caught, so a nearly flat transform still yields a very large inverse.
    if (det == 0.0f) return {};
    const float inv = 1.0f / det;
    const Vec2 ix{y.y * inv, -x.y * inv};
    const Vec2 iy{-y.x * inv, x.x * inv};
    const Transform2D basis{ix, iy, {}};
    // The inverse must undo the origin after the basis has been inverted. Scale 2 with origin (10,
    // 0) gives scale 0.5 with origin (-5, 0), so 12 maps back to 6 - 5 = 1.
    return {ix, iy, -basis.basis_apply(origin)};
  }
  // This and the next two apply their change after the existing transform, in the outer space.
  // Scaling by 2 therefore also moves an origin of (5, 0) to (10, 0).
  constexpr Transform2D translated(Vec2 offset) const { return translation(offset) * *this; }
  Transform2D rotated(float angle) const { return rotation(angle) * *this; }
  constexpr Transform2D scaled(Vec2 s) const { return scaling(s) * *this; }

  float get_rotation() const { return std::atan2(x.y, x.x); }
  Vec2 get_scale() const {
    // Mirroring is always reported on y. A scale of (-1, 1) reads back as rotation PI with scale
    // (1, -1), which from_parts turns into the same transform, up to rounding.
    const float sign = determinant() < 0.0f ? -1.0f : 1.0f;
    return {x.length(), sign * y.length()};
  }
  bool is_finite() const { return x.is_finite() && y.is_finite() && origin.is_finite(); }
};

}  // namespace vg
