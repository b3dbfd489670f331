#include "app/program.h"

int main(int argc, char** argv) { return RunViewer(argc, argv); }
