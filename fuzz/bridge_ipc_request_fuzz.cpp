// Feeds arbitrary POSTs (and other methods) to the `ipc` protocol handler.
// Every request must get at most one answer, and every answer the CORS
// headers; a 200 must say "ok" or "error".
#include <fuzzer/FuzzedDataProvider.h>

#include "core/bridge/ipc_request.h"
#include "fuzz_bridge.h"

using namespace tessery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // A lowercase method and an empty method sit beside the real ones; the index range 0..4 covers
  // all five.
  static const char* kMethods[] = {"POST", "OPTIONS", "GET", "post", ""};
  // "content-type" matches "Content-Type" under the case-insensitive removal below. "path" is not
  // among the default headers.
  static const char* kNames[] = {"Content-Type",  "Host-Invoke-Key", "Origin",
                                 "Host-Callback", "Host-Error",      "path",
                                 "content-type"};
  ProtocolRequest request;
  request.method = kMethods[in.ConsumeIntegralInRange<int>(0, 4)];
  request.url = "ipc://localhost/" + in.ConsumeRandomLengthString(64);
  // Well-formed headers most of the time, so the fuzzer gets past the checks.
  request.headers = {{"Content-Type", "application/json"},
                     {"Host-Invoke-Key", fuzzing::kKey},
                     {"Origin", "tessery://localhost"},
                     {"Host-Callback", "1"},
                     {"Host-Error", "2"}};
  // Up to four edits. Each either sets a header to random text or removes every header of that
  // name, comparing names without regard to ASCII case.
  int changes = in.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < changes; ++i) {
    const char* name = kNames[in.ConsumeIntegralInRange<int>(0, 6)];
    if (in.ConsumeBool()) {
      request.headers.set(name, in.ConsumeRandomLengthString(40));
    } else {
      // Removal rebuilds the list from the entries that do not match, instead of editing the list
      // in place.
      HeaderList kept;
      for (const auto& [n, v] : request.headers.entries())
        if (!equals_ignore_ascii_case(n, name)) kept.add(n, v);
      request.headers = kept;
    }
  }
  // The body takes every byte left after the header edits.
  request.body = in.ConsumeRemainingBytesAsString();

  (void)parse_ipc_request(request);

  fuzzing::Recorder recorder;
  CommandBridge bridge = fuzzing::make_bridge(recorder);
  // Counts the calls to the Responder. The count is checked once `handle_ipc_request` returns.
  int answers = 0;
  bridge.handle_ipc_request("main", request, Responder([&](ProtocolResponse r) {
                              ++answers;
                              fuzzing::check(r.headers.get("Access-Control-Allow-Origin") == "*",
                                             "allow-origin header");
                              fuzzing::check(r.headers.contains("Access-Control-Expose-Headers"),
                                             "expose-headers header");
                              // The Host-Response value is checked only for a 200 answer to a
                              // method that is exactly "POST".
                              if (r.status == 200 && request.method == "POST") {
                                auto h = r.headers.get("Host-Response");
                                fuzzing::check(h == "ok" || h == "error", "Host-Response value");
                              }
                            }));
  fuzzing::check(answers <= 1, "answered at most once");
  return 0;
}
