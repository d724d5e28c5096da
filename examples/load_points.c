/* A points file into a new project: each line of a PTS file "number,northing,easting,
   elevation,description" (lines starting with ';' are comments) becomes a point of that
   number on the layer named (a new one), else on layer 0, and the project is written.
     load_points points.pts project.pro [layer] */
#include <corvex.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: %s points.pts project.pro [layer]\n", argv[0]);
    return 2;
  }
  FILE *file = fopen(argv[1], "r");
  if (!file) {
    perror(argv[1]);
    return 1;
  }
  TransactionContext *context = NULL, *previous = NULL;
  int32_t lock = 0;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0 ||
      DN_NewProject(argv[2], &lock) != 0) {
    fprintf(stderr, "%s: cannot make the project (lock state %d)\n", argv[2], (int)lock);
    fclose(file);
    return 1;
  }
  int32_t layer = 0;
  if (argc == 4 && DN_NewLayer(3, 3, 0, 1, 0, 1, 0, argv[3], &layer) != 0) {
    fprintf(stderr, "%s: no layer %s\n", argv[2], argv[3]);
    fclose(file);
    return 1;
  }
  char line[512];
  int count = 0, bad = 0, lineNumber = 0;
  while (fgets(line, sizeof line, file)) {
    ++lineNumber;
    if (line[0] == ';' || line[strspn(line, " \t\r\n")] == 0)
      continue;
    int number = 0;
    double north = 0, east = 0, z = 0;
    int32_t point = 0, record = 0;
    if (sscanf(line, "%d,%lf,%lf,%lf", &number, &north, &east, &z) != 4 || number < 1 ||
        DN_PutPtRec(east, north, z, layer, 0, number, 0, 0, &point, &record) != 0) {
      fprintf(stderr, "%s:%d: not a point: %s", argv[1], lineNumber, line);
      ++bad;
      continue;
    }
    ++count;
  }
  fclose(file);
  int written = !bad && DN_WriteProject(0, argv[2], &lock) == 0;
  DN_ContextDestroy(context);
  if (!written) {
    fprintf(stderr, "%s: not written\n", argv[2]);
    return 1;
  }
  printf("%d points read\n", count);
  return 0;
}
