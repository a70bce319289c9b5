// The help and usage texts the command line prints at 80 columns, shared by the parser's and the
// executable's tests.
#pragma once

#include <string>

namespace quorvin::testing {

inline const std::string USAGE_80 =
    "usage: quorvin-time-tracker [-h] [--database DATABASE] [--smoke-test]\n"
    "                            [--quick-start | --quick-stop] [--context CONTEXT]\n";

// Everything after the usage lines.
inline const std::string HELP_BODY_80 =
    "\n"
    "Quorvin Time Tracker\n"
    "\n"
    "options:\n"
    "  -h, --help           show this help message and exit\n"
    "  --database DATABASE  Use an alternate database file\n"
    "  --smoke-test         Open briefly and exit\n"
    "  --quick-start        Open the Windows quick-start dialog\n"
    "  --quick-stop         Stop and save the active timer\n"
    "  --context CONTEXT    Optional file or folder path to include in quick-start\n"
    "                       notes\n";

inline const std::string HELP_80 = USAGE_80 + HELP_BODY_80;

}  // namespace quorvin::testing
