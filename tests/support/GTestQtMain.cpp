#include <gmock/gmock.h>

#include <QApplication>

#include "tests/support/IsolatedEnvironment.h"

int main(int argc, char** argv) {
  // The environment must be in place before Qt reads it.
  vidlark::test::IsolatedEnvironment environment;
  ::testing::InitGoogleMock(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
