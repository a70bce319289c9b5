// What the import tests compare: the problems of a read file or of a plan, one "position: reason" line
// each, and the message of the ImportFileError that a read throws.
#pragma once

#include <functional>
#include <string>

#include "import/import_file.h"

namespace quorvin::testing {

// For an ImportFile or an ImportPlan.
template <class WithProblems>
std::string problems_of(const WithProblems& read) {
    std::string text;
    for (const ImportProblem& problem : read.problems)
        text += problem.position + ": " + problem.reason + "\n";
    return text;
}

// The message of the ImportFileError that `read` throws; empty when it throws none.
inline std::string file_error(const std::function<void()>& read) {
    try {
        read();
    } catch (const ImportFileError& error) {
        return error.what();
    }
    return "";
}

}  // namespace quorvin::testing
