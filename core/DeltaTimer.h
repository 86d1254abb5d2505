#pragma once
// A stopwatch wrapped around slow steps; its lines go to the debugger output.

#include <cstdint>

class DeltaTimer {
public:
    /// A labelled timer prints its total when it goes away; an unlabelled one prints nothing.
    explicit DeltaTimer(const char16_t* label = nullptr);
    ~DeltaTimer();
    DeltaTimer(const DeltaTimer&) = delete;
    DeltaTimer& operator=(const DeltaTimer&) = delete;

    /// One line: "label (note): total ms (lap ms)"; restartLap starts the next lap after printing.
    void Print(const char16_t* note = nullptr, bool withLap = false, bool restartLap = false);
    float GetTotalSeconds() const;
    float GetLapSeconds() const;
    void Reset();
    void StartLap();

    /// Whole milliseconds of a counter span, a half millisecond counting up (single precision).
    static int CountsToMilliseconds(std::int64_t counts, float frequency);
    static std::int64_t ReadCounter();
    static float CounterFrequency();

private:
    char16_t* m_label = nullptr;
    std::int64_t m_start = 0;
    std::int64_t m_lap = 0;
    float m_frequency = 0;
};
