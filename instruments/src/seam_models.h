#pragma once
// Drivers of rows 3 to 8 of the model table.

#include <memory>

#include "maundy/instr_driver.h"

std::unique_ptr<CInstrDriver> CreateLaterModelDriver(int index);
