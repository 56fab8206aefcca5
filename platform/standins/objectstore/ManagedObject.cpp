#include "platform/standins/objectstore/ManagedObject.h"

#include <algorithm>

#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ObjectStoreClasses.h"
#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/RelationshipDescription.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::objectstore {

namespace {

using runtime::Object;

ManagedObject* asManagedObject(Object* self)
{
    return dynamic_cast<ManagedObject*>(self);
}

Value idValue(const ObjectIDRef& id)
{
    return Value(std::shared_ptr<const zentari::platform::Object>(id));
}

Error validationError(int64_t code, const std::string& key, const std::string& text)
{
    return Error(kCocoaErrorDomain, code, Map{{Error::kLocalizedDescriptionKey, text}, {"NSValidationErrorKey", key}});
}

bool isEmptyRelationshipValue(const Value& value)
{
    return value.isNil() || (value.array() && value.array()->empty());
}

}  // namespace

std::shared_ptr<ManagedObject> ManagedObject::make(std::shared_ptr<EntityDescription> entity,
                                                   const std::shared_ptr<ManagedObjectContext>& context, const std::string& className)
{
    runtime::Class* base = ObjectStoreClasses::managedObject();
    std::string name = className.empty() && entity ? entity->managedObjectClassName() : className;
    runtime::Class* cls = name.empty() ? nullptr : runtime::lookUpClass(name);
    auto object = runtime::makeObject<ManagedObject>(cls && cls->isSubclassOf(base) ? cls : base);
    object->objectID_ = ManagedObjectID::temporary(entity ? entity->name() : std::string());
    object->entity_ = std::move(entity);
    if (context)
        context->insertObject(object);
    return object;
}

std::shared_ptr<ManagedObjectContext> ManagedObject::managedObjectContext() const
{
    std::lock_guard lock(mutex_);
    return context_.lock();
}

ObjectIDRef ManagedObject::objectID() const
{
    std::lock_guard lock(mutex_);
    return objectID_;
}

std::string ManagedObject::objectIDURIPath() const
{
    return objectID()->uriPath();
}

Value ManagedObject::valueForKey(const std::string& key, Error* raised)
{
    static const runtime::Selector selector = runtime::Selector::named("valueForKey:");
    if (!hasProperty(key)) {
        assignError(raised, ObjectStoreError::unknownKey(key, entity_ ? entity_->name() : std::string()));
        return Value();
    }
    if (entity_->propertyNamed(key)->kind() == PropertyDescription::Kind::Relationship && !managedObjectContext()) {
        assignError(raised, ObjectStoreError::inaccessibleObject(objectID()->uri()));
        return Value();
    }
    return runtime::msgSend<Value>(this, selector, key);
}

void ManagedObject::setValueForKey(const std::string& key, const Value& value, Error* raised)
{
    static const runtime::Selector selector = runtime::Selector::named("setValue:forKey:");
    if (!hasProperty(key)) {
        assignError(raised, ObjectStoreError::unknownKey(key, entity_ ? entity_->name() : std::string()));
        return;
    }
    runtime::msgSend<void>(this, selector, value, key);
}

Value ManagedObject::propertyValue(const std::string& key)
{
    auto relationship = std::dynamic_pointer_cast<RelationshipDescription>(entity_ ? entity_->propertyNamed(key) : nullptr);
    if (!relationship)
        return hasProperty(key) ? storedValue(key) : Value();
    auto context = managedObjectContext();
    return context ? context->relationshipValue(*this, *relationship) : Value();
}

bool ManagedObject::hasProperty(const std::string& name) const
{
    auto property = entity_ ? entity_->propertyNamed(name) : nullptr;
    return property && property->kind() != PropertyDescription::Kind::Fetched;
}

Value ManagedObject::storedValue(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return values_.get(key);
}

void ManagedObject::storeValue(const std::string& key, const Value& value)
{
    if (!hasProperty(key))
        return;
    std::lock_guard lock(mutex_);
    if (value.isAbsent())
        values_.remove(Value(key));
    else
        values_.set(Value(key), value);
}

void ManagedObject::attach(const std::shared_ptr<ManagedObjectContext>& context)
{
    std::lock_guard lock(mutex_);
    context_ = context;
}

void ManagedObject::detach()
{
    std::lock_guard lock(mutex_);
    context_.reset();
}

void ManagedObject::setObjectID(ObjectIDRef objectID)
{
    std::lock_guard lock(mutex_);
    objectID_ = std::move(objectID);
}

ObjectSnapshot ManagedObject::snapshot() const
{
    std::lock_guard lock(mutex_);
    return {objectID_, values_};
}

void ManagedObject::replaceValues(Map values)
{
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
}

std::vector<ObjectIDRef> ManagedObject::relatedIDs(const std::string& name) const
{
    Value value = storedValue(name);
    if (auto id = ManagedObjectID::in(value))
        return {id};
    std::vector<ObjectIDRef> ids;
    if (const Array* elements = value.array())
        for (const Value& element : *elements)
            if (auto id = ManagedObjectID::in(element))
                ids.push_back(id);
    return ids;
}

void ManagedObject::setRelatedIDs(const RelationshipDescription& relationship, const std::vector<ObjectIDRef>& ids)
{
    if (!relationship.isToMany()) {
        storeValue(relationship.name(), ids.empty() ? Value() : idValue(ids.front()));
        return;
    }
    Array elements;
    for (const auto& id : ids)
        elements.push_back(idValue(id));
    storeValue(relationship.name(), Value(std::move(elements)));
}

void ManagedObject::addRelatedID(const RelationshipDescription& relationship, const ObjectIDRef& id)
{
    auto ids = relatedIDs(relationship.name());
    if (relationship.isToMany() &&
        std::any_of(ids.begin(), ids.end(), [&id](const ObjectIDRef& known) { return known->isEqual(*id); }))
        return;
    if (!relationship.isToMany())
        ids.clear();
    ids.push_back(id);
    setRelatedIDs(relationship, ids);
}

void ManagedObject::removeRelatedID(const std::string& name, const ManagedObjectID& id)
{
    std::lock_guard lock(mutex_);
    Value value = values_.get(name);
    if (auto single = ManagedObjectID::in(value)) {
        if (single->isEqual(id))
            values_.remove(Value(name));
        return;
    }
    const Array* elements = value.array();
    if (!elements)
        return;
    Array kept;
    for (const Value& element : *elements) {
        auto known = ManagedObjectID::in(element);
        if (!known || !known->isEqual(id))
            kept.push_back(element);
    }
    values_.set(Value(name), Value(std::move(kept)));
}

bool ManagedObject::replaceIDs(const std::map<std::string, ObjectIDRef>& permanentIDs)
{
    auto permanentOf = [&permanentIDs](const Value& value) -> Value {
        auto id = ManagedObjectID::in(value);
        auto found = id ? permanentIDs.find(id->uri()) : permanentIDs.end();
        return found == permanentIDs.end() ? value : idValue(found->second);
    };
    std::lock_guard lock(mutex_);
    bool replaced = false;
    Map values;
    for (const auto& [key, value] : values_) {
        Value kept = permanentOf(value);
        if (const Array* elements = value.array(); elements && !elements->empty() && ManagedObjectID::in(elements->front())) {
            Array mapped;
            for (const Value& element : *elements)
                mapped.push_back(permanentOf(element));
            kept = Value(std::move(mapped));
        }
        replaced = replaced || !(kept == value);
        values.set(key, std::move(kept));
    }
    values_ = std::move(values);
    if (auto found = permanentIDs.find(objectID_->uri()); found != permanentIDs.end()) {
        objectID_ = found->second;
        replaced = true;
    }
    return replaced;
}

std::optional<Error> ManagedObject::valueValidationError(const Value& value, const std::string& key) const
{
    auto property = entity_ ? entity_->propertyNamed(key) : nullptr;
    if (!property || property->isOptional())
        return std::nullopt;
    auto* relationship = dynamic_cast<const RelationshipDescription*>(property.get());
    if (relationship && relationship->isToMany())
        return std::nullopt;
    if (relationship ? isEmptyRelationshipValue(value) : value.isNil())
        return validationError(kValidationMissingMandatoryPropertyError, key, key + " is a required value.");
    return std::nullopt;
}

std::optional<Error> ManagedObject::propertiesValidationError() const
{
    if (!entity_)
        return std::nullopt;
    for (const auto& property : entity_->properties())
        if (property->kind() != PropertyDescription::Kind::Fetched)
            if (auto error = valueValidationError(storedValue(property->name()), property->name()))
                return error;
    return std::nullopt;
}

// A deny rule refuses the delete while the relationship still holds an object that is not deleted
// itself.
std::optional<Error> ManagedObject::deleteValidationError() const
{
    if (!entity_)
        return std::nullopt;
    auto context = managedObjectContext();
    for (const auto& property : entity_->properties()) {
        auto* relationship = dynamic_cast<const RelationshipDescription*>(property.get());
        if (!relationship || relationship->deleteRule() != kDenyDeleteRule)
            continue;
        for (const auto& id : relatedIDs(relationship->name()))
            if (!context || !context->isDeletedObjectID(*id))
                return validationError(kValidationRelationshipDeniedDeleteError, relationship->name(),
                                       relationship->name() + " denies the delete of this object.");
    }
    return std::nullopt;
}

runtime::Class* ManagedObject::registerClass()
{
    auto validated = [](std::optional<Error> failure, Error* error) {
        if (failure)
            assignError(error, *failure);
        return !failure;
    };
    return runtime::ClassBuilder("NSManagedObject", runtime::rootClass())
        .instancesOf<ManagedObject>()
        .instanceMethod("respondsToSelector:",
                        [](Object* self, runtime::Selector selector) -> bool {
                            auto* object = asManagedObject(self);
                            if (object && object->hasProperty(selector.name()))
                                return true;
                            return self->getClass()->instancesRespondToSelector(selector);
                        })
        .instanceMethod("valueForKey:",
                        [](Object* self, const std::string& key) -> Value {
                            auto* object = asManagedObject(self);
                            return object ? object->propertyValue(key) : Value();
                        })
        .instanceMethod("setValue:forKey:",
                        [](Object* self, const Value& value, const std::string& key) {
                            auto* object = asManagedObject(self);
                            if (!object || !object->hasProperty(key))
                                return;
                            auto shared = std::static_pointer_cast<ManagedObject>(self->shared_from_this());
                            auto relationship =
                                std::dynamic_pointer_cast<RelationshipDescription>(object->entity_->propertyNamed(key));
                            if (auto context = object->managedObjectContext())
                                context->setValueOfObject(shared, key, value, relationship.get());
                            else if (relationship)
                                object->setRelatedIDs(*relationship, ManagedObjectContext::idsOfRelatedObjects(value));
                            else
                                object->storeValue(key, value);
                        })
        .instanceMethod("validateValue:forKey:error:",
                        [validated](Object* self, Value* value, const std::string& key, Error* error) -> bool {
                            auto* object = asManagedObject(self);
                            return !object || validated(object->valueValidationError(value ? *value : Value(), key), error);
                        })
        .instanceMethod("validateForInsert:",
                        [validated](Object* self, Error* error) -> bool {
                            auto* object = asManagedObject(self);
                            return !object || validated(object->propertiesValidationError(), error);
                        })
        .instanceMethod("validateForUpdate:",
                        [validated](Object* self, Error* error) -> bool {
                            auto* object = asManagedObject(self);
                            return !object || validated(object->propertiesValidationError(), error);
                        })
        .instanceMethod("validateForDelete:",
                        [validated](Object* self, Error* error) -> bool {
                            auto* object = asManagedObject(self);
                            return !object || validated(object->deleteValidationError(), error);
                        })
        .registerClass();
}

}  // namespace zentari::platform::objectstore
