// STUB: the log viewer; its developer replaces this file.
#include <cstdio>

int main() {
  std::fputs("verbaluce-dbgview: not available in this build\n", stderr);
  return 2;
}
