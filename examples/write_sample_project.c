/* Writes the project the example hosts are checked on: three points, the first two
   50.000 apart on a 3-4-5 triangle. */
#include <corvex.h>

#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s project\n", argv[0]);
    return 2;
  }
  /* The 50.000 is the plan distance, from differences of 30 and 40; with the 5.5 in z the slope
     distance is about 50.302. */
  static const double points[][3] = {
      {1000.0, 2000.0, 100.0}, {1030.0, 2040.0, 105.5}, {990.25, 2010.75, 99.125}};
  TransactionContext *context = NULL, *previous = NULL;
  int32_t lock = 0;
  /* Each step runs only if the one before returned 0, so a failure leaves ok at 0 and skips the
     points and the write. */
  int ok = DN_ContextCreate(&context) == 0 &&
           DN_SetTransactionContext(context, &previous) == 0 &&
           DN_NewProject(argv[1], &lock) == 0;
  for (int i = 0; ok && i < 3; ++i) {
    int32_t point = 0, record = 0;
    ok = DN_NewPtRec(points[i][0], points[i][1], points[i][2], 0, 0, i + 1, &point,
                     &record) == 0;
  }
  ok = ok && DN_WriteProject(0, argv[1], &lock) == 0;
  /* Reached on failure too, so a created context is released before either exit. */
  if (context)
    DN_ContextDestroy(context);
  if (!ok) {
    fprintf(stderr, "%s: cannot write the project (lock state %d)\n", argv[1], (int)lock);
    return 1;
  }
  return 0;
}
