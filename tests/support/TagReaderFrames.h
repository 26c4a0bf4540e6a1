#pragma once

#include <QByteArray>

#include "PtyPair.h"

// The frames the program sends a TI S6350 tag reader, as its manual lists them.

const QByteArray kVersionRequest = hexBytes("010900000000F0F807");
const QByteArray kInitialiseFrame = hexBytes("010A00000000F400FF00");
const QByteArray kOneSlot = hexBytes("010D0000000060112701005BA4");
const QByteArray kAllSlots = hexBytes("010D0000000060110701007B84");
