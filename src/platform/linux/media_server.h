// A loopback HTTP server for stored media. WebKitGTK's <video> cannot read a
// custom scheme (GStreamer has no handler for it), so video, and for
// simplicity every stored medium, is also served over plain HTTP on
// 127.0.0.1 through the same request handler as the "mvmedia" scheme.
//
// Any local process can reach a loopback port, so every address carries a
// random secret path prefix from the system's cryptographic generator;
// requests outside it get a bare 404. Only GET, HEAD and OPTIONS are served.
//
// The server runs its own GLib main context on its own thread (the GTK main
// loop is busy with the windows) and streams file bodies in 64 KiB pieces,
// never holding a whole file in memory.
//
// Only the program's own user is served: the owner of each loopback
// connection is looked up (platform/linux/tcp_peer_owner.h) and a connection
// of anyone else is closed before a byte of it is read. Even so, the server
// holds only so many connections at once (more are closed as they come),
// drops one that shows no activity for a while or takes too long to send a
// request's head (a byte now and then does not keep it), and keeps accepting
// whatever happened, even after the process ran out of descriptors for a
// moment.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/base/result.h"

namespace mv::platform {

class MediaServer {
 public:
  // Names the media folder for each request (called on the server's thread;
  // it may take the shared state's lock briefly, never wait for the main
  // thread).
  using FolderSource = std::function<std::filesystem::path()>;

  struct Limits {
    // Connections held at once; far above what the web views open.
    std::size_t max_connections = 64;
    // A connection with nothing read or written for this long is closed.
    std::chrono::seconds idle_timeout{60};
    // A request whose head has not arrived whole this long after it began
    // ends its connection, however steadily its bytes trickle in.
    std::chrono::milliseconds head_timeout{10'000};
  };

  // Binds 127.0.0.1 on a port the system picks and starts serving.
  static Result<std::unique_ptr<MediaServer>> start(FolderSource folder);
  static Result<std::unique_ptr<MediaServer>> start(FolderSource folder, Limits limits);

  ~MediaServer();  // stop()
  MediaServer(const MediaServer&) = delete;
  MediaServer& operator=(const MediaServer&) = delete;

  // "http://127.0.0.1:PORT/SECRET/": the prefix for a media path
  // percent-encoded as one component (what convertFileSrc appends).
  const std::string& base_url() const;

  // Closes the listener and every connection and joins the thread. Safe to
  // call more than once.
  void stop();

  struct Impl;

 private:
  explicit MediaServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace mv::platform
