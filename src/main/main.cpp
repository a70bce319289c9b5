// Start-up: filled in by its own change.
#include "main/main.h"

namespace quorvin {

int main(int, char**) {
    return 0;
}

int run(const RunOptions&) {
    return 0;
}

}  // namespace quorvin
