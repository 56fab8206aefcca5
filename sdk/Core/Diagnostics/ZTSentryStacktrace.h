#pragma once

#include <map>
#include <string>
#include <vector>

#include "Core/Diagnostics/ZTSentryFrame.h"
#include "Core/Diagnostics/ZTSentrySerializable.h"

// The stack trace of a report: its frames, oldest call first, and the registers.
class ZTSentryStacktrace : public ZTSentrySerializable {
public:
    using Registers = std::map<std::string, std::string>;

    ZTSentryStacktrace(std::vector<ZTSentryFrame> frames, Registers registers);

    const std::vector<ZTSentryFrame>& frames() const { return frames_; }
    const Registers& registers() const { return registers_; }

    // "frames" always, without the frames that have nothing to say; "registers" only when any.
    zentari::platform::Map serialize() override;

private:
    std::vector<ZTSentryFrame> frames_;
    Registers registers_;
};
