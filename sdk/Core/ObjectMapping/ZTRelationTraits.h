#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Core/ObjectMapping/ZTSerializable.h"
#include "platform/values/Value.h"

// How a property that holds nested model objects is read and assigned by the relation engines.

// The property of a has-one relation: a pointer to a model of class N (const or not), or an
// untyped Value holding a model whose class is known only at run time.
template <class P>
struct ZTHasOneTraits;

template <class N>
    requires std::derived_from<std::remove_const_t<N>, ZTSerializable>
struct ZTHasOneTraits<std::shared_ptr<N>> {
    using Class = std::remove_const_t<N>;
    static const ZTSerializable* get(const std::shared_ptr<N>& property) { return property.get(); }
    static bool set(std::shared_ptr<N>& property, std::shared_ptr<ZTSerializable> object)
    {
        if (!object) {
            property.reset();
            return true;
        }
        auto typed = std::dynamic_pointer_cast<Class>(std::move(object));
        if (!typed)
            return false;
        property = std::move(typed);
        return true;
    }
};

template <>
struct ZTHasOneTraits<zentari::platform::Value> {
    using Class = ZTSerializable;
    static const ZTSerializable* get(const zentari::platform::Value& property)
    {
        return dynamic_cast<const ZTSerializable*>(property.object().get());
    }
    static bool set(zentari::platform::Value& property, std::shared_ptr<ZTSerializable> object)
    {
        property = zentari::platform::Value(std::shared_ptr<const zentari::platform::Object>(std::move(object)));
        return true;
    }
};

// The property of a has-many relation: a list of such pointers, which may itself be optional
// (a nil list is then written as nil rather than as an empty array).
template <class P>
struct ZTHasManyTraits;

template <class E>
struct ZTHasManyTraits<std::vector<E>> {
    using Class = typename ZTHasOneTraits<E>::Class;
    using Objects = std::vector<std::shared_ptr<ZTSerializable>>;
    static std::optional<size_t> count(const std::vector<E>& property) { return property.size(); }
    static const ZTSerializable* element(const std::vector<E>& property, size_t index)
    {
        return index < property.size() ? ZTHasOneTraits<E>::get(property[index]) : nullptr;
    }
    static bool set(std::vector<E>& property, std::optional<Objects> objects)
    {
        std::vector<E> typed;
        if (objects) {
            typed.resize(objects->size());
            for (size_t i = 0; i < objects->size(); ++i) {
                if (!ZTHasOneTraits<E>::set(typed[i], std::move((*objects)[i])))
                    return false;
            }
        }
        property = std::move(typed);
        return true;
    }
};

template <class E>
struct ZTHasManyTraits<std::optional<std::vector<E>>> {
    using Inner = ZTHasManyTraits<std::vector<E>>;
    using Class = typename Inner::Class;
    using Objects = typename Inner::Objects;
    static std::optional<size_t> count(const std::optional<std::vector<E>>& property)
    {
        return property ? std::optional<size_t>(property->size()) : std::nullopt;
    }
    static const ZTSerializable* element(const std::optional<std::vector<E>>& property, size_t index)
    {
        return property ? Inner::element(*property, index) : nullptr;
    }
    static bool set(std::optional<std::vector<E>>& property, std::optional<Objects> objects)
    {
        if (!objects) {
            property.reset();
            return true;
        }
        std::vector<E> typed;
        if (!Inner::set(typed, std::move(objects)))
            return false;
        property = std::move(typed);
        return true;
    }
};
