// The audio files the platform's decoder and playback tests share.
#pragma once

#include <string>

#include "tests/support/TempDir.h"

// Half a second of a 440 Hz sine at half scale, mono, 22050 Hz, in Ogg
// Vorbis (data/audio/make_ogg_fixture.cpp).
inline std::string OggFixture() {
    return ReadFileBytes(std::string(QM_TEST_DATA_DIR) + "/audio/sine440_22050_mono.ogg");
}
