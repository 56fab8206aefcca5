#pragma once

#include <string>
#include <vector>

// Puts replacements in front of libcurl's easy and multi entry points in every loaded image but the
// SDK's own two, so the host's transfers reach the HTTP recorder. Images loaded later are rebound
// at the next libcurl call made through an image that already is. A libcurl linked statically, or
// reached through dlsym, has no import to rebind and stays unseen.
class ZTCurlHooks {
public:
    // Once per process; true when the rebinding is registered.
    static bool install();
    // The images whose libcurl calls are rebound now, the executable first.
    static std::vector<std::string> reboundImages();
    // Logs those images once, at level 1 (when the SDK's log shows that level).
    static void logReboundImagesOnce();
};
