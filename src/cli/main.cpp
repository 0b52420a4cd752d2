// Placeholder: replaced by the real CLI.
#include <cstdio>
int main() { std::puts("telvaro-ebelge-cli 1.0.0"); return 0; }
