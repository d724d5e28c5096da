// Record areas as the text codes read them.
#pragma once

#include <cstdint>

// 1 with the area and perimeter of a closed record, else 0.
int area_OfRec(int32_t record, double *area, double *perimeter);
