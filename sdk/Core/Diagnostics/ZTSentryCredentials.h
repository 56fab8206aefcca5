#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Core/Environment/ZTEndpointEnvironment.h"

// Who reports to the error-collection service: the reporting project's public key, its optional
// secret key and its id, and the service's API base URL. The values of each endpoint kind are
// settings of the build; none is written into the code.
class ZTSentryCredentials {
public:
    ZTSentryCredentials(std::string baseURL, std::string username, std::optional<std::string> password, uint64_t appID);
    using Factory = std::function<ZTSentryCredentials(ZTEndpointEnvironment)>;

    // The settings of staging (1), release candidate (2) or production (3); staging's for any other kind.
    explicit ZTSentryCredentials(ZTEndpointEnvironment environment);
    // The credentials reports of this endpoint kind use: the settings, unless a factory was set.
    static ZTSentryCredentials forEndpoint(ZTEndpointEnvironment environment);
    // Replaces the settings for every later report (a test's own collection service); empty restores them.
    static void setFactory(Factory factory);

    const std::string& username() const { return username_; }
    const std::optional<std::string>& password() const { return password_; }
    uint64_t appID() const { return appID_; }
    const std::string& baseURL() const { return baseURL_; }
    // Reports can be sent only with a public key and a base URL.
    bool isConfigured() const { return !username_.empty() && !baseURL_.empty(); }
    // "<base URL>/<appID>/store/", with no doubled slash after the base URL; empty when not configured.
    std::string endpoint() const;

    // The client's name and "name/version", as the service's authentication header wants them.
    static std::string clientName();
    static std::string clientIdentifier();

private:
    std::string baseURL_;
    std::string username_;
    std::optional<std::string> password_;
    uint64_t appID_ = 0;
};
