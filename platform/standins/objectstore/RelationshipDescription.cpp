/*
 * Reads and sets both ends of a relationship under one mutex. The ends are held weakly, so two
 * descriptions pointing at each other do not keep each other alive, and a getter returns null once
 * its target is gone.
 */
#include "platform/standins/objectstore/RelationshipDescription.h"

namespace zentari::platform::objectstore {

std::shared_ptr<EntityDescription> RelationshipDescription::destinationEntity() const
{
    std::lock_guard lock(mutex_);
    return destination_.lock();
}

void RelationshipDescription::setDestinationEntity(const std::shared_ptr<EntityDescription>& destination)
{
    std::lock_guard lock(mutex_);
    destination_ = destination;
}

std::shared_ptr<RelationshipDescription> RelationshipDescription::inverseRelationship() const
{
    std::lock_guard lock(mutex_);
    return inverse_.lock();
}

void RelationshipDescription::setInverseRelationship(const std::shared_ptr<RelationshipDescription>& inverse)
{
    std::lock_guard lock(mutex_);
    inverse_ = inverse;
}

}  // namespace zentari::platform::objectstore
