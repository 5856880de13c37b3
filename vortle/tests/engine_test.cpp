#include <gtest/gtest.h>
TEST(VortleEngine, Placeholder) {}
