// FNV-1a, the 64-bit hash of a byte string: fast, stable across runs and
// builds (so it may name files and bus names that outlive a run), and no
// defence against input chosen to clash.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessery {

inline constexpr std::uint64_t kFnv1aBasis = 0xcbf29ce484222325ULL;

// The hash of `bytes` from `basis` (the standard offset basis unless a
// caller seeds its own).
constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t basis = kFnv1aBasis) {
  std::uint64_t hash = basis;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace tessery
