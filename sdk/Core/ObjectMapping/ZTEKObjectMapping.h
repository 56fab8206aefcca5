#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "Core/ObjectMapping/ZTEKPropertyMapping.h"
#include "Core/ObjectMapping/ZTEKRelationshipMapping.h"
#include "Core/ObjectMapping/ZTSerializable.h"

template <class T>
class ZTEKMappingBuilder;

// How one model class maps to wire keys: attributes by wire key path, nested single objects,
// nested lists, and an optional block that adds mappings from an object's content right before it
// is written.
//
// A mapping is a value: every copy is independent, so an engine may change the mapping it was
// given without touching anyone else's. Copies share their content until one of them is changed,
// which makes handing out a copy of a mapping built once as cheap as a pointer copy. References
// returned by the add and find calls stay valid until this mapping is next changed or copied.
class ZTEKObjectMapping {
public:
    using IsInstance = bool (*)(const ZTSerializable& object);
    using NewInstance = std::shared_ptr<ZTSerializable> (*)();
    // Called by both serializers right before they write an object with this mapping.
    using DynamicReverseMappingBlock = std::function<void(const ZTSerializable& object, ZTEKObjectMapping& mapping)>;

    // A mapping of no class: no object is an instance of it.
    ZTEKObjectMapping();
    ZTEKObjectMapping(const ZTEKObjectMapping& other);
    ZTEKObjectMapping& operator=(const ZTEKObjectMapping& other);
    ZTEKObjectMapping(ZTEKObjectMapping&& other) noexcept = default;
    ZTEKObjectMapping& operator=(ZTEKObjectMapping&& other) noexcept = default;
    // An empty mapping of a class: its name, its instance test and, for classes that can be made
    // empty, a factory (used when reading).
    ZTEKObjectMapping(std::string className, IsInstance isInstance, NewInstance newInstance);

    // An empty mapping of the model class T.
    template <class T>
    static ZTEKObjectMapping forClass();
    // A mapping of T filled by the block with the typed declarations; an empty block leaves it empty.
    template <class T>
    static ZTEKObjectMapping mappingForClass(const std::function<void(ZTEKMappingBuilder<T>&)>& block);
    // A fresh mapping of T, as T::objectMapping() builds it. Unless that mapping has a dynamic
    // block, it is built once and each call hands out an independent copy.
    template <class T>
    static ZTEKObjectMapping ofClass();

    const std::string& className() const { return content().className; }
    // The object is of the mapping's class or of a class derived from it.
    bool isInstance(const ZTSerializable& object) const { return content().isInstance && content().isInstance(object); }
    // A new empty object of the class; nullptr for a class that cannot be made empty.
    std::shared_ptr<ZTSerializable> newInstance() const;

    // In declaration order.
    const std::vector<ZTEKPropertyMapping>& propertyMappings() const { return content().propertyMappings; }
    // Adds an attribute; one for the same wire key path is replaced in its place.
    ZTEKPropertyMapping& addPropertyMapping(ZTEKPropertyMapping mapping);
    // The attribute of a wire key path, to change its flags; nullptr when there is none.
    ZTEKPropertyMapping* propertyMapping(std::string_view keyPath);
    const ZTEKPropertyMapping* propertyMapping(std::string_view keyPath) const;

    const std::vector<ZTEKRelationshipMapping>& hasOneMappings() const { return content().hasOneMappings; }
    const std::vector<ZTEKRelationshipMapping>& hasManyMappings() const { return content().hasManyMappings; }
    ZTEKRelationshipMapping& addHasOne(ZTEKRelationshipMapping relation);
    ZTEKRelationshipMapping& addHasMany(ZTEKRelationshipMapping relation);

    const DynamicReverseMappingBlock& dynamicReverseMappingBlock() const { return content().dynamicReverseMappingBlock; }
    void setDynamicReverseMappingBlock(DynamicReverseMappingBlock block);

    // Whether two mappings share their content (copies that neither changed since).
    bool sharesContentWith(const ZTEKObjectMapping& other) const { return state_ == other.state_; }

private:
    struct State {
        std::string className;
        IsInstance isInstance = nullptr;
        NewInstance newInstance = nullptr;
        std::vector<ZTEKPropertyMapping> propertyMappings;
        std::vector<ZTEKRelationshipMapping> hasOneMappings;
        std::vector<ZTEKRelationshipMapping> hasManyMappings;
        DynamicReverseMappingBlock dynamicReverseMappingBlock;
    };

    // Content that has ever been copied is never changed again: a change to a mapping whose
    // content is shared first gives it content of its own.
    struct SharedState {
        explicit SharedState(State s) : state(std::move(s)) {}
        State state;
        std::atomic<bool> shared{false};
    };

    const State& content() const { return state_->state; }
    State& mutableState();
    void markShared() const;

    template <class T>
    static bool isInstanceOf(const ZTSerializable& object)
    {
        return typeid(object) == typeid(T) || dynamic_cast<const T*>(&object) != nullptr;
    }
    template <class T>
    static std::shared_ptr<ZTSerializable> makeInstance()
    {
        return std::make_shared<T>();
    }

    std::shared_ptr<SharedState> state_;
};

template <class T>
ZTEKObjectMapping ZTEKObjectMapping::forClass()
{
    NewInstance newInstance = nullptr;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        newInstance = &makeInstance<T>;
    return ZTEKObjectMapping(T::kClassName, &isInstanceOf<T>, newInstance);
}

template <class T>
ZTEKObjectMapping ZTEKObjectMapping::ofClass()
{
    // Never destroyed: the events queue may still be writing an event while the host exits, and a
    // mapping destroyed under it would be read freed.
    static const ZTEKObjectMapping* const built = new ZTEKObjectMapping(T::objectMapping());
    if (built->dynamicReverseMappingBlock())
        return T::objectMapping();
    return *built;
}
