// The fuzzer's bytes read one at a time; past the end every byte reads 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  bool Empty() const { return size == 0; }
};
