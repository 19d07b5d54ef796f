// One left click at (X, Y) on a wlroots compositor's output of W x H pixels,
// through a virtual pointer, for the desktop tests: a headless sway has no
// pointer of its own. The pointer is kept a moment before and after the
// click, so that clients have taken up the seat's new pointer when the
// events come.
//   mv_virtual_pointer X Y W H
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !g->manager) {
    g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kListener = {&on_global, &on_global_remove};

std::uint32_t now_ms() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void pause(wl_display* d, int ms) {
  wl_display_roundtrip(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  auto arg = [&](int i) { return static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)); };
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 3;
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &g);
  wl_display_roundtrip(display);
  if (!g.seat || !g.manager) {
    std::fprintf(stderr, "no seat or no virtual pointer here\n");
    return 4;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
  pause(display, 500);
  zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), arg(1), arg(2), arg(3), arg(4));
  zwlr_virtual_pointer_v1_frame(pointer);
  pause(display, 200);
  constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
  for (std::uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), kLeftButton, state);
    zwlr_virtual_pointer_v1_frame(pointer);
    pause(display, 50);
  }
  pause(display, 300);
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwlr_virtual_pointer_manager_v1_destroy(g.manager);
  wl_seat_destroy(g.seat);
  wl_registry_destroy(registry);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
