// A generator of a fixed two-header report, for the tests of the report commands.
#pragma once

#include "report_driver.h"

// Each generator made has headers "a" and "b"; Init answers *initResult or, when
// *throwArchive is set, throws a template archive error.
quenby::GeneratorFactory FakeReportFactory(const int* initResult, const bool* throwArchive);
// True when a new generator's header cursor stands at its first header.
bool CursorAtStart();
