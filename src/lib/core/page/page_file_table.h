// The page files compiled into the program: an immutable exact-match map from
// a page path ("/index.html") to the file's Brotli-compressed bytes and the
// size they decompress to.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessery {

struct PageFileEntry {
  std::string_view path;        // with a leading "/"; compared exactly
  std::string_view compressed;  // Brotli stream
  std::size_t size = 0;         // bytes the stream decompresses to
};

// The map is an open table of slots addressed by a seeded hash of the path,
// laid out at build time so that no two entries share a slot: a lookup is one
// hash and one comparison. `slots[i]` holds entry index + 1, or 0 when empty.
struct PageFileLayout {
  std::uint64_t seed = 0;
  std::vector<std::uint16_t> slots;
};

std::uint64_t page_path_hash(std::string_view path, std::uint64_t seed);
// Finds a seed that gives every path a slot of its own, in a table of the
// smallest power of two at least twice the number of paths (or a larger one,
// should that stay crowded). Throws std::invalid_argument for a path listed
// twice, std::length_error for 0xffff paths or more.
PageFileLayout plan_page_file_layout(const std::vector<std::string_view>& paths);

// A cheap value: it refers to its entries and slots, which are static data of
// the program or, for tables made at run time, held by `storage`.
class PageFileTable {
 public:
  PageFileTable(std::span<const PageFileEntry> entries, std::span<const std::uint16_t> slots,
                std::uint64_t seed, std::shared_ptr<const void> storage = nullptr);

  // Builds a table that owns its data: pairs of {path, uncompressed bytes},
  // compressed here. For tests and benchmarks.
  static PageFileTable compress(const std::vector<std::pair<std::string, std::string>>& files,
                                int quality = 11);

  // A fresh decompressed copy of the file, or nothing when the path is not in
  // the table or its stored bytes do not decompress. Callable from any thread.
  std::optional<std::string> get(std::string_view path) const;
  std::span<const PageFileEntry> entries() const { return entries_; }

 private:
  const PageFileEntry* find(std::string_view path) const;
  std::span<const PageFileEntry> entries_;
  std::span<const std::uint16_t> slots_;
  std::uint64_t seed_;
  std::shared_ptr<const void> storage_;
};

// Brotli decompression into a buffer of exactly `size` bytes. Nothing on a
// corrupt or cut stream, on bytes after its end, or when it does not
// decompress to exactly `size` bytes.
std::optional<std::string> brotli_decompress(std::string_view compressed, std::size_t size);
std::string brotli_compress(std::string_view bytes, int quality = 11);

// The table generated from the page's build. Defined only in programs that
// link the generated page files.
PageFileTable compiled_page_files();

}  // namespace tessery
