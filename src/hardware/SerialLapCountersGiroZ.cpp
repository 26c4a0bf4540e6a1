/*
 * Decodes GiroZ frames, which carry sample values rather than codes. The reader cuts complete
 * frames out of buffer between the start and end markers, and carsOfFrame turns the differences
 * between successive samples into car numbers. A sum of one to three adjacent differences that
 * lies in the accepted range is mapped by a logarithmic curve to a car number. A car counts as
 * seen once it collects kHitsNeeded such matches in one frame, and each seen car raises one
 * DetectedUIDs with time 0.
 */
#include <QVarLengthArray>
#include <array>
#include <cmath>

#include "hardware/ReaderSupport.h"
#include "hardware/SerialLapCounters.h"

using namespace ReaderSupport;

namespace {
// Frame: "33", 4 bytes, N samples (16 bits, low byte first), "DD". Cars are told apart by the
// spacing of successive samples.
const QByteArray kGiroZStart("33");
const QByteArray kGiroZEnd("DD");
constexpr qsizetype kGiroZFewestBytes = 6;
constexpr qsizetype kShortestSpan = 11; // end marker's second byte minus the start position
constexpr int kLowestSum = 2337;
constexpr int kHighestSum = 4087;
constexpr double kTolerance = 0.2;
constexpr int kCars = 24;
constexpr int kHitsNeeded = 5;
constexpr int kFiller = 9999;

/// The car numbers a frame points to, in increasing order.
QVarLengthArray<int, kCars> carsOfFrame(const unsigned char* frame, qsizetype length)
{
    // Eight bytes of each frame are not samples: the two start bytes, four header bytes and the
    // two end bytes. A 12-byte frame therefore holds 2 samples, which give 1 interval.
    const qsizetype samples = (length - 8) / 2;
    QVarLengthArray<int, 64> intervals;
    for (qsizetype k = 0; k + 1 < samples; ++k) {
        const int a = frame[6 + 2 * k] | frame[7 + 2 * k] << 8;
        const int b = frame[8 + 2 * k] | frame[9 + 2 * k] << 8;
        intervals.append(b - a);
    }
    const qsizetype real = intervals.size();
    for (int f = 0; f < 3; ++f) {
        // The three filler values, each above kHighestSum, let the sums at the last real intervals
        // read past the end without going out of range, and each one stops its sum at once.
        intervals.append(kFiller);
    }
    std::array<int, kCars + 1> hits{};
    for (qsizetype j = 0; j < real; ++j) {
        int sum = 0;
        for (int m = 0; m < 3; ++m) {
            sum += intervals[j + m];
            if (sum > kHighestSum) {
                break;
            }
            if (sum >= kLowestSum) {
                // At the two ends of the range: a sum of 2337 gives y ≈ 24.10, which counts for
                // car 24, and 4087 gives y ≈ 0.91, which counts for car 1. A sum of 3000 gives y ≈
                // 13.75; that is 0.25 from 14, outside the tolerance, so it is no hit.
                const double y = 346.0 - 41.5 * std::log(double(sum));
                const double r = std::round(y);
                if (r - kTolerance <= y && y <= r + kTolerance && r >= 1 && r <= kCars) {
                    ++hits[static_cast<int>(r)];
                }
            }
        }
    }
    QVarLengthArray<int, kCars> cars;
    for (int car = 1; car <= kCars; ++car) {
        if (hits[car] >= kHitsNeeded) {
            cars.append(car);
        }
    }
    return cars;
}
} // namespace

void SerialLapCounters::ReadGiroZData()
{
    if (!enterReader(kGiroZFewestBytes)) {
        return;
    }
    for (;;) {
        if (!isReporting(commandmode)) {
            buffer.clear();
            break;
        }
        if (buffer.size() < kGiroZFewestBytes) {
            break;
        }
        if (buffer.size() == kGiroZFewestBytes && buffer[0] == '\x11' && buffer[1] == '\x11') {
            buffer.clear();
            break;
        }
        qsizetype s = buffer.indexOf(kGiroZStart);
        if (s < 0) {
            dropAllButMarkerStart(buffer, '3');
            break;
        }
        qsizetype d = buffer.indexOf(kGiroZEnd);
        if (d < 0) {
            break;
        }
        // If the end marker lies wholly before the first start marker, that stale tail is dropped
        // and the end marker is searched for again from the start.
        if (d + 1 < s) {
            buffer.remove(0, s);
            s = 0;
            d = buffer.indexOf(kGiroZEnd);
            if (d < 0) {
                break;
            }
        }
        const qsizetype e = d + 1;
        // A span of at least 11 means a frame length of at least 12, which guarantees the two
        // samples needed for one interval.
        if (e - s < kShortestSpan) {
            dropThrough(buffer, e);
            continue;
        }
        const auto cars = carsOfFrame(reinterpret_cast<const unsigned char*>(buffer.constData()) + s, e - s + 1);
        dropThrough(buffer, e);
        for (int car : cars) {
            emit DetectedUIDs(QString::number(car), 0);
        }
        // Any frames still in buffer are parsed in the same run, so that no frame has to wait for
        // the next read.
        if (buffer.size() < kGiroZFewestBytes) {
            break;
        }
    }
    processing = false;
    if (atBound(buffer)) {
        boundBuffer(buffer, kGiroZStart);
    }
}
