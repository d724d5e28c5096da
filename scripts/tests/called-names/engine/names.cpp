// What check-called-names counts as a function of a name, and what it does not: the names
// called_* are only called, in each form that looks like a declaration to a pattern.
#include "names.h"

#define emit
#define CORVEX_API
#define W call_Define(5)

extern "C" {
CORVEX_API int DN_Export(void) { return 0; }
}
char *ptr_Result(const char *text) { return const_cast<char *>(text); }

namespace ns {
int call_Qualified(int);
}
int call_Statement(int);
int call_Assigned(int);
int call_Condition(int);
int call_Returned(int);
int call_And(int);
int *call_Star(int);
int call_Greater(int);
int call_Emit(int);
int call_Define(int);
int call_IfZero(int);
int call_RawString(int);

class Klass {
public:
  void Method();
  void Pointer();
  void Member();
  int Inline() const { return 2; }
};
class Other {
public:
  void Outside(int);
  int Inline() const;
};
void Klass::Method() {}
void Other::Outside(int) {}
static int back_Fn() { return 0; }
int (*keep_back)() = back_Fn;
int pair_One() { return 0; }

int g_star = *call_Star(1);
bool g_and = g_star && call_And(1);

int Calls(Klass *k, Klass &r, int a) {
  call_Statement(1);
  int x = call_Assigned(2);
  if (a && call_And(3))
    x = *call_Star(4);
  if (a > call_Greater(5))
    emit call_Emit(6);
  x += W + ns::call_Qualified(7);
  k->Pointer();
  r.Member();
  if (call_Condition(3))
    return call_Returned(4);
  return x + decl_Only(1);
}

#if 0
int call_IfZero(int v) { return v; }
#endif
// comment_Only(int) is named only here
/* void block_Comment(int); */
const char *s = "void string_Only(int);";
const char *raw = R"x(int call_RawString(int v) { return v; } ")x";
