/*
 * Small value types for 2D geometry and colour, all held in floats and passed by copy. A transform
 * keeps its two basis vectors as columns plus an origin, and points, products and inverses are all
 * built from those three vectors.
 */
#pragma once
// Stand-in 2D math until the shared core types are available.
#include <cmath>
#include <cstdint>

namespace vg {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  float dot(Vec2 o) const { return x * o.x + y * o.y; }
  float cross(Vec2 o) const { return x * o.y - y * o.x; }
  // A zero-length vector gives the zero vector instead of a division by zero.
  Vec2 normalized() const { float l = length(); return l > 0 ? Vec2{x / l, y / l} : Vec2{}; }
};

struct Rect2 {
  Vec2 position, size;
  constexpr Rect2() = default;
  constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}
  constexpr Rect2(Vec2 p, Vec2 s) : position(p), size(s) {}
  constexpr Vec2 end() const { return position + size; }
  // The right and bottom edges are excluded, so a point on the border of two touching rectangles
  // belongs to just one.
  bool has_point(Vec2 p) const { return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  // The bytes are read as red, green, blue from high to low: 0xff8000 gives 1, 128/255 (about
  // 0.502) and 0.
  static constexpr Color hex(uint32_t rgb, float a = 1) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
  }
  constexpr bool operator==(const Color&) const = default;
};

struct Transform2D {
  Vec2 x{1, 0}, y{0, 1}, origin{0, 0};
  constexpr Transform2D() = default;
  constexpr Transform2D(Vec2 x_, Vec2 y_, Vec2 o) : x(x_), y(y_), origin(o) {}
  static Transform2D translation(Vec2 t) { return {{1, 0}, {0, 1}, t}; }
  static Transform2D scaling(Vec2 s) { return {{s.x, 0}, {0, s.y}, {}}; }
  static Transform2D rotation(float a) { float c = std::cos(a), s = std::sin(a); return {{c, s}, {-s, c}, {}}; }
  Vec2 xform(Vec2 v) const { return x * v.x + y * v.y + origin; }
  Vec2 basis_xform(Vec2 v) const { return x * v.x + y * v.y; }
  // The right-hand transform acts first: (A * B).xform(v) equals A.xform(B.xform(v)).
  Transform2D operator*(const Transform2D& o) const { return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)}; }
  Transform2D affine_inverse() const {
    float det = x.x * y.y - x.y * y.x;
    // A transform that flattens the plane has no inverse; the result is then all zeros rather than
    // infinities.
    float id = det != 0 ? 1.0f / det : 0.0f;
    Transform2D t{{y.y * id, -x.y * id}, {-y.x * id, x.x * id}, {}};
    t.origin = -t.basis_xform(origin);
    return t;
  }
};

}  // namespace vg
