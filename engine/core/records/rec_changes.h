// The change count of the record tables, for copies of record data kept beside them.
#pragma once

#include <cstdint>

// Grows with every change the record service makes to a record table: a body put in,
// created, modified (a ring rewritten too), taken out, removed or deleted, a layer set,
// records renumbered, a table emptied, made or freed. It never goes back, also across
// projects. Writes into a body the service handed out (a point's z, say) do not count.
uint64_t rec_Changes();
void rec_NoteChange();
