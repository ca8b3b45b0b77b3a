// The signal of the file-size limit (SIGXFSZ). By default a write past the
// limit (RLIMIT_FSIZE: `ulimit -f`, `prlimit --fsize`) ends the process with
// it, without a word, in the middle of whatever it was writing. The game
// ignores it, so that such a write fails with EFBIG as a write to a full disk
// does, and each writer deals with it as with a full disk: a save is undone
// and the player told, the log file leaves the line out, and an audio
// library refused its shared memory leaves the game silent.
#pragma once

// Ignores the signal in this process; called first thing in main.
void IgnoreFileSizeSignal();
// Gives the signal its default action back, in a child between fork and
// exec: an ignored signal stays ignored across exec, and a program the game
// starts is to meet the limit as it would when started from a shell.
// Async-signal-safe.
void RestoreFileSizeSignal();
