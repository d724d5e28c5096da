// Project variables: names, replacement in place, the text limit, walking and deletion.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/var.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;

namespace {

// Exercises the project variable exports as a host calls them, with names in writable buffers and
// results in output arguments. Each test gets its own fixture and so starts with an empty list,
// fills it through the add calls, then reads, walks or deletes. A type of 0 means that no variable
// was found, while the return value stays 0; -1 is kept for refused calls. The last test runs
// without a project.
class Variables : public ::testing::Test {
protected:
  // The project member is built with the fixture, before this runs. A failed assertion here keeps
  // the test body from running.
  void SetUp() override {
    FakeHost::Get().Install();
    ASSERT_GE(project_.slot(), 0);
  }

  // The names in list order, as a host walks them.
  static std::vector<std::string> Walk() {
    // An empty name asks for the first variable, and each name found is the key for the next call.
    // Type 0 ends the walk. The buffers of 20 hold 19 characters and the terminator.
    std::vector<std::string> names;
    char name[20] = "";
    for (;;) {
      char next[20] = {};
      int32_t type = -1;
      EXPECT_EQ(DN_GetFollowingVar(name, next, &type), 0);
      if (type == 0)
        break;
      names.emplace_back(next);
      std::memcpy(name, next, sizeof name);
    }
    return names;
  }

  CurrentProject project_;
};

TEST_F(Variables, ANameTakesTheNewTypeInItsPlace) {
  char count[] = "Count", first[] = "first", last[] = "last";
  ASSERT_EQ(DN_AddIntProjVar(first, 1), 0);
  ASSERT_EQ(DN_AddIntProjVar(count, 3), 0);
  ASSERT_EQ(DN_AddDblProjVar(last, 2.5), 0);
  EXPECT_STREQ(count, "COUNT"); // the caller's buffer is upper-cased

  char upper[] = "COUNT";
  // Replaces the integer under the same name. The walk below shows that COUNT keeps its middle
  // place instead of moving to the end.
  ASSERT_EQ(DN_AddStringProjVar(upper, 0, "abc"), 0);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"FIRST", "COUNT", "LAST"}));

  char lower[] = "count";
  int32_t type = -1, value = -1;
  // The lookup ignores case. Reading a text as an integer succeeds but gives 0, so a caller must
  // look at the type before using the value.
  ASSERT_EQ(DN_GetIntProjVar(lower, &value, &type), 0);
  EXPECT_EQ(type, corvex::var::kText);
  EXPECT_EQ(value, 0);
  char text[16];
  ASSERT_EQ(DN_GetStringProjVar(lower, sizeof text, &type, text), 0);
  EXPECT_EQ(type, corvex::var::kText);
  EXPECT_STREQ(text, "abc");
  double d = -1;
  ASSERT_EQ(DN_GetDblProjVar(last, &d, &type), 0);
  EXPECT_EQ(type, corvex::var::kDouble);
  EXPECT_EQ(d, 2.5);
}

// Names that are too long or empty are ignored without an error: the add returns 0 and stores
// nothing.
TEST_F(Variables, NamesOfNineteenCharactersAtMost) {
  char n19[] = "ABCDEFGHIJKLMNOPQRS";
  // Its first 19 characters equal the name above, so cutting it instead of ignoring it would
  // overwrite the value 19 with 20 and make the lookups below succeed.
  char n20[] = "ABCDEFGHIJKLMNOPQRST";
  char empty[] = "";
  ASSERT_EQ(DN_AddIntProjVar(n19, 19), 0);
  ASSERT_EQ(DN_AddIntProjVar(n20, 20), 0);
  ASSERT_EQ(DN_AddIntProjVar(empty, 0), 0);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRS"}));
  int32_t type = -1, value = 0;
  ASSERT_EQ(DN_GetIntProjVar(n20, &value, &type), 0);
  EXPECT_EQ(type, 0);
  char buffer[8];
  ASSERT_EQ(DN_GetStringProjVar(n20, sizeof buffer, &type, buffer), 0);
  EXPECT_EQ(type, 0);
  ASSERT_EQ(DN_DelProjVar(n20, &type), 0);
  EXPECT_EQ(type, 0);
  ASSERT_EQ(DN_GetIntProjVar(n19, &value, &type), 0);
  EXPECT_EQ(type, corvex::var::kInt);
  EXPECT_EQ(value, 19);
}

TEST_F(Variables, TextsAreCutToTheBuffer) {
  char name[] = "T";
  ASSERT_EQ(DN_AddStringProjVar(name, 0, "abcdef"), 0);
  char buffer[8] = "zzzzzzz";
  int32_t type = 0;
  // The size includes the terminator, so 4 leaves room for "abc". The buffer is filled with z
  // beforehand, so the end of the text must have been written by the call.
  ASSERT_EQ(DN_GetStringProjVar(name, 4, &type, buffer), 0);
  EXPECT_STREQ(buffer, "abc");
  // An integer asked for as text empties the buffer.
  char i[] = "I";
  ASSERT_EQ(DN_AddIntProjVar(i, 5), 0);
  ASSERT_EQ(DN_GetStringProjVar(i, sizeof buffer, &type, buffer), 0);
  EXPECT_EQ(type, corvex::var::kInt);
  EXPECT_STREQ(buffer, "");
}

TEST_F(Variables, TextsLongerThanTheFileReadsAreRefused) {
  char name[] = "NOTE";
  // 2999 characters are the most that is accepted; one more gives -1. A refused text neither
  // replaces an existing value nor adds a new name.
  std::string longest(2999, 'x');
  ASSERT_EQ(DN_AddStringProjVar(name, 0, longest.c_str()), 0);
  std::string tooLong(3000, 'y');
  EXPECT_EQ(DN_AddStringProjVar(name, 0, tooLong.c_str()), -1);
  std::vector<char> buffer(4000);
  int32_t type = 0;
  ASSERT_EQ(DN_GetStringProjVar(name, static_cast<int32_t>(buffer.size()), &type, buffer.data()), 0);
  EXPECT_EQ(std::string(buffer.data()), longest); // the old value is kept
  char other[] = "OTHER";
  EXPECT_EQ(DN_AddStringProjVar(other, 0, tooLong.c_str()), -1);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"NOTE"}));
}

TEST_F(Variables, WalkingAndDeleting) {
  char a[] = "A", b[] = "B", c[] = "C", missing[] = "Z";
  ASSERT_EQ(DN_AddIntProjVar(a, 1), 0);
  ASSERT_EQ(DN_AddDblProjVar(b, 2), 0);
  ASSERT_EQ(DN_AddStringProjVar(c, 0, "3"), 0);

  char next[20] = {};
  int32_t type = -1;
  char empty[] = "";
  ASSERT_EQ(DN_GetFollowingVar(empty, next, &type), 0);
  EXPECT_STREQ(next, "A");
  EXPECT_EQ(type, corvex::var::kInt);
  ASSERT_EQ(DN_GetFollowingVar(b, next, &type), 0);
  EXPECT_STREQ(next, "C");
  EXPECT_EQ(type, corvex::var::kText);
  ASSERT_EQ(DN_GetFollowingVar(c, next, &type), 0);
  EXPECT_EQ(type, 0);
  // An unknown name gives type 0 just as the last one does, so a walk cannot go on from a variable
  // that has been deleted.
  ASSERT_EQ(DN_GetFollowingVar(missing, next, &type), 0);
  EXPECT_EQ(type, 0);

  // Deleting reports the type of the variable removed. The second try finds nothing and reports 0,
  // still without an error.
  ASSERT_EQ(DN_DelProjVar(a, &type), 0);
  EXPECT_EQ(type, corvex::var::kInt);
  ASSERT_EQ(DN_GetFollowingVar(empty, next, &type), 0);
  EXPECT_STREQ(next, "B");
  ASSERT_EQ(DN_DelProjVar(a, &type), 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"B", "C"}));
}

TEST(VariablesWithoutProject, ExportsRefuse) {
  char name[] = "A";
  // Must still be 7 afterwards, because a refused delete leaves its output alone.
  int32_t type = 7;
  EXPECT_EQ(DN_AddIntProjVar(name, 1), -1);
  EXPECT_EQ(DN_DelProjVar(name, &type), -1);
  EXPECT_EQ(type, 7);
}

} // namespace
