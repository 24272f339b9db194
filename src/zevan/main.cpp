#include <iostream>

#include "zevan/programs.h"

int main() {
  std::cout << "ZEVAN+VURED Windows (32bits) 93N3b  30 Juillet 1999    \n\n";
  return 0;
}
