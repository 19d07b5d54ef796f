// The shared state handle and the small helpers every part uses.
#include <gtest/gtest.h>

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/base/clock.h"
#include "core/base/version.h"
#include "core/ports/events.h"
#include "platform/fake/fake_host.h"
#include "support/test_util.h"

namespace mv {
namespace {

using platform::EmittedEvent;
using platform::FakeHost;

// Checks small shared helpers in isolation: state lookup, event names, time conversion, folder
// creation and version text. The state and event tests run against a fake host that keeps what was
// registered and emitted, so they can read the effect back. The folder test works in a temporary
// directory, and the local-time test fixes the time zone first, since its results depend on it.
TEST(AppStateHandle, AbsentUntilRegisteredThenAlwaysTheSame) {
  FakeHost host;
  EXPECT_EQ(try_app_state(host), nullptr);
  auto state = std::make_shared<SharedAppState>(AppState{});
  host.state().manage(state);
  EXPECT_EQ(try_app_state(host), state);
  EXPECT_EQ(try_app_state(host), try_app_state(host));
  {
    // The braces end this lock before the state is locked again below. The second lookup then
    // reads the flag, which shows that both handles reach one state.
    auto locked = state->lock();
    locked->idle_reset_active = true;
  }
  EXPECT_TRUE(try_app_state(host)->lock()->idle_reset_active);
}

TEST(EventNames, Validation) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"navigate-to-updater", true}, {"a/b:c_d-1", true}, {"状态-更新", true}, {"", true},
      {"state changed", false},      {"state.changed", false}, {"bad\xFF", false}, {"tab\t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validate_event_name(c.name), c.ok) << c.name;
}

TEST(EventNames, EmitAppEventSendsNullToAllOrNothing) {
  FakeHost host;
  EXPECT_TRUE(emit_app_event(host, "state-changed").ok());
  EXPECT_FALSE(emit_app_event(host, "state changed").ok());
  EXPECT_FALSE(emit_app_event(host, "state.changed").ok());
  // Comparing the whole list proves that the two refused names sent nothing.
  std::vector<EmittedEvent> expected = {{"", "state-changed", "null"}};
  EXPECT_EQ(host.emitted(), expected);
}

TEST(Clock, ToUnixSeconds) {
  // Day 719163 counts as day zero of Unix time. One day earlier at second 86399 gives -86400 +
  // 86399 = -1.
  EXPECT_EQ(to_unix_seconds(719163, 0), 0);
  EXPECT_EQ(to_unix_seconds(719163, 59), 59);
  EXPECT_EQ(to_unix_seconds(719162, 86399), -1);
}

TEST(Clock, LocalFormatting) {
  MV_NEEDS_TZ_DATABASE();
  test::ScopedEnv tz("TZ", "Asia/Shanghai");  // UTC+8, no daylight saving
  // 2026-03-09 01:05:59 UTC is 09:05:59 in Shanghai.
  const std::int64_t ts = 1773018359;
  EXPECT_EQ(format_local(ts, "%H:%M"), "09:05");  // cut, not rounded
  EXPECT_EQ(format_local(ts, "%H:%M:%S"), "09:05:59");
  EXPECT_EQ(format_local(ts, "%Y-%m-%d %H:%M"), "2026-03-09 09:05");
  // 2026-03-08 20:00 UTC is already the 9th locally.
  EXPECT_EQ(date_key_at(1773000000), "2026-03-09");
  // A time outside the calendar's range gives no value, and formatting it gives empty text.
  EXPECT_FALSE(local_datetime_from_unix(INT64_MAX).has_value());
  EXPECT_EQ(format_local(INT64_MIN, "%H:%M"), "");
}

TEST(Folders, EnsureDirAllIsIdempotentAndSilent) {
  test::TempDir tmp;
  fs::path dir = tmp / "x/y";
  EXPECT_EQ(ensure_dir_all(dir), dir);
  EXPECT_TRUE(fs::is_directory(dir));
  // The file's content shows that a second call keeps an existing folder.
  test::write_file(dir / "f", "keep");
  EXPECT_EQ(ensure_dir_all(dir), dir);
  EXPECT_EQ(test::read_file(dir / "f"), "keep");
  // A file in the way: no error is raised, the path comes back unchanged.
  EXPECT_EQ(ensure_dir_all(dir / "f" / "z"), dir / "f" / "z");
}

TEST(Versions, ToString) {
  // The hyphen and the plus sign appear only with the part they introduce.
  EXPECT_EQ(version_to_string({1, 2, 3, "", ""}), "1.2.3");
  EXPECT_EQ(version_to_string({1, 2, 3, "beta.1", ""}), "1.2.3-beta.1");
  EXPECT_EQ(version_to_string({0, 10, 0, "rc.2", "build.5"}), "0.10.0-rc.2+build.5");
  EXPECT_EQ(version_to_string({1, 0, 0, "", "sha.abc"}), "1.0.0+sha.abc");
}

}  // namespace
}  // namespace mv
