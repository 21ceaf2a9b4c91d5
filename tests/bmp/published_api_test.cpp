/*
 * Checks that diagnostics start enabled and toggle off and on, ending enabled as they began, and
 * that Ceiling rounds toward positive infinity, negatives included.
 */
#include "bmp/published_api.h"

#include <gtest/gtest.h>

namespace zoro {
namespace {

TEST(PublishedApi, DiagnosticsSwitchStartsOnAndToggles) {
    EXPECT_TRUE(DiagnosticsEnabled());
    DiagnosticsOff();
    EXPECT_FALSE(DiagnosticsEnabled());
    DiagnosticsOn();
    EXPECT_TRUE(DiagnosticsEnabled());
}

TEST(PublishedApi, CeilingRoundsUp) {
    EXPECT_EQ(Ceiling(2.001), 3.0);
    EXPECT_EQ(Ceiling(-2.5), -2.0);
    EXPECT_EQ(Ceiling(4.0), 4.0);
}

}  // namespace
}  // namespace zoro
