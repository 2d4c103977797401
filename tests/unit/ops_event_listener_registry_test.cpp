/*
 * Tests the listener registry, event targets and delivery scripts without any view. EventTarget
 * must survive a JSON round trip byte for byte and refuse malformed input. A fixture fills one
 * ListenerRegistry with records under views "main", "side" and "third", and its chosen helper
 * turns select's per-view entries into a sorted id list for one view. Later tests cover removal by
 * id, the close-listener check, document changes that drop a view's records, the exact script
 * emit_event hands its sink, and the record count after concurrent add, check and remove.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/ops/event/event_delivery.h"
#include "core/ops/event/event_target.h"
#include "core/ops/event/listener_registry.h"

namespace tessery {
namespace {

using Kind = EventTargetKind;
// Held as a string_view, so the documents test builds a std::string from it before passing it to
// the registry.
constexpr std::string_view kCloseEvent = "host://close-requested";

TEST(EventTarget, RoundTripsThroughJson) {
  // Each text must come back unchanged from to_json().dump(), so the key order (kind, then label)
  // is checked too. The label is left out for Any and App, and an empty label is still written for
  // WebviewWindow.
  for (const char* text :
       {R"({"kind":"Any"})", R"({"kind":"App"})", R"({"kind":"AnyLabel","label":"x"})",
        R"({"kind":"Window","label":"main"})", R"({"kind":"Webview","label":"main"})",
        R"({"kind":"WebviewWindow","label":""})"}) {
    SCOPED_TRACE(text);
    auto target = EventTarget::from_json(nlohmann::json::parse(text));
    ASSERT_TRUE(target.ok());
    EXPECT_EQ(target.value().to_json().dump(), text);
  }
}

// Refused inputs: a bare string, an object with no kind, a lowercase kind (kinds compare with
// case), a kind that needs a label but has none, a label that is not text, and a kind that is not
// text.
TEST(EventTarget, RefusesMalformedTargets) {
  for (const char* text :
       {R"("Any")", R"({})", R"({"kind":"window","label":"main"})", R"({"kind":"Window"})",
        R"({"kind":"Window","label":3})", R"({"kind":7})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(EventTarget::from_json(nlohmann::json::parse(text)).ok());
  }
}

// Holds only while no other thread draws an id between the two calls.
TEST(ListenerCounter, GrowsByOne) {
  ListenerId first = next_listener_id();
  ListenerId second = next_listener_id();
  EXPECT_EQ(second, first + 1);
}

// Listeners 1 to 7 are under "main", with one per target kind plus a Window target for another
// label. Listener 8 is under "side", and listener 9 belongs to another event under "third". Each
// selection in the table below therefore picks a distinct subset.
class ListenerSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.add("ev", "main", {1, EventTarget::any()});
    registry.add("ev", "main", {2, {Kind::Window, "main"}});
    registry.add("ev", "main", {3, {Kind::WebviewWindow, "main"}});
    registry.add("ev", "main", {4, {Kind::Webview, "main"}});
    registry.add("ev", "main", {5, {Kind::AnyLabel, "main"}});
    registry.add("ev", "main", {6, {Kind::App, ""}});
    registry.add("ev", "main", {7, {Kind::Window, "other"}});
    registry.add("ev", "side", {8, {Kind::Webview, "side"}});
    registry.add("other-event", "third", {9, EventTarget::any()});
  }

  // Returns the ids of select's entry for one view, sorted so that registry order does not matter.
  // 999, which no fixture listener uses, means select gave no entry for that view, which is not
  // the same as an entry with no ids.
  std::vector<ListenerId> chosen(const EmitSelection& selection, const std::string& view) {
    for (auto& v : registry.select("ev", selection)) {
      if (v.webview == view) {
        std::sort(v.ids.begin(), v.ids.end());
        return v.ids;
      }
    }
    return {999};  // marks "no entry for the view"
  }

  ListenerRegistry registry;
};

// A view with records for the event gets an entry even when none of its ids match, as side's empty
// lists show. "third" holds only another event and never gets one. Any (1) is chosen by every
// selection. to_window("main") picks Window main (2) and WebviewWindow main (3) but not Webview
// main (4). to_webview("main") picks 3 and 4 but not 2, and to_target matches only the identical
// target.
TEST_F(ListenerSelection, ChoosesAnyTogetherWithTheSelectedTargets) {
  using V = std::vector<ListenerId>;
  struct Case {
    const char* name;
    EmitSelection selection;
    V main;
    V side;
  } cases[] = {
      {"everyone", EmitSelection::everyone(), {1, 2, 3, 4, 5, 6, 7}, {8}},
      {"window main", EmitSelection::to_window("main"), {1, 2, 3}, {}},
      {"webview main", EmitSelection::to_webview("main"), {1, 3, 4}, {}},
      {"webview side", EmitSelection::to_webview("side"), {1}, {8}},
      {"exact AnyLabel", EmitSelection::to_target({Kind::AnyLabel, "main"}), {1, 5}, {}},
      {"exact App", EmitSelection::to_target({Kind::App, ""}), {1, 6}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chosen(c.selection, "main"), c.main);
    EXPECT_EQ(chosen(c.selection, "side"), c.side);
    EXPECT_EQ(chosen(c.selection, "third"), V{999});
  }
}

TEST_F(ListenerSelection, CloseTestCountsOnlyWindowTargetsOfThatLabel) {
  ListenerRegistry r;
  r.add("host://close-requested", "main", {10, EventTarget::any()});
  r.add("host://close-requested", "main", {11, {Kind::AnyLabel, "main"}});
  r.add("host://close-requested", "main", {12, {Kind::Webview, "main"}});
  // Any, AnyLabel and Webview records for the same label do not count; only a Window-like target
  // with this exact label does.
  EXPECT_FALSE(r.has_window_listener("host://close-requested", "main"));
  r.add("host://close-requested", "main", {13, {Kind::WebviewWindow, "main"}});
  EXPECT_TRUE(r.has_window_listener("host://close-requested", "main"));
  // Labels compare with case, so "Main" finds nothing.
  EXPECT_FALSE(r.has_window_listener("host://close-requested", "Main"));
  // remove takes only the event and the id, with no view, and here drops the one record that made
  // the check true.
  r.remove("host://close-requested", 13);
  EXPECT_FALSE(r.has_window_listener("host://close-requested", "main"));
}

TEST_F(ListenerSelection, RemoveDropsTheNumberInEveryViewAndIgnoresUnknowns) {
  // Id 2 now exists under both views. The single remove below must drop it from both, leaving side
  // with only 8.
  registry.add("ev", "side", {2, EventTarget::any()});
  registry.remove("ev", 2);
  // Unknown ids and unknown events are ignored without error.
  registry.remove("ev", 12345);
  registry.remove("no-such-event", 1);
  EXPECT_EQ(chosen(EmitSelection::everyone(), "main"), (std::vector<ListenerId>{1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(chosen(EmitSelection::everyone(), "side"), (std::vector<ListenerId>{8}));
  // Once side has no records for the event, select gives no entry for it, so chosen yields 999
  // rather than an empty list.
  registry.remove("ev", 8);
  EXPECT_EQ(chosen(EmitSelection::everyone(), "side"), (std::vector<ListenerId>{999}));
}

TEST_F(ListenerSelection, EmitSendsOneScriptPerViewWithRecords) {
  std::vector<std::pair<std::string, std::string>> sent;
  auto sink = [&](const std::string& view, std::string script) {
    sent.emplace_back(view, std::move(script));
  };
  // to_window("side") matches only Any listener 1 under main. Side still gets a script with an
  // empty id list, because by default views with no chosen id are sent one. The return value is
  // the number of scripts sent.
  EXPECT_EQ(emit_event(registry, sink, "ev", "null", EmitSelection::to_window("side")), 2u);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].first, "side");
  // The script looks up a page-side function, calls it only if it exists, and passes the event
  // name in single quotes, the payload text unchanged and the chosen ids.
  EXPECT_EQ(sent[1].second,
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn "
            "&& fn({event: 'ev', payload: null}, []) })()");

  sent.clear();
  // EmptySelection::Skip leaves out views whose selection is empty, so only main receives a
  // script.
  EXPECT_EQ(emit_event(registry, sink, "ev", "null", EmitSelection::to_window("side"),
                       EmptySelection::Skip),
            1u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "main");

  sent.clear();
  // No view holds a record of this event, so nothing is sent and the count is zero.
  EXPECT_EQ(emit_event(registry, sink, "nobody-listens", "{}", EmitSelection::everyone()), 0u);
  EXPECT_TRUE(sent.empty());
}

// Records belong to the document that made them: a reload, or the page
// brought back after its web process ended, starts with none.
TEST(ListenerDocuments, ANewDocumentStartsWithoutTheOldOnesRecords) {
  ListenerRegistry r;
  const std::string close(kCloseEvent);
  r.add(close, "main", {1, EventTarget::window("main")});
  r.add("ev", "main", {2, EventTarget::any()});
  r.add(close, "side", {3, EventTarget::window("main")});
  const DocumentId old_document = r.current_document("main");

  // begin_document gives a new document id and clears every record of that view for all events.
  // Records under other views stay.
  const DocumentId next = r.begin_document("main");
  EXPECT_NE(next, old_document);
  EXPECT_TRUE(r.records(close, "main").empty());
  EXPECT_TRUE(r.records("ev", "main").empty());
  EXPECT_TRUE(r.select("ev", EmitSelection::everyone()).empty()) << "no entry is left behind";
  EXPECT_EQ(r.records(close, "side").size(), 1u) << "other views keep theirs";

  // A listen the old document sent, arriving now, is not recorded.
  EXPECT_FALSE(r.add(close, "main", {4, EventTarget::window("main")}, old_document));
  // Record 3 is held by side but targets window main. It is removed so that no record anywhere
  // could make the check below true.
  r.remove(close, 3);
  EXPECT_FALSE(r.has_window_listener(close, "main"));
  EXPECT_TRUE(r.add(close, "main", {5, EventTarget::window("main")}, next));
  EXPECT_TRUE(r.has_window_listener(close, "main"));
}

TEST(EventDeliveryScript, EmbedsNameInQuotesAndPayloadAsJson) {
  // The payload's quotes stay escaped inside the C++ literal, but they are inserted as raw JSON.
  // The id list is printed as a JSON array without spaces.
  EXPECT_EQ(event_delivery_script("host://close-requested", R"({"a":[1,"x"]})", {3, 0}),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; fn "
            "&& fn({event: 'host://close-requested', payload: {\"a\":[1,\"x\"]}}, [3,0]) })()");
}

// The four threads use disjoint ids (t*1000 plus 0 to 499). Each thread adds every id, runs a
// close check, and removes the odd ids. That leaves 250 even ids per thread, so exactly 1000
// records must remain if no add or remove is lost or doubled under contention.
TEST(ListenerRegistryThreads, ConcurrentListenAndCloseTestStayConsistent) {
  ListenerRegistry r;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&r, t] {
      for (ListenerId i = 0; i < 500; ++i) {
        ListenerId id = static_cast<ListenerId>(t * 1000) + i;
        r.add("e", "main", {id, EventTarget::window("main")});
        (void)r.has_window_listener("e", "main");
        if (i % 2) r.remove("e", id);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(r.records("e", "main").size(), 4u * 250u);
}

}  // namespace
}  // namespace tessery
