#pragma once
// One Qt application for all the tests of a program, gone before the program ends.

#include <suite_testing/qt_environment.h>

namespace trackel3d::testing {

class QtEnvironment : public suite_testing::QtEnvironment<> {
public:
  QtEnvironment() : suite_testing::QtEnvironment<>("trackel3d_tests") {}
};

} // namespace trackel3d::testing
