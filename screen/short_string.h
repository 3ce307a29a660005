// Length-prefixed strings of fixed capacity: one length byte, then up to N
// characters (single bytes of code page 437). Every ShortString of the
// program is one of these, so that stored records keep their byte layout.
//
// Invariant: nothing is ever written past the capacity, whatever length a
// caller passes. A length byte read from a file may claim more than the
// capacity; every reader clamps it (Length()), so such a byte is never
// trusted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A mutable reference to a length-prefixed string somewhere in memory,
// together with its capacity. Used where the owner's capacity is only known
// at run time (field buffers, caller variables of string fields).
class StrRef {
 public:
  // Pre: base points at a length byte followed by at least capacity bytes.
  constexpr StrRef(std::uint8_t* base, std::uint8_t capacity) : base_(base), cap_(capacity) {}

  std::uint8_t Capacity() const { return cap_; }
  std::uint8_t Length() const { return std::min(base_[0], cap_); }
  bool Empty() const { return Length() == 0; }
  char* Chars() const { return reinterpret_cast<char*>(base_ + 1); }
  std::string_view View() const { return {Chars(), Length()}; }
  std::uint8_t* Raw() const { return base_; }

  // Sets the length, cut to the capacity. Characters past the old length are
  // left as they are (callers fill them when they need to).
  void SetLength(std::size_t n) const {
    base_[0] = static_cast<std::uint8_t>(std::min<std::size_t>(n, cap_));
  }

  // Copies s, cut to the capacity. s may overlap this string.
  void Assign(std::string_view s) const {
    std::size_t n = std::min<std::size_t>(s.size(), cap_);
    std::memmove(Chars(), s.data(), n);
    base_[0] = static_cast<std::uint8_t>(n);
  }

  // Appends s as far as the capacity allows.
  void Append(std::string_view s) const {
    std::size_t len = Length();
    std::size_t n = std::min<std::size_t>(s.size(), cap_ - len);
    std::memmove(Chars() + len, s.data(), n);
    base_[0] = static_cast<std::uint8_t>(len + n);
  }

  // 1-based character access. Pre: 1 <= i <= Capacity().
  char& At(std::size_t i) const { return Chars()[i - 1]; }

 private:
  std::uint8_t* base_;
  std::uint8_t cap_;
};

template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a ShortString holds 1 to 255 characters");

  std::uint8_t Len = 0;
  char Data[N] = {};

  constexpr ShortString() = default;
  // Constant-initialisable, so that records of ShortStrings can live in
  // initialised data. s is cut to the capacity.
  constexpr ShortString(std::string_view s) {  // NOLINT: implicit on purpose
    std::size_t n = s.size() < N ? s.size() : N;
    for (std::size_t i = 0; i < n; ++i) Data[i] = s[i];
    Len = static_cast<std::uint8_t>(n);
  }
  constexpr ShortString(const char* s) : ShortString(std::string_view(s)) {}  // NOLINT

  static constexpr std::size_t Capacity() { return N; }
  std::uint8_t Length() const { return std::min<std::uint8_t>(Len, N); }
  bool Empty() const { return Length() == 0; }
  std::string_view View() const { return {Data, Length()}; }
  std::string Str() const { return std::string(View()); }
  StrRef Ref() { return StrRef(&Len, static_cast<std::uint8_t>(N)); }

  void Assign(std::string_view s) { Ref().Assign(s); }
  void Append(std::string_view s) { Ref().Append(s); }
  void SetLength(std::size_t n) { Ref().SetLength(n); }
  // 1-based character access. Pre: 1 <= i <= N.
  char& At(std::size_t i) { return Data[i - 1]; }
  char At(std::size_t i) const { return Data[i - 1]; }

  operator std::string_view() const { return View(); }  // NOLINT
  friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }
};

// The stored layout is exactly one length byte and N character bytes.
static_assert(sizeof(ShortString<79>) == 80);
static_assert(sizeof(ShortString<255>) == 256);
