#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Core/ObjectMapping/ZTEKObjectMapping.h"
#include "Core/ObjectMapping/ZTRelationTraits.h"
#include "Core/ObjectMapping/ZTValueTraits.h"

// The typed declarations of a mapping of the model class T: members are named by member pointers,
// and their C++ types decide how they are written and read (ZTValueTraits, ZTHasOneTraits,
// ZTHasManyTraits). Members of T's mapped superclasses can be named too.
template <class T>
class ZTEKMappingBuilder {
public:
    using ValueBlock = ZTEKPropertyMapping::ValueBlock;
    using ReverseBlock = ZTEKPropertyMapping::ReverseBlock;

    explicit ZTEKMappingBuilder(ZTEKObjectMapping& mapping) : mapping_(mapping) {}

    ZTEKObjectMapping& mapping() { return mapping_; }

    // The member goes to the wire key path (dotted for nested maps), optionally converted by
    // blocks on the way in and out.
    template <class M, class C>
        requires(!std::is_function_v<M> && std::is_base_of_v<C, T>)
    ZTEKPropertyMapping& map(std::string keyPath, M C::*member, ValueBlock valueBlock = nullptr,
                             ReverseBlock reverseBlock = nullptr)
    {
        ZTEKPropertyMapping::Getter getter = [member](const ZTSerializable& object) {
            return ZTValueTraits<M>::toValue(static_cast<const T&>(object).*member);
        };
        ZTEKPropertyMapping::Setter setter = [member](ZTSerializable& object, const zentari::platform::Value& value) {
            return ZTAssignProperty(static_cast<T&>(object).*member, value);
        };
        auto mapping = ZTEKPropertyMapping::mappingWithKeyPath(keyPath, keyPath, std::move(getter), std::move(setter),
                                                               ZTValueTraits<M>::kind);
        if constexpr (ZTHasWireForm<M>)
            mapping.setWireGetter([member](const ZTSerializable& object) {
                return ZTValueTraits<M>::wire(static_cast<const T&>(object).*member);
            });
        mapping.setValueBlock(std::move(valueBlock));
        mapping.setReverseBlock(std::move(reverseBlock));
        return mapping_.addPropertyMapping(std::move(mapping));
    }

    // A computed attribute (a function of the object, or a member function): written, never read.
    ZTEKPropertyMapping& map(std::string keyPath, std::function<zentari::platform::Value(const T&)> compute,
                             ReverseBlock reverseBlock = nullptr)
    {
        ZTEKPropertyMapping::Getter getter = [compute = std::move(compute)](const ZTSerializable& object) {
            return compute(static_cast<const T&>(object));
        };
        auto mapping = ZTEKPropertyMapping::mappingWithKeyPath(keyPath, keyPath, std::move(getter));
        mapping.setReverseBlock(std::move(reverseBlock));
        return mapping_.addPropertyMapping(std::move(mapping));
    }

    // A nested object under the wire key. Without a mapping, each object is written (and each
    // representation read) with a fresh mapping of the member's class; for an untyped member, of
    // the object's own class.
    template <class P, class C>
        requires std::is_base_of_v<C, T>
    ZTEKRelationshipMapping& hasOne(std::string keyPath, P C::*member, std::optional<ZTEKObjectMapping> mapping = std::nullopt)
    {
        using Traits = ZTHasOneTraits<P>;
        auto relation = makeRelation<typename Traits::Class>(std::move(keyPath), std::move(mapping));
        relation.setOneAccessors(
            [member](const ZTSerializable& owner) { return Traits::get(static_cast<const T&>(owner).*member); },
            [member](ZTSerializable& owner, std::shared_ptr<ZTSerializable> object) {
                return Traits::set(static_cast<T&>(owner).*member, std::move(object));
            });
        return mapping_.addHasOne(std::move(relation));
    }

    // A list of nested objects under the wire key, each resolved as for hasOne.
    template <class P, class C>
        requires std::is_base_of_v<C, T>
    ZTEKRelationshipMapping& hasMany(std::string keyPath, P C::*member, std::optional<ZTEKObjectMapping> mapping = std::nullopt)
    {
        using Traits = ZTHasManyTraits<P>;
        auto relation = makeRelation<typename Traits::Class>(std::move(keyPath), std::move(mapping));
        relation.setManyAccessors(
            [member](const ZTSerializable& owner) { return Traits::count(static_cast<const T&>(owner).*member); },
            [member](const ZTSerializable& owner, size_t index) {
                return Traits::element(static_cast<const T&>(owner).*member, index);
            },
            [member](ZTSerializable& owner, std::optional<ZTEKRelationshipMapping::Objects> objects) {
                return Traits::set(static_cast<T&>(owner).*member, std::move(objects));
            });
        return mapping_.addHasMany(std::move(relation));
    }

    // block(const T& object, ZTEKMappingBuilder<T>& mapping), called right before the object is
    // written, may declare more from the object's content; it changes only that object's mapping.
    template <class Block>
    void setDynamicReverseMappingBlock(Block block)
    {
        mapping_.setDynamicReverseMappingBlock(
            [block = std::move(block)](const ZTSerializable& object, ZTEKObjectMapping& mapping) {
                ZTEKMappingBuilder<T> builder(mapping);
                block(static_cast<const T&>(object), builder);
            });
    }

private:
    template <class N>
    static ZTEKRelationshipMapping makeRelation(std::string keyPath, std::optional<ZTEKObjectMapping> given)
    {
        ZTEKRelationshipMapping::ClassMapping classMapping = nullptr;
        if constexpr (requires { N::objectMapping(); })
            classMapping = &ZTEKObjectMapping::ofClass<N>;
        std::string className = "ZTSerializable";
        if constexpr (requires { N::kClassName; })
            className = N::kClassName;
        auto relation = ZTEKRelationshipMapping::mappingForClass(std::move(className), classMapping, keyPath, keyPath);
        if (given) {
            relation.setSerializationResolver([given = *given](const ZTSerializable&) { return given; });
            relation.setMappingResolver(
                [given = *given](const zentari::platform::Value&) -> std::optional<ZTEKObjectMapping> { return given; });
        }
        return relation;
    }

    ZTEKObjectMapping& mapping_;
};

template <class T>
ZTEKObjectMapping ZTEKObjectMapping::mappingForClass(const std::function<void(ZTEKMappingBuilder<T>&)>& block)
{
    ZTEKObjectMapping mapping = forClass<T>();
    if (block) {
        ZTEKMappingBuilder<T> builder(mapping);
        block(builder);
    }
    return mapping;
}
