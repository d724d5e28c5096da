// SEAM (transfer callbacks): the transfer output only counts what it is given and takes no
// record, so the engine draws records through the primitive calls, until the transfer
// callbacks are built. Delete this file with them.
#include "drafting/plot_emitters.h"

corvex::TransferSeamRecord &corvex::transfer_SeamRecord() {
  static TransferSeamRecord record;
  return record;
}

int host_TransferSkipPoints() {
  ++corvex::transfer_SeamRecord().skipQueries;
  return 0;
}
int host_TransferPointRec(int32_t, int, int32_t *) {
  ++corvex::transfer_SeamRecord().points;
  return 1;
}
int host_TransferPlineRec(int32_t, int, int32_t *) {
  ++corvex::transfer_SeamRecord().plines;
  return 0;
}
int host_TransferSetRec(int32_t, int, int32_t *) {
  ++corvex::transfer_SeamRecord().sets;
  return 0;
}
void host_TransferMarker(int, double, double, double, int, int, int32_t *) {
  ++corvex::transfer_SeamRecord().markers;
}
void host_TransferSegment(double, double, double, double, double, double, int, int, int,
                          int32_t *) {
  ++corvex::transfer_SeamRecord().segments;
}
