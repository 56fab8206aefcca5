#include "Monitors/Commands/ZTKeychainResult.h"

std::shared_ptr<ZTKeychainResult> ZTKeychainResult::createWithOssStatusCode(int32_t ossStatusCode,
                                                                            std::optional<std::string> readableOssStatusCode)
{
    auto result = std::make_shared<ZTKeychainResult>();
    result->ossStatusCode_ = ossStatusCode;
    result->readableOssStatusCode_ = std::move(readableOssStatusCode);
    return result;
}

ZTEKObjectMapping ZTKeychainResult::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.setDynamicReverseMappingBlock([](const Self& result, auto& objectMapping) {
            objectMapping.map("ossStatusCode", &Self::ossStatusCode_);
            objectMapping.map("readableOssStatusCode", &Self::readableOssStatusCode_);
            if (result.credentials_)
                objectMapping.hasOne("credentials", &Self::credentials_);
            if (!result.credentialsList_.empty())
                objectMapping.hasMany("credentialsList", &Self::credentialsList_);
        });
    });
}
