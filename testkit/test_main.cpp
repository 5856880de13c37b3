// The main of every test program: the tests run beside the disk, on a
// headless, unthrottled machine, however they are started (ctest, or by hand).
#include <gtest/gtest.h>

#include <cstdlib>

#include "testkit/testing.h"

int main(int argc, char** argv) {
    setenv("VPC_DISPLAY", "headless", 0);
    setenv("VPC_SPEED", "max", 0);
    setenv("VPC_DISK", BuildDiskDirectory(), 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
