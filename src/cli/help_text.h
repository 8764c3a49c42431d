#pragma once
// The texts made from the command table: --help, the short usage that goes
// with a misuse, --version and the machine-readable listing.

#include <string>

namespace lodewise::command {

// A regular layout that tools may read: a heading line per section
// ("Options", "Commands", "Command NAME", "Exit status"), then its entries
// one per line, indented by two, the name and its text apart by at least
// two blanks.
std::string helpText();
// For standard error after a misuse.
std::string usageText();
std::string versionText();
// --list-interface: the table itself as JSON.
std::string interfaceListing();

}  // namespace lodewise::command
