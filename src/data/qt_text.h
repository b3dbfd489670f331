#pragma once

// The one pair of conversions between the system's Windows-1251 strings and Qt's strings.

#include <string>
#include <string_view>

class QString;

QString ToQString(std::string_view cp1251Text);
// Characters that Windows-1251 lacks become "?".
std::string FromQString(const QString& text);
