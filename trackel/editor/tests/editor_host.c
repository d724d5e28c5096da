/* A host written in C: loads the editor's library, finds Trackel3dMain by
   name and runs it with no owner on the file set given.
   Arguments: the library, the file set. */
#include <dlfcn.h>
#include <stdio.h>

typedef int (*Trackel3dMainFunction)(void *owner, void *instance, int unused, const char *fileName);

int main(int argc, char **argv) {
  void *library;
  Trackel3dMainFunction run;
  if (argc != 3) {
    fprintf(stderr, "usage: trackel3d_host <libtrackel3d.so> <file set>\n");
    return 2;
  }
  library = dlopen(argv[1], RTLD_NOW);
  if (!library) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  /* The form POSIX gives for turning dlsym's object pointer into a function pointer. */
  *(void **)(&run) = dlsym(library, "Trackel3dMain");
  if (!run) {
    fprintf(stderr, "no Trackel3dMain\n");
    return 1;
  }
  return run(NULL, NULL, 0, argv[2]) == 1 ? 0 : 1;
}
