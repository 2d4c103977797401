// Pieces of the platform layer that need no display: the request body of
// the private protocols, read from a stream that can fail part way, and the
// application folders that the browser view keeps its profile in.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/paths/base_directory.h"
#include "platform/app_folders.h"
#include "platform/private_protocol.h"

namespace {

// Hands out its chunks one read at a time, then fails, or ends when
// `fails_at_end` is false.
struct ChunkStream {
  GInputStream parent;
  std::vector<std::string>* chunks;
  std::size_t next;
  std::size_t offset;  // within the next chunk
  bool fails_at_end;
};
struct ChunkStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(ChunkStream, chunk_stream, G_TYPE_INPUT_STREAM)

gssize chunk_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*,
                         GError** error) {
  auto* self = reinterpret_cast<ChunkStream*>(stream);
  if (self->next == self->chunks->size()) {
    if (!self->fails_at_end) return 0;
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "the sender went away");
    return -1;
  }
  const std::string& chunk = (*self->chunks)[self->next];
  gsize n = std::min(count, chunk.size() - self->offset);
  std::copy_n(chunk.data() + self->offset, n, static_cast<char*>(buffer));
  self->offset += n;
  if (self->offset == chunk.size()) {
    ++self->next;
    self->offset = 0;
  }
  return static_cast<gssize>(n);
}

void chunk_stream_class_init(ChunkStreamClass* klass) {
  G_INPUT_STREAM_CLASS(klass)->read_fn = chunk_stream_read;
}
void chunk_stream_init(ChunkStream*) {}

TEST(RequestBody, IsReadWholeOrRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    bool fails_at_end;
    const char* expected;  // nullptr: the failure
  };
  const std::string large(40000, 'x');
  for (const Case& c : {Case{"empty", {}, false, ""},
                        Case{"several_reads", {"{\"a\":", " 1}"}, false, "{\"a\": 1}"},
                        Case{"larger_than_one_read", {large}, false, large.c_str()},
                        Case{"fails_part_way", {"{\"a\":"}, true, nullptr},
                        Case{"fails_at_once", {}, true, nullptr}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> chunks = c.chunks;
    auto* stream = static_cast<ChunkStream*>(g_object_new(chunk_stream_get_type(), nullptr));
    stream->chunks = &chunks;
    stream->next = 0;
    stream->offset = 0;
    stream->fails_at_end = c.fails_at_end;

    auto body = tessery::platform::read_request_body(G_INPUT_STREAM(stream));

    if (c.expected) {
      ASSERT_TRUE(body.ok()) << body.error().message;
      EXPECT_TRUE(body.value() == c.expected) << body.value().size() << " bytes read";
    } else {
      ASSERT_FALSE(body.ok()) << "a cut body of " << body.value().size()
                              << " bytes passed as whole";
      EXPECT_EQ(body.error().message, "failed to read the request body: the sender went away");
    }
    g_object_unref(stream);
  }
}

// The browser's profile and the board file (AppLocalData of the file
// operations) must share one folder in every environment.
TEST(AppFolders, AreTheFoldersTheFileOperationsUse) {
  const char* kNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : kNames) {
    const char* value = getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const std::string id = "com.orvik.velmora";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;  // the variables set; the others unset
    std::string data;
  };
  for (const Case& c : {
           Case{"no_home", {}, std::string(user->pw_dir) + "/.local/share/" + id},
           Case{"home", {{"HOME", "/h/"}}, "/h/.local/share/" + id},
           Case{"relative_xdg_ignored",
                {{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}},
                "/h/.local/share/" + id},
           Case{"xdg", {{"XDG_DATA_HOME", "/x/"}, {"XDG_CACHE_HOME", "/c"}}, "/x/" + id},
       }) {
    SCOPED_TRACE(c.name);
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
    tessery::FolderContext context;
    context.identifier = id;

    EXPECT_EQ(tessery::platform::app_local_data_folder(id), c.data);
    auto local = tessery::resolve_base_directory(tessery::BaseDirectory::AppLocalData, context);
    ASSERT_TRUE(local.ok());
    EXPECT_EQ(tessery::platform::app_local_data_folder(id), local.value());
    auto cache = tessery::resolve_base_directory(tessery::BaseDirectory::AppCache, context);
    ASSERT_TRUE(cache.ok());
    EXPECT_EQ(tessery::platform::app_cache_folder(id), cache.value());
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace
