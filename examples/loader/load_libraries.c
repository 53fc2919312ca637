/* Loads every library named on the command line with dlopen, each needing
 * every symbol resolved at once: the test of a copied tree. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv) {
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    if (dlopen(argv[i], RTLD_NOW | RTLD_LOCAL) == NULL) {
      fprintf(stderr, "%s\n", dlerror());
      failed = 1;
    }
  }
  return failed;
}
