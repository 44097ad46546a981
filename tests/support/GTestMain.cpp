/*
 * Runs every test inside an IsolatedEnvironment created before gtest starts.
 */
#include <gmock/gmock.h>

#include "tests/support/IsolatedEnvironment.h"

int main(int argc, char** argv) {
  vidlark::test::IsolatedEnvironment environment;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
