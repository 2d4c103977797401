/*
 * Runs the "fs" operations of a command call on the worker pool and answers each one through the
 * call's reply. Most operations go through prepare, which builds the call's path scope, reads and
 * resolves the `path` argument and tests it against both that scope and the standing scope before
 * any disk access. write_text_file takes its path and options from headers instead, because its
 * body carries the content. The line reader keeps open files in `readers_` under numeric ids.
 * read_text_file_lines opens a file and hands back an id, and each read_text_file_lines_next call
 * under that id returns one line until the last one.
 */
#include "core/ops/fs/fs_group.h"

#include <fcntl.h>

#include <cerrno>

#include "core/argument_reader.h"
#include "core/encoding/text_encoding.h"
#include "core/ops/fs/file_operations.h"
#include "core/ops/fs/file_writes.h"
#include "core/ops/fs/fs_failures.h"
#include "core/ops/fs/fs_options.h"
#include "core/paths/path_argument.h"

namespace tessery {

struct FsGroup::Target {
  std::string path;  // resolved, before any link is followed
};

// One open file read line by line, for read_text_file_lines_next.
struct FsGroup::LineReader {
  // Each next call runs on its own worker task, so two calls for the same id would otherwise read
  // the same descriptor and `pending` at once.
  std::mutex mutex;
  int fd = -1;
  // Bytes already read but not yet returned: everything after the last line break handed out.
  std::string pending;
  // Set once a read returns 0; after that, no more reads are made and what is left in `pending` is
  // the last line.
  bool at_end = false;
  FileSystem* fs = nullptr;
  // Runs when the last shared_ptr goes: after the reader leaves `readers_` and no running call
  // still holds it, so a call in flight never sees its descriptor closed.
  ~LineReader() {
    if (fd >= 0) fs->close(fd);
  }
};

// `fs_` is bound after `settings_` has taken the moved settings, because `settings_` is declared
// first; a FileSystem passed in must outlive the group.
FsGroup::FsGroup(Settings settings)
    : settings_(std::move(settings)), fs_(settings_.fs ? *settings_.fs : FileSystem::real()) {}

void FsGroup::run_task(std::function<void()> task) {
  WorkerPool& pool = settings_.pool ? *settings_.pool : WorkerPool::shared();
  pool.spawn_blocking(std::move(task));
}

// Returns true once a task is queued; the answer comes later from that task. An unknown operation
// queues nothing and returns false.
bool FsGroup::handle(std::string_view operation, CommandCall& call) {
  if (operation == "exists") {
    // On a worker, as every operation that touches the disk: a file system
    // that stops answering (a stalled network share) must not hold up the
    // window's main thread.
    run_task([this, call]() mutable { exists(call); });
  } else if (operation == "mkdir") {
    run_task([this, call]() mutable { mkdir(call); });
  } else if (operation == "read_text_file" || operation == "read_file") {
    run_task([this, call]() mutable { read_file(call); });
  } else if (operation == "write_text_file") {
    // The body can be large: it moves into the task instead of being copied.
    run_task([this, call = std::move(call)]() mutable { write_text_file(call); });
  } else if (operation == "read_dir") {
    run_task([this, call]() mutable { read_dir(call); });
  } else if (operation == "read_text_file_lines") {
    run_task([this, call]() mutable { read_lines(call); });
  } else if (operation == "read_text_file_lines_next") {
    run_task([this, call]() mutable { read_lines_next(call); });
  } else {
    return false;
  }
  return true;
}

// A source that is not set adds no entries. An error from either source fails the whole call
// before any path is looked at.
Result<CallPathScope> FsGroup::call_scope(const CommandCall& call) const {
  PathScopeLists global;
  PathScopeLists command;
  if (settings_.global_scope) {
    auto lists = settings_.global_scope(call);
    if (!lists) return lists.error();
    global = std::move(lists).value();
  }
  if (settings_.command_scope) {
    auto lists = settings_.command_scope(call);
    if (!lists) return lists.error();
    command = std::move(lists).value();
  }
  return CallPathScope::build(global, command, settings_.folders, fs_);
}

Result<void> FsGroup::test_scope(const std::string& path, const CallPathScope& scope) const {
  return check_path_scope(path, scope, standing_, fs_);
}

// `Options` only sets the type `options` is checked against, so a malformed options object is
// refused here. Only its base directory is used. The scope is built before the path is read, so a
// scope error wins over an argument error.
template <typename Options>
Result<FsGroup::Target> FsGroup::prepare(const CommandCall& call) const {
  auto scope = call_scope(call);
  if (!scope) return scope.error();
  auto text = read_argument<std::string>(call, "path");
  if (!text) return text.error();
  auto argument = read_path_argument(text.value());
  if (!argument) {
    // The parse failure is reworded to name the argument and the command.
    return make_error(argument_error_text("path", call.message.command, argument.error().message));
  }
  auto options = read_optional_argument<Options>(call, "options");
  if (!options) return options.error();
  std::optional<BaseDirectory> base;
  if (options.value()) base = options.value()->base_dir;
  auto resolved = resolve_path_argument(argument.value(), base, settings_.folders);
  if (!resolved) return resolved.error();
  if (auto allowed = test_scope(resolved.value(), scope.value()); !allowed) return allowed.error();
  return Target{std::move(resolved).value()};
}

void FsGroup::exists(CommandCall& call) {
  auto target = prepare<FsBaseOptions>(call);
  if (!target) return call.reply.answer_error_text(target.error().message);
  auto there = path_exists(target->path, fs_);
  if (!there) return call.reply.answer_error_text(there.error().message);
  call.reply.answer_value(there.value());
}

void FsGroup::mkdir(CommandCall& call) {
  auto target = prepare<FsMkdirOptions>(call);
  if (!target) return call.reply.answer_error_text(target.error().message);
  // prepare already refused a malformed `options`, so this second read only supplies `recursive`
  // and `mode`. When options are absent, the defaults apply: not recursive, mode 0777.
  auto options = read_optional_argument<FsMkdirOptions>(call, "options");
  FsMkdirOptions given = options && options.value() ? *options.value() : FsMkdirOptions{};
  auto made = make_directory(target->path, given.recursive, given.mode, fs_);
  if (!made) return call.reply.answer_error_text(made.error().message);
  call.reply.answer_value(nullptr);
}

// Serves both read_text_file and read_file and answers the raw bytes in both cases.
void FsGroup::read_file(CommandCall& call) {
  auto target = prepare<FsBaseOptions>(call);
  if (!target) return call.reply.answer_error_text(target.error().message);
  auto content = read_whole_file(target->path, fs_);
  if (!content) return call.reply.answer_error_text(content.error().message);
  call.reply.answer_bytes(std::move(content).value());
}

namespace {

// The bytes of a JSON-array body, the form in which the message channel
// carries them: every non-negative integer counts modulo 256, every other
// element is skipped.
Result<std::string> array_body_bytes(const CommandBody& body) {
  const Json& value = body.json();
  if (!value.is_array()) return make_error("unexpected invoke body");
  std::string bytes;
  bytes.reserve(value.size());
  for (const Json& element : value) {
    // Unsigned is tested first. The signed branch only takes values stored as signed integers.
    // Example: [72, 300, -1, "x", 1.5] gives the two bytes 72 and 44, because 300 % 256 is 44 and
    // the last three elements are skipped.
    if (element.is_number_unsigned()) {
      bytes += static_cast<char>(element.get<std::uint64_t>() % 256);
    } else if (element.is_number_integer() && element.get<std::int64_t>() >= 0) {
      bytes += static_cast<char>(element.get<std::int64_t>() % 256);
    }
  }
  return bytes;
}

}  // namespace

void FsGroup::write_text_file(CommandCall& call) {
  auto fail = [&](const std::string& text) { call.reply.answer_error_text(text); };
  auto scope = call_scope(call);
  if (!scope) return fail(scope.error().message);

  // The header is percent-decoded, then must be UTF-8 before it is parsed as a path.
  auto header = call.message.headers.get("path");
  if (!header) return fail("missing file path");
  std::string decoded = percent_decode(*header);
  if (!is_utf8(decoded)) return fail("path is not a valid UTF-8");
  // Here a refused ".." path answers with the reason alone.
  auto argument = read_path_argument(decoded);
  if (!argument) return fail(argument.error().message);

  FsWriteOptions options = write_options_from_header(call.message.headers.get("options"));
  // A raw body is written as it came, without a copy.
  Result<std::string> converted = std::string();
  if (!call.message.body.is_raw()) {
    converted = array_body_bytes(call.message.body);
    if (!converted) return fail(converted.error().message);
  }
  // Refers either to the body's own bytes or to `converted`; both live until the write below has
  // finished.
  const std::string& bytes =
      call.message.body.is_raw() ? call.message.body.bytes() : converted.value();

  // The base directory comes from the options header. When that header is ignored, the path is
  // resolved with no base.
  auto resolved = resolve_path_argument(argument.value(), options.base_dir, settings_.folders);
  if (!resolved) return fail(resolved.error().message);
  if (auto allowed = test_scope(resolved.value(), scope.value()); !allowed) {
    return fail(allowed.error().message);
  }
  auto written = write_whole_file(resolved.value(), bytes, options.write, fs_);
  if (!written) return fail(written.error().message);
  call.reply.answer_value(nullptr);
}

void FsGroup::read_dir(CommandCall& call) {
  auto target = prepare<FsBaseOptions>(call);
  if (!target) return call.reply.answer_error_text(target.error().message);
  auto entries = read_directory(target->path, fs_);
  if (!entries) return call.reply.answer_error_text(entries.error().message);
  call.reply.answer_value(entries.value());
}

void FsGroup::read_lines(CommandCall& call) {
  auto target = prepare<FsBaseOptions>(call);
  if (!target) return call.reply.answer_error_text(target.error().message);
  // A failed open returns the negated errno, which is why `-fd` is passed on.
  int fd = fs_.open(target->path, O_RDONLY, 0);
  if (fd < 0) {
    return call.reply.answer_error_text(open_failure(target->path, -fd).message);
  }
  auto reader = std::make_shared<LineReader>();
  reader->fd = fd;
  reader->fs = &fs_;
  std::uint32_t id;
  {
    // Ids start at 1 and count up under the same lock that guards the map, because other workers
    // may be looking up readers at the same time.
    std::lock_guard lock(readers_mutex_);
    id = next_reader_++;
    readers_[id] = std::move(reader);
  }
  call.reply.answer_value(id);
}

// The answer is the line's bytes without its line break, followed by one
// byte: 1 once the file has no further line (the reader is then closed), 0
// otherwise.
void FsGroup::read_lines_next(CommandCall& call) {
  auto id = read_argument<std::uint32_t>(call, "rid");
  if (!id) return call.reply.answer_error_text(id.error().message);
  std::shared_ptr<LineReader> reader;
  {
    std::lock_guard lock(readers_mutex_);
    auto it = readers_.find(id.value());
    if (it != readers_.end()) reader = it->second;
  }
  // An id that was never handed out or has already finished gets this answer.
  if (!reader) return call.reply.answer_error_text("bad resource id");

  std::string line;
  bool last = false;
  {
    std::lock_guard lock(reader->mutex);
    std::size_t newline;
    // Reads in 64 KiB steps until a line break is buffered or the file has ended.
    while ((newline = reader->pending.find('\n')) == std::string::npos && !reader->at_end) {
      char buffer[65536];
      ssize_t n = fs_.read(reader->fd, buffer, sizeof buffer);
      if (n == -EINTR) continue;
      if (n < 0) {
        // On a read error the reader stays registered and keeps `pending`, so a later call under
        // the same id reads again.
        return call.reply.answer_error_text(read_line_failure(static_cast<int>(-n)).message);
      }
      if (n == 0) {
        reader->at_end = true;
      } else {
        reader->pending.append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (newline != std::string::npos) {
      line = reader->pending.substr(0, newline);
      reader->pending.erase(0, newline + 1);
    } else {
      line = std::move(reader->pending);
      reader->pending.clear();
      last = true;
    }
    // A trailing "\r" is dropped so CRLF files give the same lines as LF files. Example:
    // "ab\r\ncd" answers "ab"+0, then "cd"+1. A file "ab\n" answers "ab"+0, then ""+1.
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  if (last) {
    // Taken only after the reader's lock is released, so the two locks are never held together.
    std::lock_guard lock(readers_mutex_);
    readers_.erase(id.value());
  }
  line += static_cast<char>(last ? 1 : 0);
  call.reply.answer_bytes(std::move(line));
}

}  // namespace tessery
