// The sound and music classes registered once for the audio tests, which
// load resources by their class names.
#pragma once

#include "core/object/GeneralClasses.h"
#include "engine/audio/SoundResources.h"

inline void EnsureSoundClasses() {
    if (!FindRegisteredClass("SoundResource")) RegisterSoundClasses();
}
