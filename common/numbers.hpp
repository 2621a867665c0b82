// The number conventions the whole system is written in.
//
// Integers are 16-bit and wrap silently; division truncates toward zero (C++'s
// own `/` and `%` already do). Reals are stored as IEEE single precision but
// expressions are evaluated in double and rounded once, on the store. Storing a
// real into an integer rounds to the nearest integer, ties to even. Several
// pictures depend on these exact rules, so the helpers here are the only way
// the effects convert between them.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vrk {

// Wraps an integer to 16 bits two's complement (32767 + 1 is -32768).
constexpr int16_t wrap16(long long value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(value)));
}

// Rounds a real to the nearest integer, ties to even (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
inline long long round_even(double value) { return static_cast<long long>(std::nearbyint(value)); }

// Stores a real into a 16-bit integer: round to nearest, ties to even, then wrap.
inline int16_t round16(double value) { return wrap16(round_even(value)); }

// Stores a real into a single-precision variable (round to nearest).
inline float store_float(double value) { return static_cast<float>(value); }

// Floor of a real as an integer (for floor(random_unit * n) and the like).
inline int floor_int(double value) { return static_cast<int>(std::floor(value)); }

[[noreturn]] inline void index_out_of_range(const char* table, long long index, long long first, long long last) {
  std::fprintf(stderr, "index %lld outside %s[%lld..%lld]\n", index, table, first, last);
  std::abort();
}

#ifdef VRK_CHECKED_INDEXING
#define VRK_CHECK_INDEX(name, index, first, last)                                                   \
  do {                                                                                              \
    if ((index) < (first) || (index) > (last)) ::vrk::index_out_of_range(name, index, first, last); \
  } while (0)
#else
#define VRK_CHECK_INDEX(name, index, first, last) \
  do {                                            \
  } while (0)
#endif

// A one-dimensional table that knows its index range, such as scratch_a
// (-1024..1024) or work_buffer (0..32000). Out-of-range indexing aborts in
// checked builds (the sanitizer build and the tests) and costs nothing otherwise.
template <typename T, int First, int Last>
class IndexedArray {
 public:
  static constexpr int first = First;
  static constexpr int last = Last;
  static constexpr int size = Last - First + 1;

  T& operator[](int index) {
    VRK_CHECK_INDEX("table", index, First, Last);
    return values_[static_cast<size_t>(index - First)];
  }
  const T& operator[](int index) const {
    VRK_CHECK_INDEX("table", index, First, Last);
    return values_[static_cast<size_t>(index - First)];
  }
  bool contains(int index) const { return index >= First && index <= Last; }
  void fill(T value) { values_.fill(value); }
  T* data() { return values_.data(); }
  const T* data() const { return values_.data(); }

 private:
  std::array<T, size> values_{};
};

// A two-dimensional table [First1..Last1][First2..Last2].
template <typename T, int First1, int Last1, int First2, int Last2>
class IndexedArray2D {
 public:
  T& operator()(int a, int b) {
    VRK_CHECK_INDEX("table (first index)", a, First1, Last1);
    VRK_CHECK_INDEX("table (second index)", b, First2, Last2);
    return values_[static_cast<size_t>((a - First1) * kWidth + (b - First2))];
  }
  const T& operator()(int a, int b) const {
    VRK_CHECK_INDEX("table (first index)", a, First1, Last1);
    VRK_CHECK_INDEX("table (second index)", b, First2, Last2);
    return values_[static_cast<size_t>((a - First1) * kWidth + (b - First2))];
  }
  void fill(T value) { values_.fill(value); }

 private:
  static constexpr int kWidth = Last2 - First2 + 1;
  std::array<T, static_cast<size_t>((Last1 - First1 + 1) * kWidth)> values_{};
};

// A two-dimensional table whose bounds are chosen when it is created, such as
// sprite_image [0..X][0..Y] (column, row).
template <typename T>
class DynamicArray2D {
 public:
  DynamicArray2D() = default;
  DynamicArray2D(int last_column, int last_row)
      : last_column_(last_column),
        last_row_(last_row),
        values_(static_cast<size_t>((last_column + 1) * (last_row + 1)), T{}) {}

  T& operator()(int column, int row) {
    VRK_CHECK_INDEX("sprite_image column", column, 0, last_column_);
    VRK_CHECK_INDEX("sprite_image row", row, 0, last_row_);
    return values_[static_cast<size_t>(row * (last_column_ + 1) + column)];
  }
  const T& operator()(int column, int row) const {
    VRK_CHECK_INDEX("sprite_image column", column, 0, last_column_);
    VRK_CHECK_INDEX("sprite_image row", row, 0, last_row_);
    return values_[static_cast<size_t>(row * (last_column_ + 1) + column)];
  }
  int last_column() const { return last_column_; }
  int last_row() const { return last_row_; }
  bool empty() const { return values_.empty(); }

 private:
  int last_column_ = -1;
  int last_row_ = -1;
  std::vector<T> values_;
};

// A one-dimensional table created at run time with the range 0..Last
// (fire_buffer, feedback_buffer).
template <typename T>
class DynamicArray {
 public:
  DynamicArray() = default;
  explicit DynamicArray(int last) : values_(static_cast<size_t>(last + 1), T{}) {}
  T& operator[](int index) {
    VRK_CHECK_INDEX("buffer", index, 0, static_cast<long long>(values_.size()) - 1);
    return values_[static_cast<size_t>(index)];
  }
  const T& operator[](int index) const {
    VRK_CHECK_INDEX("buffer", index, 0, static_cast<long long>(values_.size()) - 1);
    return values_[static_cast<size_t>(index)];
  }
  int last() const { return static_cast<int>(values_.size()) - 1; }
  bool empty() const { return values_.empty(); }

 private:
  std::vector<T> values_;
};

}  // namespace vrk

namespace vrk {

// A three-dimensional table [First1..Last1][First2..Last2][First3..Last3], such as
// glyph_store [slot 0..64][column 0..16][row 0..16].
template <typename T, int First1, int Last1, int First2, int Last2, int First3, int Last3>
class IndexedArray3D {
 public:
  T& operator()(int a, int b, int c) { return values_[offset(a, b, c)]; }
  const T& operator()(int a, int b, int c) const { return values_[offset(a, b, c)]; }
  void fill(T value) { values_.fill(value); }

 private:
  static constexpr int kSize2 = Last2 - First2 + 1;
  static constexpr int kSize3 = Last3 - First3 + 1;
  static size_t offset(int a, int b, int c) {
    VRK_CHECK_INDEX("table (first index)", a, First1, Last1);
    VRK_CHECK_INDEX("table (second index)", b, First2, Last2);
    VRK_CHECK_INDEX("table (third index)", c, First3, Last3);
    return static_cast<size_t>(((a - First1) * kSize2 + (b - First2)) * kSize3 + (c - First3));
  }
  std::array<T, static_cast<size_t>((Last1 - First1 + 1) * kSize2 * kSize3)> values_{};
};

}  // namespace vrk
