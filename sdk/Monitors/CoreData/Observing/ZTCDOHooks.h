#pragma once

// The Core Data observation hooks: replacements on the object store's context, coordinator and
// model classes that call the replaced implementation, tag the objects involved and raise events on
// the default dispatcher. Installed once per process at library load when injection is allowed.
class ZTCDOHooks {
public:
    static void load();
    static bool installed();

private:
    static void installContextHooks();
    static void installCoordinatorHooks();
    static void installModelHooks();
};
