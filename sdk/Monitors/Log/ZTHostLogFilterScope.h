#pragma once

// Marks the thread while the host's log filter runs on it. A line that the filter logs itself would
// come back into the filter and never end; log events made while the mark is set are dropped.
class ZTHostLogFilterScope {
public:
    ZTHostLogFilterScope();
    ~ZTHostLogFilterScope();
    ZTHostLogFilterScope(const ZTHostLogFilterScope&) = delete;
    ZTHostLogFilterScope& operator=(const ZTHostLogFilterScope&) = delete;

    static bool isActive();

private:
    bool outer_;
};
