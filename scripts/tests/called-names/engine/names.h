// An inline function leaves no symbol where nothing calls it: found by its definition.
#pragma once

inline int inline_Header() { return 1; }
int decl_Only(int a);
