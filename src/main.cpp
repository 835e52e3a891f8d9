/*
 * Program entry point that hands control straight to brindel::run.
 */
#include "app/run.hpp"

int main() { brindel::run(); }
