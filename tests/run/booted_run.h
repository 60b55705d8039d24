#pragma once
// A test whose game has booted to the camp and drawn its first frame.
#include <gtest/gtest.h>

#include "run/run_controller.h"
#include "run/run_harness.h"

namespace vg {

struct BootedRun : ::testing::Test {
  RunHarness h;
  RunController* main = nullptr;

  void SetUp() override {
    h.boot();
    main = h.main;
    ASSERT_NE(main, nullptr);
    h.frame();
  }
};

}  // namespace vg
