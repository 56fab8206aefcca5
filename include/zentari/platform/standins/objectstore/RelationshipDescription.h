#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "zentari/platform/standins/objectstore/PropertyDescription.h"

namespace zentari::platform::objectstore {

class EntityDescription;

// Delete rules with the platform's numbers.
enum DeleteRule : int64_t { kNoActionDeleteRule = 0, kNullifyDeleteRule = 1, kCascadeDeleteRule = 2, kDenyDeleteRule = 3 };

// Destination and inverse are held weakly: the model owns its entities, entities own their
// properties, and relationships point across them in both directions.
class RelationshipDescription : public PropertyDescription {
public:
    explicit RelationshipDescription(std::string name) : PropertyDescription(Kind::Relationship, std::move(name)) {}

    std::shared_ptr<EntityDescription> destinationEntity() const;
    void setDestinationEntity(const std::shared_ptr<EntityDescription>& destination);
    std::shared_ptr<RelationshipDescription> inverseRelationship() const;
    void setInverseRelationship(const std::shared_ptr<RelationshipDescription>& inverse);

    int64_t deleteRule() const { return deleteRule_; }
    void setDeleteRule(int64_t rule) { deleteRule_ = rule; }
    uint64_t minCount() const { return minCount_; }
    void setMinCount(uint64_t count) { minCount_ = count; }
    // 0 = no upper bound.
    uint64_t maxCount() const { return maxCount_; }
    void setMaxCount(uint64_t count) { maxCount_ = count; }
    bool isToMany() const { return maxCount_ != 1; }
    bool isOrdered() const { return ordered_; }
    void setOrdered(bool ordered) { ordered_ = ordered; }

private:
    mutable std::mutex mutex_;
    std::weak_ptr<EntityDescription> destination_;
    std::weak_ptr<RelationshipDescription> inverse_;
    int64_t deleteRule_ = kNullifyDeleteRule;
    uint64_t minCount_ = 0;
    uint64_t maxCount_ = 1;
    bool ordered_ = false;
};

}  // namespace zentari::platform::objectstore
