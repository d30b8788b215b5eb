/*
 * Checks that window states survive being written to a private file and read back, and that
 * damaged or missing input gives no states instead of an error.
 */
#include "config/window_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/harness.h"

namespace tavrilo::config {
namespace {

TEST(WindowState, RoundTripsThroughTheFile) {
  testing::TempDir dir;
  const auto file = dir.path() / kWindowStateFileName;
  WindowStates states;
  // The negative coordinate has to survive, since a window may sit partly off the screen.
  states["main"] = WindowState{1234, 777, 40, -20, true, false, true};
  // A missing position must come back as missing, not as 0, 0.
  WindowState no_position{900, 600, std::nullopt, std::nullopt, false, true, false};
  states["other"] = no_position;
  ASSERT_TRUE(write_window_states(file, states).ok());
  EXPECT_EQ(read_window_states(file), states);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A leftover temporary file beside the real one would mean that the write did not clean up after
  // itself.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  // Nothing about visibility is stored.
  EXPECT_EQ(window_states_to_json(states).find("visible"), std::string::npos);
}

TEST(WindowState, DamagedFilesOpenTheWindowAtItsDefaults) {
  EXPECT_TRUE(window_states_from_json("").empty());
  EXPECT_TRUE(window_states_from_json("[1,2]").empty());
  EXPECT_TRUE(window_states_from_json("{\"main\": 5}").empty());
  // One unusable size drops the whole entry: zero, far too large or given as text.
  EXPECT_TRUE(window_states_from_json(R"({"main": {"width": 0, "height": 500}})").empty());
  EXPECT_TRUE(window_states_from_json(R"({"main": {"width": 1e9, "height": 500}})").empty());
  EXPECT_TRUE(window_states_from_json(R"({"main": {"width": "800", "height": 500}})").empty());
  // A half position is no position; unknown members are ignored.
  auto s = window_states_from_json(R"({"main": {"width": 800, "height": 500, "x": 3, "maximized": 1, "z": 0}})");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_FALSE(s["main"].x.has_value());
  // The number 1 is not taken as true, and the absent "decorated" falls back to true.
  EXPECT_FALSE(s["main"].maximized);
  EXPECT_TRUE(s["main"].decorated);
  testing::TempDir dir;
  EXPECT_TRUE(read_window_states(dir.path() / "missing.json").empty());
}

}  // namespace
}  // namespace tavrilo::config
