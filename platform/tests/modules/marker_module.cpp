// A loadable module for the loader tests.
extern "C" __attribute__((visibility("default"))) const char* TestMarker() { return "marker text"; }
extern "C" __attribute__((visibility("default"))) int TestAdd(int a, int b) { return a + b; }
// Gives a marker whose text is null.
extern "C" __attribute__((visibility("default"))) const char* NullMarker() { return nullptr; }
extern "C" __attribute__((visibility("hidden"))) int HiddenFunction() { return 1; }
// Hidden visibility bars only other modules; calls from within this one still link.
int KeepHidden() { return HiddenFunction(); }
