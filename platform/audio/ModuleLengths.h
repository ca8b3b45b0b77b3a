// What a module file lacks of what its own header declares. A module cut
// short still loads and plays (the decoder takes what is there as silence),
// so the lengths the format gives are the only sign of the cut.
//
// Read for the ProTracker layout (31 samples, a signature naming the
// channels: "M.K.", "FLT8", "6CHN", "16CH"...), the kind the data's tools
// write, measured as libopenmpt reads it: the patterns it loads, the samples
// after them. Nothing is said of other files, nor of one the decoder reads as
// another format.
#pragma once

#include <cstddef>
#include <string>

// Empty when the decoder finds every pattern and sample it reads there, else
// how many bytes are there of how many, and the patterns (numbered from 0,
// as the decoder numbers them) and samples (from 1) cut short or missing.
std::string ModuleShortfall(const void* data, size_t size);

// The same of any bytes with a signature of the layout, without asking the
// decoder whether it reads them as that layout (which loads them once more).
std::string ProTrackerShortfall(const void* data, size_t size);
