/*
 * Reads the processor time of this program's web processes from /proc, and judges from readings
 * taken over time whether a page is working. descendants reads every live process with its parent,
 * then gathers the tree below this process. web_process_time keeps those whose executable is named
 * WebKitWebProcess and adds up the user and system time of each one's main thread. WorkWatch turns
 * one reading per poll into the moment work was last seen. after_pages_rest polls a WorkWatch on a
 * main-loop timer until the pages have rested or the time is up.
 */
#include "platform/page_work.h"

#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/callback_boundary.h"

namespace tessery::platform {
namespace {

constexpr std::string_view kWebProcessName = "WebKitWebProcess";

// The fields of a /proc stat line after the command's name, which is in
// parentheses and may itself hold spaces and parentheses: [0] the state,
// [1] the parent, [11] and [12] the user and system time in clock ticks.
std::vector<std::string> stat_fields(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return {};
  // The last ')' ends the command's name, so a name such as "a) b" cannot shift the fields; the
  // text after it is split on whitespace.
  auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(line.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// An empty field list, as from a stat file that could not be read, counts as ended, as do the
// states Z and X.
bool has_ended(const std::vector<std::string>& fields) {
  return fields.empty() || fields[0] == "Z" || fields[0] == "X";
}

bool runs_web_process(pid_t pid) {
  std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  char target[4096];
  ssize_t n = readlink(exe.c_str(), target, sizeof target);
  // A target that fills the whole buffer may have been cut short, so it is not compared.
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return false;
  std::string_view path(target, static_cast<std::size_t>(n));
  auto slash = path.rfind('/');
  // Only the file name after the last slash is compared, so the folder the engine is installed in
  // does not matter.
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == kWebProcessName;
}

// The processes below this one, found through their parents.
std::vector<pid_t> descendants() {
  struct Entry {
    pid_t pid, parent;
  };
  std::vector<Entry> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return {};
  while (const dirent* entry = readdir(proc.get())) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // Only entries whose whole name is a positive number are processes.
    if (pid <= 0 || *end != '\0') continue;
    auto fields = stat_fields(std::string("/proc/") + entry->d_name + "/stat");
    if (has_ended(fields) || fields.size() < 2) continue;
    entries.push_back({static_cast<pid_t>(pid), static_cast<pid_t>(std::atol(fields[1].c_str()))});
  }
  // found grows while it is walked, each process's children appended after it, and this process is
  // then dropped from the front. With this process 10, a child 11 and its child 12, found becomes
  // 10, 11, 12, and 11, 12 is returned.
  std::vector<pid_t> found{getpid()};
  for (std::size_t next = 0; next < found.size(); ++next) {
    for (const Entry& e : entries) {
      if (e.parent == found[next]) found.push_back(e.pid);
    }
  }
  found.erase(found.begin());
  return found;
}

}  // namespace

std::optional<std::chrono::milliseconds> web_process_time() {
  // Read once; a value of zero or less skips every process and leaves the result empty.
  static const long ticks_per_second = sysconf(_SC_CLK_TCK);
  std::optional<std::chrono::milliseconds> total;
  for (pid_t pid : descendants()) {
    if (!runs_web_process(pid)) continue;
    std::string id = std::to_string(pid);
    // The task whose id is the process id is its main thread, so the time of other threads is left
    // out.
    auto fields = stat_fields("/proc/" + id + "/task/" + id + "/stat");
    if (has_ended(fields) || fields.size() < 13 || ticks_per_second <= 0) continue;
    // At 100 ticks per second, 250 ticks add 2500 ms.
    long long ticks = std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
    // total stays empty until one process has been read, so having no web process differs from a
    // process that has used no time.
    total = total.value_or(std::chrono::milliseconds{0}) +
            std::chrono::milliseconds{ticks * 1000 / ticks_per_second};
  }
  return total;
}

WorkWatch::WorkWatch(Reading read, Clock::time_point now)
    : read_(std::move(read)), last_reading_(read_()), last_poll_(now), last_work_(now) {}

void WorkWatch::poll(Clock::time_point now) {
  std::optional<std::chrono::milliseconds> reading = read_();
  // With the default 500 ms poll, 10 ms of processor time counts as work. A missing reading on
  // either side counts as no work.
  if (reading && last_reading_ && *reading > *last_reading_ &&
      (*reading - *last_reading_) * 50 >= now - last_poll_) {
    last_work_ = now;
  }
  // The reading is kept even when it is empty, so the next poll compares against it.
  last_reading_ = reading;
  last_poll_ = now;
}

namespace {

// Owned by the timer source, whose destroy function deletes it once the source is removed.
struct Rest {
  WorkWatch watch;
  WorkWatch::Clock::time_point start;
  std::chrono::milliseconds bound;
  PageLimits limits;
  std::function<void()> done;
};

gboolean on_rest_poll(gpointer data) {
  auto* rest = static_cast<Rest*>(data);
  bool over = at_callback_boundary("waiting for the pages to rest", [&] {
    auto now = WorkWatch::Clock::now();
    rest->watch.poll(now);
    auto waited = now - rest->start;
    // Until bound has passed, the wait goes on whatever the work.
    if (waited < rest->bound) return false;
    // After bound, the wait ends once the pages have rested for silence, or once working has
    // passed since the start. When bound is longer than working, bound alone decides.
    if (waited < rest->limits.working && rest->watch.resting(now) < rest->limits.silence) {
      return false;
    }
    // Returning true removes the source, which frees rest.
    rest->done();
    return true;
  });
  return over ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

void after_pages_rest(std::chrono::milliseconds bound, std::function<void()> done,
                      PageLimits limits, WorkWatch::Reading read) {
  auto now = WorkWatch::Clock::now();
  auto* rest = new Rest{WorkWatch(std::move(read), now), now, bound, limits, std::move(done)};
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(limits.poll().count()), on_rest_poll,
                     rest, [](gpointer data) { delete static_cast<Rest*>(data); });
}

}  // namespace tessery::platform
