#include "Core/Diagnostics/ZTSentryStacktrace.h"

ZTSentryStacktrace::ZTSentryStacktrace(std::vector<ZTSentryFrame> frames, Registers registers)
    : frames_(std::move(frames)), registers_(std::move(registers))
{
}

zentari::platform::Map ZTSentryStacktrace::serialize()
{
    zentari::platform::Array frames;
    for (auto& frame : frames_) {
        zentari::platform::Map serialized = frame.serialize();
        if (!serialized.empty())
            frames.push_back(std::move(serialized));
    }
    zentari::platform::Map dictionary{{"frames", std::move(frames)}};
    if (!registers_.empty()) {
        zentari::platform::Map registers;
        for (const auto& [name, value] : registers_)
            registers.set(name, value);
        dictionary.set("registers", std::move(registers));
    }
    return dictionary;
}
