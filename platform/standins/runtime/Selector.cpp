/*
 * Interns selector names, so that a Selector needs to hold just a pointer to the one string kept
 * for its name. Both ways of making a Selector go through one shared table.
 */
#include "platform/standins/runtime/Selector.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace zentari::platform::runtime {

namespace {

class SelectorTable {
public:
    static SelectorTable& shared()
    {
        // Never destroyed: selectors are used by code that runs during static destruction.
        static SelectorTable* table = new SelectorTable;
        return *table;
    }

    const std::string* find(std::string_view name) const
    {
        std::shared_lock lock(mutex_);
        auto it = names_.find(name);
        return it == names_.end() ? nullptr : it->second.get();
    }

    const std::string* intern(std::string_view name)
    {
        if (const std::string* found = find(name))
            return found;
        std::unique_lock lock(mutex_);
        // Looked up again because another thread may have added the name after find released its
        // shared lock.
        auto it = names_.find(name);
        if (it != names_.end())
            return it->second.get();
        auto owned = std::make_unique<const std::string>(name);
        const std::string* interned = owned.get();
        // The key is a view into the string the entry owns. That string sits on the heap and stays
        // put when the map rehashes, so the view remains valid.
        names_.emplace(std::string_view(*interned), std::move(owned));
        return interned;
    }

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string_view, std::unique_ptr<const std::string>> names_;
};

const std::string kEmpty;

}  // namespace

Selector Selector::named(std::string_view name)
{
    return Selector(SelectorTable::shared().intern(name));
}

Selector Selector::existing(std::string_view name)
{
    // A name that was never interned gives a Selector with a null pointer, and the table doesn't
    // grow.
    return Selector(SelectorTable::shared().find(name));
}

const std::string& Selector::name() const
{
    return name_ ? *name_ : kEmpty;
}

}  // namespace zentari::platform::runtime
