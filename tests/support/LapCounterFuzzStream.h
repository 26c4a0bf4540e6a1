#pragma once

#include "LapCounterStreams.h"

/// A long stream of one make for robustness tests, and the passings it must raise.
struct FuzzStream
{
    QByteArray bytes;
    /// Passings of whole records that must be raised, in order.
    QList<Passing> required;
};

/// `inputs` pieces, deterministic for a seed: half of them whole records, the rest records with
/// bytes flipped, cut, repeated or broken up by noise, and plain noise in which the make's
/// marker bytes are frequent. A whole record counts as required once
/// `setup.mayLoseAfterDamage` whole records lie between it and the last damage.
FuzzStream buildFuzzStream(const MakeSetup& setup, unsigned seed, int inputs);
