#pragma once

#include <QString>

#include <span>
#include <string_view>

// The one default of every option the options sheet edits and the program
// reads. The getters, the option pages and every other reader take their
// default from here, so two places can never disagree about a missing value.
struct OptionDefault
{
    std::string_view name;
    int number;            // the default of an int value
    std::string_view text; // the default of a string value (UTF-8)
};

std::span<const OptionDefault> OptionDefaults();

// The default of a value of the table; an unknown name is a programming
// error (asserted) and gives 0 or an empty text.
int DefaultOptionInt(std::string_view name);
QString DefaultOptionString(std::string_view name);

// The profile value, or its default from the table when none is stored.
int ReadOptionInt(std::string_view name);
QString ReadOptionString(std::string_view name);
