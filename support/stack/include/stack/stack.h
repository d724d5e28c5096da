/* Stack: a last-in first-out stack of pointers. The items belong to the
   caller: the stack never frees them, Stack_Destroy included. */
#ifndef SUPPORT_STACK_H
#define SUPPORT_STACK_H

#if defined(STACK_BUILD)
#define STACK_API __attribute__((visibility("default")))
#else
#define STACK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Stack Stack;

/* A new empty stack, or null when memory runs out. */
STACK_API Stack *Stack_Create(void);
/* Puts `item` on top; answers 1, or 0 when memory runs out or without a stack. */
STACK_API int Stack_Push(Stack *stack, void *item);
/* Takes the top item off; null when the stack is empty. */
STACK_API void *Stack_Pop(Stack *stack);
/* Number of items on the stack (0 without a stack). */
STACK_API int Stack_Count(const Stack *stack);
/* Frees the stack itself, not the items still on it. */
STACK_API void Stack_Destroy(Stack *stack);

#ifdef __cplusplus
}
#endif

#endif
