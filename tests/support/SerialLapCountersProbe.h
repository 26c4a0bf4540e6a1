/*
 * Gives tests reference access to the serial driver's private buffer, assembled hex list,
 * processing flag and sync time, and calls its private silenceTag and static tiChecksum, so a test
 * can both inspect and set that state.
 */
#pragma once

#include <QByteArray>
#include <QStringList>

#include "hardware/SerialLapCounters.h"

/// Reaches the driver's private state and helpers from tests (the driver names it a friend).
class SerialLapCountersProbe
{
public:
    static QByteArray& buffer(SerialLapCounters& driver)
    {
        return driver.buffer;
    }

    static QStringList& assembledhex(SerialLapCounters& driver)
    {
        return driver.assembledhex;
    }

    static bool& processing(SerialLapCounters& driver)
    {
        return driver.processing;
    }

    static double& dcdSyncTime(SerialLapCounters& driver)
    {
        return driver.dcdSyncTime;
    }

    static void silenceTag(SerialLapCounters& driver, const QByteArray& uid)
    {
        driver.silenceTag(uid);
    }

    static QByteArray tiChecksum(const QByteArray& bytes)
    {
        return SerialLapCounters::tiChecksum(bytes);
    }
};
