#pragma once

// The local time, behind an interface so tests can fix the clock.

namespace paperloom::system {

struct LocalTime {
    int year = 1970;   // four digits
    int month = 1;     // 1 to 12
    int day = 1;       // 1 to 31
    int hour = 0;      // 0 to 23
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    LocalTime now() const override;
};

} // namespace paperloom::system
