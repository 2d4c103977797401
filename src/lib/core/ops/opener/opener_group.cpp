/*
 * Carries out the opener's three operations, each as a task on the worker pool with its own copy
 * of the call. open_url and open_path first gather the command's and then the global scope
 * entries, read their arguments, test the target against those entries and the `with` rule, and
 * only then pass it to the launcher through open_target. reveal_item_in_dir does no scope test: it
 * groups the paths by parent folder and asks the file manager to select them. Every outcome, error
 * or success, goes back through call.reply.
 */
#include "core/ops/opener/opener_group.h"

#include <algorithm>

#include "core/argument_reader.h"
#include "core/bridge/init_scripts.h"
#include "core/ops/fs/path_scope.h"
#include "core/paths/absolute_path.h"
#include "core/permissions/glob.h"

namespace tessery {
namespace {

// The part of the refusal texts that names the `with` value.
std::string with_suffix(const std::optional<std::string>& with) {
  // Gives " with firefox" for a `with` of "firefox", and an empty text when `with` is absent.
  return with ? " with " + *with : std::string();
}

// "inAppBrowser" asks for nothing beyond the default handler.
std::optional<std::string> effective_with(std::optional<std::string> with) {
  // Only "inAppBrowser" is cleared here, so it passes the "not supported" check in open_url and
  // open_path; any other name given after a passed scope test is refused there.
  if (with && *with == "inAppBrowser") return std::nullopt;
  return with;
}

// The pattern is compiled on every call and before the app rule is checked, so a bad glob fails
// the whole call whenever the loop reaches that entry, even if its app rule would not have
// admitted the `with`.
Result<bool> url_entry_admits(const OpenerScopeEntry& entry, const std::string& url,
                              const std::optional<std::string>& with) {
  auto pattern = GlobPattern::compile(entry.pattern);
  if (!pattern) return make_error("invalid glob pattern: " + pattern.error().message);
  // URLs are compared as the page wrote them, letter case included; "*"
  // runs across "/" here. A "/" of the pattern also stands for a "\" of the
  // text, which the second comparison, with every "\" read as "/", admits.
  if (!entry.admits_with(with)) return false;
  if (pattern->matches(url, GlobOptions::plain())) return true;
  // A URL without any "\" has nothing a second pass could add, so a failed first match is final.
  if (url.find('\\') == std::string::npos) return false;
  std::string slashed = url;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return pattern->matches(slashed, GlobOptions::plain());
}

}  // namespace

// fs_ is set after settings_ because it is declared after it; it refers to the file system in the
// settings or to FileSystem::real(), and owns neither.
OpenerGroup::OpenerGroup(Settings settings)
    : settings_(std::move(settings)), fs_(settings_.fs ? *settings_.fs : FileSystem::real()) {}

std::shared_ptr<Launcher> OpenerGroup::launcher() const { return settings_.launcher; }

std::string OpenerGroup::init_script() const { return opener_init_script(); }

// Unknown names return false, leaving the call unanswered for the caller to deal with; known names
// return true at once, before the operation has run.
bool OpenerGroup::handle(std::string_view operation, CommandCall& call) {
  void (OpenerGroup::*run)(CommandCall&) = nullptr;
  if (operation == "open_url") {
    run = &OpenerGroup::open_url;
  } else if (operation == "open_path") {
    run = &OpenerGroup::open_path;
  } else if (operation == "reveal_item_in_dir") {
    run = &OpenerGroup::reveal_item_in_dir;
  } else {
    return false;
  }
  // The pool is chosen on every call, so a null pool in the settings means the shared pool each
  // time.
  WorkerPool& pool = settings_.pool ? *settings_.pool : WorkerPool::shared();
  // The call is copied into the task, which replies later from a worker thread; spawn_blocking
  // suits a task that waits on the desktop inside the launcher.
  pool.spawn_blocking([this, run, call]() mutable { (this->*run)(call); });
  return true;
}

// Each side lists the command's entries before the global ones; an empty source function adds
// nothing, and the first source that fails ends the gathering with its error and no entries.
Result<OpenerScopeLists> OpenerGroup::scopes(const CommandCall& call) const {
  OpenerScopeLists all;
  for (const auto* source : {&settings_.command_scope, &settings_.global_scope}) {
    if (!*source) continue;
    auto lists = (*source)(call);
    if (!lists) return lists.error();
    all.allow.insert(all.allow.end(), lists->allow.begin(), lists->allow.end());
    all.deny.insert(all.deny.end(), lists->deny.begin(), lists->deny.end());
  }
  return all;
}

// Without a launcher every hand-over fails with the fixed not-implemented text.
Result<void> OpenerGroup::open_target(const std::string& target, const std::string& uri) {
  auto desktop = launcher();
  if (!desktop) return make_error("Function not implemented (os error 38)");
  struct stat info {};
  // The target is passed to stat as it stands, so for open_url the URL text reaches the file
  // manager only where that text names an existing folder.
  if (fs_.stat(target, &info) == 0 && S_ISDIR(info.st_mode)) {
    std::string folder = absolute_path(target);
    // The file manager's error is dropped; its refusal only makes the folder go to the default
    // handler as a file URI.
    if (desktop->show_folder(folder).ok()) return {};
    return desktop->open_uri(file_uri(folder));
  }
  return desktop->open_uri(uri);
}

// Gathers the scopes, then reads `url` and then `with`, so a scope error is reported before any
// argument error.
void OpenerGroup::open_url(CommandCall& call) {
  auto lists = scopes(call);
  if (!lists) return call.reply.answer_error_text(lists.error().message);
  auto url = read_argument<std::string>(call, "url");
  if (!url) return call.reply.answer_error_text(url.error().message);
  auto with = read_optional_argument<std::string>(call, "with");
  if (!with) return call.reply.answer_error_text(with.error().message);

  const std::string refusal = "Not allowed to open url " + url.value() + with_suffix(with.value());
  for (const auto* side : {&lists->deny, &lists->allow}) {
    bool admitted = false;
    for (const auto& entry : *side) {
      if (entry.kind != OpenerScopeEntry::Kind::Url) continue;
      auto admits = url_entry_admits(entry, url.value(), with.value());
      if (!admits) return call.reply.answer_error_text(admits.error().message);
      if (admits.value()) {
        admitted = true;
        break;
      }
    }
    if (side == &lists->deny && admitted) return call.reply.answer_error_text(refusal);
    if (side == &lists->allow && !admitted) return call.reply.answer_error_text(refusal);
  }
  // The scope is tested first, so a named program that the scope refuses gets the refusal text,
  // not this one.
  if (effective_with(with.value())) {
    return call.reply.answer_error_text("opening with a named program is not supported");
  }
  // The URL serves both as the path tested for a folder and as the URI handed to the default
  // handler.
  auto opened = open_target(url.value(), url.value());
  if (!opened) return call.reply.answer_error_text(opened.error().message);
  call.reply.answer_value(nullptr);
}

// Builds its own CallPathScope from the path entries alone, allow entries before deny entries. A
// bad glob on either side fails the call with its error.
void OpenerGroup::open_path(CommandCall& call) {
  auto lists = scopes(call);
  if (!lists) return call.reply.answer_error_text(lists.error().message);
  auto path = read_argument<std::string>(call, "path");
  if (!path) return call.reply.answer_error_text(path.error().message);
  auto with = read_optional_argument<std::string>(call, "with");
  if (!with) return call.reply.answer_error_text(with.error().message);

  CallPathScope scope;
  bool with_admitted = false;
  for (const auto& entry : lists->allow) {
    if (entry.kind != OpenerScopeEntry::Kind::Path) continue;
    if (auto added = scope.allow.add_entry(entry.pattern, settings_.folders, fs_); !added) {
      return call.reply.answer_error_text(added.error().message);
    }
    // The `with` test is passed if any allow path entry admits the `with`, whether or not that
    // entry's pattern matches the path; the app rules of deny entries are not consulted.
    with_admitted = with_admitted || entry.admits_with(with.value());
  }
  for (const auto& entry : lists->deny) {
    if (entry.kind != OpenerScopeEntry::Kind::Path) continue;
    if (auto added = scope.deny.add_entry(entry.pattern, settings_.folders, fs_); !added) {
      return call.reply.answer_error_text(added.error().message);
    }
  }
  // An empty standing scope leaves only the entries of this call to decide.
  const StandingPathScope no_standing_entries;
  // With no allow path entries, with_admitted stays false and every path is refused.
  if (!with_admitted || !path_scope_admits(path.value(), scope, no_standing_entries, fs_)) {
    return call.reply.answer_error_text("Not allowed to open path " + path.value() +
                                        with_suffix(with.value()));
  }
  if (effective_with(with.value())) {
    return call.reply.answer_error_text("opening with a named program is not supported");
  }
  // The raw path is tested for a folder, while the default handler gets the file URI of its
  // absolute form.
  auto opened = open_target(path.value(), file_uri(absolute_path(path.value())));
  if (!opened) return call.reply.answer_error_text(opened.error().message);
  call.reply.answer_value(nullptr);
}

// Reads only `paths`; no scope entries are gathered or tested here.
void OpenerGroup::reveal_item_in_dir(CommandCall& call) {
  auto paths = read_argument<std::vector<std::string>>(call, "paths");
  if (!paths) return call.reply.answer_error_text(paths.error().message);
  // Grouped by parent folder, in the order the folders first appear.
  std::vector<std::pair<std::string, std::vector<std::string>>> folders;
  // A path whose parent folder comes out empty stops the call before anything is shown, and the
  // error names the path as given.
  for (const auto& path : paths.value()) {
    std::string absolute = absolute_path(path);
    std::string parent = parent_folder(absolute);
    if (parent.empty()) {
      return call.reply.answer_error_text("Path doesn't have a parent: " + path);
    }
    // A linear search keeps the folders in order of first appearance: with parents "/a" and "/b",
    // the paths "/a/x", "/b/y" and "/a/z" group as "/a" with "/a/x" and "/a/z", then "/b" with
    // "/b/y". A repeated path is listed again.
    auto it = std::find_if(folders.begin(), folders.end(),
                           [&](const auto& f) { return f.first == parent; });
    if (it == folders.end()) {
      folders.push_back({parent, {}});
      it = folders.end() - 1;
    }
    it->second.push_back(absolute);
  }
  for (const auto& [folder, items] : folders) {
    struct stat info {};
    // A parent folder that cannot be passed to stat ends the call with this fixed text; the
    // folders before it have already been shown.
    if (fs_.stat(folder, &info) != 0) {
      return call.reply.answer_error_text("Failed to convert path '" + folder + "' to ITEMIDLIST");
    }
    // The launcher is looked up for each folder, so a missing one fails at the first folder that
    // exists.
    auto desktop = launcher();
    if (!desktop) return call.reply.answer_error_text("Function not implemented (os error 38)");
    if (!desktop->show_items(folder, items).ok()) {
      // Without a file manager that selects items, the folder itself opens.
      if (auto opened = desktop->open_uri(file_uri(folder)); !opened) {
        return call.reply.answer_error_text(opened.error().message);
      }
    }
  }
  call.reply.answer_value(nullptr);
}

}  // namespace tessery
