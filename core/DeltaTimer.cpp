#include "core/DeltaTimer.h"

#include "core/DebugPrint.h"
#include "core/PathFunctions.h"

#include "platform/kernel/Timing.h"

#include <string>

DeltaTimer::DeltaTimer(const char16_t* label)
    : m_label(label ? DuplicateWideString(label) : nullptr), m_frequency(CounterFrequency())
{
    m_start = ReadCounter();
    m_lap = ReadCounter();
}

DeltaTimer::~DeltaTimer()
{
    if (m_label)
        Print();
    delete[] m_label;
}

void DeltaTimer::Print(const char16_t* note, bool withLap, bool restartLap)
{
    const char16_t* label = m_label ? m_label : u"DeltaTimer";
    const int total = CountsToMilliseconds(ReadCounter() - m_start, m_frequency);
    std::u16string line;
    if (withLap) {
        const int lap = CountsToMilliseconds(ReadCounter() - m_lap, m_frequency);
        if (note)
            orquil::core::FormatWide(line, u"%s (%s): %5d ms (%5d ms)\n", label, note, total, lap);
        else
            orquil::core::FormatWide(line, u"%s: %5d ms (%5d ms)\n", label, total, lap);
    } else if (note) {
        orquil::core::FormatWide(line, u"%s (%s): %5d ms\n", label, note, total);
    } else {
        orquil::core::FormatWide(line, u"%s: %5d ms\n", label, total);
    }
    if (line.size() > 255)
        line.resize(255);
    orquil::core::WriteDebugText(line);
    if (restartLap)
        m_lap = ReadCounter();
}

float DeltaTimer::GetTotalSeconds() const
{
    return float(ReadCounter() - m_start) / m_frequency;
}
float DeltaTimer::GetLapSeconds() const
{
    return float(ReadCounter() - m_lap) / m_frequency;
}

void DeltaTimer::Reset()
{
    m_start = ReadCounter();
    m_lap = ReadCounter();
}

void DeltaTimer::StartLap()
{
    m_lap = ReadCounter();
}

int DeltaTimer::CountsToMilliseconds(std::int64_t counts, float frequency)
{
    return static_cast<int>(float(counts) / frequency * 1000.0f + 0.5f);
}

std::int64_t DeltaTimer::ReadCounter()
{
    // The performance counter, so tests that set the clock drive the stopwatch too.
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

float DeltaTimer::CounterFrequency()
{
    return 1e9f;
}
