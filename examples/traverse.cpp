/* The field traverse of a RAW file: reads the set-ups of a closed loop (yard.raw) with the
   suite's RAW parser, enters them into Ashgrove as traverse legs by angle right, closes the
   loop, balances the angles, adjusts the coordinates by the compass rule and prints the
   closure reports and the adjusted points.
     traverse file.raw
   Each activity (opened by a label 61 element) is read by its code: OS the set-up (5 the
   station, 3 the instrument height, 37/38/39 northing, easting and elevation of a known
   station), BS the backsight (5 the point, 7 the circle reading, 21 the azimuth to the
   backsight at the first set-up), FS a foresight (5, 6 the target height, 7 the reading, 8
   the zenith angle, 9 the slope distance). Angles are DDD.MMSS. */
#include <ashgrove.h>
#include <corvex.h>
#include <qbparsers/raw_parser.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

constexpr double kRadians = 0.017453292519943295;

/* DDD.MMSS to degrees. */
static double Dms(const char *text) {
  double value = atof(text);
  double degrees = floor(value);
  double minutes = floor((value - degrees) * 100 + 1e-7);
  double seconds = ((value - degrees) * 100 - minutes) * 100;
  return degrees + minutes / 60 + seconds / 3600;
}

/* One traverse leg by angle right, from the set-up and its foresight. */
static int Leg(int occupied, int backsight, int foresight, double angle, double zenith,
               double slope, double ih, double th) {
  return DN_FieldTInsert(0, 0, slope, angle * kRadians, zenith * kRadians, 0, ih, th, 0, -1,
                         FIELDT_TR, 20 /* angle right */, 11 /* zenith */,
                         slope > 0 ? 13 /* slope */ : 12, occupied, backsight, foresight, 0, 0, 0,
                         NULL);
}

/* The body lines (command 6) of a report the engine wrote into its report file. */
static void PrintReport(void *file) {
  static unsigned char bytes[65536];
  int32_t size = 0, count = 0;
  DN_FileControl(file, 4, 0, 0, NULL, NULL);
  while (DN_FileControl(file, 3, 0, (int32_t)(sizeof bytes - size), &count, bytes + size) == 0 &&
         count > 0)
    size += count;
  for (int32_t i = 0; i < size;) {
    int command = bytes[i++];
    if (command != 4 && command != 6)
      continue;
    int length = bytes[i] | bytes[i + 1] << 8;
    if (command == 6)
      printf("%.*s\n", length, (const char *)bytes + i + 2);
    i += 2 + length;
  }
}

static void Report(int balanced, int anglesBalanced) {
  void *file = NULL;
  char path[300];
  if (DN_FileControl(NULL, 1, 0, sizeof path, &file, path) != 0 || !file)
    return;
  DN_FieldTClosureRpt(file, balanced, anglesBalanced, "", "");
  PrintReport(file);
  DN_FileControl(file, 2, 0, 0, NULL, NULL);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s file.raw\n", argv[0]);
    return 2;
  }
  CQBRawParser raw;
  if (!raw.ParseFile(argv[1])) {
    fprintf(stderr, "%s: %s\n", argv[1], raw.GetErrorText());
    return 1;
  }
  TransactionContext *context = NULL, *previous = NULL;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0) {
    fprintf(stderr, "the engine has no free project slot\n");
    return 1;
  }
  DN_FieldTClear();
  DN_FieldTInsert(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FIELDT_TY, 0, 0, 0, 0, 0, 0,
                  1 /* closed, external reference */, 0, 0, NULL);

  int station = 0, backsight = 0, legs = 0, first = 1;
  double ih = 0, reading = 0;
  int count = 0;
  for (CRawElement *activity = raw.FindFirstActivity(&count); activity;
       activity = raw.FindNextActivity(&count)) {
    if (activity[0].label != 61)
      continue; /* the job's header before the first activity */
    /* The codes by number or by name: 0 OS, 1 BS, 2 FS. */
    static const char *const names[] = {"OS", "BS", "FS"};
    const char *code = activity[0].text;
    const std::string kind = code[0] >= '0' && code[0] <= '2' && !code[1] ? names[code[0] - '0'] : code;
    /* The values of the activity's labels, empty where a label is not given. */
    std::string value[80];
    for (int i = 1; i < count; ++i)
      if (activity[i].label >= 0 && activity[i].label < 80)
        value[activity[i].label] = activity[i].text;
    if (kind == "OS") {
      station = atoi(value[5].c_str());
      ih = atof(value[3].c_str());
      if (!value[37].empty()) {
        int32_t point = 0, record = 0;
        DN_PutPtRec(atof(value[38].c_str()), atof(value[37].c_str()), atof(value[39].c_str()), 0,
                    0, station, 0, 0, &point, &record);
      }
    } else if (kind == "BS") {
      backsight = atoi(value[5].c_str());
      reading = Dms(value[7].c_str());
      if (first && !value[21].empty()) /* the beginning bearing: azimuth to the backsight */
        DN_FieldTInsert(0, 0, 0, Dms(value[21].c_str()) * kRadians, 0, 0, 0, 0, 0, -1, FIELDT_BB,
                        18, 0, 0, 0, 0, 0, 0, 0, 0, NULL);
      first = 0;
    } else if (kind == "FS") {
      double angle = fmod(Dms(value[7].c_str()) - reading + 360, 360);
      double zenith = !value[8].empty() ? Dms(value[8].c_str()) : 90;
      Leg(station, backsight, atoi(value[5].c_str()), angle, zenith, atof(value[9].c_str()), ih,
          atof(value[6].c_str()));
      ++legs;
    }
  }

  int32_t error = 0, ok = 0, possible = 0;
  int32_t legCount = 0;
  DN_FieldTMeanInitTBM(&error, &ok);
  if (error != 0) {
    fprintf(stderr, "%s: no usable start or closing point (error %d)\n", argv[1], (int)error);
    DN_ContextDestroy(context);
    return 1;
  }
  DN_FieldTComputeCheck(&legCount);
  DN_FieldTClosure(&possible, &error);
  if (!possible || error) {
    fprintf(stderr, "%s: the traverse cannot be closed\n", argv[1]);
    DN_ContextDestroy(context);
    return 1;
  }
  printf("%d legs read\n", legs);
  Report(0, 0);
  DN_FieldTBalance(1, 0);
  Report(1, 1);

  double length = 0, azimuth = 0;
  int32_t done = 0, occupiedMissing = 0, backsightMissing = 0;
  DN_FieldTDataAdjustment(0, 0, 0, 0, 1 /* compass */, legCount, &length, &azimuth, &done,
                          &occupiedMissing, &backsightMissing);
  printf("compass rule:\n");
  for (int32_t index = 0;; ++index) {
    double wt1, wt2, distance, horizontal, vertical, scale, rih, thfs, thbs, x, y, z;
    int32_t type, codes[3], oc, bs, fs, traverseType, option1, option2;
    char text[96];
    if (DN_FieldTGetRec(index, &wt1, &wt2, &distance, &horizontal, &vertical, &scale, &rih, &thfs,
                        &thbs, &type, &codes[0], &codes[1], &codes[2], &oc, &bs, &fs, &traverseType,
                        &option1, &option2, text) != 0)
      break;
    if (type != FIELDT_TR || distance <= 0)
      continue;
    DN_FieldTGetSSXyz(index, &x, &y, &z);
    printf("point %d: %.3f %.3f %.3f\n", (int)fs, x, y, z);
  }
  DN_FieldTClear();
  DN_ContextDestroy(context);
  return 0;
}
