#include "Core/Networking/Session/SessionStarter/ZTStartSessionRequest.h"

ZTStartSessionRequest::ZTStartSessionRequest(std::string apiKey, std::optional<std::string> publicKey, zentari::platform::Url endpoint,
                                             std::shared_ptr<ZTInstallationInfo> installationInfo,
                                             zentari::platform::Array monitors, zentari::platform::Map metadata, const ZTEnvironment& environment)
    : apiKey(std::move(apiKey)),
      publicKey(std::move(publicKey)),
      endpoint(std::move(endpoint)),
      installationInfo(std::move(installationInfo)),
      monitors(std::move(monitors)),
      metadata(std::move(metadata)),
      protocolVersion(environment.protocolVersion()),
      zstdDictHash(environment.zstdDictionaryHash())
{
}

ZTEKObjectMapping ZTStartSessionRequest::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<ZTStartSessionRequest>([](auto& m) {
        m.map("apiKey", &Self::apiKey);
        m.map("sdkPublicKey", &Self::publicKey);
        m.hasOne("appInfo", &Self::installationInfo);
        m.map("monitors", &Self::monitors);
        m.map("metadata", &Self::metadata);
        m.map("presentConnectionToken", &Self::presentConnectionToken);
        m.map("protocolVersion", &Self::protocolVersion);
        m.map("compressionDictHash", &Self::zstdDictHash);
    });
}
