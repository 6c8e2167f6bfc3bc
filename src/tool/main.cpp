#include <cstdio>
int main() { std::puts("ewz"); return 2; }
