// The signal quality in percent for a level in dBm.
#include <gtest/gtest.h>

#include <limits>

#include "SignalPercent.h"

namespace {

// Every dB of the scale (100/55 % per dB, rounded down), and on both sides of
// it the levels that must neither reach 0 nor overflow: the type's ends, and
// what an unsigned reading of the signal byte would give.
TEST(SignalPercentTest, EveryLevelGivesItsPercentage) {
    const LONG lowest = std::numeric_limits<LONG>::min();
    const LONG highest = std::numeric_limits<LONG>::max();
    const struct {
        LONG dBm;
        UINT8 percent;
    } cases[] = {{lowest, 1}, {-1000, 1},    {-128, 1}, {-101, 1},  {-100, 1},  {-99, 1},  {-98, 3},
                 {-97, 5},    {-96, 7},      {-95, 9},  {-94, 10},  {-93, 12},  {-92, 14}, {-91, 16},
                 {-90, 18},   {-89, 20},     {-88, 21}, {-87, 23},  {-86, 25},  {-85, 27}, {-84, 29},
                 {-83, 30},   {-82, 32},     {-81, 34}, {-80, 36},  {-79, 38},  {-78, 40}, {-77, 41},
                 {-76, 43},   {-75, 45},     {-74, 47}, {-73, 49},  {-72, 50},  {-71, 52}, {-70, 54},
                 {-69, 56},   {-68, 58},     {-67, 60}, {-66, 61},  {-65, 63},  {-64, 65}, {-63, 67},
                 {-62, 69},   {-61, 70},     {-60, 72}, {-59, 74},  {-58, 76},  {-57, 78}, {-56, 80},
                 {-55, 81},   {-54, 83},     {-53, 85}, {-52, 87},  {-51, 89},  {-50, 90}, {-49, 92},
                 {-48, 94},   {-47, 96},     {-46, 98}, {-45, 100}, {-44, 100}, {0, 100},  {127, 100},
                 {255, 100},  {highest, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.percent, signalPercent(c.dBm)) << c.dBm << " dBm";
    }
}

}  // namespace
