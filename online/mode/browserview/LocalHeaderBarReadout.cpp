/*
 * Turns the transfer figures into a progress position and a line of text, without keeping any
 * state. ComputeHeaderProgress gives each job a number of units and adds part units for the active
 * jobs by bytes done. FormatTransferReadout joins the directions that have jobs with the remaining
 * time.
 */
#include "online/mode/browserview/LocalHeaderBarReadout.h"

#include <algorithm>
#include <cstdio>

namespace {

std::u16string Ascii(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

std::u16string Rate(double rate)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.1f KB/s", rate);
    return Ascii(buffer);
}

} // namespace

int HeaderUnitsPerJob(std::int64_t jobs)
{
    if (jobs > 1000)
        return 2;
    if (jobs < 5)
        return 40;
    return 10;
}

HeaderProgress ComputeHeaderProgress(const HeaderTransferFigures& figures)
{
    HeaderProgress progress;
    // Counts from the service side may be nonsense: nothing below zero.
    progress.jobs = std::max<std::int64_t>(0, std::int64_t{figures.totalJobs} - figures.removedJobs);
    const int units = HeaderUnitsPerJob(progress.jobs);
    // Few jobs get more units each, so that progress within one job still moves the bar: 4 jobs
    // give 160, 1001 jobs give 2002.
    progress.maximum = units * progress.jobs;
    progress.position = std::int64_t{std::max(0, figures.finishedJobs)} * units;
    for (const HeaderTransferDirection* direction : {&figures.uploads, &figures.downloads}) {
        if (direction->bytesTotal <= 0)
            continue;
        const double done = std::clamp(static_cast<double>(direction->bytesDone) / static_cast<double>(direction->bytesTotal), 0.0, 1.0);
        // An active job earns at most one unit less than a finished one. With 4 jobs, 1 finished
        // and 1 active at half its bytes, the position is 40 + 19 = 59 of 160.
        progress.position += static_cast<std::int64_t>(done * ((units - 1) * std::max(0, direction->active)));
    }
    // Finished jobs are not reduced by the removed ones, so the sum can pass the maximum.
    progress.position = std::min(progress.position, progress.maximum);
    return progress;
}

std::u16string FormatRemainingTime(std::int64_t seconds)
{
    seconds = std::max<std::int64_t>(0, seconds);
    char buffer[64];
    // Hours are not wrapped into days: 90061 seconds give 25:01:01.
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds % 3600) / 60), static_cast<long long>(seconds % 60));
    return Ascii(buffer);
}

std::u16string FormatTransferReadout(const HeaderTransferFigures& figures, const std::u16string& uploadsWord,
                                     const std::u16string& downloadsWord, const std::u16string& remainingWord)
{
    std::u16string text;
    const auto count = [](std::int32_t value) { return Ascii(std::to_string(value).c_str()); };
    if (figures.uploads.jobs > 0) {
        text += count(figures.uploads.jobs) + u" " + uploadsWord + u" - " + Rate(figures.uploads.rate);
        if (figures.downloads.jobs > 0)
            text += u" | ";
    }
    if (figures.downloads.jobs > 0)
        text += count(figures.downloads.jobs) + u" " + downloadsWord + u" - " + Rate(figures.downloads.rate);
    // Each direction is held at zero first, so a negative estimate cannot shorten the other one.
    const std::int64_t seconds = std::max<std::int64_t>(0, figures.uploads.secondsLeft) +
                                 std::max<std::int64_t>(0, figures.downloads.secondsLeft);
    if (seconds > 0)
        text += u" | " + remainingWord + u": " + FormatRemainingTime(seconds);
    return text;
}
