// Pieces of the platform layer that need no display: the request body of
// the private protocols, read from a stream that can fail part way, the
// application folders that the browser view keeps its profile in, and how
// long a page that does not answer is waited for.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/paths/base_directory.h"
#include "platform/app_folders.h"
#include "platform/page_answer.h"
#include "platform/page_work.h"
#include "platform/private_protocol.h"

namespace {

// Hands out its chunks one read at a time, then fails, or ends when
// `fails_at_end` is false.
struct ChunkStream {
  // The parent must be the first member so a ChunkStream can be used as a GInputStream, which the
  // reinterpret_cast in chunk_stream_read relies on.
  GInputStream parent;
  // Borrowed from the test case, which must keep the vector alive for as long as the stream reads
  // from it.
  std::vector<std::string>* chunks;
  std::size_t next;
  // Together with next, marks how much has been handed out. offset resets to 0 each time a chunk
  // is used up.
  std::size_t offset;  // within the next chunk
  bool fails_at_end;
};
struct ChunkStreamClass {
  GInputStreamClass parent;
};

// Registers the type as a subclass of GInputStream. The macro expects chunk_stream_class_init and
// chunk_stream_init, defined below.
G_DEFINE_TYPE(ChunkStream, chunk_stream, G_TYPE_INPUT_STREAM)

gssize chunk_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*,
                         GError** error) {
  auto* self = reinterpret_cast<ChunkStream*>(stream);
  // Once every chunk is used up, the stream either reports end of stream with 0, or sets a
  // connection-closed error and returns -1, the way GInputStream read functions signal failure.
  if (self->next == self->chunks->size()) {
    if (!self->fails_at_end) return 0;
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "the sender went away");
    return -1;
  }
  const std::string& chunk = (*self->chunks)[self->next];
  // A read copies at most count bytes and never crosses into the next chunk. So a 40000-byte chunk
  // read into a 4096-byte buffer takes ten calls, and two small chunks take at least two.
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
  // Only read_fn is overridden; every other stream operation keeps the GInputStream behaviour.
  G_INPUT_STREAM_CLASS(klass)->read_fn = chunk_stream_read;
}
// The test sets every field right after construction, so init has nothing to do.
void chunk_stream_init(ChunkStream*) {}

TEST(RequestBody, IsReadWholeOrRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    bool fails_at_end;
    const char* expected;  // nullptr: the failure
  };
  // large must outlive the case list, since that case stores large.c_str() as its expected text.
  const std::string large(40000, 'x');
  for (const Case& c : {Case{"empty", {}, false, ""},
                        Case{"several_reads", {"{\"a\":", " 1}"}, false, "{\"a\": 1}"},
                        Case{"larger_than_one_read", {large}, false, large.c_str()},
                        Case{"fails_part_way", {"{\"a\":"}, true, nullptr},
                        Case{"fails_at_once", {}, true, nullptr}}) {
    SCOPED_TRACE(c.name);
    // Copied so the stream can point at a vector owned by this iteration.
    std::vector<std::string> chunks = c.chunks;
    auto* stream = static_cast<ChunkStream*>(g_object_new(chunk_stream_get_type(), nullptr));
    stream->chunks = &chunks;
    stream->next = 0;
    stream->offset = 0;
    stream->fails_at_end = c.fails_at_end;

    auto body = tessery::platform::read_request_body(G_INPUT_STREAM(stream));

    if (c.expected) {
      ASSERT_TRUE(body.ok()) << body.error().message;
      // Comparing against a C string checks exact content. The empty case therefore expects zero
      // bytes.
      EXPECT_TRUE(body.value() == c.expected) << body.value().size() << " bytes read";
    } else {
      ASSERT_FALSE(body.ok()) << "a cut body of " << body.value().size()
                              << " bytes passed as whole";
      // The stream's own error text must follow the fixed prefix unchanged.
      EXPECT_EQ(body.error().message, "failed to read the request body: the sender went away");
    }
    g_object_unref(stream);
  }
}

// The browser's profile and the board file (AppLocalData of the file
// operations) must share one folder in every environment.
TEST(AppFolders, AreTheFoldersTheFileOperationsUse) {
  // These variables are changed process-wide by each case, so they are saved here and restored at
  // the end.
  const char* kNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : kNames) {
    const char* value = getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  // With HOME unset, the expected data folder is built from the password entry's home directory,
  // as the no_home case shows.
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const std::string id = "com.orvik.velmora";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;  // the variables set; the others unset
    std::string data;
  };
  // HOME with a trailing slash still yields a single slash. A relative XDG_DATA_HOME is ignored in
  // favour of HOME, while an absolute one, trailing slash included, gives "/x/" plus the id.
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

    // The data folder is checked first against the literal expectation, then against the resolver
    // of the file operations, so both paths must agree in each environment.
    EXPECT_EQ(tessery::platform::app_local_data_folder(id), c.data);
    auto local = tessery::resolve_base_directory(tessery::BaseDirectory::AppLocalData, context);
    ASSERT_TRUE(local.ok());
    EXPECT_EQ(tessery::platform::app_local_data_folder(id), local.value());
    auto cache = tessery::resolve_base_directory(tessery::BaseDirectory::AppCache, context);
    ASSERT_TRUE(cache.ok());
    // The cache folder has no literal expectation; it only has to match the resolver.
    EXPECT_EQ(tessery::platform::app_cache_folder(id), cache.value());
  }
  // Restores each variable, unsetting those that were absent before the test.
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace

// How long a page that does not answer is waited for, with limits short
// enough for a test: its processor time is a fake that grows with the clock
// while the page works.
namespace page_limits {

using namespace std::chrono_literals;
using tessery::platform::PageLimits;
using tessery::platform::PageReply;
using Clock = std::chrono::steady_clock;

// The cases below show how these limits act. A page that neither answers nor works is judged
// silent after about 100ms. A page that keeps working is judged silent no sooner than 1200ms.
constexpr PageLimits kLimits{.silence = 100ms, .working = 1200ms};

// A page that works from its start until `works_for` (forever when absent).
struct FakePage {
  // Captured when the FakePage is made, so the reported work counts from then.
  Clock::time_point start = Clock::now();
  std::optional<std::chrono::milliseconds> works_for;

  tessery::platform::WorkWatch::Reading reading() const {
    // Captures a copy of the page, so the reading stays usable after the FakePage itself is gone.
    // It reports elapsed time as processor time, frozen at works_for, so a page that has stopped
    // working shows no growth.
    return [*this] {
      auto worked = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      if (works_for && worked > *works_for) worked = *works_for;
      // Always returns a value, so the fake page never looks as if its process went away.
      return std::optional(worked);
    };
  }
};

// Runs the main loop until `done` or `limit` has passed.
void run_loop_until(const bool& done, std::chrono::milliseconds limit) {
  // Checks done every 5 ms rather than being woken up, because the callbacks under test only set a
  // flag.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  struct Watch {
    GMainLoop* loop;
    const bool* done;
    bool limit_passed = false;
  } watch{loop, &done};
  guint check = g_timeout_add(
      5,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        if (*w->done) g_main_loop_quit(w->loop);
        return G_SOURCE_CONTINUE;
      },
      &watch);
  guint stop = g_timeout_add(
      static_cast<guint>(limit.count()),
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        w->limit_passed = true;
        g_main_loop_quit(w->loop);
        return G_SOURCE_REMOVE;
      },
      &watch);
  g_main_loop_run(loop);
  g_source_remove(check);
  // The limit timer removes itself when it fires. It is removed by hand only when done ended the
  // loop, since removing a source that is already gone makes GLib warn.
  if (!watch.limit_passed) g_source_remove(stop);
  g_main_loop_unref(loop);
}

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(PageAnswer, AHungPageIsOneThatNeitherAnswersNorWorks) {
  enum class Outcome { kAnswer, kSilence, kNothing };
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> works_for;
    std::optional<std::chrono::milliseconds> answers_at;  // absent: never
    PageReply reply;
    Outcome outcome;
    std::chrono::milliseconds earliest, latest;  // of the outcome, from the question
  };
  // An empty optional, named to make "never works" and "never answers" read clearly in the cases.
  const std::optional<std::chrono::milliseconds> never;
  // stopped is idle from the start, so silence comes after about 100ms. works_then_stops goes idle
  // at 400ms, so silence comes no sooner than 500ms. goes_away replies kGone at 50ms, which must
  // lead to neither callback.
  for (const Case& c : {
           Case{"answers_at_once", 0ms, 0ms, PageReply::kAnswered, Outcome::kAnswer, 0ms, 80ms},
           Case{"stopped", 0ms, never, PageReply::kAnswered, Outcome::kSilence, 100ms, 1100ms},
           Case{"works_then_stops", 400ms, never, PageReply::kAnswered, Outcome::kSilence, 500ms,
                1100ms},
           Case{"works_and_answers_late", never, 600ms, PageReply::kAnswered, Outcome::kAnswer,
                600ms, 1100ms},
           Case{"works_and_never_answers", never, never, PageReply::kAnswered, Outcome::kSilence,
                1200ms, 3000ms},
           Case{"goes_away", 0ms, 50ms, PageReply::kGone, Outcome::kNothing, 0ms, 0ms},
       }) {
    SCOPED_TRACE(c.name);
    FakePage page{.works_for = c.works_for};
    int answers = 0, silences = 0;
    bool done = false;
    std::chrono::milliseconds at{};
    auto start = Clock::now();
    auto settle = [&](int& count) {
      ++count;
      at = since(start);
      done = true;
    };
    tessery::platform::await_page_answer(
        [&](std::function<void(PageReply)> reply) {
          // A page that never answers simply drops reply. Otherwise the answer is delivered from a
          // GLib timeout once answers_at has passed.
          if (!c.answers_at) return;
          // Allocated on the heap so it outlives this call. The destroy notify passed to
          // g_timeout_add_full deletes it when the source goes away.
          auto* answer = new std::function<void()>([reply, r = c.reply] { reply(r); });
          g_timeout_add_full(
              G_PRIORITY_DEFAULT, static_cast<guint>(c.answers_at->count()),
              [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
              },
              answer, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        },
        {.on_answer = [&] { settle(answers); }, .on_silence = [&] { settle(silences); }}, kLimits,
        page.reading());

    // For goes_away nothing sets done, so the loop runs only until the reply time.
    run_loop_until(done, c.outcome == Outcome::kNothing ? *c.answers_at : 4000ms);
    // Long enough for a second outcome to show: the silence of a page that
    // has gone would be judged within it.
    bool never_done = false;
    run_loop_until(never_done, 3 * kLimits.silence);

    // Exactly one outcome, or none for a page that has gone: a second callback would fail these
    // counts.
    EXPECT_EQ(answers, c.outcome == Outcome::kAnswer ? 1 : 0);
    EXPECT_EQ(silences, c.outcome == Outcome::kSilence ? 1 : 0);
    if (c.outcome != Outcome::kNothing) {
      EXPECT_GE(at, c.earliest);
      EXPECT_LE(at, c.latest);
    }
  }
}

// After a signal the program waits for its bound, and then as long as a page
// works, up to the working limit.
TEST(PagesRest, TheBoundWaitsForAPageAtWork) {
  // The cases: rests ends at the bound. rests_before_the_bound stops working at 150ms but still
  // waits the full bound. works_past_the_bound ends no sooner than 800ms. works_on ends only at
  // the working limit.
  constexpr auto kBound = 300ms;
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> works_for;
    std::chrono::milliseconds earliest, latest;
  };
  const std::optional<std::chrono::milliseconds> never;
  for (const Case& c : {
           Case{"rests", 0ms, kBound, 1100ms},
           Case{"rests_before_the_bound", 150ms, kBound, 1100ms},
           Case{"works_past_the_bound", 700ms, 800ms, 1100ms},
           Case{"works_on", never, kLimits.working, 3000ms},
       }) {
    SCOPED_TRACE(c.name);
    FakePage page{.works_for = c.works_for};
    int ends = 0;
    bool done = false;
    std::chrono::milliseconds at{};
    auto start = Clock::now();
    tessery::platform::after_pages_rest(
        kBound,
        [&] {
          ++ends;
          at = since(start);
          done = true;
        },
        kLimits, page.reading());
    run_loop_until(done, 4000ms);
    bool never_done = false;
    // A further 300ms, so a second end would show up in the count.
    run_loop_until(never_done, 300ms);
    EXPECT_EQ(ends, 1);
    EXPECT_GE(at, c.earliest);
    EXPECT_LE(at, c.latest);
  }
}

TEST(WorkWatch, WorkIsTimeThatGrowsByAFiftiethOfTheTimeBetweenReadings) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> first, second;
    bool worked;
  };
  const std::optional<std::chrono::milliseconds> none;
  for (const Case& c : {
           // Readings are 1000ms apart, so a fiftieth is 20ms: 1000 to 1020 counts as work, but
           // 1000 to 1019 does not. A drop, or a missing reading on either side, also counts as no
           // work.
           Case{"grows_enough", 1000ms, 1020ms, true},
           Case{"grows_too_little", 1000ms, 1019ms, false},
           Case{"stays", 1000ms, 1000ms, false},
           Case{"a_new_process_with_less", 1000ms, 30ms, false},
           Case{"the_process_goes", 1000ms, none, false},
           Case{"a_process_comes", none, 500ms, false},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<std::optional<std::chrono::milliseconds>> readings{c.first, c.second};
    std::size_t next = 0;
    auto start = Clock::now();
    // readings.at throws if the watch takes more than the two readings given.
    tessery::platform::WorkWatch watch([&] { return readings.at(next++); }, start);
    watch.poll(start + 1000ms);
    // resting is zero after a working interval, and the whole 1000ms otherwise.
    EXPECT_EQ(watch.resting(start + 1000ms), c.worked ? Clock::duration{0} : 1000ms);
  }
}

// The program's web processes are found among its descendants by their
// program, and only their own processor time counts.
TEST(WebProcessTime, IsTheTimeOfTheWebProcessesBelowThisOne) {
  char folder_template[] = "/tmp/tessery-web-process-XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::string folder = folder_template;
  // A copy of /bin/sh under the web process's program name. The lookup by program finds it while
  // it runs a shell busy loop.
  const std::string program = folder + "/WebKitWebProcess";
  {
    std::ifstream shell("/bin/sh", std::ios::binary);
    std::ofstream copy(program, std::ios::binary);
    copy << shell.rdbuf();
  }
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);

  EXPECT_EQ(tessery::platform::web_process_time(), std::nullopt) << "no web process yet";
  // Below a shell of its own, as the engine's process may sit below a
  // launcher: a busy loop.
  const std::string script = "'" + program + "' -c 'while :; do :; done' & wait";
  // The child runs a launcher shell, which starts the busy copy in the background and waits on it,
  // so the web process sits below an intermediate shell.
  pid_t launcher = fork();
  if (launcher == 0) {
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    // Leaves at once if exec fails, without running the test process's exit handlers in the child.
    _exit(127);
  }
  ASSERT_GT(launcher, 0);
  auto first = tessery::platform::web_process_time();
  // Polls for up to two seconds while the busy process starts.
  for (int i = 0; i < 200 && !first; ++i) {
    std::this_thread::sleep_for(10ms);
    first = tessery::platform::web_process_time();
  }
  ASSERT_TRUE(first.has_value()) << "the busy web process was not found";
  pid_t web = 0;
  {
    // The launcher's children file lists its direct child processes, and the first entry is the
    // busy copy.
    std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" +
                           std::to_string(launcher) + "/children");
    children >> web;
  }
  ASSERT_GT(web, 0);
  std::optional<std::chrono::milliseconds> later;
  // Waits up to three seconds for at least 50ms more processor time to show.
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_for(10ms);
    later = tessery::platform::web_process_time();
    if (later && *later >= *first + 50ms) break;
  }
  ASSERT_TRUE(later.has_value());
  EXPECT_GE(*later, *first + 50ms) << "a busy loop uses the processor";

  // Stopped, it uses none.
  ASSERT_EQ(kill(web, SIGSTOP), 0);
  // Lets the stop take effect before the first reading, so the two readings around the 300ms wait
  // can match exactly.
  std::this_thread::sleep_for(50ms);
  auto stopped = tessery::platform::web_process_time();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(tessery::platform::web_process_time(), stopped);

  ASSERT_EQ(kill(web, SIGKILL), 0);
  int status = 0;
  // The launcher's wait returns once its child is killed, so reaping the launcher leaves no web
  // process below this one.
  waitpid(launcher, &status, 0);
  EXPECT_EQ(tessery::platform::web_process_time(), std::nullopt) << "an ended one counts no more";
  // Removes the copied program and its temporary folder.
  unlink(program.c_str());
  rmdir(folder.c_str());
}

}  // namespace page_limits
