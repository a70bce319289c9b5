// The process entry point: hands control to quorvin::main and returns its exit status.
#include "main/main.h"

int main(int argc, char** argv) {
    return quorvin::main(argc, argv);
}
