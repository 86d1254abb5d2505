#pragma once
// Idle processing for the Qt event loop: once the queued events are handled, the frames get their
// idle calls with a rising count for as long as one of them wants more; a new event that is not a
// timer or paint event starts the count again at 0.

#include <QObject>
#include <QTimer>

class COrquilAppFrames;

class CIdleDriver final : public QObject {
public:
    explicit CIdleDriver(COrquilAppFrames& frames);
    ~CIdleDriver() override;
    CIdleDriver(const CIdleDriver&) = delete;
    CIdleDriver& operator=(const CIdleDriver&) = delete;

    /// The count the next idle call gets.
    long GetCount() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunIdleStep();

    COrquilAppFrames& m_frames;
    // A zero timer fires once the events queued before it are handled: that is idle time.
    QTimer m_next;
    long m_count = 0;
};
