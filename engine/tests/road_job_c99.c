/* A host written in C99 against corvex.h: the road-job exports called with one argument per
   value. A superelevation record and the transition part of a SIT are saved, read, changed
   and read again; SITs go through the SIT buffer; DN_GetPolyArray answers -1. */
#include <corvex.h>

#include <math.h>
#include <stdio.h>

/* Runs the road-job exports from plain C and counts wrong answers in one counter that decides the
   exit status. main first tries the exports with no context, then makes a project with one road,
   roadway and template and hands their indexes to the superelevation and SIT checks. Two structs
   and their wrappers gather the long lists of output pointers. The steps share one project, so
   later expectations rest on what earlier calls saved. */
static int failures = 0;

/* The do-while makes the macro a single statement, usable after a for or an if without braces. The
   condition is evaluated once, so it may contain a call that changes the project. A failure is
   counted and the run goes on, so one wrong save can bring several messages after it. */
#define CHECK(condition)                                                                           \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);                              \
      ++failures;                                                                                  \
    }                                                                                              \
  } while (0)
/* A NaN fails this check, because a comparison with NaN is false. */
#define CHECK_NEAR(a, b, tolerance) CHECK(fabs((a) - (b)) <= (tolerance))

/* pi/2 - atan(2 / 100): the angle from the vertical of a 2 percent slope. */
static const double kTwoPercent = 1.550798992821746;
/* The slope angle the buffer reports for a SIT whose slope is given by two points; it is compared
   exactly. */
static const double kUnset = -9.99e29;

/* Before any context every export fails and writes nothing. */
static void NoProject(void) {
  /* 77 is a marker: an output that still holds it after a failing call was not written. */
  int32_t count = 77, at = 77;
  double d = 77;
  int32_t i = 77;
  CHECK(DN_NumberBufferSIT(&count) == -1 && count == 77);
  CHECK(DN_FreeBufferSIT() == -1);
  CHECK(DN_SaveBufferSIT(0, 0, -1, 0, 0, 0, &at) == -1 && at == 77);
  CHECK(DN_DeleteBufferSIT(0) == -1);
  /* The outputs share d and i, so a stray write of another value through one of these pointers
     shows in the check that follows. */
  CHECK(DN_GetBufferSIT(0, &d, &d, &d, &d, &d, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i,
                        &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i, &i,
                        &i) == -1);
  CHECK(d == 77 && i == 77);
  CHECK(DN_GetPolyArray(1, 2, 3, 4, 5, 6) == -1);
  CHECK(DN_SaveSuper(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 0, 0, 0, 0,
                     &at) == -1 &&
        at == 77);
}

/* Saves two records for the same element 4 and expects the second to take the place of the first:
   index 0 again and a count of 1. After that it asks for a record and a roadway that do not exist. */
static void Superelevation(int32_t road, int32_t roadway) {
  int32_t index = -1, count = -1;
  double v[17];
  int32_t direction = -1, element = -1, kind = -1, bit3 = -1, bit4 = -1;
  int k;
  /* Values 1.5 to 17.5 in order, so a value in the wrong place shows. */
  CHECK(DN_SaveSuper(1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5,
                     15.5, 16.5, 17.5, road, roadway, 1, 4, 3, 1, 0, &index) == 0);
  CHECK(index == 0);
  CHECK(DN_GetSuper(road, roadway, 0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                    &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &direction,
                    &element, &kind, &bit3, &bit4) == 0);
  /* v[0] is 1.5 and v[16] is 17.5. Halves are exact in binary, so the comparison needs no
     tolerance. */
  for (k = 0; k < 17; ++k)
    CHECK(v[k] == k + 1.5);
  CHECK(direction == 1 && element == 4 && kind == 3 && bit3 == 1 && bit4 == 0);

  /* The same element replaces the record. */
  CHECK(DN_SaveSuper(-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16, -17,
                     road, roadway, 0, 4, 5, 0, 1, &index) == 0);
  CHECK(index == 0);
  CHECK(DN_NumberSupers(road, roadway, &count) == 0 && count == 1);
  CHECK(DN_GetSuper(road, roadway, 0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                    &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &direction,
                    &element, &kind, &bit3, &bit4) == 0);
  /* v[0] is -1 and v[16] is -17. Direction, kind and both bits also differ from the first save, so
     a leftover of the old record would be seen. */
  for (k = 0; k < 17; ++k)
    CHECK(v[k] == -(k + 1));
  CHECK(direction == 0 && element == 4 && kind == 5 && bit3 == 0 && bit4 == 1);

  /* One record is stored, so index 1 is just past the end. */
  CHECK(DN_GetSuper(road, roadway, 1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                    &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &direction,
                    &element, &kind, &bit3, &bit4) == -1);
  /* The project has one roadway, so the next index names none and the save has to fail. */
  CHECK(DN_SaveSuper(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, road, roadway + 1,
                     0, 4, 0, 0, 0, &index) == -1);
}

/* The transition part of a SIT as DN_GetSITTrans gives it. */
typedef struct {
  /* The integers stand in the order of the export's output pointers, with slide last, after the
     two points. */
  double angle, value;
  int32_t kind, slopeKind, f7, f8, f9, f10, control, t1, t2, t3, t4, t5, point1, point2, slide;
} Transition;

/* Reads from side -1 and list 0, the same place SitTransition saves to. The export's result is
   passed on so that a caller can also check for a refused read. */
static int GetTransition(int32_t road, int32_t roadway, int32_t t, int32_t sit, Transition *r) {
  return DN_GetSITTrans(road, roadway, -1, t, 0, sit, &r->angle, &r->value, &r->kind, &r->slopeKind,
                        &r->f7, &r->f8, &r->f9, &r->f10, &r->control, &r->t1, &r->t2, &r->t3,
                        &r->t4, &r->t5, &r->point1, &r->point2, &r->slide);
}

/* A SIT of the buffer as DN_GetBufferSIT gives it. */
typedef struct {
  /* Holds the placement values and the transition part together. Here slide comes before the two
     points, unlike in Transition, so the two argument lists cannot be copied from one another. */
  double value1, slopeAngle, value2, transitionValue, rotation;
  int32_t group, shape, designSlot, fieldA, fieldF, halLink, valLink, material, sequence, fieldB,
      fieldG, flagD, flagC, flagE, attachNode, phase, constructionKind;
  int32_t kind, slopeKind, f7, f8, f9, f10, control, t1, t2, t3, t4, t5, slide, point1, point2;
} BufferSit;

static int GetBuffer(int32_t at, BufferSit *b) {
  return DN_GetBufferSIT(
      at, &b->value1, &b->slopeAngle, &b->value2, &b->transitionValue, &b->rotation, &b->group,
      &b->shape, &b->designSlot, &b->fieldA, &b->fieldF, &b->halLink, &b->valLink, &b->material,
      &b->sequence, &b->fieldB, &b->fieldG, &b->flagD, &b->flagC, &b->flagE, &b->attachNode,
      &b->phase, &b->constructionKind, &b->kind, &b->slopeKind, &b->f7, &b->f8, &b->f9, &b->f10,
      &b->control, &b->t1, &b->t2, &b->t3, &b->t4, &b->t5, &b->slide, &b->point1, &b->point2);
}

/* Follows one SIT from its defaults through three edits of its transition part, with buffer copies
   taken after the second and third. The order matters: each copy is compared with the edit made
   just before it. */
static void SitTransition(int32_t road, int32_t roadway, int32_t t) {
  int32_t sit = -1, at = -1, count = -1;
  Transition r;
  BufferSit b;
  /* On the road's own list (side -1) any shape is taken. */
  CHECK(DN_SaveShapeinTemplate(1.25, -0.5, 0.5, road, roadway, -1, t, 0, 0, 3, 2, 1, 2, 8, 9, 4, 0,
                               5, 6, 1, 0, 1, 7, -1, 1, &sit) == 0);
  CHECK(sit == 0);
  /* A new SIT's transition part: no links, no values, a level slope. */
  CHECK(GetTransition(road, roadway, t, sit, &r) == 0);
  CHECK(r.kind == 0 && r.slopeKind == 0 && r.f7 + r.f8 + r.f9 + r.f10 == 0 && r.control == 0);
  CHECK(r.t1 == -1 && r.t2 == -1 && r.t3 == 0 && r.t4 == 0 && r.t5 == 0 && r.slide == 0);
  CHECK_NEAR(r.angle, 1.5707963267948966, 1e-12);

  CHECK(DN_EditSITTrans(kTwoPercent, 12.5, road, roadway, -1, t, 0, sit, 3, 1, 1, 0, 0, 1, 5, 21,
                        22, 23, 24, 25, 0, 0, 1) == 0);
  CHECK(GetTransition(road, roadway, t, sit, &r) == 0);
  /* Angles are measured from the vertical, so 2 percent gives 1.5707963 - 0.0199973 = 1.5507990, a
     little less than a level slope's pi/2. */
  CHECK_NEAR(r.angle, kTwoPercent, 1e-7);
  CHECK(r.value == 12.5);
  CHECK(r.kind == 3 && r.slopeKind == 1 && r.f7 == 1 && r.f8 == 0 && r.f9 == 0 && r.f10 == 1);
  CHECK(r.control == 5 && r.slide == 1);
  CHECK(r.t1 == 21 && r.t2 == 22 && r.t3 == 23 && r.t4 == 24 && r.t5 == 25);

  /* Slope kind 2 keeps two point references in place of the grade. */
  CHECK(DN_EditSITTrans(0, 12.5, road, roadway, -1, t, 0, sit, 3, 2, 0, 1, 1, 0, 5, 21, 22, 23, 24,
                        25, 11, -12, 0) == 0);
  CHECK(GetTransition(road, roadway, t, sit, &r) == 0);
  CHECK(r.slopeKind == 2 && r.point1 == 11 && r.point2 == -12);
  CHECK(r.f7 == 0 && r.f8 == 1 && r.f9 == 1 && r.f10 == 0 && r.slide == 0);
  /* One SIT was saved, so sit + 1 must be refused for reading and for editing. */
  CHECK(GetTransition(road, roadway, t, sit + 1, &r) == -1);
  CHECK(DN_EditSITTrans(0, 0, road, roadway, -1, t, 0, sit + 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0) == -1);

  /* The SIT buffer: a copy with point references, then one with a grade. */
  CHECK(DN_NumberBufferSIT(&count) == 0 && count == 0);
  /* The call reports the position of the copy in the buffer: 0 for the first, 1 for the second. */
  CHECK(DN_SaveBufferSIT(road, roadway, -1, t, 0, sit, &at) == 0 && at == 0);
  CHECK(GetBuffer(0, &b) == 0);
  CHECK(b.value1 == 1.25 && b.value2 == -0.5 && b.transitionValue == 12.5);
  CHECK_NEAR(b.rotation, 0.5, 1e-6);
  /* With slope kind 2 the angle is reported as unset and the two points carry the slope. The
     second copy below has slope kind 0 and shows the reverse: a real angle, and -1 for both
     points. */
  CHECK(b.slopeAngle == kUnset && b.point1 == 11 && b.point2 == -12);
  CHECK(b.group == 3 && b.shape == 2 && b.fieldA == 1 && b.fieldF == 2 && b.halLink == 8);
  CHECK(b.valLink == 9 && b.material == 4 && b.fieldB == 5 && b.fieldG == 6);
  CHECK(b.flagD == 1 && b.flagC == 0 && b.flagE == 1 && b.attachNode == 7 && b.phase == -1);
  CHECK(b.constructionKind == 1);
  CHECK(b.kind == 3 && b.slopeKind == 2 && b.f8 == 1 && b.f9 == 1 && b.control == 5);
  CHECK(b.t1 == 21 && b.t5 == 25 && b.slide == 0);

  /* This edit sets the transition value to 4 where the first copy has 12.5, which tells the two
     copies apart once one is deleted. */
  CHECK(DN_EditSITTrans(kTwoPercent, 4, road, roadway, -1, t, 0, sit, 1, 0, 0, 0, 0, 0, 0, 21, 22,
                        23, 24, 25, 0, 0, 0) == 0);
  CHECK(DN_SaveBufferSIT(road, roadway, -1, t, 0, sit, &at) == 0 && at == 1);
  CHECK(GetBuffer(1, &b) == 0);
  CHECK_NEAR(b.slopeAngle, kTwoPercent, 1e-7);
  CHECK(b.point1 == -1 && b.point2 == -1 && b.transitionValue == 4 && b.kind == 1);

  /* Starting from 5 shows that the failing save writes -1 itself. Without a context the same
     export leaves the value alone, as NoProject checks. */
  at = 5;
  CHECK(DN_SaveBufferSIT(road, roadway, -1, t, 0, sit + 1, &at) == -1 && at == -1);
  /* Deleting entry 0 moves the later one down: the copy with value 4 is now at position 0, and
     position 1 is empty. */
  CHECK(DN_DeleteBufferSIT(0) == 0);
  CHECK(DN_NumberBufferSIT(&count) == 0 && count == 1);
  CHECK(GetBuffer(0, &b) == 0 && b.transitionValue == 4);
  CHECK(GetBuffer(1, &b) == -1);
  /* Freeing leaves a buffer that still answers, with a count of 0 and not an error. */
  CHECK(DN_FreeBufferSIT() == 0);
  CHECK(DN_NumberBufferSIT(&count) == 0 && count == 0);
  CHECK(GetBuffer(0, &b) == -1);
}

int main(void) {
  TransactionContext *context = NULL, *previous = NULL;
  int32_t road = -1, saved = 0, result = 0, roadway = -1, t = -1, error = 0;
  /* This has to run before DN_ContextCreate, because it tests how the exports answer with no
     current context. */
  NoProject();
  /* Without a context the remaining checks mean nothing, so the program ends here and does not
     count a failure. */
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0) {
    fprintf(stderr, "no project slot\n");
    return 1;
  }
  CHECK(DN_SaveRoad("C99", "", -1, &saved, &road) == 0 && road == 0);
  CHECK(DN_SaveRoadway(road, -1, -1, -1, "W", &result) == 0);
  /* The save hands back no roadway index, so the index is looked up by name. */
  CHECK(DN_GetRoadwayIndex(road, "W", &result, &roadway) == 0 && roadway == 0);
  CHECK(DN_SaveTemplate(100, road, roadway, -1, 1, "T", &t, &error) == 0 && t == 0);
  Superelevation(road, roadway);
  SitTransition(road, roadway, t);
  CHECK(DN_GetPolyArray(1, 2, 3, 4, 5, 6) == -1);
  DN_ContextDestroy(context);
  if (failures)
    fprintf(stderr, "%d checks failed\n", failures);
  /* The status is 1 for any number of failures. Returning the count could report success, since a
     POSIX exit status keeps the low eight bits and 256 would read as 0. */
  return failures ? 1 : 0;
}
