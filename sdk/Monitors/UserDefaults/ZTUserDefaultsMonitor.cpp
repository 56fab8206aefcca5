#include "Monitors/UserDefaults/ZTUserDefaultsMonitor.h"

#include <mutex>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/UserDefaults/ZTDefaultsContent.h"
#include "Monitors/UserDefaults/ZTDefaultsContentEvent.h"
#include "Monitors/UserDefaults/ZTDefaultsValue.h"
#include "Monitors/UserDefaults/ZTRemoveValueResponse.h"
#include "platform/text/Format.h"

using zentari::platform::Error;
using zentari::platform::Value;

namespace {

enum ZTUserDefaultsMonitorErrorCode : int64_t {
    ZTUserDefaultsMonitorErrorInvalidValue = 101,
    ZTUserDefaultsMonitorErrorInvalidParameters = 102,
    ZTUserDefaultsMonitorErrorKeyDoesntExist = 103,
    ZTUserDefaultsMonitorErrorTypeMismatch = 104,
};

}  // namespace

std::optional<std::string> ZTUserDefaultsMonitor::monitorId()
{
    return ZT_DEFAULTS_MONITOR;
}

void ZTUserDefaultsMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, zentari::platform::UserDefaultsObject::standardUserDefaults(), ZTUserDefaultsObserver::defaultObserver(),
                      std::make_shared<ZTDefaultsValueTransformer>());
}

void ZTUserDefaultsMonitor::initWithArguments(const zentari::platform::Array& arguments,
                                              std::shared_ptr<zentari::platform::UserDefaultsObject> defaults,
                                              std::shared_ptr<ZTUserDefaultsObserver> observer,
                                              std::shared_ptr<ZTDefaultsValueTransformer> valueTransformer)
{
    ZTMonitor::initWithArguments(arguments);
    defaults_ = std::move(defaults);
    observer_ = std::move(observer);
    valueTransformer_ = std::move(valueTransformer);
    onRequest(&ZTUserDefaultsMonitor::handleGetDefaultsRequest);
    onRequest(&ZTUserDefaultsMonitor::handleGetDefaultsValueRequest);
    onRequest(&ZTUserDefaultsMonitor::handleSetDefaultsValueRequest);
    onRequest(&ZTUserDefaultsMonitor::handleRemoveDefaultsValueRequest);
}

void ZTUserDefaultsMonitor::start()
{
    ZTMonitor::start();
    sendContentEvent();
    observer_->setCallback(sendingEventsCallback(ZT_DEFAULTS_MONITOR));
}

void ZTUserDefaultsMonitor::stop()
{
    observer_->setCallback([](const std::vector<ZTEventsBuffer::Event>&) {});
    ZTMonitor::stop();
}

void ZTUserDefaultsMonitor::sendContentEvent()
{
    Value content = valueTransformer_->wrappedValue(Value(defaults_->dictionaryRepresentation()));
    if (auto sender = eventSender())
        sender->sendEventWithMonitorId(ZT_DEFAULTS_MONITOR, std::make_shared<ZTDefaultsContentEvent>(std::move(content)), {});
}

void ZTUserDefaultsMonitor::handleGetDefaultsRequest(const std::shared_ptr<ZTGetDefaultsRequest>& request)
{
    respond(std::make_shared<ZTDefaultsContent>(defaults_->dictionaryRepresentation()), *request);
}

void ZTUserDefaultsMonitor::handleGetDefaultsValueRequest(const std::shared_ptr<ZTGetValueRequest>& request)
{
    Value value = defaults_->dictionaryRepresentation().get(request->key);
    respond(std::make_shared<ZTDefaultsValue>(request->key, std::move(value)), *request);
}

void ZTUserDefaultsMonitor::handleSetDefaultsValueRequest(const std::shared_ptr<ZTSetValueRequest>& request)
{
    if (!request->key.isString() || request->value.isNil() || !request->type) {
        respondWithError(invalidParametersError(), *request);
        return;
    }
    if (!valueTransformer_->isValidValue(request->value)) {
        respondWithError(invalidValueError(), *request);
        return;
    }
    Value cast = valueTransformer_->castValue(request->value, *request->type);
    if (cast.isNil()) {
        respondWithError(typeMismatchError(*request->type, request->value), *request);
        return;
    }
    bool stored = cast.isUrl() ? defaults_->setURL(cast, request->key) : defaults_->setObject(cast, request->key);
    if (!stored) {
        respondWithError(invalidValueError(), *request);
        return;
    }
    defaults_->synchronize();
    respond(std::make_shared<ZTDefaultsValue>(request->key, std::move(cast)), *request);
}

void ZTUserDefaultsMonitor::handleRemoveDefaultsValueRequest(const std::shared_ptr<ZTRemoveValueRequest>& request)
{
    if (!request->key.isString()) {
        respondWithError(invalidParametersError(), *request);
        return;
    }
    if (defaults_->objectForKey(request->key).isNil()) {
        respondWithError(keyDoesntExistError(request->key), *request);
        return;
    }
    defaults_->removeObjectForKey(request->key);
    defaults_->synchronize();
    respond(std::make_shared<ZTRemoveValueResponse>(request->key), *request);
}

Error ZTUserDefaultsMonitor::invalidValueError()
{
    return Error(kErrorDomain, ZTUserDefaultsMonitorErrorInvalidValue, "Value contains non plist-compatible element");
}

Error ZTUserDefaultsMonitor::invalidParametersError()
{
    return Error(kErrorDomain, ZTUserDefaultsMonitorErrorInvalidParameters, "Request parameters are invalid");
}

Error ZTUserDefaultsMonitor::keyDoesntExistError(const Value& key)
{
    return Error(kErrorDomain, ZTUserDefaultsMonitorErrorKeyDoesntExist, zentari::platform::format("Defaults does not contain key %@", key));
}

Error ZTUserDefaultsMonitor::typeMismatchError(const std::string& type, const Value& value)
{
    return Error(kErrorDomain, ZTUserDefaultsMonitorErrorTypeMismatch,
                 zentari::platform::format("Value: '%@' can not be casted to type '%@'", value, type));
}

void ZTUserDefaultsMonitor::respond(std::shared_ptr<const ZTSerializable> answer, const ZTRequest& request)
{
    if (auto sender = responseSender())
        sender->respondWithObject(std::move(answer), request);
}

void ZTUserDefaultsMonitor::respondWithError(const Error& error, const ZTRequest& request)
{
    if (auto sender = responseSender())
        sender->respondWithError(error, request);
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerUserDefaultsMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTUserDefaultsMonitor>()); });
}

}  // namespace
