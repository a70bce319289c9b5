// A build-time tool: writes the manual page and the shell completions of `quorvin` into a folder.
// Usage: quorvin-docs FOLDER
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/shell_docs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quorvin-docs FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << text;
        return static_cast<bool>(out);
    };
    const bool written = write("quorvin.1", quorvin::cli::man_page()) &&
                         write("quorvin.bash", quorvin::cli::completion_script("bash")) &&
                         write("_quorvin", quorvin::cli::completion_script("zsh")) &&
                         write("quorvin.fish", quorvin::cli::completion_script("fish"));
    if (!written) std::cerr << "quorvin-docs: cannot write into " << folder << '\n';
    return written ? 0 : 1;
}
