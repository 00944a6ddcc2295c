// A text of single code-page bytes with a fixed capacity: storing a longer
// text keeps its first N characters, and appending to a full one does nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace quire {

template <size_t N>
class BoundedString {
 public:
  BoundedString() = default;
  BoundedString(std::string_view text) { Assign(text); }  // NOLINT: a text converts

  static constexpr size_t capacity() { return N; }
  size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::string_view view() const { return std::string_view(data_.data(), length_); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  char operator[](size_t i) const { return data_[i]; }
  char& operator[](size_t i) { return data_[i]; }

  void Assign(std::string_view text) {
    length_ = text.size() < N ? text.size() : N;
    if (length_ > 0) std::memmove(data_.data(), text.data(), length_);
  }
  void Clear() { length_ = 0; }
  void Append(char c) {
    if (length_ < N) data_[length_++] = c;
  }
  void Prepend(char c) {
    if (length_ >= N) return;
    for (size_t i = length_; i > 0; --i) data_[i] = data_[i - 1];
    data_[0] = c;
    ++length_;
  }
  void DropLast() {
    if (length_ > 0) --length_;
  }
  void Truncate(size_t n) {
    if (n < length_) length_ = n;
  }

  bool operator==(std::string_view other) const { return view() == other; }

 private:
  std::array<char, N> data_{};
  size_t length_ = 0;
};

// Folds a..z to A..Z; every other byte, those above 127 included, stays.
constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

}  // namespace quire
