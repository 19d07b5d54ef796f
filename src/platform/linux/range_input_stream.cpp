/*
 * Serves one slice of an open file as a GInputStream, through a GObject class registered by hand.
 * Creation stores the descriptor, offset and length; a read takes bytes at the offset with pread
 * and moves offset and remaining along together, until remaining is zero and the stream reports
 * its end. The descriptor is closed by close or, failing that, at finalization.
 */
#include "platform/linux/range_input_stream.h"

#include <cerrno>

#include <unistd.h>

namespace mv::platform {
namespace {

// GObject casts between this and GInputStream by address, so the parent must stay the first
// member.
struct RangeStream {
  GInputStream parent;
  int fd;
  std::uint64_t offset;
  std::uint64_t remaining;
};

struct RangeStreamClass {
  GInputStreamClass parent_class;
};

gpointer parent_class = nullptr;

RangeStream* self_of(GInputStream* stream) { return reinterpret_cast<RangeStream*>(stream); }

// Runs from both close and finalize. The -1 makes the second run do nothing, so a descriptor
// number that has been reused since is left alone.
void close_fd(RangeStream* self) {
  if (self->fd >= 0) {
    ::close(self->fd);
    self->fd = -1;
  }
}

gssize range_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  RangeStream* self = self_of(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  if (self->remaining == 0 || count == 0) return 0;
  // With 100 bytes remaining, a request for 4096 becomes 100, so nothing past the range goes out.
  if (count > self->remaining) count = static_cast<gsize>(self->remaining);
  ssize_t n;
  do {
    n = ::pread(self->fd, buffer, count, static_cast<off_t>(self->offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int e = errno;
    g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(e), g_strerror(e));
    return -1;
  }
  if (n == 0) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the file ended before the requested range");
    return -1;
  }
  self->offset += static_cast<std::uint64_t>(n);
  self->remaining -= static_cast<std::uint64_t>(n);
  return n;
}

gboolean range_close(GInputStream* stream, GCancellable*, GError**) {
  close_fd(self_of(stream));
  return TRUE;
}

void range_finalize(GObject* object) {
  close_fd(reinterpret_cast<RangeStream*>(object));
  reinterpret_cast<GObjectClass*>(parent_class)->finalize(object);
}

void range_class_init(gpointer klass, gpointer) {
  parent_class = g_type_class_peek_parent(klass);
  reinterpret_cast<GObjectClass*>(klass)->finalize = range_finalize;
  auto* stream_class = reinterpret_cast<GInputStreamClass*>(klass);
  stream_class->read_fn = range_read;
  stream_class->close_fn = range_close;
}

void range_init(GTypeInstance* instance, gpointer) {
  auto* self = reinterpret_cast<RangeStream*>(instance);
  self->fd = -1;
  self->offset = 0;
  self->remaining = 0;
}

// The type is registered on first use; g_once_init_enter lets one thread do it while others wait.
GType range_stream_type() {
  static gsize type = 0;
  if (g_once_init_enter(&type)) {
    GType t = g_type_register_static_simple(g_input_stream_get_type(), g_intern_static_string("MvRangeInputStream"),
                                            sizeof(RangeStreamClass), range_class_init, sizeof(RangeStream),
                                            range_init, static_cast<GTypeFlags>(0));
    g_once_init_leave(&type, t);
  }
  return static_cast<GType>(type);
}

}  // namespace

GInputStream* range_input_stream_new(int fd, std::uint64_t offset, std::uint64_t length) {
  auto* self = static_cast<RangeStream*>(g_object_new(range_stream_type(), nullptr));
  self->fd = fd;
  self->offset = offset;
  self->remaining = length;
  return &self->parent;
}

}  // namespace mv::platform
