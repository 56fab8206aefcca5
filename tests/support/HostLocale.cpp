/*
 * Compiles the named locale into a temporary folder, points LOCPATH there and sets it for the
 * process; a failing step leaves its reason in why_.
 */
#include "tests/support/HostLocale.h"

#include <sys/wait.h>

#include <clocale>
#include <cstdlib>

namespace zt::test {

HostLocale::HostLocale(const std::string& name)
{
    size_t point = name.find('.');
    if (point == std::string::npos) {
        why_ = "no character set in " + name;
        return;
    }
    // "de_DE.ISO-8859-1" gives -i de_DE and -f ISO-8859-1; the output keeps the full name, which
    // setlocale looks up.
    std::string command = "localedef -i " + name.substr(0, point) + " -f " + name.substr(point + 1) + " " +
                          folder_.file(name) + " >/dev/null 2>&1";
    // localedef warns, and answers 1, about some of the sources it still compiles.
    int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        why_ = "localedef cannot make " + name + " (is the Debian package \"locales\" installed?)";
        return;
    }
    ::setenv("LOCPATH", folder_.path().c_str(), 1);
    // LOCPATH has to be set by now, because setlocale searches it during this call.
    set_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    if (!set_)
        why_ = "setlocale refuses " + name;
}

HostLocale::~HostLocale()
{
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}

}  // namespace zt::test
