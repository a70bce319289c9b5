// The entry point of the `quorvin` executable.
#include "cli/cli.h"

int main(int argc, char** argv) {
    return quorvin::cli::main(argc, argv);
}
