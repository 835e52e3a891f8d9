#include "lib/run.hpp"

int main() { brindel::run(); }
