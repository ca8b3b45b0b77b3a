// What a module file lacks of what its own header declares. A module cut
// short still loads and plays (the decoder takes what is there as silence),
// so the lengths the format gives are the only sign of the cut.
//
// Read for the ProTracker layout (31 samples, a signature naming the
// channels: "M.K.", "FLT8", "6CHN", "16CH"...), the kind the data's tools
// write; nothing is said of other files.
#pragma once

#include <cstddef>
#include <string>

// Empty when every pattern and sample the header declares is there, else
// how many bytes are there of how many, and the patterns (numbered from 0)
// and samples (from 1) cut short or missing.
std::string ModuleShortfall(const void* data, size_t size);
