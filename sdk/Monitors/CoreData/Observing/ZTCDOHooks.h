#pragma once

// The Core Data observation hooks: replacements on the object store's context, coordinator and
// model classes that call the replaced implementation, tag the objects involved and raise events on
// the default dispatcher. Calls that report failure through an error out-argument raise "error"
// when they fail, except for errors the platform would have raised as exceptions (these would
// unwind past the replacement); the caller's out-argument receives the error either way.
// Installed once per process at library load when injection is allowed.
class ZTCDOHooks {
public:
    static void load();
    static bool installed();

private:
    static void installContextHooks();
    static void installManagedObjectHooks();
    static void installCoordinatorHooks();
    static void installModelHooks();
};
