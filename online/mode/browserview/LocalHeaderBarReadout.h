#pragma once
// The local header bar's transfer read-out as numbers and text: the progress range and position
// from the transfer figures, the compact rates line and the remaining time.

#include <cstdint>
#include <string>

/// The figures of one transfer direction.
struct HeaderTransferDirection {
    std::int32_t jobs = 0;
    std::int32_t active = 0;
    std::int64_t bytesTotal = 0;
    std::int64_t bytesDone = 0;
    std::int64_t secondsLeft = 0;
    double rate = 0; // KB/s
};

/// What the read-out reads of the online model once a second.
struct HeaderTransferFigures {
    std::int32_t totalJobs = 0;
    std::int32_t finishedJobs = 0;
    std::int32_t removedJobs = 0;
    HeaderTransferDirection uploads;
    HeaderTransferDirection downloads;
};

/// Units a job takes on the bar: 2 above 1000 jobs, 40 below 5, 10 otherwise.
int HeaderUnitsPerJob(std::int64_t jobs);
/// The bar's range (0 .. maximum) and its position for the figures.
struct HeaderProgress {
    std::int64_t jobs = 0;
    std::int64_t maximum = 0;
    std::int64_t position = 0;
};
HeaderProgress ComputeHeaderProgress(const HeaderTransferFigures& figures);
/// "%02d:%02d:%02d" of the seconds.
std::u16string FormatRemainingTime(std::int64_t seconds);
/// The compact line: counts with their words and rates, then the remaining time when there is one.
std::u16string FormatTransferReadout(const HeaderTransferFigures& figures, const std::u16string& uploadsWord,
                                     const std::u16string& downloadsWord, const std::u16string& remainingWord);
