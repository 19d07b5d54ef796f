// The bench's loopback HTTP server: the embedded page, the custom schemes,
// commands, the pages' event streams and the tests' controls, on 127.0.0.1
// only, at a port the system picks.
//
//   GET  /, /index.html, /app.js, /app.css   the embedded page
//   POST /__invoke/<command>                 a command; header x-morvanith-invoke
//                                            "json" (body: the argument object)
//                                            or "raw" (body: the bytes, headers
//                                            passed on); 200 JSON or 400 error text
//   GET  /__events?window=<label>            server-sent events of that window:
//                                            data lines of {event, payload};
//                                            "dragdrop" events carry drag-and-drop
//   GET  /__scheme/<scheme>/<path>           a custom scheme's answer ("mvmedia")
//   POST /__test/emit {event, payload, window?}   an event, as the program sends one
//   POST /__test/drag {window?, ...message}       a drag-and-drop message
//   GET  /__test/status                      connected pages, windows, event counts
//   GET  /__test/log                         every command received and its outcome
//   POST /__test/quit                        ends the bench
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "bench_host.h"
#include "core/base/result.h"

namespace mv::bench {

class BenchServer {
 public:
  explicit BenchServer(BenchHost& host);
  ~BenchServer();
  BenchServer(const BenchServer&) = delete;
  BenchServer& operator=(const BenchServer&) = delete;

  // Binds 127.0.0.1 (the given port, or one the system picks for 0) and
  // serves on a thread of its own; the origin, "http://127.0.0.1:PORT".
  Result<std::string> start(int port = 0);
  // Ends the event streams, stops listening and joins the thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The content security policy the bench serves the document with: the same
// shape as the desktop's, with this origin in place of the app's schemes.
std::string bench_content_security_policy();

}  // namespace mv::bench
