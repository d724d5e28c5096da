// Compile errors of the emitter: the message goes to the host and to S0, S1 is emptied.
// The source reader replaces this with its report that adds the line and the caret.
#include "core/host.h"
#include "macro/dnl.h"

void dnl_CompileError(const char *message) {
  dnl_SetRegisterString(0, message);
  dnl_SetRegisterString(1, "");
  host_ShowText(message);
  throw DnlAbort();
}
