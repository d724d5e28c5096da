// What check-called-names counts as a function of a name, and what it does not.
int decl_Plain(int a);
CORVEX_API int DN_Export(void) { return 0; }
char *ptr_Result(const char *text);
class Klass {
public:
  void Method();
};
void Other::Outside(int) {}
static int back_Fn() { return 0; }

void Calls(Klass *k, Klass &r) {
  call_Statement(1);
  int x = call_Assigned(2);
  if (call_Condition(3))
    return call_Returned(4);
  k->Pointer();
  r.Member();
}
// comment_Only(int) is named only here
/* void block_Comment(int); */
const char *s = "void string_Only(int);";
