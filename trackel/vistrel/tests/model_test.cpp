/*
 * Checks how the alignment model keeps its elements: record layout, array growth, insertion,
 * refusal and deletion. Each test that needs a model gets one from AlnAlloc, changes it through
 * the Aln_ calls, then looks straight into count, capacity and the elements array. Two rules run
 * through the tests: the slots examined past count are null, and an element belongs to the model
 * only once its insertion has returned 1. The expected values are worked out by hand from the
 * order of the calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vistrel.h"

namespace {

// Frees the model when the test scope ends, also when a failed ASSERT returns early.
struct ModelDeleter {
  void operator()(AlnModel* model) const { AlnFree(model); }
};
using Model = std::unique_ptr<AlnModel, ModelDeleter>;

// A host's own element, made as the library makes its own.
AlnElement* HostLine(double station) {
  // The zeroed block leaves the coordinates and curveValue at 0. It has to come from the malloc
  // family because it is released with free, by the model or by the test.
  auto* element = static_cast<AlnElement*>(std::calloc(1, sizeof(AlnElement)));
  element->type = ALN_LINE;
  element->value = station;
  return element;
}

TEST(AlnModelBlock, ANameSharesItsStorageWithTheFourNumbers) {
  EXPECT_EQ(offsetof(AlnElement, name), offsetof(AlnElement, value));
  EXPECT_EQ(offsetof(AlnElement, northing), offsetof(AlnElement, value) + 8);
  EXPECT_EQ(offsetof(AlnElement, curveValue), offsetof(AlnElement, value) + 24);
  // Four 8-byte numbers take 32 bytes, which leaves 8 for the type and its padding.
  EXPECT_EQ(sizeof(AlnElement), 40u);
}

TEST(AlnModelBlock, CapacityIsTheNextMultipleOfSixteenAboveN) {
  const struct {
    int32_t n;
    int32_t capacity;
  } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}, {100, 112}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const Model model(AlnAlloc(c.n));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->capacity, c.capacity);
    EXPECT_EQ(model->count, 0);
    for (int32_t i = 0; i < c.capacity; ++i) EXPECT_EQ(model->elements[i], nullptr);
  }
  EXPECT_EQ(AlnAlloc(-1), nullptr);
  EXPECT_EQ(AlnAlloc(INT32_MIN), nullptr);
  EXPECT_EQ(AlnAlloc(INT32_MAX), nullptr);        // 2^31 slots do not fit the count
  EXPECT_EQ(AlnAlloc(INT32_MAX - 15), nullptr);   // 2147483632 rounds up past it too
  AlnFree(nullptr);
}

TEST(AlnModelBlock, TheSeventeenthInsertGrowsTheArrayBySixteen) {
  const Model model(AlnAlloc(0));
  // Sixteen inserts fill every slot without growth; only the next one, finding no free slot,
  // enlarges the array.
  for (int i = 0; i < 16; ++i) ASSERT_EQ(Aln_InsertLine(model.get(), i, i, 0, 0), 1);
  EXPECT_EQ(model->capacity, 16);
  ASSERT_EQ(Aln_InsertLine(model.get(), 16, 16, 0, 0), 1);
  EXPECT_EQ(model->capacity, 32);
  EXPECT_EQ(model->count, 17);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(model->elements[i]->value, i);
  // The added slots must be null too, not just those from the first allocation.
  for (int i = 17; i < 32; ++i) EXPECT_EQ(model->elements[i], nullptr);
}

TEST(AlnModelBlock, InsertersFillTheirElementsAndInsertAtTheIndex) {
  const Model model(AlnAlloc(0));
  ASSERT_EQ(Aln_InsertLine(model.get(), 0, 10, 1000, 2000), 1);
  ASSERT_EQ(Aln_InsertSpiral(model.get(), 1, 30, 1030, 2030, 120), 1);
  ASSERT_EQ(Aln_InsertArc(model.get(), 1, 20, 1020, 2020, -250), 1);  // between the two
  // This and the next two inserts all go in at 0, so the last one made comes first: name 0,
  // interval 1, offset 2. The line, arc and spiral move from 0, 1 and 2 to 3, 4 and 5.
  ASSERT_EQ(Aln_InsertClOfs(model.get(), 0, 1.5), 1);
  ASSERT_EQ(Aln_InsertStaInt(model.get(), 0, 20), 1);
  ASSERT_EQ(Aln_InsertName(model.get(), 0, "A NAME OF TWENTY CHAR"), 1);
  ASSERT_EQ(model->count, 6);
  AlnElement* const* e = model->elements;
  EXPECT_EQ(e[0]->type, ALN_NAME);
  EXPECT_STREQ(e[0]->name, "A NAME OF TWENTY");  // the first 16 characters
  EXPECT_EQ(e[1]->type, ALN_STA_INTERVAL);
  EXPECT_EQ(e[1]->value, 20);
  EXPECT_EQ(e[2]->type, ALN_CL_OFFSET);
  EXPECT_EQ(e[2]->value, 1.5);
  EXPECT_EQ(e[3]->type, ALN_LINE);
  EXPECT_EQ(e[3]->northing, 1000);
  // The line inserter takes no curve argument, so the field must read 0.
  EXPECT_EQ(e[3]->curveValue, 0);
  EXPECT_EQ(e[4]->type, ALN_ARC);
  EXPECT_EQ(e[4]->value, 20);
  EXPECT_EQ(e[4]->easting, 2020);
  EXPECT_EQ(e[4]->curveValue, -250);
  EXPECT_EQ(e[5]->type, ALN_SPIRAL);
  EXPECT_EQ(e[5]->curveValue, 120);
}

// An index outside 0..count is refused; the element stays the caller's, and
// an inserter frees the element it made (the leak checker would see it).
TEST(AlnModelBlock, InsertionOutsideTheListIsRefused) {
  const Model model(AlnAlloc(0));
  ASSERT_EQ(Aln_InsertLine(model.get(), 0, 0, 0, 0), 1);
  AlnElement* mine = HostLine(5);
  // With one element in the list, index 1 would append; 2 is the first index refused.
  EXPECT_EQ(Aln_InsertElement(model.get(), mine, 2), 0);
  EXPECT_EQ(Aln_InsertElement(model.get(), mine, -1), 0);
  EXPECT_EQ(Aln_InsertElement(nullptr, mine, 0), 0);
  EXPECT_EQ(Aln_InsertElement(model.get(), nullptr, 0), 0);
  std::free(mine);  // still the caller's
  EXPECT_EQ(Aln_InsertName(model.get(), 5, "X"), 0);
  EXPECT_EQ(Aln_InsertClOfs(model.get(), -1, 1), 0);
  EXPECT_EQ(Aln_InsertStaInt(model.get(), 2, 1), 0);
  EXPECT_EQ(Aln_InsertLine(model.get(), 2, 1, 1, 1), 0);
  EXPECT_EQ(Aln_InsertArc(model.get(), 2, 1, 1, 1, 1), 0);
  EXPECT_EQ(Aln_InsertSpiral(nullptr, 0, 1, 1, 1, 1), 0);
  EXPECT_EQ(Aln_InsertName(model.get(), 0, nullptr), 0);
  EXPECT_EQ(model->count, 1);
  EXPECT_EQ(model->elements[1], nullptr);

  // Capacity is 16 here, so a count of 17 must be refused even though index 0 is in range.
  model->count = 17;  // a damaged block: more in use than it has slots
  AlnElement* other = HostLine(6);
  EXPECT_EQ(Aln_InsertElement(model.get(), other, 0), 0);
  std::free(other);
  // Put back before the model is freed, as only one slot holds an element. The check above is an
  // EXPECT, so a failure there still reaches this line.
  model->count = 1;
}

TEST(AlnModelBlock, AHostsElementBecomesTheModels) {
  const Model model(AlnAlloc(0));
  ASSERT_EQ(Aln_InsertElement(model.get(), HostLine(1), 0), 1);
  // Inserting at 0 again pushes station 1 up to index 1.
  ASSERT_EQ(Aln_InsertElement(model.get(), HostLine(0), 0), 1);
  EXPECT_EQ(model->elements[0]->value, 0);
  EXPECT_EQ(model->elements[1]->value, 1);
}  // AlnFree releases both with free

TEST(AlnModelBlock, DeletionMovesTheRestDownAndCopiesTheRecordOut) {
  const Model model(AlnAlloc(0));
  ASSERT_EQ(Aln_InsertArc(model.get(), 0, 10, 1000, 2000, 250), 1);
  ASSERT_EQ(Aln_InsertLine(model.get(), 1, 20, 1020, 2020), 1);
  ASSERT_EQ(Aln_InsertSpiral(model.get(), 2, 30, 1030, 2030, 90), 1);
  // Kept to show later that deletion shifts the pointers and leaves the remaining records at their
  // addresses.
  AlnElement* second = model->elements[1];
  AlnElement* third = model->elements[2];

  AlnElement out;
  // The fill pattern shows that refused calls leave the caller's record untouched, and that a
  // successful one overwrites all of it.
  std::memset(&out, 0x5a, sizeof out);
  EXPECT_EQ(Aln_DeleteElement(model.get(), 3, &out), 0);  // index count
  EXPECT_EQ(Aln_DeleteElement(model.get(), -1, &out), 0);
  EXPECT_EQ(Aln_DeleteElement(nullptr, 0, &out), 0);
  EXPECT_EQ(out.type, 0x5a5a5a5a);

  ASSERT_EQ(Aln_DeleteElement(model.get(), 0, &out), 1);
  AlnElement expected;
  // memcmp also compares padding bytes, so these are cleared first; the copied record must have
  // zeros there as well.
  std::memset(&expected, 0, sizeof expected);
  expected.type = ALN_ARC;
  expected.value = 10;
  expected.northing = 1000;
  expected.easting = 2000;
  expected.curveValue = 250;
  EXPECT_EQ(std::memcmp(&out, &expected, sizeof out), 0);
  EXPECT_EQ(model->count, 2);
  EXPECT_EQ(model->elements[0], second);
  EXPECT_EQ(model->elements[1], third);
  EXPECT_EQ(model->elements[2], nullptr);

  // The out record is optional. This removes the last element, so nothing moves down and its slot
  // just becomes null.
  ASSERT_EQ(Aln_DeleteElement(model.get(), 1, nullptr), 1);
  EXPECT_EQ(model->count, 1);
  EXPECT_EQ(model->elements[1], nullptr);
}

}  // namespace
