#include "Core/ObjectMapping/ZTEKObjectMapping.h"

ZTEKObjectMapping::ZTEKObjectMapping() : state_(std::make_shared<SharedState>(State{})) {}

ZTEKObjectMapping::ZTEKObjectMapping(std::string className, IsInstance isInstance, NewInstance newInstance)
    : ZTEKObjectMapping()
{
    State& state = mutableState();
    state.className = std::move(className);
    state.isInstance = isInstance;
    state.newInstance = newInstance;
}

ZTEKObjectMapping::ZTEKObjectMapping(const ZTEKObjectMapping& other) : state_(other.state_)
{
    markShared();
}

ZTEKObjectMapping& ZTEKObjectMapping::operator=(const ZTEKObjectMapping& other)
{
    state_ = other.state_;
    markShared();
    return *this;
}

void ZTEKObjectMapping::markShared() const
{
    // Mappings built once are copied by many threads; only the first copy writes the flag.
    if (!state_->shared.load(std::memory_order_relaxed))
        state_->shared.store(true, std::memory_order_relaxed);
}

std::shared_ptr<ZTSerializable> ZTEKObjectMapping::newInstance() const
{
    return content().newInstance ? content().newInstance() : nullptr;
}

ZTEKObjectMapping::State& ZTEKObjectMapping::mutableState()
{
    if (state_->shared.load(std::memory_order_relaxed))
        state_ = std::make_shared<SharedState>(state_->state);
    return state_->state;
}

ZTEKPropertyMapping& ZTEKObjectMapping::addPropertyMapping(ZTEKPropertyMapping mapping)
{
    auto& mappings = mutableState().propertyMappings;
    for (auto& existing : mappings) {
        if (existing.keyPath() == mapping.keyPath()) {
            existing = std::move(mapping);
            return existing;
        }
    }
    return mappings.emplace_back(std::move(mapping));
}

ZTEKPropertyMapping* ZTEKObjectMapping::propertyMapping(std::string_view keyPath)
{
    if (!static_cast<const ZTEKObjectMapping&>(*this).propertyMapping(keyPath))
        return nullptr;
    for (auto& mapping : mutableState().propertyMappings) {
        if (mapping.keyPath() == keyPath)
            return &mapping;
    }
    return nullptr;
}

const ZTEKPropertyMapping* ZTEKObjectMapping::propertyMapping(std::string_view keyPath) const
{
    for (const auto& mapping : content().propertyMappings) {
        if (mapping.keyPath() == keyPath)
            return &mapping;
    }
    return nullptr;
}

ZTEKRelationshipMapping& ZTEKObjectMapping::addHasOne(ZTEKRelationshipMapping relation)
{
    return mutableState().hasOneMappings.emplace_back(std::move(relation));
}

ZTEKRelationshipMapping& ZTEKObjectMapping::addHasMany(ZTEKRelationshipMapping relation)
{
    return mutableState().hasManyMappings.emplace_back(std::move(relation));
}

void ZTEKObjectMapping::setDynamicReverseMappingBlock(DynamicReverseMappingBlock block)
{
    mutableState().dynamicReverseMappingBlock = std::move(block);
}
