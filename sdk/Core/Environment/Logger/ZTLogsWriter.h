#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Appends the diagnostic log to one file per process in "<root>/Zentari-logs", opened at the first line.
class ZTLogsWriter {
public:
    // Where the writer reports its own routine facts (the logs folder): level, tag, message.
    using DiagnosticSink = std::function<void(uint64_t, const std::string&, const std::string&)>;

    static constexpr const char* kBannerAddress = "https://zentari.dev";

    explicit ZTLogsWriter(std::string rootDirectory);
    ~ZTLogsWriter();
    ZTLogsWriter(const ZTLogsWriter&) = delete;
    ZTLogsWriter& operator=(const ZTLogsWriter&) = delete;

    // The writer with the user's Documents folder as root.
    static std::shared_ptr<ZTLogsWriter> defaultWriter();

    void setDiagnosticSink(DiagnosticSink sink);
    void writeMessage(const std::string& line);
    // The logs folder, made (mode 0700, without parents) when missing; empty when it cannot be made.
    std::string logsDirectory();
    std::string logHeader() const;
    std::string messagePrefix() const;
    // The path of the open log file, empty before the first line.
    std::string currentLogFilePath() const;

private:
    bool openLogFile();
    void append(const std::string& line);

    std::string rootDirectory_;
    DiagnosticSink diagnosticSink_;
    mutable std::recursive_mutex mutex_;
    int fd_ = -1;
    std::string filePath_;
    bool opening_ = false;
    std::vector<std::string> heldWhileOpening_;
};
