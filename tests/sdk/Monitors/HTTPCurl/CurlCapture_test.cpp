#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Monitors/HTTP/Curl/ZTCurlHandleRegistry.h"
#include "Monitors/HTTP/Curl/ZTCurlHooks.h"
#include "Monitors/HTTP/Curl/ZTCurlPushStreams.h"
#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "tests/support/TestRequests.h"
#include "tests/sdk/Monitors/HTTPCurl/CurlCaptureFixture.h"
#include "tests/support/TestCertificates.h"
#include "Core/Protocol/MessageCodec/ZTMessage.h"

using zentari::platform::Value;
using zt::test::bytesOf;
using zt::test::CurlCaptureTest;
using zt::test::HostTransfer;
using zt::test::WireExchange;

namespace {

std::string text(const Value& value)
{
    const std::string* string = value.string();
    return string ? *string : "(not a text)";
}

// A port on 127.0.0.1 where nothing listens.
uint16_t refusingPort()
{
    int socketHandle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &length);
    close(socketHandle);
    return ntohs(address.sin_port);
}

struct UploadSource {
    std::string body;
    size_t offset = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* context)
{
    auto& source = *static_cast<UploadSource*>(context);
    size_t length = std::min(size * count, source.body.size() - source.offset);
    std::memcpy(buffer, source.body.data() + source.offset, length);
    source.offset += length;
    return length;
}

}  // namespace

TEST_F(CurlCaptureTest, AnEasyGetArrivesAsRequestAndResponseWithTheirFields)
{
    HostTransfer transfer = perform("/ok", [](CURL* handle) {
        static curl_slist* headers = curl_slist_append(nullptr, "X-Host-Header: from-host");
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    });
    ASSERT_EQ(transfer.result, CURLE_OK);
    EXPECT_EQ(transfer.body, "hello");

    auto exchanges = exchangesTo(url("/ok"));
    ASSERT_EQ(exchanges.size(), 1u);
    const WireExchange& exchange = exchanges[0];
    EXPECT_EQ(exchange.request["method"], Value("GET"));
    EXPECT_EQ(exchange.request["headers"]["X-Host-Header"], Value("from-host"));
    // As sent: libcurl's own fields are there too.
    EXPECT_EQ(exchange.request["headers"]["Host"], Value("127.0.0.1:" + std::to_string(server_.port())));
    EXPECT_TRUE(exchange.request["body"].isNil());
    EXPECT_EQ(exchange.request["size"].uint64(), 0u);
    EXPECT_EQ(text(exchange.request["uid"]).size(), 36u);
    EXPECT_EQ(text(exchange.request["uid"])[14], '1');

    const Value& response = exchange.response;
    EXPECT_EQ(response["code"].uint64(), 200u);
    EXPECT_EQ(response["body"], Value(bytesOf("hello")));
    EXPECT_EQ(response["headers"]["X-Answer"], Value("yes"));
    EXPECT_EQ(response["headers"]["Content-Type"], Value("text/plain"));
    EXPECT_EQ(response["protocol"], Value("http/1.1"));
    EXPECT_EQ(response["remoteAddress"], Value("127.0.0.1:" + std::to_string(server_.port())));
    EXPECT_TRUE(response["error"].isNil());
    EXPECT_EQ(response["responseSizes"]["body"].int64(), 5);
    EXPECT_GT(response["requestSizes"]["headers"].int64().value_or(0), 0);
    EXPECT_EQ(response["tlsInfo"]["tlsVersion"], Value("Unknown"));
    EXPECT_GE(response["tookMs"].float64().value_or(-1), 0);
}

TEST_F(CurlCaptureTest, RequestBodiesAreWhatTheHostSuppliedWhicheverWay)
{
    struct Case {
        const char* name;
        std::function<void(CURL*, UploadSource&)> configure;
        const char* method;
    };
    const std::string body = "name=value&other=" + std::string(3000, 'x');
    const std::vector<Case> cases = {
        {"POSTFIELDS", [&](CURL* handle, UploadSource&) { curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str()); }, "POST"},
        {"COPYPOSTFIELDS",
         [&](CURL* handle, UploadSource&) {
             curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
             curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.c_str());
         },
         "POST"},
        {"PUT with a size",
         [&](CURL* handle, UploadSource& source) {
             source.body = body;
             curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
             curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readUpload);
             curl_easy_setopt(handle, CURLOPT_READDATA, &source);
             curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
         },
         "PUT"},
        {"PUT chunked",
         [&](CURL* handle, UploadSource& source) {
             source.body = body;
             curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
             curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readUpload);
             curl_easy_setopt(handle, CURLOPT_READDATA, &source);
         },
         "PUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSent();
        UploadSource source;
        HostTransfer transfer = perform("/echo", [&](CURL* handle) { c.configure(handle, source); });
        ASSERT_EQ(transfer.result, CURLE_OK);
        EXPECT_EQ(transfer.body, body);
        auto exchanges = exchangesTo(url("/echo"));
        ASSERT_EQ(exchanges.size(), 1u);
        EXPECT_EQ(exchanges[0].request["method"], Value(c.method));
        EXPECT_EQ(exchanges[0].request["body"], Value(bytesOf(body)));
        EXPECT_EQ(exchanges[0].request["size"].uint64(), body.size());
        EXPECT_EQ(exchanges[0].response["body"], Value(bytesOf(body)));
    }
}

TEST_F(CurlCaptureTest, AGzipAnswerIsRecordedAsTheHostReceivedItWithTheWireSize)
{
    HostTransfer transfer = perform("/gzip", [](CURL* handle) { curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, ""); });
    ASSERT_EQ(transfer.result, CURLE_OK);
    ASSERT_EQ(transfer.body, std::string(4000, 'z'));

    auto exchanges = exchangesTo(url("/gzip"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].response["body"], Value(bytesOf(transfer.body)));
    EXPECT_EQ(exchanges[0].response["responseSizes"]["body"].int64(), int64_t(zt::test::gzipped(std::string(4000, 'z')).size()));
    EXPECT_EQ(exchanges[0].response["headers"]["Content-Encoding"], Value("gzip"));
}

TEST_F(CurlCaptureTest, ALargeBodyIsFetchedThroughGetBodyAndOnePastTheCapIsRecordedEmpty)
{
    auto answers = std::make_shared<zt::test::RecordingGateway>();
    auto responder = std::make_shared<ZTResponseSender>(answers);
    monitor_->setResponseSender(responder);

    HostTransfer large = perform("/large");
    ASSERT_EQ(large.body, zt::test::FakeHttpAnswer::patternText(0, 300000));
    auto responses = sent("http.http-response");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0]["large_body"], Value(true));
    EXPECT_TRUE(responses[0]["response"]["body"].isNil());
    std::string uid = text(responses[0]["response"]["requestUid"]);
    auto packet = zt::test::testPacket("http.get-body", 3, zentari::platform::Map{{"requestUid", uid}, {"httpType", "response"}},
                                       zentari::platform::Array{1});
    monitor_->handleGetBodyRequest(std::make_shared<ZTHTTPGetBodyRequest>(packet));
    {
        std::lock_guard lock(answers->mutex);
        ASSERT_EQ(answers->messages.size(), 1u);
        EXPECT_EQ(zt::test::wireForm(*answers->messages[0]->payload())["data"]["bytes"], Value(bytesOf(large.body)));
    }

    clearSent();
    HostTransfer huge = perform("/huge");
    EXPECT_EQ(huge.result, CURLE_OK);
    EXPECT_EQ(huge.body.size(), 32u * 1024 * 1024 + 1);
    responses = sent("http.http-response");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0]["large_body"], Value(false));
    EXPECT_EQ(responses[0]["response"]["body"], Value(zentari::platform::Bytes()));
    EXPECT_EQ(responses[0]["response"]["responseSizes"]["body"].int64(), int64_t(huge.body.size()));
}

// Large uploads in a row: each body is handed to the cache's queue and written there, none stays in
// memory once written (nor in the exchange storage), and each is still there whole.
TEST_F(CurlCaptureTest, TenUploadsOfTenMiBKeepNoBodyInMemoryOnceWrittenAndEachStaysRetrievable)
{
    constexpr size_t kUploads = 10;
    constexpr size_t kSize = 10u << 20;
    for (size_t i = 0; i < kUploads; ++i) {
        std::string body(kSize, char('a' + i));
        HostTransfer upload = perform("/ok", [&](CURL* handle) {
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        });
        ASSERT_EQ(upload.result, CURLE_OK);
        ASSERT_EQ(upload.body, "hello");
    }

    auto requests = sent("http.http-request");
    ASSERT_EQ(requests.size(), kUploads);
    const auto& recorder = monitor_->recorder();
    recorder->httpCache()->writeQueue()->sync([] {});
    EXPECT_EQ(recorder->httpCache()->memorySize(), 0u);
    EXPECT_EQ(recorder->requestStorage()->count(), 0u);
    for (size_t i = 0; i < kUploads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i]["large_body"], Value(true));
        EXPECT_TRUE(requests[i]["request"]["body"].isNil());
        auto kept = recorder->dataForRequestWithID(text(requests[i]["request"]["uid"]));
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, zentari::platform::Bytes(kSize, uint8_t('a' + i)));
    }
}

// libcurl turns a POST answered with 302 into a GET without body for the next hop; each hop's
// exchange shows the method and body that hop sent.
TEST_F(CurlCaptureTest, EachHopOfAFollowedRedirectIsAnExchangeOfItsOwn)
{
    struct Case {
        const char* method;
        const char* body;  // none when null
    };
    for (const Case& c : {Case{"GET", nullptr}, Case{"POST", "form=1"}}) {
        SCOPED_TRACE(c.method);
        clearSent();
        HostTransfer transfer = perform("/redirect", [&c](CURL* handle) {
            curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
            if (c.body)
                curl_easy_setopt(handle, CURLOPT_POSTFIELDS, c.body);
        });
        ASSERT_EQ(transfer.result, CURLE_OK);
        EXPECT_EQ(transfer.body, "hello");

        auto first = exchangesTo(url("/redirect"));
        auto second = exchangesTo(url("/ok"));
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_NE(first[0].request["uid"], second[0].request["uid"]);
        EXPECT_EQ(first[0].request["method"], Value(c.method));
        if (c.body) {
            EXPECT_EQ(first[0].request["body"], Value(bytesOf(c.body)));
        } else {
            EXPECT_TRUE(first[0].request["body"].isNil());
        }
        EXPECT_EQ(first[0].response["code"].uint64(), 302u);
        EXPECT_EQ(first[0].response["headers"]["Location"], Value("/ok"));
        EXPECT_EQ(first[0].response["body"], Value(zentari::platform::Bytes()));
        EXPECT_EQ(second[0].request["method"], Value("GET"));
        EXPECT_TRUE(second[0].request["body"].isNil());
        EXPECT_FALSE(second[0].request["headers"]["Content-Length"].string());
        EXPECT_EQ(second[0].response["code"].uint64(), 200u);
        EXPECT_EQ(second[0].response["body"], Value(bytesOf("hello")));
        // The request events go out in the order the hops were sent.
        auto requests = sent("http.http-request");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0]["request"]["url"], Value(url("/redirect")));
    }
}

TEST_F(CurlCaptureTest, FailedTransfersAnswerWithTheURLLoadingError)
{
    struct Case {
        const char* name;
        std::string target;
        std::function<void(CURL*)> configure;
        CURLcode expected;
        const char* description;
    };
    const std::vector<Case> cases = {
        {"refused port", "http://127.0.0.1:" + std::to_string(refusingPort()) + "/nothing", {}, CURLE_COULDNT_CONNECT,
         "Could not connect to the server."},
        {"timeout", url("/hang"), [](CURL* handle) { curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 150L); },
         CURLE_OPERATION_TIMEDOUT, "The request timed out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSent();
        std::string body;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, c.target.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        if (c.configure)
            c.configure(handle);
        EXPECT_EQ(curl_easy_perform(handle), c.expected);
        curl_easy_cleanup(handle);

        auto exchanges = exchangesTo(c.target);
        ASSERT_EQ(exchanges.size(), 1u);
        EXPECT_EQ(exchanges[0].request["method"], Value("GET"));
        EXPECT_EQ(exchanges[0].response["error"], Value(c.description));
        EXPECT_EQ(exchanges[0].response["code"].uint64(), 0u);
    }
}

TEST_F(CurlCaptureTest, TheHostsWriteCallbackGetsEveryByteAndItsRefusalStillEndsTheTransfer)
{
    // No write callback of its own: libcurl writes to the host's file, and still does.
    FILE* file = std::tmpfile();
    HostTransfer toFile = perform("/ok", [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, nullptr);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
    });
    ASSERT_EQ(toFile.result, CURLE_OK);
    std::rewind(file);
    char written[16] = {};
    EXPECT_EQ(std::fread(written, 1, sizeof written, file), 5u);
    EXPECT_STREQ(written, "hello");
    std::fclose(file);

    clearSent();
    HostTransfer refused = perform("/ok", [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, +[](char*, size_t, size_t, void*) -> size_t { return 0; });
    });
    EXPECT_EQ(refused.result, CURLE_WRITE_ERROR);
    auto exchanges = exchangesTo(url("/ok"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_FALSE(exchanges[0].response["error"].isNil());
}

// The host pauses its first write and lets it go again from its progress callback: libcurl then
// hands the same bytes again, and they are the body once.
TEST_F(CurlCaptureTest, AWriteTheHostPausedIsRecordedOnceWhenLibcurlHandsItAgain)
{
    struct Host {
        CURL* handle = nullptr;
        std::string body;
        int writes = 0;
        bool paused = false;
    } host;
    auto write = +[](char* data, size_t size, size_t count, void* context) -> size_t {
        auto& self = *static_cast<Host*>(context);
        if (self.writes++ == 0) {
            self.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        self.body.append(data, size * count);
        return size * count;
    };
    auto progress = +[](void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        auto& self = *static_cast<Host*>(context);
        if (std::exchange(self.paused, false))
            curl_easy_pause(self.handle, CURLPAUSE_CONT);
        return 0;
    };
    host.handle = curl_easy_init();
    curl_easy_setopt(host.handle, CURLOPT_URL, url("/ok").c_str());
    curl_easy_setopt(host.handle, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(host.handle, CURLOPT_WRITEDATA, &host);
    curl_easy_setopt(host.handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(host.handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(host.handle, CURLOPT_XFERINFODATA, &host);
    EXPECT_EQ(curl_easy_perform(host.handle), CURLE_OK);
    curl_easy_cleanup(host.handle);

    EXPECT_GE(host.writes, 2);
    EXPECT_EQ(host.body, "hello");
    auto exchanges = exchangesTo(url("/ok"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].response["body"], Value(bytesOf("hello")));
}

TEST_F(CurlCaptureTest, ATransferThatSendsNoRequestIsNoExchange)
{
    struct Case {
        const char* name;
        std::string target;
        std::function<void(CURL*)> configure;
    };
    const Case cases[] = {
        {"connect only", url("/never-asked"), [](CURL* handle) { curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L); }},
        {"a file URL", "file:///proc/self/stat", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSent();
        HostTransfer transfer = perform("", [&c](CURL* handle) {
            curl_easy_setopt(handle, CURLOPT_URL, c.target.c_str());
            if (c.configure)
                c.configure(handle);
        });
        EXPECT_EQ(transfer.result, CURLE_OK);
        // A request sent afterwards is recorded: the capture ran past where the first would be.
        ASSERT_EQ(perform("/ok").result, CURLE_OK);
        EXPECT_EQ(exchangesTo(url("/ok")).size(), 1u);
        EXPECT_EQ(sent("http.http-request").size(), 1u);
        EXPECT_TRUE(exchangesTo(c.target).empty());
    }
}

std::string contentsOf(FILE* file)
{
    std::string contents;
    std::rewind(file);
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        contents.append(buffer, got);
    std::fclose(file);
    return contents;
}

// Header lines reach the host the way it asked for them: its header callback, its write callback
// with its header data (libcurl's rule when only the header data is set), or its header file.
TEST_F(CurlCaptureTest, TheHostsHeaderLinesArriveAsTheyWouldWithoutCapture)
{
    enum class Form { HeaderCallback, WriteCallbackWithHeaderData, Files, RefusingHeaderCallback };
    struct Seen {
        CURLcode result = CURLE_OK;
        std::string headers;
        std::string body;
    };
    auto run = [this](Form form) {
        Seen seen;
        FILE* headerFile = form == Form::Files ? std::tmpfile() : nullptr;
        FILE* bodyFile = form == Form::Files ? std::tmpfile() : nullptr;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url("/ok").c_str());
        switch (form) {
        case Form::HeaderCallback:
            curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &zt::test::keepBody);
            curl_easy_setopt(handle, CURLOPT_HEADERDATA, &seen.headers);
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &seen.body);
            break;
        case Form::WriteCallbackWithHeaderData:
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &seen.body);
            curl_easy_setopt(handle, CURLOPT_HEADERDATA, &seen.headers);
            break;
        case Form::Files:
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, bodyFile);
            curl_easy_setopt(handle, CURLOPT_HEADERDATA, headerFile);
            break;
        case Form::RefusingHeaderCallback:
            curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, +[](char*, size_t, size_t, void*) -> size_t { return 0; });
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &seen.body);
            break;
        }
        seen.result = curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        if (form == Form::Files) {
            seen.headers = contentsOf(headerFile);
            seen.body = contentsOf(bodyFile);
        }
        return seen;
    };
    const Form forms[] = {Form::HeaderCallback, Form::WriteCallbackWithHeaderData, Form::Files, Form::RefusingHeaderCallback};

    // What libcurl alone gives each form.
    monitor_->stop();
    std::vector<Seen> plain;
    for (Form form : forms)
        plain.push_back(run(form));
    monitor_->start();
    EXPECT_EQ(plain[0].headers.rfind("HTTP/1.1 200", 0), 0u) << plain[0].headers;
    EXPECT_EQ(plain[3].result, CURLE_WRITE_ERROR);

    for (size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(i);
        clearSent();
        Seen captured = run(forms[i]);
        EXPECT_EQ(captured.result, plain[i].result);
        EXPECT_EQ(captured.headers, plain[i].headers);
        EXPECT_EQ(captured.body, plain[i].body);
        auto exchanges = exchangesTo(url("/ok"));
        ASSERT_EQ(exchanges.size(), 1u);
        if (forms[i] != Form::RefusingHeaderCallback) {
            EXPECT_EQ(captured.body, "hello");
            EXPECT_EQ(exchanges[0].response["headers"]["X-Answer"], Value("yes"));
        }
    }
}

TEST_F(CurlCaptureTest, TheHostsVerboseOutputAndDebugCallbackSeeWhatTheyWouldWithoutCapture)
{
    struct DebugLog {
        std::string headersOut;
        int calls = 0;
    };
    auto debug = +[](CURL*, curl_infotype type, char* data, size_t size, void* context) -> int {
        auto& log = *static_cast<DebugLog*>(context);
        ++log.calls;
        if (type == CURLINFO_HEADER_OUT)
            log.headersOut.append(data, size);
        return 0;
    };

    DebugLog quiet;
    perform("/ok", [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, debug);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &quiet);
    });
    EXPECT_EQ(quiet.calls, 0);

    DebugLog verbose;
    perform("/ok", [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, debug);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &verbose);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    });
    EXPECT_NE(verbose.headersOut.find("GET /ok HTTP/1.1"), std::string::npos);

    FILE* errors = std::tmpfile();
    perform("/ok", [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_STDERR, errors);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    });
    std::rewind(errors);
    std::string printed(4096, '\0');
    printed.resize(std::fread(printed.data(), 1, printed.size(), errors));
    std::fclose(errors);
    EXPECT_NE(printed.find("> GET /ok HTTP/1.1"), std::string::npos);
    EXPECT_NE(printed.find("< HTTP/1.1 200"), std::string::npos);
    EXPECT_EQ(printed.find("hello"), std::string::npos);
    // Every one of them was captured all the same.
    EXPECT_EQ(exchangesTo(url("/ok")).size(), 3u);
}

TEST_F(CurlCaptureTest, AReusedHandleGivesOneExchangePerTransferAndNothingIsKeptAfterCleanup)
{
    size_t trackedBefore = ZTCurlHandleRegistry::shared().count();
    std::string body;
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url("/ok").c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
    EXPECT_EQ(body, "hellohellohello");

    // After a reset the handle writes to standard output again: here, to nothing captured.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url("/echo").c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
    curl_easy_cleanup(handle);

    auto exchanges = exchangesTo(url("/ok"));
    ASSERT_EQ(exchanges.size(), 3u);
    EXPECT_NE(exchanges[0].request["uid"], exchanges[1].request["uid"]);
    EXPECT_EQ(exchangesTo(url("/echo")).size(), 1u);
    EXPECT_EQ(ZTCurlHandleRegistry::shared().count(), trackedBefore);
}

// A copy made while the transfer runs would otherwise carry the capture's callbacks past its end.
TEST_F(CurlCaptureTest, AHandleCopiedDuringATransferGetsTheHostsCallbacks)
{
    struct Copying {
        CURL* handle = nullptr;
        CURL* copy = nullptr;
        std::string body;
    };
    auto copyOnFirstBytes = +[](char* data, size_t size, size_t count, void* context) -> size_t {
        auto& copying = *static_cast<Copying*>(context);
        if (!copying.copy)
            copying.copy = curl_easy_duphandle(copying.handle);
        copying.body.append(data, size * count);
        return size * count;
    };
    Copying copying;
    copying.handle = curl_easy_init();
    curl_easy_setopt(copying.handle, CURLOPT_URL, url("/ok").c_str());
    curl_easy_setopt(copying.handle, CURLOPT_WRITEFUNCTION, copyOnFirstBytes);
    curl_easy_setopt(copying.handle, CURLOPT_WRITEDATA, &copying);
    EXPECT_EQ(curl_easy_perform(copying.handle), CURLE_OK);
    curl_easy_cleanup(copying.handle);
    ASSERT_TRUE(copying.copy);

    // Uncaptured, the copy runs on whatever callbacks it carries: they must be the host's.
    monitor_->stop();
    EXPECT_EQ(curl_easy_perform(copying.copy), CURLE_OK);
    curl_easy_cleanup(copying.copy);
    EXPECT_EQ(copying.body, "hellohello");
    EXPECT_EQ(exchangesTo(url("/ok")).size(), 1u);
}

// libcurl makes a pushed stream's handle by copying the parent inside the library, where no hook
// sees it; the capture's push callback stands between, set through the host's curl_multi_setopt.
TEST_F(CurlCaptureTest, APushedStreamReachesTheHostsPushCallbackWithTheHostsCallbacks)
{
    struct Pushing {
        CURL* handle = nullptr;
        CURL* pushed = nullptr;
        CURLM* multi = nullptr;
        std::string body;
        void* pushDataSeen = nullptr;
    };
    using Duplicate = CURL* (*)(CURL*);
    static Duplicate libraryCopy = reinterpret_cast<Duplicate>(dlsym(RTLD_DEFAULT, "curl_easy_duphandle"));
    ASSERT_TRUE(libraryCopy);
    static curl_push_callback capturePush = nullptr;
    auto hostPush = +[](CURL*, CURL*, size_t, curl_pushheaders*, void* data) -> int {
        static_cast<Pushing*>(data)->pushDataSeen = data;
        return CURL_PUSH_OK;
    };
    auto pushOnFirstBytes = +[](char* data, size_t size, size_t count, void* context) -> size_t {
        auto& pushing = *static_cast<Pushing*>(context);
        if (!pushing.pushed) {
            pushing.pushed = libraryCopy(pushing.handle);
            capturePush(pushing.handle, pushing.pushed, 0, nullptr, pushing.multi);
        }
        pushing.body.append(data, size * count);
        return size * count;
    };
    Pushing pushing;
    pushing.multi = curl_multi_init();
    ASSERT_EQ(curl_multi_setopt(pushing.multi, CURLMOPT_PUSHFUNCTION, hostPush), CURLM_OK);
    ASSERT_EQ(curl_multi_setopt(pushing.multi, CURLMOPT_PUSHDATA, &pushing), CURLM_OK);
    capturePush = &ZTCurlPushStreams::onPush;

    pushing.handle = curl_easy_init();
    curl_easy_setopt(pushing.handle, CURLOPT_URL, url("/ok").c_str());
    curl_easy_setopt(pushing.handle, CURLOPT_WRITEFUNCTION, pushOnFirstBytes);
    curl_easy_setopt(pushing.handle, CURLOPT_WRITEDATA, &pushing);
    EXPECT_EQ(curl_easy_perform(pushing.handle), CURLE_OK);
    curl_easy_cleanup(pushing.handle);
    EXPECT_EQ(pushing.pushDataSeen, &pushing);
    ASSERT_TRUE(pushing.pushed);

    // Uncaptured, the pushed handle runs on whatever callbacks it carries: they must be the host's.
    monitor_->stop();
    EXPECT_EQ(curl_easy_perform(pushing.pushed), CURLE_OK);
    curl_easy_cleanup(pushing.pushed);
    curl_multi_cleanup(pushing.multi);
    EXPECT_EQ(pushing.body, "hellohello");
}

TEST_F(CurlCaptureTest, OptionsOfEveryArgumentRangeReachLibcurlUnchanged)
{
    using Setopt = CURLcode (*)(CURL*, CURLoption, ...);
    auto direct = reinterpret_cast<Setopt>(dlsym(RTLD_DEFAULT, "curl_easy_setopt"));
    ASSERT_TRUE(direct);
    CURL* handle = curl_easy_init();
    // An option number libcurl does not know, and a string option given null.
    EXPECT_EQ(curl_easy_setopt(handle, CURLoption(49999), 1L), direct(handle, CURLoption(49999), 1L));
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_USERAGENT, nullptr), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(1) << 40), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(handle, CURLOPT_SSLVERSION, 1000L), direct(handle, CURLOPT_SSLVERSION, 1000L));
    curl_easy_cleanup(handle);

    // The range decides what a replacement reads: a limit set through it holds.
    HostTransfer limited = perform("/echo", [](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "0123456789");
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(4));
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "host-agent/1");
    });
    EXPECT_EQ(limited.body, "0123");
    auto exchanges = exchangesTo(url("/echo"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].request["headers"]["User-Agent"], Value("host-agent/1"));
    EXPECT_EQ(exchanges[0].request["body"], Value(bytesOf("0123")));
}

TEST_F(CurlCaptureTest, TheMultiInterfaceIsCapturedTransferByTransfer)
{
    constexpr int kTransfers = 5;
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> handles;
    std::vector<std::string> bodies(kTransfers);
    for (int i = 0; i < kTransfers; ++i) {
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url(i % 2 ? "/ok" : "/redirect").c_str());
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bodies[size_t(i)]);
        ASSERT_EQ(curl_multi_add_handle(multi, handle), CURLM_OK);
        handles.push_back(handle);
    }
    int running = 1;
    int done = 0;
    while (running || done < kTransfers) {
        curl_multi_perform(multi, &running);
        int queued = 0;
        // The last one is taken back without its completion being read.
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle != handles.back())
                ++done;
        if (!running && done < kTransfers) {
            done = kTransfers;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (CURL* handle : handles) {
        curl_multi_remove_handle(multi, handle);
        curl_easy_cleanup(handle);
    }
    curl_multi_cleanup(multi);

    for (const std::string& body : bodies)
        EXPECT_EQ(body, "hello");
    auto redirects = exchangesTo(url("/redirect"));
    auto answers = exchangesTo(url("/ok"));
    EXPECT_EQ(redirects.size(), 3u);
    ASSERT_EQ(answers.size(), 5u);
    for (const WireExchange& exchange : answers) {
        EXPECT_EQ(exchange.response["code"].uint64(), 200u);
        EXPECT_EQ(exchange.response["body"], Value(bytesOf("hello")));
    }
    EXPECT_FALSE(ZTHTTPCaptureSwitch::exchangesUnderWay());
}

TEST_F(CurlCaptureTest, ALibraryLoadedAfterTheStartIsReboundAtTheNextLibcurlCall)
{
    void* plugin = dlopen(ZT_CURL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(plugin) << dlerror();
    auto fetch = reinterpret_cast<const char* (*)(const char*)>(dlsym(plugin, "zt_plugin_fetch"));
    ASSERT_TRUE(fetch);
    // The host's own next call notices the new image.
    perform("/echo");
    EXPECT_STREQ(fetch(url("/ok").c_str()), "hello");

    auto exchanges = exchangesTo(url("/ok"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].response["body"], Value(bytesOf("hello")));
    auto rebound = ZTCurlHooks::reboundImages();
    EXPECT_NE(std::find(rebound.begin(), rebound.end(), std::string(ZT_CURL_PLUGIN_PATH)), rebound.end());
    dlclose(plugin);
}

TEST_F(CurlCaptureTest, WithCaptureOffCallsOnlyReachLibcurlAndAHandleMadeThenIsFollowedAfterAReset)
{
    monitor_->stop();
    EXPECT_FALSE(ZTHTTPCaptureSwitch::isEnabled());
    std::string body;
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url("/ok").c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);

    monitor_->start();
    clearSent();
    // Its options were set unseen: it is not captured, and still works.
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
    EXPECT_EQ(body, "hellohello");
    EXPECT_TRUE(exchangesTo(url("/ok")).empty());

    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url("/ok").c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
    curl_easy_cleanup(handle);
    EXPECT_EQ(exchangesTo(url("/ok")).size(), 1u);
}

TEST_F(CurlCaptureTest, TheHostsFilterSeesCapturedExchanges)
{
    hostFilter_->setFilter([](std::shared_ptr<ZTHTTPEvent> event) -> std::shared_ptr<ZTHTTPEvent> {
        if (event->request)
            event->request->headers.set("X-Redacted", "yes");
        return event;
    });
    perform("/ok");
    auto exchanges = exchangesTo(url("/ok"));
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].request["headers"]["X-Redacted"], Value("yes"));
}

TEST(CurlCaptureTls, TheNegotiatedVersionAndSuiteAreReadWhileTheAnswerArrives)
{
    struct Case {
        const char* name;
        std::string tls12Ciphers;
        std::string tls13Suites;
        long sslVersion;
        const char* version;
        const char* suite;
    };
    const std::vector<Case> cases = {
        {"TLS 1.3", "", "TLS_AES_128_GCM_SHA256", CURL_SSLVERSION_TLSv1_3, "TLSv13", "AES_128_GCM_SHA256"},
        {"TLS 1.2", "ECDHE-ECDSA-AES128-GCM-SHA256", "", long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2), "TLSv12",
         "ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"},
    };
    zt::test::TempDir folder;
    zt::test::TestCertificates certificates(folder.path());
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Caches, zt::test::processCaches().path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::FakeHttpService::Options options;
        options.tls = zt::test::FakeHttpService::Tls{certificates.serverCertificateFile(), certificates.serverKeyFile(),
                                                     c.tls12Ciphers, c.tls13Suites};
        zt::test::FakeHttpService server(options);
        server.setResponder([](const zt::test::FakeHttpRequest&) { return zt::test::FakeHttpAnswer::withBody("secure"); });
        auto gateway = std::make_shared<zt::test::RecordingGateway>();
        auto sender = std::make_shared<ZTEventSender>(gateway);
        auto monitor = std::make_shared<ZTHTTPMonitor>();
        monitor->initWithArguments({});
        monitor->setEventSender(sender);
        monitor->setSanitizer(std::make_shared<ZTHTTPMonitorSanitizer>());
        monitor->start();

        std::string body;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, (server.baseUrl() + "/secure").c_str());
        curl_easy_setopt(handle, CURLOPT_CAINFO, certificates.caFile().c_str());
        curl_easy_setopt(handle, CURLOPT_SSLVERSION, c.sslVersion);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
        curl_easy_cleanup(handle);
        monitor->stop();
        EXPECT_EQ(body, "secure");

        std::optional<Value> response;
        std::lock_guard lock(gateway->mutex);
        for (const auto& message : gateway->messages)
            if (message->messageId() == "http.http-response")
                response = zt::test::wireForm(*message->payload())["response"];
        ASSERT_TRUE(response);
        EXPECT_EQ((*response)["tlsInfo"]["tlsVersion"], Value(c.version));
        EXPECT_EQ((*response)["tlsInfo"]["tlsCypherSuite"], Value(c.suite));
        EXPECT_GT((*response)["timings"]["secureHandshakeDuration"].float64().value_or(0), 0);
    }
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Caches, "");
}

// What the monitor's first start logs as the images whose libcurl calls are captured.
TEST_F(CurlCaptureTest, TheImagesReportedAsCapturedAreTheHostsAndNeverTheSDKs)
{
    char executable[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    std::vector<std::string> images = ZTCurlHooks::reboundImages();
    EXPECT_NE(std::find(images.begin(), images.end(), std::string(executable)), images.end()) << ::testing::PrintToString(images);
    // Both SDK libraries import libcurl here, and neither is rebound.
    for (const auto& image : images)
        EXPECT_EQ(image.find("libzentari"), std::string::npos) << image;
}
