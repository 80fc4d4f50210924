// The build's sound tool: `synth <recipe folder> <output folder>` writes every
// sound of the recipes as <name>.wav. Depends on synth.h.
#include <cstdio>
#include <exception>

#include "synth.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: synth <recipe folder> <output folder>\n");
    return 2;
  }
  try {
    synth::build_folder(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "synth: %s\n", e.what());
    return 1;
  }
  return 0;
}
