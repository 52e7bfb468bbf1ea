/*
 * Hands the command line to Ejecutar and returns its status.
 */
#include "startup/InitApplication.h"

int main(int argc, char** argv) { return startup::Ejecutar(argc, argv); }
