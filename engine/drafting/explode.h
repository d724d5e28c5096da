// Exploding records into plain records.
#pragma once

#include <cstdint>

// Explodes one record (or every selected one for 0) into plain records on the layer: the
// plotter's last result, or -1 for a refused layer or record.
int edit_ExplodeRec(int32_t record, int deleteOriginal, int layer);
