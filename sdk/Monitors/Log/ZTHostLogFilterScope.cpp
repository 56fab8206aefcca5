/*
 * Keeps one flag per thread and puts back its earlier value on leaving, so an inner scope cannot
 * clear an outer one's mark.
 */
#include "Monitors/Log/ZTHostLogFilterScope.h"

namespace {

thread_local bool insideHostFilter = false;

}  // namespace

ZTHostLogFilterScope::ZTHostLogFilterScope() : outer_(insideHostFilter)
{
    insideHostFilter = true;
}

ZTHostLogFilterScope::~ZTHostLogFilterScope()
{
    insideHostFilter = outer_;
}

bool ZTHostLogFilterScope::isActive()
{
    return insideHostFilter;
}
