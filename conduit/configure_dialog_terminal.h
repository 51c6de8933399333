// The configuration dialog of the Linux build: the same two questions as the
// Windows dialog, asked on a terminal.
#pragma once

#include "conduit/conduit_settings.h"

#include <cstdio>

// Shows the conduit's name and version and asks, reading answers from in and
// writing the questions to out:
//   the HotSync action: 1 copies the maps, 2 does nothing (Enter keeps the
//   choice shown, which InitialChoice gives from the record's sync type);
//   whether it is the default: y or n (Enter: n).
// An answer it does not understand is asked again. When both are answered it
// writes the record's scope and sync type as OK does and answers true; when
// the input ends first it leaves the record as Cancel does and answers false.
bool AskConduitSettings(FILE *in, FILE *out, ConduitSettings *settings);
