// Validity checks used by the exports: 1 valid, 0 not.
#pragma once

int chk_IsColorIndex(int index);
int chk_IsShortName(const char *text);
int chk_IsPathName(const char *text);
int chk_IsUInt16(long value);
