/*
 * Gives the performance tests a wall clock and a set of proc and sys files of their own, so that a
 * test chooses the numbers that get measured. WallClockAt puts its clock in place of the current
 * one, while FixtureProcess writes small text files that the ProcessFacts from facts() reads. Each
 * setter writes whole files again, so a test calls it between two samples to make a counter grow.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/ProcessFacts.h"
#include "platform/system/Clock.h"
#include "tests/support/TempDir.h"

namespace zt::test {

// The wall clock held at a chosen whole Unix second while it lives.
class WallClockAt {
public:
    explicit WallClockAt(int64_t second) : clock_(at(second)) { zentari::platform::Clock::setCurrent(&clock_); }
    ~WallClockAt() { zentari::platform::Clock::setCurrent(nullptr); }
    // The current clock is a pointer to the member clock_, so a copy would bring a second
    // destructor that resets it too early.
    WallClockAt(const WallClockAt&) = delete;
    WallClockAt& operator=(const WallClockAt&) = delete;

    // A point inside the second, so that whole seconds are not taken from a boundary.
    void set(int64_t second, int64_t microseconds = 250000) { clock_.set(at(second, microseconds)); }

private:
    // Static, because the constructor calls it before clock_ exists. Second 10 with the default
    // fraction becomes 10250000 microseconds.
    static zentari::platform::Date at(int64_t second, int64_t microseconds = 250000)
    {
        return zentari::platform::Date::fromMicroseconds(second * 1000000 + microseconds);
    }

    zentari::platform::FixedClock clock_;
};

// The kernel files of a made-up process and machine, in a temporary folder.
class FixtureProcess {
public:
    FixtureProcess()
    {
        setCpuTicks(0);
        setResidentKilobytes(2048);
        setStorageBytes(0, 0);
        setInterfaces({{"lo", 0, 0}, {"eth0", 0, 0}});
        setCpuTopology(4);
    }

    std::shared_ptr<const zentari::platform::ProcessFacts> facts() const
    {
        return std::make_shared<zentari::platform::ProcessFacts>(zentari::platform::ProcessFacts::Roots{dir_.file("proc"), dir_.file("sys")});
    }

    // All ticks go into the user time and the system time stays 0, so their sum equals ticks.
    void setCpuTicks(uint64_t ticks)
    {
        write("proc/self/stat",
              "99 (fixture host) S 1 99 99 0 -1 4194560 10 0 0 0 " + std::to_string(ticks) + " 0 0 0 20 0 5 0 1 1 1\n");
    }
    void setResidentKilobytes(uint64_t kilobytes)
    {
        write("proc/self/status", "Name:\tfixture\nVmRSS:\t" + std::to_string(kilobytes) + " kB\nThreads:\t5\n");
    }
    void setStorageBytes(uint64_t read, uint64_t written)
    {
        write("proc/self/io", "rchar: 1\nwchar: 1\nread_bytes: " + std::to_string(read) +
                                  "\nwrite_bytes: " + std::to_string(written) + "\ncancelled_write_bytes: 0\n");
    }
    struct Interface {
        std::string name;
        uint64_t received;
        uint64_t sent;
    };
    void setInterfaces(const std::vector<Interface>& interfaces)
    {
        // Received bytes are the first of eight receive columns, so sent bytes are the ninth
        // number after the colon.
        std::string text = "Inter-|   Receive                            |  Transmit\n"
                           " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets\n";
        for (const auto& interface : interfaces)
            text += "  " + interface.name + ": " + std::to_string(interface.received) + " 1 0 0 0 0 0 0 " +
                    std::to_string(interface.sent) + " 1 0 0 0 0 0 0\n";
        write("proc/net/dev", text);
    }
    // Two threads on every core of one package.
    void setCpuTopology(unsigned cores)
    {
        // Four cores give cpu0 to cpu7 with the core ids 0, 0, 1, 1, 2, 2, 3, 3. A later call with
        // fewer cores leaves the extra folders in place.
        for (unsigned cpu = 0; cpu < cores * 2; ++cpu) {
            std::string folder = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
            write(folder + "physical_package_id", "0\n");
            write(folder + "core_id", std::to_string(cpu / 2) + "\n");
        }
    }
    void remove(const std::string& file) { std::filesystem::remove(dir_.file(file)); }
    void write(const std::string& file, const std::string& text) const
    {
        // An ofstream does not create folders, so they come first. The temporary stream closes at
        // the end of its statement, which puts the text on file before the next sample.
        std::filesystem::create_directories(std::filesystem::path(dir_.file(file)).parent_path());
        std::ofstream(dir_.file(file), std::ios::trunc) << text;
    }

private:
    TempDir dir_;
};

}  // namespace zt::test
