/*
 * Keeps the items in a vector whose back is the top of the stack, and turns running out of memory
 * into a return value, so that no std::bad_alloc crosses the C interface.
 */
#include "stack/stack.h"

#include <climits>
#include <memory>
#include <new>
#include <vector>

struct Stack {
  std::vector<void*> items;
};

extern "C" {

STACK_API Stack* Stack_Create(void) {
  try {
    return std::make_unique<Stack>().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

STACK_API int Stack_Push(Stack* stack, void* item) {
  // Stack_Count answers an int, so a push that would take the size past INT_MAX is refused.
  if (!stack || stack->items.size() >= static_cast<std::size_t>(INT_MAX))
    return 0;
  try {
    stack->items.push_back(item);
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

STACK_API void* Stack_Pop(Stack* stack) {
  if (!stack || stack->items.empty())
    return nullptr;
  void* item = stack->items.back();
  stack->items.pop_back();
  return item;
}

STACK_API int Stack_Count(const Stack* stack) {
  return stack ? static_cast<int>(stack->items.size()) : 0;
}

STACK_API void Stack_Destroy(Stack* stack) { std::unique_ptr<Stack> owned(stack); }

}  // extern "C"
