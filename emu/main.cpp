// SPDX-License-Identifier: GPL-2.0-or-later
// nubrel-emu ROOT [--state FILE] [--config FILE] [--keyboard-first]               (Linux)
// nubrel-emu.exe [--pipe NAME] [--state FILE] [--config FILE] [--keyboard-first]  (Windows)
// On Linux puts an emulated converter under ROOT and prints NUBREL_SYSFS=... and
// NUBREL_DEVDIR=...; on Windows serves it on the named pipe \\.\pipe\NAME (a fresh name
// without --pipe; NAME may also be given whole, \\.\pipe\...) and prints
// NUBREL_WIN_DEVICE_PIPE=... and NUBREL_WIN_KEYBOARD_PIPE=...: the variables that point nubrel
// and nubrelctl at it. The converter has its settings interface and its keyboard interface
// (hidraw0 and hidraw1, or the pipe and NAME-keyboard); --keyboard-first lists the keyboard
// interface first. Then takes control commands from stdin, one per line:
//   unplug, plug, nack, corrupt, silent, answer, late MS, quit (end of input also quits);
//   type KEYS: the reports the converter types for KEYS ("L+W Q R+K": device key labels,
//   L+ or R+ for a thumb key held), from its stored configuration (emu/EmulatedKeyboard.h
//   gives the model).
// With --state the converter's record and image are loaded from FILE at start (a missing
// file means factory state; a damaged one is kept as FILE.damaged, or FILE.damaged.1, .2 …
// beside earlier ones, and factory state used),
// and saved to FILE after every write the converter stores and at exit. FILE must be a
// regular file (or not exist yet): anything else is refused at start.
// With --config the converter starts from a configuration file (.nubrel): its whole
// record, the kept byte too, and its image. It wins over a state file given beside it; a
// file that does not read whole ends the emulator before it starts, with status 65.
// A usage error exits with 64, a converter that cannot be served with 1.
// Quit, end of input, SIGINT and SIGTERM (on Windows Ctrl+C, Ctrl+Break and the console
// closing) save the state and end the emulator; on Linux it removes its tree, on Windows
// the pipe is gone. A stop request exits with 128 + the signal's number (Ctrl+C: 130).
#include "emu/EmulatorProgram.h"

int main(int argc, char** argv)
{
    return emuprogram::Main(argc, argv);
}
