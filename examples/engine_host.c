/* A design host of the engine: opens the project named on the command line, lists its
   numeric points and gives the inverse from the first point to the second.
   Built from the checkout by hand:
     cc examples/engine_host.c -Iengine/include -Lbuild/dev/bin -Wl,-rpath,build/dev/bin -lcorvex -lm */
#include <corvex.h>

#include <math.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s project\n", argv[0]);
    return 2;
  }
  TransactionContext *context = NULL, *previous = NULL;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0) {
    fprintf(stderr, "the engine has no free project slot\n");
    return 1;
  }
  int32_t lock = 0, version = 0, records = 0, highest = 0, alpha = 0, saves = 0;
  int32_t created = 0, saved = 0, major = 0, minor = 0;
  char user[32];
  if (DN_ReadProjectHeader(argv[1], &lock, &version, &records, &highest, &alpha, &saves,
                           &created, &saved, &major, &minor, user, NULL) != 0 ||
      DN_ReadProject(argv[1], &lock) != 0 || lock == 4 || lock == 5 || lock == 6) {
    /* A busy project (5 or 6) or one locked by another user (4) is not read. */
    fprintf(stderr, "%s: cannot read the project (lock state %d)\n", argv[1], (int)lock);
    DN_ContextDestroy(context);
    return 1;
  }
  int32_t first = 0, second = 0;
  for (int32_t point = 1; point <= highest; ++point) {
    double x = 0, y = 0, z = 0;
    char number[32];
    if (DN_ValidPoint(point) != 0 || DN_GetPtXyz(point, &x, &y, &z) != 0 ||
        DN_FormatPtNum(point, number) != 0)
      continue;
    printf("point %s: %.3f %.3f %.3f\n", number, x, y, z);
    if (!first)
      first = point;
    else if (!second)
      second = point;
  }
  if (second) {
    double x1, y1, z1, x2, y2, z2, direction = 0, distance = 0;
    DN_GetPtXyz(first, &x1, &y1, &z1);
    DN_GetPtXyz(second, &x2, &y2, &z2);
    DN_Inverse(x1, y1, x2, y2, &direction, &distance);
    /* The engine's direction runs counter-clockwise from east; a bearing runs clockwise
       from north. */
    double azimuth = fmod(450.0 - direction * 180.0 / acos(-1.0), 360.0);
    printf("inverse %d-%d: distance %.3f azimuth %.4f\n", (int)first, (int)second, distance,
           azimuth);
  }
  DN_ContextDestroy(context);
  return 0;
}
