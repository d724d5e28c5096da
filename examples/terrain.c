/* A terrain model from the points of a project (made by load_points): triangulates the
   points of the layer GROUND with a breakline through the points named, draws labelled
   contours every metre, computes the volume between the model and a level plane, writes the
   contours as a DXF and a DGN file and saves the project.
     terrain project.pro plane contours.dxf contours.dgn seed.dgn [point ...]
   The breakline is a set of the points on the layer GROUND. The DGN is a copy of the seed
   design file (a DGN version 7 file) with the contours. */
#include <corvex.h>
#include <kelpin.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kPoint = 1, kPline = 3, kText = 4 };

/* A record's type, layer and number (a point's number, else its node count); 0 for a
   record that is gone. */
static int Record(int32_t record, int32_t *type, int32_t *layer, int32_t *number) {
  int32_t colour, linetype, group, pen, view, flags;
  return DN_GetRecInfo(record, type, layer, &colour, &linetype, &group, &pen, &view, &flags,
                       number) == 0;
}

/* A label: the TEXT record's text, position, height and angle (radians from +x). */
typedef struct {
  char text[256];
  double x, y, height, angle;
} Label;

static Label LabelOf(int32_t record) {
  Label l;
  int32_t style, font, horizontal, vertical;
  double z, width, slant;
  DN_GetTextRec(record, sizeof l.text, &style, &font, &horizontal, &vertical, &l.x, &l.y, &z,
                &l.height, &l.angle, &width, &slant, l.text);
  return l;
}

/* Calls fn with each vertex of a pline record in order: a span's vertices follow its control
   point, up to the next one. */
static void EachVertex(int32_t record, void (*fn)(void *, double, double), void *data) {
  int32_t cps = 0;
  DN_PlineCpCount(record, &cps);
  for (int32_t cp = 1; cp <= cps; ++cp) {
    double x[256], y[256];
    int32_t cpType = 0, last = 0;
    DN_PlineGetCpXY(1, record, cp, &cpType, &last, x, y);
    for (int32_t k = 0; k <= (cp < cps ? last : 0); ++k)
      fn(data, x[k], y[k]);
  }
}

static int Layer(const char *name, int32_t colour) {
  int32_t index = -1;
  if (DN_GetLayerIndex(name, &index) == 0 && index >= 0)
    return index;
  DN_NewLayer(colour, colour, 0, 1, 0, 1, 0, name, &index);
  return index;
}

typedef struct {
  FILE *file;
  const char *layer;
  double z;
} DxfLine;

static void DxfVertex(void *data, double x, double y) {
  const DxfLine *line = data;
  fprintf(line->file, "0\nVERTEX\n8\n%s\n10\n%.3f\n20\n%.3f\n30\n%.3f\n70\n32\n", line->layer, x, y,
          line->z);
}

/* The DXF (release 12, ASCII) of the contours, as 3D polylines, and of their labels. */
static int WriteDxf(const char *path, int32_t minor, int32_t major) {
  FILE *dxf = fopen(path, "w");
  if (!dxf)
    return -1;
  fprintf(dxf, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n");
  fprintf(dxf, "0\nSECTION\n2\nENTITIES\n");
  int32_t count = 0;
  DN_GetObjectCount(&count);
  for (int32_t record = 1; record <= count; ++record) {
    int32_t type, layer, number;
    if (!Record(record, &type, &layer, &number) || (layer != minor && layer != major))
      continue;
    const char *name = layer == major ? "CONTOUR5" : "CONTOUR";
    if (type == kPline) {
      int32_t kind = 0;
      double station = 0, z = 0;
      DN_PlineGetHeader(record, &kind, &station, &z);
      fprintf(dxf, "0\nPOLYLINE\n8\n%s\n66\n1\n10\n0.0\n20\n0.0\n30\n%.3f\n70\n8\n", name, z);
      DxfLine line = {dxf, name, z};
      EachVertex(record, DxfVertex, &line);
      fprintf(dxf, "0\nSEQEND\n8\n%s\n", name);
    } else if (type == kText) {
      const Label l = LabelOf(record);
      fprintf(dxf, "0\nTEXT\n8\n%s\n10\n%.3f\n20\n%.3f\n30\n0.0\n40\n%.3f\n1\n%s\n50\n%.4f\n", name,
              l.x, l.y, l.height, l.text, l.angle * 57.29577951308232);
    }
  }
  fprintf(dxf, "0\nENDSEC\n0\nEOF\n");
  return fclose(dxf) == 0 ? 0 : -1;
}

/* A contour as printed: its level, kind, ends and length along its vertices. */
typedef struct {
  double z, x0, y0, x1, y1, length;
  int major, vertices;
} Contour;

static void Walk(void *data, double x, double y) {
  Contour *c = data;
  if (c->vertices++ == 0) {
    c->x0 = x;
    c->y0 = y;
  } else {
    c->length += hypot(x - c->x1, y - c->y1);
  }
  c->x1 = x;
  c->y1 = y;
}

/* By level, then by the first end. */
static int ByLevel(const void *a, const void *b) {
  const Contour *p = a, *q = b;
  if (p->z != q->z)
    return p->z < q->z ? -1 : 1;
  if (p->x0 != q->x0)
    return p->x0 < q->x0 ? -1 : 1;
  return p->y0 < q->y0 ? -1 : p->y0 > q->y0;
}

int main(int argc, char **argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: %s project.pro plane contours.dxf contours.dgn seed.dgn [point ...]\n",
            argv[0]);
    return 2;
  }
  const char *project = argv[1];
  const double plane = atof(argv[2]);
  TransactionContext *context = NULL, *previous = NULL;
  int32_t lock = 0;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0 ||
      DN_ReadProject(project, &lock) != 0 || lock == 4 || lock == 5 || lock == 6) {
    fprintf(stderr, "%s: cannot read the project (lock state %d)\n", project, (int)lock);
    return 1;
  }
  const int32_t ground = Layer("GROUND", 3), minor = Layer("CONTOUR", 3),
                major = Layer("CONTOUR5", 1), thickness = Layer("THICKNESS", 5);

  /* The breakline: a set of the points named, on the ground layer. */
  if (argc > 6) {
    int32_t breakline[64], nodes = 0, set = 0;
    for (int i = 6; i < argc && nodes < 64; ++i)
      breakline[nodes++] = atoi(argv[i]);
    if (DN_NewSetRec(ground, 0, nodes, breakline, &set) != 0) {
      fprintf(stderr, "%s: no breakline\n", project);
      return 1;
    }
  }

  /* The model: every point of the ground layer, linked into triangles. */
  int32_t hull = 0, points = 0, triangles = 0, count = 0;
  if (DN_DtmLink(ground, &hull) != 0) {
    fprintf(stderr, "%s: the points cannot be triangulated\n", project);
    return 1;
  }
  DN_GetObjectCount(&count);
  for (int32_t record = 1; record <= count; ++record) {
    int32_t type, layer, number, around = 0;
    if (Record(record, &type, &layer, &number) && type == kPoint && layer == ground &&
        DN_TrianglesAroundPnt(number, &around) == 0) {
      ++points;
      triangles += around; /* each triangle is met at its three corners */
    }
  }
  printf("model: %d points, %d triangles\n", (int)points, (int)triangles / 3);

  /* Contours every metre, every fifth one major, each one labelled (the label beside the
     line, which stays whole). */
  double interval, spacing, minimum;
  int32_t s[13];
  char names[3][32];
  DN_GetContourSettings(&interval, &spacing, &minimum, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5],
                        &s[6], &s[7], &s[8], &s[9], &s[10], &s[11], &s[12], names[0], names[1],
                        names[2]);
  DN_SetContourSettings(1.0, spacing, minimum, 5, 1, s[2], s[3], 0, s[5], s[6], s[7], s[8], s[9],
                        s[10], s[11], s[12], names[0], names[1], names[2]);
  if (DN_GenerateContours(0, ground, minor, major) != 0) {
    fprintf(stderr, "%s: no contours\n", project);
    return 1;
  }
  int32_t contours = 0;
  Contour *lines = NULL;
  DN_GetObjectCount(&count);
  for (int32_t record = 1; record <= count; ++record) {
    int32_t type, layer, number;
    if (!Record(record, &type, &layer, &number) || (layer != minor && layer != major))
      continue;
    if (type == kPline) {
      /* The header holds the start station and the elevation. */
      Contour *more = realloc(lines, (size_t)(contours + 1) * sizeof *lines);
      if (!more) {
        fprintf(stderr, "out of memory\n");
        return 1;
      }
      lines = more;
      Contour *c = &lines[contours++];
      memset(c, 0, sizeof *c);
      int32_t kind = 0;
      double station = 0;
      DN_PlineGetHeader(record, &kind, &station, &c->z);
      c->major = layer == major;
      EachVertex(record, Walk, c);
    } else if (type != kText) {
      continue;
    }
    DN_SetRecInfo(record, 64, 1); /* selected for the DGN, with the labels */
  }
  qsort(lines, (size_t)contours, sizeof *lines, ByLevel);
  for (int32_t i = 0; i < contours; ++i)
    printf("contour %.3f %s: %.3f %.3f to %.3f %.3f, length %.3f\n", lines[i].z,
           lines[i].major ? "major" : "minor", lines[i].x0, lines[i].y0, lines[i].x1, lines[i].y1,
           lines[i].length);
  free(lines);
  printf("%d contours\n", (int)contours);

  /* The volume between the model and the level plane: a thickness model of the ground
     less the plane, whose positive and negative parts are the volumes above and below. */
  double lowest = 0, top = 0, areas[2], volumes[2], *lists[2] = {NULL, NULL};
  int32_t counts[2] = {0, 0};
  if (DN_ComputeDtmIsopach(0, -1, ground, thickness, 0, 0, 0, plane, &lowest, &top) != 0 ||
      DN_ComputeDtmVolumes(0, thickness, 0, 0, 0, 0, 0, 0, 0, &areas[0], &areas[1], &volumes[0],
                           &volumes[1], &lists[0], &counts[0], &lists[1], &counts[1]) != 0) {
    fprintf(stderr, "%s: no volumes\n", project);
    return 1;
  }
  printf("above %.2f: area %.3f volume %.3f; below: area %.3f volume %.3f\n", plane, areas[1],
         volumes[1], areas[0], volumes[0]);

  if (WriteDxf(argv[3], minor, major) != 0) {
    perror(argv[3]);
    return 1;
  }
  int32_t status = 0;
  /* View 0's selected records, the empty map path taking the default maps; status -3
     would say that the drawing reached past the seed's design plane and was cut. */
  if (DN_DgnOut(0, 1, argv[4], argv[5], "", &status) != 0 || (status != 0 && status != -3)) {
    fprintf(stderr, "%s: not written (status %d)\n", argv[4], (int)status);
    return 1;
  }
  printf("DGN written, status %d\n", (int)status);
  if (DN_WriteProject(0, project, &lock) != 0) {
    fprintf(stderr, "%s: not written\n", project);
    return 1;
  }
  DN_ContextDestroy(context);
  return 0;
}
