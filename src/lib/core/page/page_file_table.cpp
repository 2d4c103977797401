#include "core/page/page_file_table.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <stdexcept>

#include "core/fnv1a.h"

namespace tessery {

std::uint64_t page_path_hash(std::string_view path, std::uint64_t seed) {
  // FNV-1a from a seeded basis, then a finaliser (MurmurHash3's fmix64) that
  // carries every bit into the low ones. Without it a slot of a table of 2^k
  // entries depends on the low k bits of the seed alone, so there are only
  // 2^k different layouts, and a set of names that clashes in all of them
  // leaves no seed to find.
  std::uint64_t h = fnv1a(path, kFnv1aBasis ^ (seed * 0x9e3779b97f4a7c15ULL));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

PageFileLayout plan_page_file_layout(const std::vector<std::string_view>& paths) {
  if (paths.size() >= 0xffff) throw std::length_error("too many page files");
  std::vector<std::string_view> sorted(paths);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    throw std::invalid_argument("a page file path is listed twice");
  }
  std::size_t size = 1;
  while (size < paths.size() * 2) size *= 2;
  // A table twice the number of paths takes a few seeds as a rule; one that
  // is still crowded after many gets twice the room.
  constexpr std::uint64_t kSeedsPerSize = 4096;
  for (;; size *= 2) {
    for (std::uint64_t seed = 0; seed < kSeedsPerSize; ++seed) {
      PageFileLayout layout{seed, std::vector<std::uint16_t>(size, 0)};
      bool clash = false;
      for (std::size_t i = 0; i < paths.size() && !clash; ++i) {
        auto& slot = layout.slots[page_path_hash(paths[i], seed) % size];
        if (slot != 0) clash = true;
        slot = static_cast<std::uint16_t>(i + 1);
      }
      if (!clash) return layout;
    }
  }
}

PageFileTable::PageFileTable(std::span<const PageFileEntry> entries,
                             std::span<const std::uint16_t> slots, std::uint64_t seed,
                             std::shared_ptr<const void> storage)
    : entries_(entries), slots_(slots), seed_(seed), storage_(std::move(storage)) {}

PageFileTable PageFileTable::compress(const std::vector<std::pair<std::string, std::string>>& files,
                                      int quality) {
  struct Storage {
    std::vector<std::string> paths;
    std::vector<std::string> data;
    std::vector<PageFileEntry> entries;
    std::vector<std::uint16_t> slots;
  };
  auto storage = std::make_shared<Storage>();
  for (const auto& [path, bytes] : files) {
    storage->paths.push_back(path);
    storage->data.push_back(brotli_compress(bytes, quality));
  }
  std::vector<std::string_view> views;
  for (std::size_t i = 0; i < files.size(); ++i) {
    storage->entries.push_back({storage->paths[i], storage->data[i], files[i].second.size()});
    views.push_back(storage->paths[i]);
  }
  PageFileLayout layout = plan_page_file_layout(views);
  storage->slots = std::move(layout.slots);
  return PageFileTable(storage->entries, storage->slots, layout.seed, storage);
}

const PageFileEntry* PageFileTable::find(std::string_view path) const {
  if (slots_.empty()) return nullptr;
  std::uint16_t slot = slots_[page_path_hash(path, seed_) % slots_.size()];
  if (slot == 0 || slot > entries_.size()) return nullptr;
  const PageFileEntry& entry = entries_[slot - 1];
  return entry.path == path ? &entry : nullptr;
}

std::optional<std::string> PageFileTable::get(std::string_view path) const {
  const PageFileEntry* entry = find(path);
  if (!entry) return std::nullopt;
  return brotli_decompress(entry->compressed, entry->size);
}

std::optional<std::string> brotli_decompress(std::string_view compressed, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  // One call with all the input and all the room: the decoder sees the last
  // block early, keeps its ring buffer no larger than the output and writes
  // straight into the buffer.
  std::string out(size, '\0');
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t avail_in = compressed.size();
  auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
  std::size_t avail_out = size;
  BrotliDecoderResult result =
      BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
  BrotliDecoderDestroyInstance(state);
  // A stream cut short wants more input, one that runs longer wants more
  // output; bytes after its end and a shorter result are corruption too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0 || avail_out != 0) {
    return std::nullopt;
  }
  return out;
}

std::string brotli_compress(std::string_view bytes, int quality) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

}  // namespace tessery
