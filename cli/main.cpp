#include <cstdio>

int main() {
  std::puts("vanehold: not built yet");
  return 1;
}
