// The notification-area icon. The fake keeps what the program asked for; the
// Linux icon is checked from the outside, the way a panel sees it: a
// StatusNotifier watcher on a private session bus receives its registration,
// reads its title, icon and menu, and clicks menu items over D-Bus.
//
// GTK binds a process to one display for good, so each scenario of the Linux
// icon runs in a fresh child process (a death test in its "threadsafe"
// style), against a private X server and bus that the parent starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <string>
#include <vector>

#include "icons/app_icon.h"
#include "platform/fake/fake_tray.h"
#include "platform/linux/app_indicator_tray.h"
#include "support/desktop.h"
#include "support/test_util.h"

namespace mv::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = TrayMenuItem::Kind;

// Copies the PNG into a vector of its own, so that a test can damage it, as refusals() does when
// it cuts the image in half.
std::vector<std::uint8_t> icon_png() {
  std::span<const std::uint8_t> png = tray_icon_png();
  return {png.begin(), png.end()};
}

// Tests rely on the positions: index 2 is a plain item and index 3 the check item, which starts
// checked. The panel scenario also compares its six entries one by one with what arrives over
// D-Bus, so a change here changes what those tests expect.
const std::vector<TrayMenuItem> kMenu = {
    {Kind::Item, "open_dashboard", "打开澜禾", false},
    {Kind::Separator, "", "", false},
    {Kind::Item, "quick_water", "记录饮水 (+200 ml)", false},
    {Kind::Check, "toggle_fullscreen_dnd", "全屏时免打扰", true},
    {Kind::Separator, "", "", false},
    {Kind::Item, "quit_app", "退出澜禾", false},
};

// ---------------------------------------------------------------------------
// The fake
// ---------------------------------------------------------------------------

TEST(TrayFake, RecordsAndClicksLikeADesktop) {
  FakeTray tray;
  // Three bytes that are no PNG: create must fail and leave no icon, and the same object must
  // still accept a good image afterwards.
  EXPECT_FALSE(tray.create("main-tray", {1, 2, 3}, "x", kMenu).ok());
  EXPECT_FALSE(tray.exists());
  ASSERT_TRUE(tray.create("main-tray", icon_png(), "澜禾 Morvanith", kMenu).ok());
  EXPECT_TRUE(tray.exists());

  std::vector<std::string> clicks;
  // A handler that rebuilds the menu from inside the click, as the
  // full-screen item does.
  tray.on_menu_item = [&](const std::string& id) {
    // The id is copied and compared before set_menu runs, and nothing reads it later, so the
    // handler holds even if the reference points into the menu being replaced.
    clicks.push_back(id);
    if (id == "toggle_fullscreen_dnd") {
      ASSERT_TRUE(tray.set_menu({{Kind::Item, "only", "Only", false}}).ok());
    }
  };
  EXPECT_TRUE(tray.click("quick_water"));
  EXPECT_FALSE(tray.click(""));  // a separator is not an item
  EXPECT_FALSE(tray.click("no_such_item"));
  EXPECT_TRUE(tray.click("toggle_fullscreen_dnd"));
  EXPECT_EQ(clicks, (std::vector<std::string>{"quick_water", "toggle_fullscreen_dnd"}));
  ASSERT_EQ(tray.menu().size(), 1u);
  // The count is 1 after one create and one successful set_menu, so the menu given to create does
  // not count as a rebuild.
  EXPECT_EQ(tray.menu_rebuilds(), 1);

  // A failed rebuild keeps the menu there was.
  tray.fail_next_menu();
  EXPECT_FALSE(tray.set_menu(kMenu).ok());
  ASSERT_EQ(tray.menu().size(), 1u);
  EXPECT_EQ(tray.menu()[0].id, "only");

  tray.set_tooltip("Next: Eye rest in 5 min");
  // The list starts with the tooltip passed to create; set_tooltip adds to it.
  EXPECT_EQ(tray.tooltips(), (std::vector<std::string>{"澜禾 Morvanith", "Next: Eye rest in 5 min"}));
  int activations = 0;
  tray.on_activate = [&] { ++activations; };
  tray.activate();
  EXPECT_EQ(activations, 1);
}

TEST(TrayFake, CheckItemsFlipWhenClicked) {
  FakeTray tray;
  ASSERT_TRUE(tray.create("main-tray", icon_png(), "t", kMenu).ok());
  // No on_menu_item handler is set in this test, so the click has to work without one. The item
  // starts checked in kMenu, so one click leaves it unchecked.
  EXPECT_TRUE(tray.click("toggle_fullscreen_dnd"));
  EXPECT_FALSE(tray.menu()[3].checked);
  EXPECT_TRUE(tray.click("quick_water"));
  EXPECT_FALSE(tray.menu()[2].checked);  // plain items have no mark
}

// ---------------------------------------------------------------------------
// Inside the child: the panel's side, over D-Bus
// ---------------------------------------------------------------------------

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  // Turns the default main context by hand until done() holds or the time is up. The condition is
  // tested first, so one that already holds returns true without running the loop. Passing a
  // condition that is never true makes this a plain "run the loop for this long", which the
  // scenarios use to let pending work finish.
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // The deadline is looked at only between rounds. A condition that itself makes a D-Bus call,
    // such as one using item_string(), can wait up to 4 s inside call(), so the whole wait can end
    // seconds after its nominal timeout.
    if (std::chrono::steady_clock::now() > give_up) return false;
    // FALSE keeps the iteration from blocking when no event is pending; otherwise a quiet loop
    // could sleep past the deadline. The 1 ms sleep then keeps the waiting from using a whole
    // core.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Failures collected in the child and printed for the parent to show.
struct Checks {
  std::string failures;
  // Returns its argument so that a scenario can stop with finish() when later steps would make no
  // sense, and merely note the failure when they still would.
  bool check(bool ok, const std::string& what) {
    if (!ok) failures += "FAILED: " + what + "\n";
    return ok;
  }
  // The exit code is the whole verdict: 0 with no failures, 1 otherwise, and the parent expects 0.
  // Because the process ends here, destructors of objects still alive in the scenario do not run;
  // a check on cleanup therefore needs the tray's block to be closed first.
  [[noreturn]] void finish() {
    std::fputs(failures.c_str(), stderr);
    std::fflush(stderr);
    // Straight out: no leak report about GTK's process-long allocations.
    ::_exit(failures.empty() ? 0 : 1);
  }
};

// GDBus dispatches by this description: it hands on_call and on_get only the methods and
// properties named here, with arguments of the declared types.
const char kWatcherXml[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "</interface></node>";

// A panel's watcher: notes where the item registered.
class Watcher {
 public:
  // Connects, exports the object and takes the well-known name, in that order: once the name is
  // owned an item may call at once, and the object must already be there. False means no
  // connection, or no name within pump_until's default 5 s.
  bool start() {
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    // A connection of its own rather than the shared one from g_bus_get_sync, so watcher and item
    // are two separate peers on the bus although they live in one process. The message-bus flag
    // makes GDBus say hello to the bus and receive a unique name.
    conn_ = g_dbus_connection_new_for_address_sync(std::getenv("DBUS_SESSION_BUS_ADDRESS"), flags, nullptr, nullptr,
                                                   nullptr);
    if (!conn_) return false;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&Watcher::on_call, &Watcher::on_get, nullptr, {}};
    g_dbus_connection_register_object(conn_, "/StatusNotifierWatcher", info->interfaces[0], &vtable, this, nullptr,
                                      nullptr);
    // The registration holds its own reference to the interface description, so the node can be
    // released here.
    g_dbus_node_info_unref(info);
    g_bus_own_name_on_connection(conn_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 [](GDBusConnection*, const gchar*, gpointer self) {
                                   static_cast<Watcher*>(self)->owned_ = true;
                                 },
                                 nullptr, this, nullptr);
    // The name is granted asynchronously and the callback that sets owned_ arrives through the
    // main loop, so the loop has to run here.
    return pump_until([this] { return owned_; });
  }
  GDBusConnection* connection() const { return conn_; }
  // True once an item has called RegisterStatusNotifierItem; before that the service and path are
  // empty and must not be used for calls.
  bool registered() const { return !item_service_.empty(); }
  const std::string& item_service() const { return item_service_; }
  const std::string& item_path() const { return item_path_; }

 private:
  static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                      GVariant* params, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<Watcher*>(self_ptr);
    if (std::string(method) == "RegisterStatusNotifierItem") {
      const gchar* arg = nullptr;
      g_variant_get(params, "(&s)", &arg);
      // Items register in one of two ways. An argument such as "/org/example/item" is an object
      // path, and the service is then the caller's unique name, say ":1.7". Anything else is a bus
      // name, and the item sits at the conventional path "/StatusNotifierItem".
      if (arg[0] == '/') {
        self->item_service_ = sender;
        self->item_path_ = arg;
      } else {
        self->item_service_ = arg;
        self->item_path_ = "/StatusNotifierItem";
      }
    }
    // Every call is answered, with an empty reply, including RegisterStatusNotifierHost, which is
    // otherwise ignored. An unanswered invocation would leave the caller waiting until its own
    // timeout.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* prop, GError**,
                          gpointer) {
    std::string p = prop;
    // Tells the item that somebody is there to draw it; an item may hold back or fall back when a
    // watcher reports no host.
    if (p == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (p == "ProtocolVersion") return g_variant_new_int32(0);
    // Of the declared properties only RegisteredStatusNotifierItems gets here. It stays an empty
    // list even after a registration; the tests read item_service() and item_path() instead.
    return g_variant_new_strv(nullptr, 0);
  }

  GDBusConnection* conn_ = nullptr;
  bool owned_ = false;
  std::string item_service_, item_path_;
};

// A method call that lets the main loop run meanwhile (the item answers from
// this very thread). Null on error.
GVariant* call(GDBusConnection* c, const std::string& dest, const std::string& path, const char* iface,
               const char* method, GVariant* params) {
  // Lives on this function's stack and is filled in by the callback, so the callback has to run
  // before the function returns; the two timeouts below are chosen for that.
  struct Reply {
    GVariant* value = nullptr;
    bool done = false;
  } reply;
  g_dbus_connection_call(
      c, dest.c_str(), path.c_str(), iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        // The finish call hands over a reference, or null on error or timeout. It passes through
        // call() unchanged, so whoever called must unref a result that is not null.
        r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        r->done = true;
      },
      &reply);
  // Waits 4 s against the D-Bus timeout of 3000 ms, so that even an item that never answers has
  // its error delivered, and reply written, while reply still exists.
  pump_until([&] { return reply.done; }, 4s);
  return reply.value;
}

// Reads one property of the registered item. Failures come back as marked texts instead of an
// empty string, so a comparison fails and the message shows why.
std::string item_string(const Watcher& w, const char* prop) {
  GVariant* v = call(w.connection(), w.item_service(), w.item_path(), "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", "org.kde.StatusNotifierItem", prop));
  if (!v) return "<no answer>";
  GVariant* inner = nullptr;
  // Properties.Get wraps its answer twice, as a tuple holding a variant; "(v)" opens both and
  // gives a new reference to the value inside.
  g_variant_get(v, "(v)", &inner);
  // Object paths are accepted next to strings because the Menu property is one. The text is
  // borrowed from inner, so it is copied into s before inner is released.
  std::string s = g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(inner, G_VARIANT_TYPE_OBJECT_PATH)
                      ? g_variant_get_string(inner, nullptr)
                      : "<not a string>";
  g_variant_unref(inner);
  g_variant_unref(v);
  return s;
}

struct LayoutItem {
  // The number the menu's exporter gave the entry. click() needs this one, not the text id from
  // TrayMenuItem.
  int id = 0;
  std::string type;  // "separator" or "standard"
  std::string label;
  std::string toggle;  // "checkmark" or ""
  // Stays -1 when the entry sends no toggle state, which keeps "no mark" apart from 0 (off) and 1
  // (on).
  int toggle_state = -1;
};

// The visible top-level entries of the exported menu.
std::vector<LayoutItem> layout(const Watcher& w, const std::string& menu_path) {
  std::vector<LayoutItem> items;
  // An empty list of property names asks for all properties. In the call below, 0 is the root of
  // the menu and -1 asks for every level beneath it.
  const gchar* no_props[] = {nullptr};
  GVariant* v = call(w.connection(), w.item_service(), menu_path, "com.canonical.dbusmenu", "GetLayout",
                     g_variant_new("(ii^as)", 0, -1, no_props));
  // No answer gives an empty list, just like an empty menu. Callers therefore compare the size
  // with the one they expect, often inside pump_until to try again.
  if (!v) return items;
  guint32 revision = 0;
  GVariant* root = nullptr;
  g_variant_get(v, "(u@(ia{sv}av))", &revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // The children are an array of variants, so each one has to be unboxed before its id and
    // properties can be read.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    LayoutItem item;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &item.id, &props, nullptr);
    gboolean visible = TRUE;
    const gchar* s = nullptr;
    // The menu protocol leaves out properties that have their default value, so a missing type
    // means an ordinary entry, and a missing "visible" below leaves the entry visible.
    item.type = g_variant_lookup(props, "type", "&s", &s) ? s : "standard";
    if (g_variant_lookup(props, "label", "&s", &s)) item.label = s;
    if (g_variant_lookup(props, "toggle-type", "&s", &s)) item.toggle = s;
    g_variant_lookup(props, "toggle-state", "i", &item.toggle_state);
    g_variant_lookup(props, "visible", "b", &visible);
    // Hidden entries are dropped, so positions in the result match what a panel would draw. The
    // strings were copied into item above, since the "&s" lookups only borrow from props.
    if (visible) items.push_back(item);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(v);
  return items;
}

// Sends the event a panel sends for a click. The reply only says that the event was received, so
// callers still pump the loop until their handler has seen it.
void click(const Watcher& w, const std::string& menu_path, int id) {
  GVariant* v = call(w.connection(), w.item_service(), menu_path, "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  if (v) g_variant_unref(v);
}

// The child's folders, as the parent set them up.
fs::path runtime_dir() { return fs::path(std::getenv("XDG_RUNTIME_DIR")); }
// Like runtime_dir(), only for use in the child, where SetUp of the parent has put the variable
// into the environment.
fs::path tmp_dir() { return fs::path(std::getenv("TMPDIR")); }

// Searches below dir as well, because the icon file lies in a subfolder of the runtime folder.
// With the error code a folder that does not exist gives an empty list instead of an exception.
std::vector<fs::path> tray_files(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    if (e.path().filename().string().rfind("tray-", 0) == 0) found.push_back(e.path());
  }
  return found;
}

// ---------------------------------------------------------------------------
// The scenarios, each in its own child process
// ---------------------------------------------------------------------------

class TrayAppIndicator : public ::testing::Test {
 protected:
  // The "threadsafe" style starts the test binary again, and the child runs the same test from its
  // beginning, SetUp included. The inherited variable keeps it from starting a second desktop.
  static bool in_child() { return std::getenv("MV_TEST_TRAY_CHILD") != nullptr; }

  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (in_child()) return;
    if (!test::PrivateDesktop::available()) GTEST_SKIP() << "Xvfb or dbus-daemon is not installed";
    desktop_ = std::make_unique<test::PrivateDesktop>();
    const std::string failed = desktop_->start(320, 240);
    if (!failed.empty()) GTEST_SKIP() << failed;
    runtime_ = desktop_->folder() / "runtime";
    fs::create_directory(runtime_);
    // Owner-only access, as a real XDG_RUNTIME_DIR has.
    fs::permissions(runtime_, fs::perms::owner_all);
    env_.emplace_back(std::make_unique<test::ScopedEnv>("XDG_RUNTIME_DIR", runtime_.string()));
    env_.emplace_back(std::make_unique<test::ScopedEnv>("TMPDIR", desktop_->folder().string()));
    fs::create_directory(desktop_->folder() / "home");
    env_.emplace_back(std::make_unique<test::ScopedEnv>("HOME", (desktop_->folder() / "home").string()));
    // No value here, so the cache folder is found through HOME, at ".cache";
    // private_folder_when_runtime_refused() looks for it there.
    env_.emplace_back(std::make_unique<test::ScopedEnv>("XDG_CACHE_HOME", std::nullopt));
    env_.emplace_back(std::make_unique<test::ScopedEnv>("MV_TEST_TRAY_CHILD", "1"));
  }
  void TearDown() override {
    // The variables go before the desktop because they name folders inside it. The child mark has
    // to go as well: left set, it would make the next test's SetUp in this process take itself for
    // a child and start no desktop.
    env_.clear();
    desktop_.reset();
  }

  std::unique_ptr<test::PrivateDesktop> desktop_;
  fs::path runtime_;
  std::vector<std::unique_ptr<test::ScopedEnv>> env_;
};

// Follows one icon from registration through title, image, menu and clicks to its removal, all in
// one process that plays both program and panel.
void seen_by_a_panel() {
  Checks ck;
  if (!ck.check(gtk_init_check(nullptr, nullptr), "GTK starts on the test display")) ck.finish();
  Watcher watcher;
  if (!ck.check(watcher.start(), "the watcher owns its name")) ck.finish();

  // Connect the shared session bus before the library asks for it: the
  // library builds its proxy on that connection as soon as the watcher shows
  // up, and under load its own asynchronous connect can still be pending.
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!ck.check(session != nullptr, "the session bus answers")) ck.finish();

  // Declared outside the block so that the path can still be checked after the tray is gone.
  fs::path icon_file;
  {
    AppIndicatorTray tray;
    std::vector<std::string> clicks;
    tray.on_menu_item = [&](const std::string& id) { clicks.push_back(id); };
    Status st = tray.create("main-tray", icon_png(), "澜禾 Morvanith", kMenu);
    if (!ck.check(st.ok(), "create: " + (st.ok() ? std::string() : st.error()))) ck.finish();
    ck.check(tray.exists(), "exists after create");
    // A loaded machine (the whole suite runs in parallel) can take a while.
    if (!ck.check(pump_until([&] { return watcher.registered(); }, 20s), "the item registers with the watcher")) {
      ck.finish();
    }

    // The tooltip travels as the title.
    ck.check(item_string(watcher, "Title") == "澜禾 Morvanith", "title is the tooltip: " + item_string(watcher, "Title"));
    tray.set_tooltip("Next: Eye rest in 5 min");
    // The change reaches the bus asynchronously, so the title is asked for again until it matches.
    ck.check(pump_until([&] { return item_string(watcher, "Title") == "Next: Eye rest in 5 min"; }),
             "title follows set_tooltip");

    // The icon: a private file with the PNG's bytes, found by name in the icon path.
    icon_file = fs::path(item_string(watcher, "IconThemePath")) / (item_string(watcher, "IconName") + ".png");
    const std::vector<std::uint8_t> png = icon_png();
    ck.check(test::read_file(icon_file) == std::string(png.begin(), png.end()), "icon file holds the PNG: " + icon_file.string());
    struct stat st_file {};
    // 077 covers all rights of group and others: mode 0600 leaves 0 and passes, 0644 leaves 044
    // and fails.
    ck.check(::stat(icon_file.c_str(), &st_file) == 0 && (st_file.st_mode & 077) == 0, "icon file is private");
    ck.check(icon_file.parent_path() == runtime_dir() / "io.morvanith.app", "icon lives in the runtime folder");

    // The menu as the panel gets it.
    const std::string menu_path = item_string(watcher, "Menu");
    std::vector<LayoutItem> items;
    // The condition stores each layout in items, so after a timeout the last one is still there
    // for the check and its message; that is why the result of pump_until is not used.
    pump_until([&] { return (items = layout(watcher, menu_path)).size() == kMenu.size(); });
    if (!ck.check(items.size() == kMenu.size(), "menu has " + std::to_string(kMenu.size()) + " entries, got " +
                                                    std::to_string(items.size()))) {
      ck.finish();
    }
    // Links the program's text ids with the panel's numbers, filled in while the entries are
    // compared.
    std::map<std::string, int> id_of;
    for (std::size_t i = 0; i < kMenu.size(); ++i) {
      const TrayMenuItem& want = kMenu[i];
      const LayoutItem& got = items[i];
      const std::string where = "entry " + std::to_string(i) + " ";
      if (want.kind == Kind::Separator) {
        ck.check(got.type == "separator", where + "is a separator");
        continue;
      }
      ck.check(got.label == want.text, where + "label " + got.label);
      ck.check((got.toggle == "checkmark") == (want.kind == Kind::Check), where + "check mark kind");
      if (want.kind == Kind::Check) ck.check(got.toggle_state == 1, where + "is checked");
      id_of[want.id] = got.id;
    }

    // Clicks come back as the items' ids.
    click(watcher, menu_path, id_of["quick_water"]);
    click(watcher, menu_path, id_of["toggle_fullscreen_dnd"]);
    ck.check(pump_until([&] { return clicks.size() == 2; }), "two clicks arrive");
    ck.check(clicks == std::vector<std::string>{"quick_water", "toggle_fullscreen_dnd"}, "clicks carry the ids");

    // A rebuilt menu replaces the old one, and a click on it reaches the new ids.
    std::vector<TrayMenuItem> english = {{Kind::Item, "open_dashboard", "Open Morvanith", false},
                                         {Kind::Check, "toggle_fullscreen_dnd", "Silence in Fullscreen", false}};
    tray.on_menu_item = [&](const std::string& id) {
      clicks.push_back(id);
      // Rebuilding from inside a click must be safe.
      (void)tray.set_menu(english);
    };
    ck.check(tray.set_menu(english).ok(), "set_menu");
    // The label is part of the condition so that only the new menu satisfies it; items then holds
    // the fresh numbers used for the click below.
    ck.check(pump_until([&] {
               items = layout(watcher, menu_path);
               return items.size() == 2 && items[0].label == "Open Morvanith";
             }),
             "the panel sees the new menu");
    if (items.size() == 2) {
      ck.check(items[1].toggle_state == 0, "the new menu's check mark is off");
      click(watcher, menu_path, items[0].id);
      // Two clicks came before, so this must be the third and carry this id. A rebuild that itself
      // reported a click would break the count or put another id last.
      ck.check(pump_until([&] { return clicks.size() == 3; }) && clicks.back() == "open_dashboard",
               "a click on the new menu");
    }
  }
  // Gives the main loop 100 ms to finish what the tray's destruction left queued.
  pump_until([] { return false; }, 100ms);
  ck.check(!fs::exists(icon_file), "the icon file goes with the tray");
  ck.finish();
}

// The empty pattern matches any error output, so the exit code alone decides; the child's messages
// appear when it fails.
TEST_F(TrayAppIndicator, SeenByAPanel) { EXPECT_EXIT(seen_by_a_panel(), ::testing::ExitedWithCode(0), ""); }

// Every warning and critical message logged in this process, counted while
// still passed on to standard error.
int g_alarms = 0;
// GLib accepts a writer function only once per process, which works because each scenario has its
// own. It is called before GTK starts so that messages from the start-up count too.
void count_alarms() {
  g_log_set_writer_func(
      [](GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
        if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_ERROR)) ++g_alarms;
        return g_log_writer_standard_streams(level, fields, n, nullptr);
      },
      nullptr, nullptr);
}

void works_without_a_panel(bool with_bus) {
  Checks ck;
  count_alarms();
  // Points at a socket that does not exist, so connecting fails. This has to happen before
  // anything in the process asks for the session bus.
  if (!with_bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (tmp_dir() / "no-bus").string()).c_str(), 1);
  if (!ck.check(gtk_init_check(nullptr, nullptr), "GTK starts on the test display")) ck.finish();
  {
    AppIndicatorTray tray;
    Status st = tray.create("main-tray", icon_png(), "Morvanith", kMenu);
    ck.check(st.ok(), "create without a watcher: " + (st.ok() ? std::string() : st.error()));
    pump_until([] { return false; }, 300ms);  // let it find out there is nobody
    // Two different states: exists() says the icon was created, shown() that a host has taken it.
    // Without a watcher the first holds and the second does not.
    ck.check(tray.exists() && !tray.shown(), "the icon waits for a host");
    ck.check(tray.set_menu(kMenu).ok(), "set_menu without a watcher");
    tray.set_tooltip("still fine");
    ck.check(tray_files(runtime_dir()).size() == 1, "the icon file is written");
  }
  ck.check(tray_files(runtime_dir()).empty(), "and removed with the tray");
  // Read after the tray is gone, so warnings from taking it down count as well.
  ck.check(g_alarms == 0, std::to_string(g_alarms) + " warnings or criticals logged without a host");
  ck.finish();
}

TEST_F(TrayAppIndicator, NoStatusNotifierWatcherIsNotAnError) {
  EXPECT_EXIT(works_without_a_panel(true), ::testing::ExitedWithCode(0), "");
}

TEST_F(TrayAppIndicator, NoSessionBusIsNotAnError) {
  EXPECT_EXIT(works_without_a_panel(false), ::testing::ExitedWithCode(0), "");
}

// A panel that starts after the program (sway's bar, a panel restarted):
// the waiting icon registers with it, with the menu and title it has now.
void seen_by_a_panel_that_comes_later() {
  Checks ck;
  count_alarms();
  if (!ck.check(gtk_init_check(nullptr, nullptr), "GTK starts on the test display")) ck.finish();
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!ck.check(session != nullptr, "the session bus answers")) ck.finish();
  {
    AppIndicatorTray tray;
    ck.check(tray.create("main-tray", icon_png(), "Morvanith", kMenu).ok(), "create");
    pump_until([] { return false; }, 300ms);
    ck.check(!tray.shown(), "nothing to show it yet");
    // Changed while nobody is listening: the late panel must read this title, not the one given to
    // create.
    tray.set_tooltip("Next: Eye rest in 5 min");
    // Started only now, after the tray has spent 300 ms without a host.
    Watcher watcher;
    if (!ck.check(watcher.start(), "the watcher owns its name")) ck.finish();
    if (!ck.check(pump_until([&] { return watcher.registered(); }, 20s), "the item registers with the late watcher")) {
      ck.finish();
    }
    ck.check(tray.shown(), "shown once a host is there");
    ck.check(item_string(watcher, "Title") == "Next: Eye rest in 5 min",
             "the title set while waiting: " + item_string(watcher, "Title"));
    ck.check(layout(watcher, item_string(watcher, "Menu")).size() == kMenu.size(), "the menu set while waiting");
  }
  pump_until([] { return false; }, 100ms);
  ck.check(g_alarms == 0, std::to_string(g_alarms) + " warnings or criticals logged");
  ck.finish();
}

TEST_F(TrayAppIndicator, ShownWhenAStatusNotifierWatcherAppears) {
  EXPECT_EXIT(seen_by_a_panel_that_comes_later(), ::testing::ExitedWithCode(0), "");
}

void refusals() {
  Checks ck;
  {
    // Before GTK has a display there is no menu to build.
    AppIndicatorTray tray;
    // Runs before gtk_init_check on purpose; once GTK is started, this case can no longer be
    // reached in the process.
    ck.check(!tray.create("main-tray", icon_png(), "t", kMenu).ok(), "no display is an error");
    ck.check(!tray.exists(), "and leaves no icon");
  }
  if (!ck.check(gtk_init_check(nullptr, nullptr), "GTK starts on the test display")) ck.finish();
  AppIndicatorTray tray;
  std::vector<std::uint8_t> broken = icon_png();
  // Half the file keeps a valid PNG beginning, so looking at the signature alone is not enough to
  // refuse it.
  broken.resize(broken.size() / 2);
  // No bytes, another format's first bytes, and the cut PNG. All go to the same tray, which must
  // still accept a good image afterwards.
  for (const auto& png : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'G', 'I', 'F', '8'}, broken}) {
    ck.check(!tray.create("main-tray", png, "t", kMenu).ok(), "a bad image is refused");
  }
  ck.check(!tray.exists(), "a refused create leaves no icon");
  ck.check(!tray.set_menu(kMenu).ok(), "set_menu needs an icon");
  ck.check(tray_files(runtime_dir()).empty(), "nothing is written for a refused image");
  ck.check(tray.create("main-tray", icon_png(), "t", kMenu).ok(), "then a good image works");
  ck.check(!tray.create("main-tray", icon_png(), "t", kMenu).ok(), "but only once");
  ck.finish();
}

TEST_F(TrayAppIndicator, RefusesWhatCannotBeShown) { EXPECT_EXIT(refusals(), ::testing::ExitedWithCode(0), ""); }

void private_folder_when_runtime_refused() {
  Checks ck;
  // Someone else's links where both runtime folders should be: neither is
  // used, but the private folder under the user's own home.
  fs::create_directory(tmp_dir() / "elsewhere");
  fs::create_directory_symlink(tmp_dir() / "elsewhere", runtime_dir() / "io.morvanith.app");
  // The name ends in the effective user id, for example "io.morvanith.app-1000" for user 1000.
  fs::create_directory_symlink(tmp_dir() / "elsewhere", tmp_dir() / ("io.morvanith.app-" + std::to_string(::geteuid())));
  if (!ck.check(gtk_init_check(nullptr, nullptr), "GTK starts on the test display")) ck.finish();
  const fs::path own = fs::path(std::getenv("HOME")) / ".cache" / "io.morvanith.app";
  {
    AppIndicatorTray tray;
    ck.check(tray.create("main-tray", icon_png(), "t", kMenu).ok(), "create");
    auto files = tray_files(own);
    ck.check(files.size() == 1, "one icon file in " + own.string());
    struct stat st {};
    // lstat does not follow links, so a link in place of the folder would fail S_ISDIR instead of
    // being judged by its target.
    ck.check(::lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0,
             "in a folder nobody else may enter");
    ck.check(tray_files(tmp_dir() / "elsewhere").empty(), "nothing through the link");
  }
  ck.check(tray_files(own).empty(), "the icon goes with the tray");
  ck.finish();
}

TEST_F(TrayAppIndicator, PrivateFolderOfItsOwnWhenTheRuntimeFoldersAreTaken) {
  EXPECT_EXIT(private_folder_when_runtime_refused(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mv::platform
