/*
 * Answers a protocol request while no bridge is attached. Every answer gets CORS headers, OPTIONS
 * gets a preflight answer, other non-POST methods get 405, and every POST gets 500.
 */
#include "app/ipc_fallback.h"

namespace tessery {

ProtocolResponse answer_ipc_without_bridge(const ProtocolRequest& request) {
  ProtocolResponse response;
  response.headers.add("Access-Control-Allow-Origin", "*");
  response.headers.add("Access-Control-Expose-Headers", "Host-Response");
  // OPTIONS sets no status or body here, only the allowed headers.
  if (request.method == "OPTIONS") {
    response.headers.add("Access-Control-Allow-Headers", "*");
  } else if (request.method != "POST") {
    response.status = 405;
    response.headers.add("Content-Type", "text/plain");
    response.body = "only POST and OPTIONS are allowed";
  } else {
    response.status = 500;
    response.headers.add("Content-Type", "text/plain");
    response.body = "no command bridge is attached";
  }
  return response;
}

}  // namespace tessery
