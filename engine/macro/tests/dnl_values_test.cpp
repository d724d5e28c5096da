// Operand encodings, the operators on values, truth and the value printer.
#include <climits>
#include <cstring>

#include "macro/tests/dnl_test_util.h"

using dnltest::Fn;
using dnltest::Runtime;
using dnltest::Str;
using dnltest::Text;

namespace {

// Checks values from their encoding as operands to their printed form. Emitted returns the bytes
// the emitter writes for one number, while Values::Eval assembles a small macro, runs it and reads
// the result back from a global. The emitter has a single code buffer, so each piece of code
// starts with dnl_EmitReset, called directly or by the Fn constructor. The fake host collects
// messages in textLines and printed pieces in statusTexts, and tests that look at index 0 again
// call host.Reset first.
std::vector<uint8_t> Emitted(int v) {
  dnl_EmitReset();
  dnl_Emit(v);
  return {dnl_CodeBytes(), dnl_CodeBytes() + dnl_CodeLength()};
}

TEST(Emitter, IndexOperandsTakeOneByteBelow255AndThreeFrom255On) {
  // From 255 on, the byte 255 is a marker, followed by the low seven bits and then the rest: 300 =
  // 2 * 128 + 44 gives 255, 44, 2. The largest value, 32767, gives 127 and 255 after the marker.
  EXPECT_EQ(Emitted(254), (std::vector<uint8_t>{254}));
  EXPECT_EQ(Emitted(255), (std::vector<uint8_t>{255, 127, 1}));
  EXPECT_EQ(Emitted(300), (std::vector<uint8_t>{255, 44, 2}));
  EXPECT_EQ(Emitted(32767), (std::vector<uint8_t>{255, 127, 255}));
}

TEST(Emitter, TheCodeBufferAndNegativeDataAreCompileErrors) {
  dnl_EmitReset();
  EXPECT_THROW(dnl_Emit(-1), DnlAbort);
  EXPECT_EQ(std::string(dnl_Registers().s[0]).rfind(">>> Code data is negitive <<< line ", 0), 0u);
  // The loop stops at length 32766, where even a one-byte code is refused.
  while (dnl_CodeLength() <= 32765)
    dnl_Emit(kOpNil);
  EXPECT_THROW(dnl_Emit(kOpNil), DnlAbort);
  EXPECT_EQ(std::string(dnl_Registers().s[0]).rfind(">>> Insufficient code space <<< line ", 0), 0u);
  // A three-byte operand starting at 32765 still fits.
  dnl_EmitReset();
  while (dnl_CodeLength() < 32765)
    dnl_Emit(kOpNil);
  // The operand fills offsets 32765 to 32767, and the call returns the last of them. The limit
  // thus depends on where an operand starts, not on where it ends.
  EXPECT_EQ(dnl_Emit(300), 32767);
  dnl_EmitReset();
}

class Values : public Runtime {
protected:
  // Evaluates left op right (op 0: just left, a unary op: op applied to left) in a macro
  // and returns the value it leaves in a global.
  DnlCell Eval(const DnlCell &left, int op, const DnlCell &right = dnl_Nil()) {
    // The name given here only goes into the function's literals; Define below sets the global
    // that Run looks up, replacing the function of the previous Eval.
    Fn m("main");
    m.Op(kOpPush).Load(left);
    // This relies on the numeric order of the opcodes: those from kOpAdd to kOpGt, except kOpBnot,
    // get a right operand. For the others, right is ignored.
    if (op >= kOpAdd && op <= kOpGt && op != kOpBnot) {
      m.Op(kOpPush).Load(right).Op(op);
    } else if (op) {
      m.Op(op);
    }
    m.Set("vlResult").Op(kOpPush).Int(0).Op(kOpReturn);
    m.Define("vlEval");
    // A macro that fails before its kOpSet leaves vlResult as an earlier run left it, so check
    // status before using the returned value.
    status = Run("vlEval");
    return dnltest::Global("vlResult")->value;
  }
  int status = 0;
};

TEST_F(Values, AdditionJoinsStringsAndCharacters) {
  EXPECT_EQ(Text(Eval(Str("ab"), kOpAdd, dnl_Int('c'))), "abc");
  EXPECT_EQ(Text(Eval(dnl_Int('a'), kOpAdd, Str("bc"))), "abc");
  EXPECT_EQ(Text(Eval(Str("ab"), kOpAdd, Str("cd"))), "abcd");
  // The zero-filled string of length 4 plus "x": length 5, reading "x".
  DnlCell zero = dnl_Ref(kDnlString, dnl_NewString(4));
  DnlCell joined = Eval(zero, kOpAdd, Str("x"));
  ASSERT_EQ(joined.tag, kDnlString);
  std::string text = Text(joined);
  // Text copies by stored length, 4 + 1 = 5, while EXPECT_STREQ stops at the first zero byte: the
  // x landed at offset 0, not 4.
  EXPECT_EQ(text.size(), 5u);
  EXPECT_STREQ(text.c_str(), "x");
  EXPECT_EQ(Text(Eval(Str(""), kOpAdd, Str(""))), "");
  // With another right operand the left one stays.
  EXPECT_EQ(Text(Eval(Str("ab"), kOpAdd, dnl_Nil())), "ab");
  EXPECT_EQ(Eval(dnl_Int(4), kOpAdd, dnl_Nil()).v.i, 4);
  EXPECT_DOUBLE_EQ(Eval(dnl_Int(1), kOpAdd, dnl_Double(0.5)).v.d, 1.5);
}

TEST_F(Values, AdditionOfWrongTypesIsAnArgumentTypeError) {
  Eval(dnl_Double(1.0), kOpAdd, Str("a"));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(host.textLines.at(0), "Expected STRING: Got DOUBLE");
  host.Reset();
  Eval(dnl_Nil(), kOpAdd, dnl_Int(1));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(host.textLines.at(0), "Expected VECTOR: Got NIL");
}

TEST_F(Values, DivisionAndComparisons) {
  struct Case {
    DnlCell left;
    int op;
    DnlCell right;
    int tag;
    double expected;
  };
  // Integer division truncates toward zero, and the remainder takes the sign of the left side: -7
  // gives -3 and -1. Dividing by zero is no error: integers give 0, and 5.0 / 0.0 gives 5e-8, as
  // if divided by 1e8. A shift count uses its low five bits, so 33 shifts by 1.
  const Case cases[] = {
      {dnl_Int(7), kOpDiv, dnl_Int(2), kDnlInteger, 3},
      {dnl_Double(7.0), kOpDiv, dnl_Int(2), kDnlDouble, 3.5},
      {dnl_Int(5), kOpDiv, dnl_Int(0), kDnlInteger, 0},
      {dnl_Double(5.0), kOpDiv, dnl_Double(0.0), kDnlDouble, 0.00000005},
      {dnl_Int(-7), kOpDiv, dnl_Int(2), kDnlInteger, -3},
      {dnl_Int(-7), kOpRem, dnl_Int(2), kDnlInteger, -1},
      {dnl_Int(7), kOpRem, dnl_Int(0), kDnlInteger, 0},
      {dnl_Int(1), kOpEq, dnl_Double(1.0), kDnlInteger, 1},
      {dnl_Int(1), kOpNe, dnl_Double(1.0), kDnlInteger, 0},
      {dnl_Double(2.5), kOpLt, dnl_Int(3), kDnlInteger, 1},
      {dnl_Int(3), kOpLe, dnl_Int(3), kDnlInteger, 1},
      {dnl_Int(3), kOpGt, dnl_Int(3), kDnlInteger, 0},
      {dnl_Int(4), kOpGe, dnl_Int(3), kDnlInteger, 1},
      {dnl_Int(6), kOpSub, dnl_Double(0.5), kDnlDouble, 5.5},
      {dnl_Int(6), kOpMul, dnl_Int(7), kDnlInteger, 42},
      {dnl_Int(12), kOpBand, dnl_Int(10), kDnlInteger, 8},
      {dnl_Int(12), kOpBor, dnl_Int(10), kDnlInteger, 14},
      {dnl_Int(12), kOpXor, dnl_Int(10), kDnlInteger, 6},
      {dnl_Int(1), kOpShl, dnl_Int(33), kDnlInteger, 2},
      {dnl_Int(-16), kOpShr, dnl_Int(2), kDnlInteger, -4},
  };
  for (const Case &c : cases) {
    DnlCell r = Eval(c.left, c.op, c.right);
    ASSERT_EQ(status, 0) << c.op;
    ASSERT_EQ(r.tag, c.tag) << c.op;
    EXPECT_DOUBLE_EQ(r.tag == kDnlDouble ? r.v.d : r.v.i, c.expected) << c.op;
  }
}

TEST_F(Values, IntegerArithmeticWrapsInThirtyTwoBits) {
  struct Case {
    int32_t left;
    int op;
    int32_t right;
    int32_t expected;
  };
  // 65536 * 65536 is 2^32, whose low 32 bits are 0. INT_MIN / -1 would be 2^31, which does not fit
  // and wraps back to INT_MIN. The right column is a filler for the unary operators.
  const Case cases[] = {
      {INT_MAX, kOpAdd, 1, INT_MIN},    {INT_MIN, kOpSub, 1, INT_MAX},
      {65536, kOpMul, 65536, 0},        {INT_MIN, kOpDiv, -1, INT_MIN},
      {INT_MIN, kOpRem, -1, 0},         {INT_MIN, kOpNeg, 0, INT_MIN},
      {INT_MAX, kOpInc, 0, INT_MIN},    {INT_MIN, kOpDec, 0, INT_MAX},
      {5, kOpBnot, 0, -6},              {3, kOpNeg, 0, -3},
  };
  for (const Case &c : cases) {
    DnlCell r = Eval(dnl_Int(c.left), c.op, dnl_Int(c.right));
    ASSERT_EQ(status, 0) << c.op;
    EXPECT_EQ(r.v.i, c.expected) << c.left << " op " << c.op << " " << c.right;
  }
}

TEST_F(Values, StringsCannotBeComparedNumerically) {
  Eval(Str("a"), kOpEq, Str("a"));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(host.textLines.at(0), "Expected DOUBLE: Got STRING");
  // The line is 0 because SetUp sets it so and the macro emits no kOpLineId.
  EXPECT_EQ(S(0), "**Syntax Error: Bad argument type: Line:0 0");
  host.Reset();
  Eval(Str("a"), kOpRem, dnl_Int(2));
  EXPECT_EQ(host.textLines.at(0), "Expected INTEGER: Got STRING");
  host.Reset();
  Eval(Str("a"), kOpInc);
  EXPECT_EQ(status, -1);
}

TEST_F(Values, OnlyNilAndIntegerZeroAreFalse) {
  struct Case {
    DnlCell value;
    int notValue;
  };
  // A double 0.0 counts as true, unlike in C. kOpNot and dnl_IsTrue must agree on each row.
  const Case cases[] = {{dnl_Double(0.0), 0}, {Str(""), 0},   {dnl_Nil(), 1},
                        {dnl_Int(0), 1},      {dnl_Int(-1), 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(Eval(c.value, kOpNot).v.i, c.notValue) << c.value.tag;
    EXPECT_EQ(dnl_IsTrue(c.value), c.notValue == 0);
  }
}

TEST_F(Values, ALiteralIndexOf300IsReadFromThreeBytes) {
  Fn m("main");
  // The Fn constructor fills literals 0 to 2 and this loop 3 to 299, so the next one gets index
  // 300, beyond the one-byte form.
  for (int k = 3; k < 300; ++k)
    m.Lit(dnl_Int(k));
  int index = m.Lit(dnl_Int(-300));
  ASSERT_EQ(index, 300);
  m.Op(kOpPush).Op(kOpLit, index).Op(kOpReturn);
  m.Define("vlLit300");
  int ret = 0;
  EXPECT_EQ(Run("vlLit300", &ret), 0);
  EXPECT_EQ(ret, -300);
}

// ---- The printer

TEST_F(Values, ThePrinterWritesEachValueThroughTheStatusCallback) {
  DnlCell stream = dnl_Nil();
  DnlClass *c = dnl_NewClass("Pt", dnl_Nil());
  DnlSymbol *member = dnl_Intern(c->members, "x", kDnlMember);
  struct Case {
    DnlCell cell;
    int quoted;
    std::string text;
  };
  // Numbers, nil and classes end in a space, but strings and symbols do not. A string of 250
  // characters is cut to 199, and symbol names come out in upper case.
  const Case cases[] = {
      {dnl_Nil(), 0, "nil "},
      {dnl_Int(-12), 0, "-12 "},
      {dnl_Double(2.5), 0, "2.500000 "},
      {dnl_Double(-1e11), 0, "-1.000000e+11 "},
      {Str("a b"), 0, "a b"},
      {Str("a b"), 1, "\"a b\""},
      {Str(std::string(250, 'z')), 0, std::string(199, 'z')},
      {dnl_Ref(kDnlClass, c), 0, "#<Class-Pt> "},
      {dnl_Ref(kDnlVar, member), 0, "Pt::X"},
      {dnl_Ref(kDnlVar, dnltest::Global("vlPrinted")), 0, "VLPRINTED"},
  };
  for (const Case &k : cases) {
    host.Reset();
    dnl_PrintValue(stream, k.quoted, k.cell);
    // The pieces are joined, so the check does not depend on how many callbacks one value takes.
    std::string all;
    for (const std::string &piece : host.statusTexts)
      all += piece;
    EXPECT_EQ(all, k.text);
  }
  host.Reset();
  DnlVector *v = dnl_NewVector(1, 0);
  dnl_PrintValue(stream, 0, dnl_Ref(kDnlVector, v));
  char expected[60];
  std::snprintf(expected, sizeof expected, "#<Vector-%lx> ",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(v)));
  EXPECT_EQ(host.statusTexts.at(0), expected);
  DnlCell dictionary = dnl_Ref(kDnlDictionary, dnl_NewDictionary(dnl_Nil()));
  EXPECT_THROW(dnl_PrintValue(stream, 0, dictionary), DnlAbort);
  EXPECT_EQ(S(0), "**Syntax Error: Undefined type: 09 ");
}

TEST_F(Values, ShiftingValuesIntoAStreamPrintsThem) {
  // stdout << 42 << 2.5 << "a"
  Fn m("main");
  // Each kOpShl leaves the stream as its result, so the next shift prints to it too and vlStream
  // ends up holding a file.
  m.Op(kOpPush).Ref("stdout").Op(kOpPush).Int(42).Op(kOpShl).Op(kOpPush).Load(dnl_Double(2.5));
  m.Op(kOpShl).Op(kOpPush).Load(Str("a")).Op(kOpShl).Set("vlStream").Op(kOpPush).Int(0);
  m.Op(kOpReturn);
  m.Define("vlShift");
  EXPECT_EQ(Run("vlShift"), 0);
  EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"42 ", "2.500000 ", "a"}));
  EXPECT_EQ(dnltest::Global("vlStream")->value.tag, kDnlFile);
}

TEST_F(Values, TypeNames) {
  EXPECT_STREQ(dnl_TypeName(0), "NIL");
  EXPECT_STREQ(dnl_TypeName(8), "UICODE");
  EXPECT_STREQ(dnl_TypeName(12), "DOUBLE");
  // A tag without a name, above or below the known ones, gives its number in parentheses.
  EXPECT_STREQ(dnl_TypeName(13), "(13)");
  EXPECT_STREQ(dnl_TypeName(-1), "(-1)");
}

} // namespace
