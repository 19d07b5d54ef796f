/*
 * Keeps two flags owned by the caller, session locked and display off, current from D-Bus signals,
 * and can also poll whether something holds off idleness. One thread with its own GLib main
 * context does the bus work: it watches screen savers on the session bus and logind on the system
 * bus, and after a failed or closed connection it tries again on a timer. Starting settles the
 * addresses and launches the thread; stopping cancels calls in progress, ends the loop and joins.
 * The functions at the end manage a single instance for the process.
 */
#include "platform/linux/session_observer.h"

#include <gio/gio.h>
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/engine/presence.h"

namespace mv::platform {
namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kScreenSaverInterfaces[] = {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"};
constexpr const char* kGnomeSessionName = "org.gnome.SessionManager";
constexpr const char* kGnomeSessionPath = "/org/gnome/SessionManager";
constexpr guint32 kGnomeInhibitIdle = 8;
// A method call on a bus that does not answer gives up after this long.
constexpr int kCallTimeoutMs = 2000;

std::string non_empty_env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Characters such as commas and semicolons have a meaning in D-Bus addresses, so the path is
// escaped before it goes into one.
std::string escaped_unix_address(const std::string& path) {
  gchar* escaped = g_dbus_address_escape_value(path.c_str());
  std::string out = std::string("unix:path=") + escaped;
  g_free(escaped);
  return out;
}

// Frees the error on whichever path leaves the scope; an error that was never set is fine too.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() { g_clear_error(&error); }
};

}  // namespace

// XDG_RUNTIME_DIR=/run/user/1000 gives "unix:path=/run/user/1000/bus". With neither variable set
// the result is empty, and connect then leaves the session bus alone.
std::string usual_session_bus_address() {
  if (std::string env = non_empty_env("DBUS_SESSION_BUS_ADDRESS"); !env.empty()) return env;
  if (std::string runtime = non_empty_env("XDG_RUNTIME_DIR"); !runtime.empty()) {
    return escaped_unix_address(runtime + "/bus");
  }
  return {};
}

// Once the thread runs, the two Bus records, the timers and the logind session id are used by it
// alone and so need no lock. Other threads reach it through the atomics, the cancellable and
// sources attached to the context.
struct SessionObserver::Impl {
  enum class Kind { session, system };

  struct Bus {
    // The timer and "closed" callbacks receive only the Bus, and find their way back through this.
    Impl* owner = nullptr;
    Kind kind = Kind::session;
    std::string address;  // empty: this bus is never tried
    GDBusConnection* connection = nullptr;
    gulong closed_handler = 0;
    std::vector<guint> subscriptions;
    // Set exactly while a retry is pending, and holds a reference of its own.
    GSource* retry = nullptr;
  };

  std::atomic<bool>& session_locked;
  std::atomic<bool>& display_off;
  SessionObserverOptions options;

  std::mutex mutex;  // guards started/stopped and the thread object
  bool started = false;
  bool stopped = false;
  std::thread thread;

  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GCancellable* cancellable = nullptr;  // cancelled once, at stop
  Bus session_bus;
  Bus system_bus;
  GSource* inhibitor_poll = nullptr;
  std::string logind_session_id;
  std::atomic<bool> session_connected{false};
  std::atomic<bool> logind_ok{false};

  Impl(std::atomic<bool>& locked, std::atomic<bool>& off, SessionObserverOptions opts)
      : session_locked(locked), display_off(off), options(std::move(opts)) {
    context = g_main_context_new();
    loop = g_main_loop_new(context, FALSE);
    cancellable = g_cancellable_new();
    session_bus.owner = this;
    session_bus.kind = Kind::session;
    system_bus.owner = this;
    system_bus.kind = Kind::system;
  }

  // The thread uses all three objects, so it must have been joined by now; the SessionObserver
  // destructor calls stop before this runs.
  ~Impl() {
    g_object_unref(cancellable);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  // Addresses are settled on the starting thread, so the observer never
  // reads the environment while somebody else may change it.
  void resolve_addresses() {
    // An option that is present wins even when it is empty, so an empty address here switches that
    // bus off instead of falling back to the environment.
    if (options.session_bus_address) {
      session_bus.address = *options.session_bus_address;
    } else {
      session_bus.address = usual_session_bus_address();
    }
    if (options.system_bus_address) {
      system_bus.address = *options.system_bus_address;
    } else if (std::string env = non_empty_env("DBUS_SYSTEM_BUS_ADDRESS"); !env.empty()) {
      system_bus.address = env;
    } else {
      system_bus.address = "unix:path=/run/dbus/system_bus_socket";
    }
    if (options.session_id) {
      logind_session_id = *options.session_id;
    } else {
      logind_session_id = non_empty_env("XDG_SESSION_ID");
    }
  }

  void run() {
    pthread_setname_np(pthread_self(), kSessionObserverThreadName);
    // GDBus delivers a signal to the context that was the thread default when it was subscribed
    // to. Pushing ours before connecting brings the callbacks to this thread.
    g_main_context_push_thread_default(context);
    connect(session_bus);
    connect(system_bus);
    start_inhibitor_poll();
    // Connecting can block for a while, and stop may have been called meanwhile; the loop is then
    // skipped and the teardown below still runs.
    if (!g_cancellable_is_cancelled(cancellable)) g_main_loop_run(loop);
    stop_inhibitor_poll();
    disconnect(session_bus);
    disconnect(system_bus);
    g_main_context_pop_thread_default(context);
  }

  // --- connecting ----------------------------------------------------------

  void connect(Bus& bus) {
    if (bus.address.empty() || g_cancellable_is_cancelled(cancellable)) return;
    ErrorHolder err;
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* c =
        g_dbus_connection_new_for_address_sync(bus.address.c_str(), flags, nullptr, cancellable, &err.error);
    if (!c) {
      schedule_retry(bus);
      return;
    }
    g_dbus_connection_set_exit_on_close(c, FALSE);
    bus.connection = c;
    bus.closed_handler = g_signal_connect(c, "closed", G_CALLBACK(&Impl::on_closed), &bus);
    // The screen saver watch succeeds as soon as it has subscribed. The logind watch fails when no
    // session is found, and then the whole connection is dropped and tried again later.
    bool ok = bus.kind == Kind::session ? watch_screen_saver(bus) : watch_logind(bus);
    if (!ok) {
      disconnect(bus);
      schedule_retry(bus);
    }
  }

  // Works from any state: a retry pending, a connection only partly set up, or none at all. The
  // "closed" handler goes before the connection is closed, so that our own close does not come
  // back through on_closed and schedule a retry.
  void disconnect(Bus& bus) {
    if (bus.retry) {
      g_source_destroy(bus.retry);
      g_source_unref(bus.retry);
      bus.retry = nullptr;
    }
    if (bus.kind == Kind::session) {
      session_connected.store(false);
    } else {
      logind_ok.store(false);
    }
    if (!bus.connection) return;
    for (guint id : bus.subscriptions) g_dbus_connection_signal_unsubscribe(bus.connection, id);
    bus.subscriptions.clear();
    if (bus.closed_handler) g_signal_handler_disconnect(bus.connection, bus.closed_handler);
    bus.closed_handler = 0;
    // No cancellable here: at stop ours is already cancelled and would break off the close as
    // well.
    if (!g_dbus_connection_is_closed(bus.connection)) g_dbus_connection_close_sync(bus.connection, nullptr, nullptr);
    g_object_unref(bus.connection);
    bus.connection = nullptr;
  }

  // Keeps at most one retry pending for a bus, and none once stopping has begun. A period of zero
  // or less becomes 1 ms.
  void schedule_retry(Bus& bus) {
    if (bus.retry || g_cancellable_is_cancelled(cancellable)) return;
    auto period = options.retry_period.count() > 0 ? options.retry_period.count() : 1;
    bus.retry = g_timeout_source_new(static_cast<guint>(period));
    g_source_set_callback(bus.retry, &Impl::on_retry, &bus, nullptr);
    g_source_attach(bus.retry, context);
  }

  static gboolean on_retry(gpointer data) {
    auto& bus = *static_cast<Bus*>(data);
    g_source_unref(bus.retry);
    // Must be cleared before connect: if that fails again, schedule_retry would take the old
    // pointer for a pending retry and do nothing, and the bus would never be tried again.
    bus.retry = nullptr;
    bus.owner->connect(bus);
    return G_SOURCE_REMOVE;
  }

  static void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
    auto& bus = *static_cast<Bus*>(data);
    // What we knew stays as it is until the bus is back and says otherwise.
    bus.owner->disconnect(bus);
    bus.owner->schedule_retry(bus);
  }

  guint subscribe(Bus& bus, const char* sender, const char* interface_name, const char* member, const char* path,
                  const char* arg0, GDBusSignalCallback callback) {
    guint id = g_dbus_connection_signal_subscribe(bus.connection, sender, interface_name, member, path, arg0,
                                                  G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr);
    // Kept so that disconnect can unsubscribe; the callbacks get a bare pointer to this Impl.
    bus.subscriptions.push_back(id);
    return id;
  }

  // --- the session bus: screen savers --------------------------------------

  bool watch_screen_saver(Bus& bus) {
    // Neither sender nor path is given, so a signal from any screen saver that speaks one of these
    // interfaces counts.
    for (const char* iface : kScreenSaverInterfaces) {
      subscribe(bus, nullptr, iface, "ActiveChanged", nullptr, nullptr, &Impl::on_active_changed);
    }
    session_connected.store(true);
    return true;
  }

  static void on_active_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                GVariant* parameters, gpointer data) {
    // Any program on the bus can emit this signal, and g_variant_get needs the type to match its
    // format, so other shapes are ignored.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    static_cast<Impl*>(data)->display_off.store(active != FALSE);
  }

  // --- the system bus: logind ----------------------------------------------

  // Our session's object path, or empty when logind does not know it.
  std::string find_session_path(GDBusConnection* c) {
    auto ask = [&](const char* method, GVariant* args) -> std::string {
      ErrorHolder err;
      GVariant* reply =
          g_dbus_connection_call_sync(c, kLogindName, kLogindPath, kLogindManager, method, args, G_VARIANT_TYPE("(o)"),
                                      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable, &err.error);
      if (!reply) return {};
      const gchar* path = nullptr;
      // "&o" points into the reply, so the path is copied before the reply is released.
      g_variant_get(reply, "(&o)", &path);
      std::string out = path ? path : "";
      g_variant_unref(reply);
      return out;
    };
    // The configured session id comes first, or "auto" when there is none. If logind answers with
    // an error or not in time, it is asked for the session of our process id instead.
    std::string id = logind_session_id.empty() ? "auto" : logind_session_id;
    std::string path = ask("GetSession", g_variant_new("(s)", id.c_str()));
    if (path.empty() && !g_cancellable_is_cancelled(cancellable)) {
      path = ask("GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(getpid())));
    }
    return path;
  }

  bool watch_logind(Bus& bus) {
    std::string path = find_session_path(bus.connection);
    if (path.empty()) return false;
    // Subscribe first, then read the current value, so no change falls
    // between the two.
    subscribe(bus, kLogindName, kLogindSession, "Lock", path.c_str(), nullptr, &Impl::on_lock_signal);
    subscribe(bus, kLogindName, kLogindSession, "Unlock", path.c_str(), nullptr, &Impl::on_lock_signal);
    subscribe(bus, kLogindName, kPropertiesInterface, "PropertiesChanged", path.c_str(), kLogindSession,
              &Impl::on_properties_changed);
    // Set before the first read on purpose of order: a failed read leaves session_locked as it was
    // and does not count as a failed watch, since the signals are already subscribed.
    logind_ok.store(true);
    read_locked_hint(bus.connection, path);
    return true;
  }

  // Properties.Get wraps its answer in a variant, hence the two steps of unpacking. Without a
  // boolean answer the flag keeps its last value.
  void read_locked_hint(GDBusConnection* c, const std::string& path) {
    ErrorHolder err;
    GVariant* reply = g_dbus_connection_call_sync(
        c, kLogindName, path.c_str(), kPropertiesInterface, "Get", g_variant_new("(ss)", kLogindSession, "LockedHint"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable, &err.error);
    if (!reply) return;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
      session_locked.store(g_variant_get_boolean(value) != FALSE);
    }
    if (value) g_variant_unref(value);
    g_variant_unref(reply);
  }

  static void on_lock_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member, GVariant*,
                             gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (g_strcmp0(member, "Lock") == 0) {
      self->session_locked.store(true);
    } else if (g_strcmp0(member, "Unlock") == 0) {
      self->session_locked.store(false);
    }
  }

  // The signal either carries the new LockedHint or only names it as invalidated; in the second
  // case the value has to be fetched. A change of other properties leaves the flag alone.
  static void on_properties_changed(GDBusConnection* c, const gchar*, const gchar* path, const gchar*, const gchar*,
                                    GVariant* parameters, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* changed = nullptr;
    const gchar** invalidated = nullptr;
    g_variant_get(parameters, "(&s@a{sv}^a&s)", nullptr, &changed, &invalidated);
    gboolean locked = FALSE;
    if (g_variant_lookup(changed, "LockedHint", "b", &locked)) {
      self->session_locked.store(locked != FALSE);
    } else if (invalidated && g_strv_contains(invalidated, "LockedHint")) {
      self->read_locked_hint(c, path);
    }
    g_variant_unref(changed);
    // "^a&s" allocates only the array, while its strings belong to the parameters, so g_free is
    // right and g_strfreev would free memory that is not ours.
    g_free(invalidated);
  }

  // --- idle inhibitors ------------------------------------------------------

  void start_inhibitor_poll() {
    // Without a display_required flag to fill there is nothing to poll for. Otherwise the first
    // reading is taken at once, not one period later.
    if (!options.display_required || g_cancellable_is_cancelled(cancellable)) return;
    read_inhibitors();
    auto period = options.inhibitor_poll_period.count() > 0 ? options.inhibitor_poll_period.count() : 1;
    inhibitor_poll = g_timeout_source_new(static_cast<guint>(period));
    g_source_set_callback(inhibitor_poll, &Impl::on_inhibitor_poll, this, nullptr);
    g_source_attach(inhibitor_poll, context);
  }

  void stop_inhibitor_poll() {
    if (!inhibitor_poll) return;
    g_source_destroy(inhibitor_poll);
    g_source_unref(inhibitor_poll);
    inhibitor_poll = nullptr;
  }

  static gboolean on_inhibitor_poll(gpointer data) {
    static_cast<Impl*>(data)->read_inhibitors();
    return G_SOURCE_CONTINUE;
  }

  void read_inhibitors() {
    // GNOME is asked only when logind reports no idle inhibitor. A bus that is missing or does not
    // answer counts as not inhibited.
    bool inhibited = logind_idle_inhibited() || gnome_idle_inhibited();
    // A cancelled call also looks like "not inhibited", so a reading that stop broke into is not
    // stored.
    if (!g_cancellable_is_cancelled(cancellable)) options.display_required->store(inhibited);
  }

  // A method call that answers one value of the given type, or null.
  GVariant* call(GDBusConnection* c, const char* name, const char* path, const char* iface, const char* method,
                 GVariant* args, const char* reply_type) {
    // NO_AUTO_START keeps the question from launching a service that is not running. The caller
    // owns the reply and must unref it.
    ErrorHolder err;
    return g_dbus_connection_call_sync(c, name, path, iface, method, args, G_VARIANT_TYPE(reply_type),
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, cancellable, &err.error);
  }

  bool logind_idle_inhibited() {
    if (!system_bus.connection) return false;
    GVariant* reply = call(system_bus.connection, kLogindName, kLogindPath, kLogindManager, "ListInhibitors", nullptr,
                           "(a(ssssuu))");
    if (!reply) return false;
    bool idle = false;
    GVariantIter* list = nullptr;
    g_variant_get(reply, "(a(ssssuu))", &list);
    const gchar* what = nullptr;
    const gchar* mode = nullptr;
    while (!idle && g_variant_iter_next(list, "(&s&s&s&suu)", &what, nullptr, nullptr, &mode, nullptr, nullptr)) {
      // "what" is a colon-separated list such as "sleep:idle"; only "block"
      // holds idleness off ("delay" is for sleep and shutdown).
      gchar** parts = g_strsplit(what, ":", -1);
      // "sleep:idle" with mode "block" counts; "sleep:idle" with "delay" and "sleep" with "block"
      // do not. Splitting the list compares whole entries, not parts of words. The first match
      // ends the loop.
      idle = g_strv_contains(parts, "idle") && g_strcmp0(mode, "block") == 0;
      g_strfreev(parts);
    }
    g_variant_iter_free(list);
    g_variant_unref(reply);
    return idle;
  }

  bool gnome_idle_inhibited() {
    if (!session_bus.connection) return false;
    GVariant* reply = call(session_bus.connection, kGnomeSessionName, kGnomeSessionPath, kGnomeSessionName,
                           "IsInhibited", g_variant_new("(u)", kGnomeInhibitIdle), "(b)");
    if (!reply) return false;
    gboolean inhibited = FALSE;
    g_variant_get(reply, "(b)", &inhibited);
    g_variant_unref(reply);
    return inhibited != FALSE;
  }

  // --- stopping ------------------------------------------------------------

  static gboolean on_quit(gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  }

  void request_quit() {
    // Breaks off a bus call in progress, then ends the loop; the idle source
    // ends it even when the loop has not started yet.
    g_cancellable_cancel(cancellable);
    GSource* idle = g_idle_source_new();
    g_source_set_callback(idle, &Impl::on_quit, loop, nullptr);
    g_source_attach(idle, context);
    // The context holds its own reference after the attach, so ours can go.
    g_source_unref(idle);
  }
};

SessionObserver::SessionObserver(std::atomic<bool>& session_locked, std::atomic<bool>& display_off,
                                 SessionObserverOptions options)
    : impl_(std::make_unique<Impl>(session_locked, display_off, std::move(options))) {}

SessionObserver::~SessionObserver() { stop(); }

bool SessionObserver::start() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->started) return true;
  if (impl_->stopped) return false;
  impl_->resolve_addresses();
  try {
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
  } catch (const std::system_error&) {
    // Neither flag has been set at this point, so a later call may try again.
    return false;
  }
  impl_->started = true;
  return true;
}

// The lock is held through the join, so a second caller returns only after the thread has ended.
// That cannot deadlock as long as run and its callbacks never take this mutex. Called before any
// start, this makes a later start return false.
void SessionObserver::stop() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->stopped) return;
  impl_->stopped = true;
  if (!impl_->started) return;
  impl_->request_quit();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool SessionObserver::session_bus_connected() const { return impl_->session_connected.load(); }
bool SessionObserver::logind_watched() const { return impl_->logind_ok.load(); }

namespace {
std::mutex g_process_observer_mutex;
// Never destroyed: at process end it is stopped explicitly or simply ends
// with the process; static destruction must not race its thread.
SessionObserver* g_process_observer = nullptr;
// Set by a failed start or by stopping; from then on ensure_session_observer creates nothing.
bool g_process_observer_done = false;
}  // namespace

void ensure_session_observer() {
  std::lock_guard<std::mutex> lock(g_process_observer_mutex);
  if (g_process_observer || g_process_observer_done) return;
  SessionObserverOptions options;
  options.display_required = &DISPLAY_REQUIRED;
  g_process_observer = new SessionObserver(SESSION_LOCKED, DISPLAY_OFF, options);
  if (!g_process_observer->start()) g_process_observer_done = true;
}

void stop_session_observer() {
  std::lock_guard<std::mutex> lock(g_process_observer_mutex);
  // Set even when no observer exists yet, so that a late call to ensure_session_observer cannot
  // start a thread during shutdown.
  g_process_observer_done = true;
  if (g_process_observer) g_process_observer->stop();
}

}  // namespace mv::platform
