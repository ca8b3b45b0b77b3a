// Fuzzes the music module reader, which reads any file the game is given as
// music: its own reading of the bytes, before it asks the decoder whether
// it reads them so too (which would slow each run a hundredfold).
//
// Whatever it says of bytes short of their header must say so whole: the
// bytes there, more bytes declared, and what is cut short.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/ModuleLengths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string said = ProTrackerShortfall(data, size);
    if (said.empty()) return 0;
    const std::string has = "the file has " + std::to_string(size) + " of the ";
    if (said.compare(0, has.size(), has) != 0) std::abort();
    if (std::strtoull(said.c_str() + has.size(), nullptr, 10) <= size) std::abort();
    const std::string cut = " bytes its header declares; cut short: ";
    const size_t at = said.find(cut);
    if (at == std::string::npos || said.size() == at + cut.size()) std::abort();
    return 0;
}
