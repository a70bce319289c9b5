// The two error kinds of the system; each carries a finished, user-readable message.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvin {

// User input, or an operation the current data does not allow, was rejected.
class ValidationError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A storage operation failed.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quorvin
