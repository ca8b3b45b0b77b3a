// Prints how many workers decoding ahead starts in this process, as the game
// makes it; the tests run it held to some processors from outside.
#include <cstdio>

#include "engine/resources/DecodeAhead.h"

int main() {
    const TImageDecodeAhead ahead;
    std::printf("%zu\n", ahead.Workers());
    return 0;
}
