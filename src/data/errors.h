#pragma once

// The errors that the data layer raises where a caller must decide what to do; everything that
// is merely missing is reported by a result (-1, false, an empty string) instead.

#include <stdexcept>

// A file that can be opened neither from the container nor from the disk.
struct EFOpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A read that failed or ran short.
struct EInOutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number in a configuration value that is not a number.
struct EConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A packed container whose header or directory does not hold together.
struct EPackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
