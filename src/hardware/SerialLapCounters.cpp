#include "hardware/SerialLapCounters.h"

SerialLapCounters::SerialLapCounters(QObject* parent)
    : QObject(parent)
{
}
