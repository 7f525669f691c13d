// Switches the month names to German for the life of the object; the locale is compiled into the test's
// own folder when the system has none.
#pragma once

#include <string>

class GermanMonths
{
public:
    GermanMonths();
    ~GermanMonths();
    bool ok = false;

private:
    std::string saved;
};
