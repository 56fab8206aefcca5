#pragma once

#include <string>

#include "tests/support/TempDir.h"

namespace zt::test {

// A locale that a host sets for its whole process (setlocale(LC_ALL, ...)), in force while the
// object lives; then the process is back in the "C" locale. The locale is compiled with localedef
// into a folder of its own, so no locale needs to be installed on the machine, only the sources of
// the Debian package "locales". Only for tests that run no other threads meanwhile.
class HostLocale {
public:
    // A name such as "de_DE.ISO-8859-1": language and territory, then the character set.
    explicit HostLocale(const std::string& name);
    ~HostLocale();
    HostLocale(const HostLocale&) = delete;
    HostLocale& operator=(const HostLocale&) = delete;

    // False when the locale could not be made or set; why() tells.
    bool isSet() const { return set_; }
    const std::string& why() const { return why_; }

private:
    TempDir folder_;
    bool set_ = false;
    std::string why_;
};

}  // namespace zt::test
