#include "tests/support/FakeServiceDemo.h"

#include <cstdio>

#include "platform/values/Map.h"
#include "tests/support/DemoLines.h"
#include "tests/support/FrameBuilder.h"

namespace zt::test {

namespace {

using zentari::platform::Map;
using zentari::platform::Value;

// The families whose events a demo host must cause; the families that send no events of their own
// (file system, screenshot, location, analytics) take part through their requests.
const char* const kExpectedFamilies[] = {"environment", "logs",          "sqlite", "ios-core-data", "user-defaults", "notification-center",
                                         "commands",    "custom-events", "http",   "performance"};

constexpr int64_t kResponseType = 30;
constexpr int64_t kSystemResponseType = 31;
constexpr int64_t kBatchType = 50;
constexpr int64_t kLz4 = 1;

// The host's command: category, name and the one argument it takes.
constexpr const char* kCommandCategory = "Demo";
constexpr const char* kCommandName = "Greet";

std::string textOf(const Value& value)
{
    const std::string* text = value.string();
    return text ? *text : "";
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string familyOf(const std::string& eventId)
{
    return eventId.substr(0, eventId.find('.'));
}

std::string padded(std::string text, size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string withThousands(uint64_t number)
{
    const std::string digits = std::to_string(number);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// The body of the large answer: numbered lines, so that a fetched copy shows where it starts.
std::string largeAnswerBody()
{
    std::string body;
    body.reserve(FakeServiceDemo::kLargeAnswerSize);
    for (unsigned line = 1; body.size() < FakeServiceDemo::kLargeAnswerSize; ++line) {
        char text[64];
        std::snprintf(text, sizeof text, "line %05u of the service's large answer\n", line);
        body += text;
    }
    body.resize(FakeServiceDemo::kLargeAnswerSize);
    return body;
}

}  // namespace

FakeServiceDemo::FakeServiceDemo(FakeService& service, Output output, bool verbose)
    : service_(service), output_(std::move(output)), verbose_(verbose)
{
    planRequests();
    service_.setFrameObserver([this](const FakeDispatcher::Frame& frame, const WireFrameDecoder::Frame* decoded) { onFrame(frame, decoded); });
    service_.setHostResponder([this](const FakeHttpRequest& request) { return answerHost(request); });
}

FakeServiceDemo::~FakeServiceDemo()
{
    service_.setHostResponder(nullptr);
    service_.setFrameObserver(nullptr);
}

FakeHttpAnswer FakeServiceDemo::answerHost(const FakeHttpRequest& request)
{
    // URL sessions are not captured yet, so the service sees their requests only on its HTTP side.
    if (request.target == kSessionPath) {
        std::lock_guard lock(mutex_);
        sessionRequestSeen_ = true;
    }
    FakeHttpAnswer answer = request.target == kLargePath ? FakeHttpAnswer::withBody(largeAnswerBody())
                                                         : FakeHttpAnswer::withBody("{\"greeting\": \"hello from the service\"}");
    answer.headers.emplace_back("Content-Type", request.target == kLargePath ? "text/plain" : "application/json");
    return answer;
}

void FakeServiceDemo::planRequests()
{
    addStep("environment", "environment.get-env-info", [] { return Map{}; });
    addStep("databases", "sqlite.get-databases", [this] { return afterReady({}); });
    addStep("query", "sqlite.exec-query", [this] { return queryArguments(); });
    addStep("roots", "file-system.list-items", [this] { return afterReady({{"path", "/"}}); });
    addStep("documents", "file-system.list-items", [this] { return documentsArguments(); });
    addStep("download", "file-system.download-item", [this] { return downloadArguments(); });
    addStep("models", "ios-core-data.get-models", [this] { return afterReady({}); });
    addStep("model", "ios-core-data.get-model-info", [this] { return modelArguments(); });
    addStep("contexts", "ios-core-data.get-contexts", [this] { return afterReady({}); });
    addStep("fetch", "ios-core-data.execute-request", [this] { return fetchArguments(); });
    addStep("defaults", "user-defaults.get-contents", [this] { return afterReady({}); });
    addStep("commands", "commands.get-available-commands", [this] { return afterReady({}); });
    addStep("command run", "commands.execute", [this] { return executeArguments(); });
    addStep("large body", "http.get-body", [this] { return getBodyArguments(); });
    addStep("notification", "notification-center.post-notification", [this] {
        return afterReady({{"notification", Map{{"name", "DemoServiceSaysHello"}, {"userInfo", Map{{"from", "the demo service"}}}}}});
    });
    addStep("location", "location-monitor.get-auth-status", [this] { return afterReady({}); });
    addStep("screenshot", "screenshot", [this] { return afterReady({}); });
    addStep("analytics", "analytics.list-analytics", [this] { return afterReady({}); });
}

void FakeServiceDemo::addStep(std::string label, std::string name, std::function<std::optional<Map>()> arguments)
{
    Step step;
    step.label = std::move(label);
    step.name = std::move(name);
    step.arguments = std::move(arguments);
    steps_.push_back(std::move(step));
}

const FakeServiceDemo::Step* FakeServiceDemo::answered(const std::string& label) const
{
    for (const Step& step : steps_)
        if (step.label == label)
            return step.succeeded ? &step : nullptr;
    return nullptr;
}

std::optional<Map> FakeServiceDemo::afterReady(Map arguments) const
{
    return hostReady_ ? std::optional<Map>(std::move(arguments)) : std::nullopt;
}

std::optional<Map> FakeServiceDemo::queryArguments() const
{
    const Step* databases = answered("databases");
    if (!databases)
        return std::nullopt;
    const Value& list = databases->data["databases"];
    for (size_t i = 0; i < list.count(); ++i)
        if (endsWith(textOf(list.at(i)["path"]), kDatabaseName))
            return Map{{"database", list.at(i)["id"]}, {"query", "SELECT id, title, done FROM notes ORDER BY id LIMIT 5"}};
    return std::nullopt;
}

// The host's home is the first root the file system lists.
std::optional<Map> FakeServiceDemo::documentsArguments() const
{
    const Step* roots = answered("roots");
    if (!roots || roots->data["items"].count() == 0)
        return std::nullopt;
    return Map{{"path", textOf(roots->data["items"].at(0)["path"]) + "/Documents"}};
}

std::optional<Map> FakeServiceDemo::downloadArguments() const
{
    const Step* documents = answered("documents");
    if (!documents)
        return std::nullopt;
    const Value& items = documents->data["items"];
    for (size_t i = 0; i < items.count(); ++i)
        if (textOf(items.at(i)["name"]) == kDocumentName)
            return Map{{"path", items.at(i)["path"]}};
    return std::nullopt;
}

std::optional<Map> FakeServiceDemo::modelArguments() const
{
    const Step* models = answered("models");
    if (!models || models->data["info"].count() == 0)
        return std::nullopt;
    return Map{{"modelUuid", models->data["info"].at(0)["uuid"]}};
}

// The host keeps one context, over its task store.
std::optional<Map> FakeServiceDemo::fetchArguments() const
{
    const Step* contexts = answered("contexts");
    if (!contexts || contexts->data["info"].count() == 0)
        return std::nullopt;
    return Map{{"contextUUID", contexts->data["info"].at(0)["uuid"]}, {"entityName", kTaskEntity}, {"offset", 0}, {"limit", 10}};
}

std::optional<Map> FakeServiceDemo::executeArguments() const
{
    const Step* commands = answered("commands");
    if (!commands)
        return std::nullopt;
    const Value& list = commands->data["commands"];
    for (size_t i = 0; i < list.count(); ++i)
        if (textOf(list.at(i)["category"]) == kCommandCategory && textOf(list.at(i)["name"]) == kCommandName)
            return Map{{"category", kCommandCategory}, {"name", kCommandName}, {"arguments", Map{{"who", "the demo service"}}}};
    return std::nullopt;
}

std::optional<Map> FakeServiceDemo::getBodyArguments() const
{
    if (largeExchangeUid_.empty())
        return std::nullopt;
    return Map{{"requestUid", largeExchangeUid_}, {"httpType", "response"}};
}

void FakeServiceDemo::advance()
{
    std::vector<std::pair<std::string, zentari::platform::Bytes>> due;
    {
        std::lock_guard lock(mutex_);
        if (!service_.socketOpened() || service_.socketEnded())
            return;
        for (Step& step : steps_) {
            if (step.number)
                continue;
            std::optional<Map> arguments = step.arguments();
            if (!arguments)
                continue;
            step.number = nextNumber_++;
            step.sentAt = std::chrono::steady_clock::now();
            zentari::platform::Bytes frame = requestFrame(requestBody(step.name, *step.number, *arguments));
            ++framesSent_;
            bytesSent_ += frame.size();
            due.emplace_back("request " + std::to_string(*step.number) + " " + step.name + " " + DemoLines::compact(Value(*arguments), 100),
                             std::move(frame));
        }
    }
    for (auto& [line, frame] : due) {
        print("-> " + line);
        service_.send(std::move(frame));
    }
}

void FakeServiceDemo::onFrame(const FakeDispatcher::Frame& frame, const WireFrameDecoder::Frame* decoded)
{
    {
        std::lock_guard lock(mutex_);
        ++framesReceived_;
        bytesReceived_ += frame.payload.size();
        if (decoded && decoded->compression == kLz4) {
            lz4Packed_ += decoded->packedSize;
            lz4Plain_ += decoded->length;
        }
    }
    if (!decoded)
        return print("<- a frame of " + std::to_string(frame.payload.size()) + " bytes that does not decode");
    if (verbose_)
        print("<- " + WireFrameDecoder::describe(*decoded) + ": " + decoded->body.description());
    if (decoded->type == kBatchType) {
        const Value& events = decoded->body.at(0);
        for (size_t i = 0; i < events.count(); ++i)
            onEvent(events.at(i));
    } else if (decoded->type == kResponseType || decoded->type == kSystemResponseType) {
        onAnswer(*decoded);
    }
}

void FakeServiceDemo::onEvent(const Value& event)
{
    const std::string id = textOf(event["id"]);
    const Value& payload = event["payload"];
    std::string line = DemoLines::clock(event["timestamp"]) + "  " + padded(id, 40) + " " + DemoLines::event(event);
    {
        std::lock_guard lock(mutex_);
        ++eventsPerFamily_[familyOf(id)];
        if (id == "custom-events.user-event" && textOf(payload["name"]) == kReadyEventName)
            hostReady_ = true;
        if (id == "http.http-request")
            exchanges_[textOf(payload["request"]["uid"])] = textOf(payload["request"]["method"]) + " " + textOf(payload["request"]["url"]);
        if (id == "http.http-response") {
            const std::string& exchange = exchanges_[textOf(payload["response"]["requestUid"])];
            if (endsWith(exchange, kLargePath))
                largeExchangeUid_ = textOf(payload["response"]["requestUid"]);
            line += exchange.empty() ? "" : " (" + exchange + ")";
        }
    }
    print(line);
}

void FakeServiceDemo::onAnswer(const WireFrameDecoder::Frame& frame)
{
    std::optional<uint64_t> number = frame.body["requestId"].uint64();
    std::string name;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        Step* step = nullptr;
        for (Step& candidate : steps_)
            if (candidate.number && candidate.number == number)
                step = &candidate;
        if (!step)
            return print("<- an answer to request " + frame.body["requestId"].description() + ", which the demo never sent");
        if (++step->answers > 1)
            return print("<- a further answer to request " + std::to_string(*number) + " " + step->name);
        step->latency = std::chrono::steady_clock::now() - step->sentAt;
        step->succeeded = frame.body["success"].uint64() == 1;
        step->error = textOf(frame.body["error"]);
        step->data = frame.body["data"];
        name = step->name;
        lines = step->succeeded ? DemoLines::answer(name, step->data) : std::vector<std::string>{"failed: " + step->error};
    }
    print("<- answer " + std::to_string(*number) + " " + name + ":");
    for (const std::string& line : lines)
        print("     " + line);
}

bool FakeServiceDemo::complete() const
{
    return missing().empty();
}

std::string FakeServiceDemo::missing() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> lacks;
    if (!service_.socketOpened())
        lacks.push_back("no socket opened");
    else if (!hostReady_)
        lacks.push_back(std::string("no \"") + kReadyEventName + "\" event");
    for (const char* family : kExpectedFamilies)
        if (!eventsPerFamily_.count(family))
            lacks.push_back(std::string("no ") + family + " event");
    if (!sessionRequestSeen_)
        lacks.push_back(std::string("no request to ") + kSessionPath + " through the URL-session classes");
    for (const Step& step : steps_) {
        if (!step.number)
            lacks.push_back(step.name + " (" + step.label + ") never sent");
        else if (step.answers == 0)
            lacks.push_back("no answer to " + step.name + " (" + step.label + ")");
        else if (step.answers > 1)
            lacks.push_back(std::to_string(step.answers) + " answers to " + step.name + " (" + step.label + ")");
        else if (!step.succeeded)
            lacks.push_back(step.name + " (" + step.label + ") failed: " + step.error);
    }
    std::string text;
    for (const std::string& lack : lacks)
        text += (text.empty() ? "" : ", ") + lack;
    return text;
}

std::vector<std::string> FakeServiceDemo::summary() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines{"summary", "  " + padded("event family", 28) + "events"};
    for (const auto& [family, count] : eventsPerFamily_)
        lines.push_back("  " + padded(family, 28) + std::to_string(count));
    lines.push_back("  " + padded("request", 58) + "answers  latency");
    for (const Step& step : steps_) {
        std::string latency = step.latency ? std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*step.latency).count()) + " ms"
                                           : "-";
        std::string outcome = step.answers == 0 ? "" : (step.succeeded ? "" : "  failed");
        lines.push_back("  " + padded(step.name + " (" + step.label + ")", 58) + padded(std::to_string(step.answers), 9) + latency + outcome);
    }
    lines.push_back(std::string("  the host's URL-session request ") + (sessionRequestSeen_ ? "reached the service" : "never came"));
    lines.push_back("  frames received " + withThousands(framesReceived_) + " (" + withThousands(bytesReceived_) + " bytes), sent " +
                    withThousands(framesSent_) + " (" + withThousands(bytesSent_) + " bytes)");
    char ratio[32] = "-";
    if (lz4Packed_)
        std::snprintf(ratio, sizeof ratio, "%.2f : 1", double(lz4Plain_) / double(lz4Packed_));
    lines.push_back("  LZ4 bodies " + withThousands(lz4Plain_) + " bytes packed into " + withThousands(lz4Packed_) + ", ratio " + ratio);
    return lines;
}

void FakeServiceDemo::print(const std::string& line) const
{
    if (output_)
        output_(line);
}

}  // namespace zt::test
