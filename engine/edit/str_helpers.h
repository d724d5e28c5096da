// String helpers of the editing subsystem used across the engine.
#pragma once

// 1 when both are non-empty and the text ends with `ending`, case ignored.
int str_EndsWith(const char *text, const char *ending);
