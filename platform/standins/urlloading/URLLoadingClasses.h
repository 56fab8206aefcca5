#pragma once

namespace zentari::platform {

// Registers the URL-loading classes and delegate protocols under the platform's names. It runs
// when the platform library loads, as a linked framework's classes exist before any code of the
// host or the SDK looks for them by name; calling it again does nothing.
class URLLoadingClasses {
public:
    static void registerAll();
};

}  // namespace zentari::platform
